#include "mapibook/vcard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ascii.h"
#include "textio/textreaderfactory.h"
#include "vcard_property.h"
#include "w32/text.h"

namespace mapibook {
namespace {

using vcard::Property;

bool has(const std::vector<std::string>& types, const char* t) {
    return std::find(types.begin(), types.end(), t) != types.end();
}

std::string trimmed(std::string s) {
    auto ws = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && ws(s.back())) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && ws(s[b])) ++b;
    return s.substr(b);
}

int preference(const Property& p, const std::vector<std::string>& types) {
    std::string pref = p.param("PREF");
    if (!pref.empty()) {
        int n = std::atoi(pref.c_str());
        if (n >= 1 && n <= 100) return n;
    }
    return has(types, "pref") ? 1 : 101;
}

Phone makePhone(const Property& p, bool statedText) {
    std::vector<std::string> types = p.types();
    Phone phone;
    std::string value = trimmed(vcard::unescapeText(vcard::decodedValue(p, statedText)));
    if (value.size() > 4 && (value.compare(0, 4, "tel:") == 0 || value.compare(0, 4, "TEL:") == 0)) value.erase(0, 4);
    phone.number = value;
    if (has(types, "fax")) phone.kind = Phone::Fax;
    else if (has(types, "cell")) phone.kind = Phone::Mobile;
    else if (has(types, "pager")) phone.kind = Phone::Pager;
    else if (has(types, "voice") || !(has(types, "video") || has(types, "modem") || has(types, "bbs")))
        phone.kind = Phone::Voice;
    else phone.kind = Phone::OtherKind;
    if (has(types, "work")) phone.place = Phone::Work;
    else if (has(types, "home")) phone.place = Phone::Home;
    phone.pref = preference(p, types);
    return phone;
}

// The address kind of an e-mail property: "SMTP" for Internet mail, the
// upper-case name of another mail system, empty when none is stated.
Email makeEmail(const Property& p, bool statedText) {
    static const char* const kSystems[] = {"x400",   "aol",     "applelink", "attmail",    "cis",     "eworld",
                                           "ibmmail", "mcimail", "powershare", "prodigy", "tlx", "ex"};
    std::vector<std::string> types = p.types();
    Email email;
    email.address = trimmed(vcard::unescapeText(vcard::decodedValue(p, statedText)));
    if (has(types, "internet") || has(types, "smtp")) email.type = "SMTP";
    else
        for (const char* s : kSystems)
            if (has(types, s)) {
                email.type = asciiUpper(s);
                break;
            }
    email.pref = preference(p, types);
    return email;
}

struct CardBuilder {
    bool statedText = false;  // the file states its encoding (see vcard::decodedValue)
    Contact contact;
    std::string version;
    bool haveN = false;
    std::size_t properties = 0;
    std::size_t bytes = 0;
    std::string fault;  // non-empty: the card is dropped
    std::vector<VCardProblem> leftOut;  // properties left out of a kept card

    void take(const Property& p, const VCardLimits& limits) {
        if (++properties > limits.maxProperties) {
            fault = "more properties than the limit";
            return;
        }
        bytes += p.raw.size();
        if (bytes > limits.maxCardBytes) {
            fault = "card larger than the limit";
            return;
        }
        const std::string& n = p.name;
        if (n == "VERSION") version = trimmed(p.raw);
        else if (n == "FN") contact.displayName = trimmed(vcard::unescapeText(vcard::decodedValue(p, statedText)));
        else if (n == "N") {
            auto parts = vcard::splitStructured(vcard::decodedValue(p, statedText), ';');
            contact.surname = trimmed(parts[0]);
            if (parts.size() > 1) contact.givenName = trimmed(parts[1]);
            haveN = true;
        } else if (n == "ORG") {
            auto parts = vcard::splitStructured(vcard::decodedValue(p, statedText), ';');
            contact.company = trimmed(parts[0]);
            if (parts.size() > 1) contact.department = trimmed(parts[1]);
        } else if (n == "TEL") {
            Phone phone = makePhone(p, statedText);
            if (!phone.number.empty()) contact.phones.push_back(std::move(phone));
        } else if (n == "EMAIL") {
            Email email = makeEmail(p, statedText);
            if (!email.address.empty()) contact.emails.push_back(std::move(email));
        } else if (n == "UID") contact.uid = trimmed(vcard::unescapeText(vcard::decodedValue(p, statedText)));
        else if (n == "KIND") {
            if (asciiLower(trimmed(p.raw)) == "group") contact.kind = Contact::Group;
        } else if (n == "MEMBER") {
            if (contact.members.size() >= limits.maxMembers) fault = "more members than the limit";
            else contact.members.push_back(trimmed(p.raw));
        }
    }

    // Checks the card once it has ended; an empty answer means it is kept.
    std::string finish() {
        if (!fault.empty()) return fault;
        // A card without VERSION is read as the versions read it alike; 3
        // and 4 are written for 3.0 and 4.0.
        if (!version.empty() && version != "2.1" && version != "3.0" && version != "3" && version != "4.0" &&
            version != "4")
            return "unsupported version " + version.substr(0, 16);
        // Most preferred first; the order of the card among equals.
        std::stable_sort(contact.phones.begin(), contact.phones.end(),
                         [](const Phone& a, const Phone& b) { return a.pref < b.pref; });
        std::stable_sort(contact.emails.begin(), contact.emails.end(),
                         [](const Email& a, const Email& b) { return a.pref < b.pref; });
        if (contact.kind == Contact::Person && (!haveN || (contact.surname.empty() && contact.givenName.empty())))
            contact.surname = contact.displayName;  // a person known only by its formatted name
        if (contact.displayName.empty()) {
            std::string name = contact.givenName;
            if (!contact.surname.empty()) name += (name.empty() ? "" : " ") + contact.surname;
            if (name.empty()) name = contact.company;
            if (name.empty() && !contact.emails.empty()) name = contact.emails.front().address;
            contact.displayName = name;
        }
        return {};
    }
};

