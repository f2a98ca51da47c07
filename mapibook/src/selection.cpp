/*
 * Turns the entries picked in the address book dialog into one callback for each person, opening
 * groups on the way. selectRecipients shows the picker and hands the chosen indexes to
 * deliverChosen, which runs one Walk over them. The Walk goes down into nested groups, fills its
 * single record for a person and passes that record to the callback before the next fill. A
 * callback answer of 0 ends the whole selection, while a member that could not be read is noted
 * and turns the final result into BXAB_E_FAILED.
 */
#include "mapibook/selection.h"

#include <cstdint>
#include <deque>
#include <unordered_set>

#include "mapibook/log.h"
#include "mapibook/pickermodel.h"
#include "mapibook/record.h"

namespace mapibook {
namespace {

constexpr std::uint32_t kEFail = 0x80004005u;
constexpr std::uint32_t kNotFound = 0x8004010Fu;  // the code of an entry that cannot be opened

// Keeps the low 32 bits of a pointer, so that it fits the %x of the log on 64-bit builds too.
unsigned low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

struct Walk {
    const ContactBook& book;
    MapiRecipientCallback callback;
    void* context;
    bool mobile;
    const MemberLookup& lookup;
    RecordFiller filler;
    std::unordered_set<const Contact*> walked;  // groups already expanded in this selection
    std::deque<Contact> found;                  // members found by the lookup (addresses stay put)
    std::string failure;                        // why the first failed lookup failed
    std::string unread;                         // the members that could not be read, a line each

    // Looks in the book first and asks the lookup only for references the book does not resolve.
    // The pointer belongs to the book or to found; null means the member is skipped.
    const Contact* member(const std::string& reference) {
        if (std::optional<std::size_t> i = book.resolve(reference)) return &book.at(*i);
        if (!lookup) return nullptr;
        Contact c;
        std::string error;
        // After one failed lookup the source is not asked again: later references that need it
        // fail at once with the first reason.
        ContactSource::Lookup answer = failure.empty() ? lookup(reference, c, error) : ContactSource::Lookup::Failed;
        if (answer == ContactSource::Lookup::Found) {
            // An outer expand may still be iterating over a group stored here, so adding an
            // element must not move the others.
            found.push_back(std::move(c));
            return &found.back();
        }
        if (answer == ContactSource::Lookup::Failed) {
            if (failure.empty()) failure = error.empty() ? std::string("could not be read") : error;
            logText("The member %s could not be read: %s", reference.c_str(), failure.c_str());
            unread += (unread.empty() ? "" : "\n") + reference + ": " + failure;
        }
        return nullptr;
    }

    // Fills the record for one person; 0 or E_FAIL.
    std::uint32_t getRecipient(const Contact* person) {
        logText(">> get_recipient()");
        if (!person || person->kind != Contact::Person) {
            logText("OpenEntry failed on contact!");
            return kEFail;
        }
        try {
            filler.fill(*person, mobile);
        } catch (...) {
            logText("Exception caught in get_recipient function!");
            return kEFail;
        }
        return 0;
    }

    // Only writes to the log; the record stays with the filler.
    void released() {
        logText("Releasing mapiprop...");
        logText("Releasing mapiprop...done");
    }

    // Turns an exception from the lookup or the callback into E_FAIL, at each level of nesting.
    std::uint32_t distributionList(const Contact& list, bool* stop, int depth) {
        try {
            return expand(list, stop, depth);
        } catch (...) {
            logText("Exception caught in function 'DoDistributionList'");
            return kEFail;
        }
    }

