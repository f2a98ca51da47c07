#include "mapibook/selection.h"

#include <cstdint>
#include <unordered_set>

#include "mapibook/log.h"
#include "mapibook/pickermodel.h"
#include "mapibook/record.h"

namespace mapibook {
namespace {

constexpr std::uint32_t kEFail = 0x80004005u;
constexpr std::uint32_t kNotFound = 0x8004010Fu;  // the code of an entry that cannot be opened

unsigned low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

struct Walk {
    const ContactBook& book;
    MapiRecipientCallback callback;
    void* context;
    bool mobile;
    RecordFiller filler;
    std::unordered_set<std::size_t> walked;  // groups already expanded in this selection

    // Fills the record for one person; 0 or E_FAIL.
    std::uint32_t getRecipient(std::size_t index) {
        logText(">> get_recipient()");
        if (index >= book.size() || book.at(index).kind != Contact::Person) {
            logText("OpenEntry failed on contact!");
            return kEFail;
        }
        try {
            filler.fill(book.at(index), mobile);
        } catch (...) {
            logText("Exception caught in get_recipient function!");
            return kEFail;
        }
        return 0;
    }

    void released() {
        logText("Releasing mapiprop...");
        logText("Releasing mapiprop...done");
    }

    std::uint32_t distributionList(std::size_t list, bool* stop, int depth) {
        try {
            return expand(list, stop, depth);
        } catch (...) {
            logText("Exception caught in function 'DoDistributionList'");
            return kEFail;
        }
    }

    std::uint32_t expand(std::size_t list, bool* stop, int depth) {
        logText(">> DoDistributionList(0x%x,0x%x,0x%x,%d)\n", static_cast<unsigned>(list),
                low32(reinterpret_cast<const void*>(callback)), low32(&book), depth);
        if (!stop) return kEFail;
        if (depth > kMaxListDepth) return 0;
        std::uint32_t code = 0;
        for (const std::string& reference : book.at(list).members) {
            std::optional<std::size_t> member = book.resolve(reference);
            if (!member) {
                logText("DisplayName: %s", reference.c_str());
                logText("IAddrBook::OpenEntry() = 0x%x", kNotFound);
                continue;
            }
            const Contact& c = book.at(*member);
            logText("DisplayName: %s", c.displayName.empty() ? "<NULL>" : c.displayName.c_str());
            if (c.kind == Contact::Group) {
                logText("dist list\n");
                if (!walked.insert(*member).second) {
                    logText("Distribution list %s already expanded", c.displayName.c_str());
                    continue;
                }
                code = distributionList(*member, stop, depth + 1);
                if (code != 0 || *stop) break;
                continue;
            }
            logText("mailuser list found\n");
            code = getRecipient(*member);
            if (code != 0) {
                released();
                break;
            }
            int answer = callback(&filler.record(), context);
            released();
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
                  void* context, bool mobile) {
    Walk walk{book, callback, context, mobile, {}, {}};
    for (std::size_t index : chosen) {
        if (index >= book.size()) continue;  // an entry without properties
        const Contact& c = book.at(index);
        if (c.kind == Contact::Group) {
            logText("Distribution list found");
            if (!walk.walked.insert(index).second) {
                logText("Distribution list %s already expanded", c.displayName.c_str());
                continue;
            }
            bool stop = false;
            std::uint32_t code = walk.distributionList(index, &stop, 0);
            if (code != 0) return stop ? BXAB_E_STOPPED : BXAB_E_FAILED;
            if (stop) return BXAB_E_STOPPED;
            continue;
        }
        logText("Calling get_recipient to obtain recipient information...");
        if (walk.getRecipient(index) != 0) {
            walk.released();
            return BXAB_E_FAILED;
        }
        logText("Calling callback...");
        int answer = callback(&walk.filler.record(), context);
        if (answer != 0) logText("Callback suceeded");
        walk.released();
        if (answer == 0) return BXAB_E_STOPPED;
    }
    return BXAB_OK;
}

int selectRecipients(PickerModel& model, Picker& picker, const std::string& caption, MapiRecipientCallback callback,
                     void* context, bool mobile) {
    logText("Setting dialog parameters...");
    logText("Showing the address book...");
    std::vector<std::size_t> chosen;
    Picker::Result shown = picker.pick(caption, model, chosen);
    if (shown == Picker::Failed) return BXAB_E_FAILED;
    if (shown == Picker::Cancelled || chosen.empty()) return BXAB_OK;
    logText("Calling IAddrBook::PrepareRecips()");
    logText("Number of selected users is: %u", static_cast<unsigned>(chosen.size()));
    return deliverChosen(model.book(), chosen, callback, context, mobile);
}

}  // namespace mapibook