bool isUnshown(const std::string& property) {
    for (const char* name : {"PHOTO", "LOGO", "SOUND", "KEY", "NOTE"})
        if (property == name) return true;
    return false;
}

bool is(const Property& p, const char* name, const char* value) {
    if (p.name != name) return false;
    return asciiUpper(trimmed(p.raw)) == value;
}

// Whether the text is UTF-16 of the given byte order that begins with
// BEGIN:VCARD (after blank lines or spaces): vCard text saved as UTF-16
// without a byte order mark, known by the zero byte beside each letter.
bool beginsCardsAsUtf16(std::string_view text, bool littleEndian) {
    std::size_t unit = 0;
    char c = 0;
    auto next = [&] {
        const std::size_t at = 2 * unit++;
        if (at + 1 >= text.size() || text[littleEndian ? at + 1 : at] != 0) return false;
        c = text[littleEndian ? at : at + 1];
        return true;
    };
    bool more = next();
    while (more && (c == '\r' || c == '\n' || c == ' ' || c == '\t')) more = next();
    for (const char* want = "BEGIN:VCARD"; *want; ++want) {
        if (!more || std::toupper(static_cast<unsigned char>(c)) != *want) return false;
        more = next();
    }
    return true;
}

}  // namespace

VCardResult parseVCards(std::string_view text, const std::string& origin, const VCardLimits& limits) {
    VCardResult result;
    // Windows programs save "Unicode" text as UTF-16 after its byte order
    // mark, and some without it; it is read as the same text in UTF-8. (A
    // UTF-8 mark is passed over with the lines: files joined into one keep
    // one before each.) Either way the file states its own encoding.
    const textio::ByteOrderMark mark = textio::byteOrderMarkOf(text);
    w32::UINT codePage = mark.codePage;
    if (codePage == 0 && beginsCardsAsUtf16(text, true)) codePage = 1200;
    else if (codePage == 0 && beginsCardsAsUtf16(text, false)) codePage = 1201;
    std::string decoded;
    if (codePage == 1200 || codePage == 1201) {
        decoded = w32::text::utf16ToUtf8(w32::text::toWide(text.substr(mark.length), codePage));
        text = decoded;
    }
    const bool statedText = codePage != 0;
    std::vector<vcard::Logical> lines = vcard::readLogicalLines(text, limits.maxLineBytes);
    bool inCard = false;
    int nested = 0;           // cards embedded in the current one (2.1 AGENT)
    bool afterAgent = false;  // the last property was an AGENT whose card follows
    std::size_t cardLine = 0;
    CardBuilder card;
    std::size_t cards = 0;

    auto begin = [&](std::size_t line) {
        if (++cards > limits.maxCards) {
            result.problems.push_back({line, "more cards than the limit; the rest is left out"});
            return false;
        }
        inCard = true;
        nested = 0;
        afterAgent = false;
        cardLine = line;
        card = CardBuilder();
        card.statedText = statedText;
        card.contact.origin = origin;
        return true;
    };

    for (const vcard::Logical& l : lines) {
        if (!inCard) {
            if (l.ok && is(l.property, "BEGIN", "VCARD") && !begin(l.property.line)) return result;
            continue;  // text between cards is passed over
        }
        if (!l.ok) {
            // Pictures, sounds, keys and notes are never shown: one too long
            // costs only itself.
            if (nested == 0 && isUnshown(l.fault.oversized)) {
                card.leftOut.push_back({l.fault.line, l.fault.oversized + " longer than the limit left out", true});
                afterAgent = false;
                continue;
            }
            if (card.fault.empty()) card.fault = l.fault.message + " (line " + std::to_string(l.fault.line) + ")";
            afterAgent = false;
            continue;
        }
        if (is(l.property, "BEGIN", "VCARD")) {
            if (nested > 0 || afterAgent) {
                ++nested;
                continue;
            }
            // A card that never ended: report it and start the new one.
            result.problems.push_back({cardLine, "card without END:VCARD"});
            if (!begin(l.property.line)) return result;
            continue;
        }
        if (is(l.property, "END", "VCARD")) {
            if (nested > 0) {
                --nested;
                continue;
            }
            std::string fault = card.finish();
            if (fault.empty()) {
                result.contacts.push_back(std::move(card.contact));
                for (VCardProblem& p : card.leftOut) result.problems.push_back(std::move(p));
            } else {
                result.problems.push_back({cardLine, fault});
            }
            inCard = false;
            continue;
        }
        afterAgent = nested == 0 && l.property.name == "AGENT" && l.property.raw.empty();
        if (nested == 0 && card.fault.empty()) card.take(l.property, limits);
    }
    if (inCard) result.problems.push_back({cardLine, "card without END:VCARD"});
    // Text of wider units that was not recognised would otherwise give no
    // card and no word.
    if (cards == 0 && text.find('\0') != std::string_view::npos)
        result.problems.push_back({1, "no card in text with zero bytes: UTF-16 without a byte order mark is read "
                                      "only when it begins with BEGIN:VCARD"});
    return result;
}

}  // namespace mapibook