    std::uint32_t expand(const Contact& list, bool* stop, int depth) {
        logText(">> DoDistributionList(0x%x,0x%x,0x%x,%d)\n", low32(&list),
                low32(reinterpret_cast<const void*>(callback)), low32(&book), depth);
        if (!stop) return kEFail;
        // A chosen group has depth 0. Lists nested deeper than the limit count as empty, not as
        // failures, so the outer list goes on.
        if (depth > kMaxListDepth) return 0;
        std::uint32_t code = 0;
        for (const std::string& reference : list.members) {
            const Contact* c = member(reference);
            // A missing member does not end the list; only a failed lookup, not a plain miss, is
            // also noted in unread.
            if (!c) {
                logText("DisplayName: %s", reference.c_str());
                logText("IAddrBook::OpenEntry() = 0x%x", kNotFound);
                continue;
            }
            logText("DisplayName: %s", c->displayName.empty() ? "<NULL>" : c->displayName.c_str());
            if (c->kind == Contact::Group) {
                logText("dist list\n");
                // Marked before its members are read, so a book group that contains itself is not
                // entered again.
                if (!walked.insert(c).second) {
                    logText("Distribution list %s already expanded", c->displayName.c_str());
                    continue;
                }
                code = distributionList(*c, stop, depth + 1);
                if (code != 0 || *stop) break;
                continue;
            }
            logText("mailuser list found\n");
            code = getRecipient(c);
            if (code != 0) {
                released();
                break;
            }
            int answer = callback(&filler.record(), context);
            released();
            // The code stays 0 here, so the callers can tell a stop by the callback from a
            // failure; *stop then ends each outer list as well.
            if (answer == 0) {
                *stop = true;
                code = 0;
                break;
            }
        }
        logText("<< DoDistributionList() = 0x%x", code);
        return code;
    }
};

}  // namespace

int deliverChosen(const ContactBook& book, const std::vector<std::size_t>& chosen, MapiRecipientCallback callback,
                  void* context, bool mobile, const MemberLookup& lookup, std::string* unread) {
    // The values follow the member order of Walk; the five empty ones are filler, walked, found,
    // failure and unread.
    Walk walk{book, callback, context, mobile, lookup, {}, {}, {}, {}, {}};
    // A group delivered without the members that could not be read is not
    // the whole selection: the caller is told so, and who is missing.
    auto whole = [&walk, unread](int result) {
        // Only these two results are replaced. After a stop by the callback, *unread is left
        // untouched.
        if (walk.unread.empty() || (result != BXAB_OK && result != BXAB_E_FAILED)) return result;
        if (unread) *unread = walk.unread;
        return BXAB_E_FAILED;
    };
    for (std::size_t index : chosen) {
        if (index >= book.size()) continue;  // an entry without properties
        const Contact& c = book.at(index);
        if (c.kind == Contact::Group) {
            logText("Distribution list found");
            // The set is shared with nested groups, so a group already reached through an earlier
            // choice is skipped. Persons are not tracked: one chosen directly and also listed in a
            // chosen group is delivered twice.
            if (!walk.walked.insert(&c).second) {
                logText("Distribution list %s already expanded", c.displayName.c_str());
                continue;
            }
            bool stop = false;
            std::uint32_t code = walk.distributionList(c, &stop, 0);
            if (code != 0) return stop ? BXAB_E_STOPPED : whole(BXAB_E_FAILED);
            if (stop) return BXAB_E_STOPPED;
            continue;
        }
        logText("Calling get_recipient to obtain recipient information...");
        if (walk.getRecipient(&c) != 0) {
            walk.released();
            return whole(BXAB_E_FAILED);
        }
        logText("Calling callback...");
        int answer = callback(&walk.filler.record(), context);
        if (answer != 0) logText("Callback suceeded");
        walk.released();
        if (answer == 0) return BXAB_E_STOPPED;
    }
    return whole(BXAB_OK);
}

int selectRecipients(PickerModel& model, Picker& picker, const std::string& caption, MapiRecipientCallback callback,
                     void* context, bool mobile, const MemberLookup& lookup, std::string* unread) {
    logText("Setting dialog parameters...");
    logText("Showing the address book...");
    std::vector<std::size_t> chosen;
    Picker::Result shown = picker.pick(caption, model, chosen);
    if (shown == Picker::Failed) return BXAB_E_FAILED;
    // Cancelling or choosing nobody counts as success, without a callback.
    if (shown == Picker::Cancelled || chosen.empty()) return BXAB_OK;
    logText("Calling IAddrBook::PrepareRecips()");
    logText("Number of selected users is: %u", static_cast<unsigned>(chosen.size()));
    return deliverChosen(model.book(), chosen, callback, context, mobile, lookup, unread);
}

}  // namespace mapibook
