/*
 * Picks one fax number, one voice number and one e-mail address for a contact and puts them with
 * the names into a C record. The choice goes by kind, place and preference; the names are then
 * converted to UTF-16 and the chosen fields to ANSI. The record's text pointers lead into strings
 * owned by the RecordFiller, so they hold only until the next fill() or the end of the filler.
 */
#include "mapibook/record.h"

#include <algorithm>
#include <cctype>

#include "ascii.h"
#include "w32/text.h"

namespace mapibook {
namespace {

// The first number of the kind and place, in preference order.
std::optional<std::string> pick(const Contact& c, Phone::Kind kind, Phone::Place place, bool preferredOnly = false,
                                bool unpreferredOnly = false) {
    for (const Phone& p : c.phones) {
        if (p.kind != kind || p.place != place) continue;
        // Up to 100 counts as preferred. The LDAP source gives its numbers 101, so they are all
        // unpreferred.
        if (preferredOnly && p.pref > 100) continue;
        if (unpreferredOnly && p.pref <= 100) continue;
        return p.number;
    }
    return std::nullopt;
}

bool isSmtp(const std::string& type) { return asciiUpper(type) == "SMTP"; }

}  // namespace

RecipientFields chooseFields(const Contact& c, bool mobile) {
    RecipientFields f;
    // With mobile set, the fax field carries a mobile number instead. A contact that has only a
    // fax number then gets none.
    if (mobile) f.fax = pick(c, Phone::Mobile, Phone::NoPlace);
    if (mobile && !f.fax) f.fax = pick(c, Phone::Mobile, Phone::Work);
    if (mobile && !f.fax) f.fax = pick(c, Phone::Mobile, Phone::Home);
    if (!mobile) {
        f.fax = pick(c, Phone::Fax, Phone::Work);
        if (!f.fax) f.fax = pick(c, Phone::Fax, Phone::NoPlace);
        if (!f.fax) f.fax = pick(c, Phone::Fax, Phone::Home);
    }
    // The first work number is the business number; a second one can only
    // stand in for it when there is a first, so it never comes up here.
    f.voice = pick(c, Phone::Voice, Phone::Work);
    // A preferred number wins over an earlier one: of two without a place, with pref 101 and then
    // 1, the second is taken. A home number is not used.
    if (!f.voice) f.voice = pick(c, Phone::Voice, Phone::NoPlace, true);
    if (!f.voice) f.voice = pick(c, Phone::Voice, Phone::NoPlace, false, true);
    // Only the first address is looked at, and an empty type counts as SMTP. If the first is of
    // another type, the field stays unset even when an SMTP address follows.
    if (!c.emails.empty() && (c.emails.front().type.empty() || isSmtp(c.emails.front().type)))
        f.email = c.emails.front().address;
    return f;
}

const MapiRecipientRecord& RecordFiller::fill(const Contact& c, bool mobile) {
    // Starts from an empty record, so that no field of the previous contact is left in it.
    record_ = MapiRecipientRecord{};
    record_.size = sizeof(MapiRecipientRecord);
    auto wide = [](const std::string& s, std::u16string& store) -> const w32::WCHAR* {
        // A missing value is told by a null pointer, not by an empty string.
        if (s.empty()) return nullptr;
        store = w32::text::utf8ToUtf16(s);
        return store.c_str();
    };
    auto narrow = [](const std::optional<std::string>& s, std::string& store) -> const char* {
        if (!s || s->empty()) return nullptr;
        store = w32::text::utf8ToAnsi(*s);
        return store.c_str();
    };
    record_.givenName = wide(c.givenName, given_);
    record_.surname = wide(c.surname, surname_);
    record_.company = wide(c.company, company_);
    record_.department = wide(c.department, department_);
    RecipientFields f = chooseFields(c, mobile);
    record_.voiceNumber = narrow(f.voice, voice_);
    record_.faxNumber = narrow(f.fax, fax_);
    record_.email = narrow(f.email, email_);
    return record_;
}

}  // namespace mapibook
