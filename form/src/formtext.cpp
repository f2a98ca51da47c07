/*
 * Turns form data into display text and typed text back into data. The functions keep no state;
 * text that depends on the language comes from the CFormResources passed in. recipientItemText
 * ends each item with the semicolon that splitTypedEntries splits at.
 */
#include "bxform/formtext.h"

#include <cstdio>

namespace bxform {

namespace {
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
}  // namespace

std::u16string trimmed(const std::u16string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    // For text of blanks only, both indexes meet at the end and the result is empty.
    return text.substr(b, e - b);
}

std::u16string windowTitle(const CFormResources& res, int sms, const std::u16string& subject,
                           const std::u16string& senderName, const std::u16string& senderEmail) {
    std::u16string title;
    if (sms) {
        title = res.text(139);
    } else {
        if (subject.empty())
            title = res.text(138);
        else if (subject.size() <= 100)
            title = subject;
        else
            title = subject.substr(0, 100) + u"...";
        title += res.text(137);
    }
    if (senderName.empty())
        title += u" <" + senderEmail + u">";
    else
        title += u" [" + senderName + u" <" + senderEmail + u">]";
    return title;
}

// Counts UTF-16 units, with a CR LF pair as one: "ab", CR LF, "c" gives 4. A lone CR or LF also
// counts as one.
std::size_t smsLength(const std::u16string& body) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n') ++i;
        ++n;
    }
    return n;
}

std::u16string smsCounterText(std::size_t n) {
    // Rounds up: 160 characters make 1 part, 161 make 2, and an empty text makes 0.
    const std::size_t parts = n / 160 + (n % 160 ? 1 : 0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%zu/%zu", n, parts);
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// Gives "'Last, First' number;". Without a last name the first name stands alone in the quotes,
// and without both there are no quotes.
std::u16string recipientItemText(const CRecipData& r) {
    std::u16string t;
    if (!r.lastName.empty()) {
        t = u"'" + r.lastName;
        if (!r.firstName.empty()) t += u", " + r.firstName;
        t += u"' ";
    } else if (!r.firstName.empty()) {
        t = u"'" + r.firstName + u"' ";
    }
    return t + r.faxNumber + u";";
}

// Empty entries are kept, so "a;b;" gives "a", "b" and an empty third entry, and empty text gives
// one empty entry. Entries are not trimmed, but are cut to 511 characters.
std::vector<std::u16string> splitTypedEntries(const std::u16string& text) {
    std::vector<std::u16string> out;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = text.find(u';', at);
        std::u16string entry = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
        if (entry.size() > 511) entry.resize(511);
        out.push_back(entry);
        if (end == std::u16string::npos) break;
        at = end + 1;
    }
    return out;
}

bool isTypingChar(char16_t c) {
    // Control characters such as backspace and Enter must pass, or editing keys would be blocked.
    if (c < 32) return true;
    return std::u16string_view(u"1234567890#*+- ,();.").find(c) != std::u16string_view::npos;
}

w32::UINT openErrorTextId(int result) {
    switch (result) {
    case 0: return 3000;
    case 2: return 3001;
    case 3: return 3002;
    case 5: return 3004;
    case 8: return 3012;
    case 11: return 3003;
    case 26: return 3014;
    case 27: return 3005;
    case 28: return 3008;
    case 29: return 3007;
    case 30: return 3006;
    case 31: return 3011;
    case 32: return 3009;
    // Results without a text of their own share this one.
    default: return 3015;
    }
}

std::u16string attachmentFilter() {
    // Entries are separated by two semicolons, and the patterns inside the parentheses by blanks.
    return u"Supported files (*.doc *.docx *.xls *.xlsx *.pdf *.wri *.snp *.tif *.tiff *.fax *.txt);;"
           u"Microsoft Word Document (*.doc *.docx);;Microsoft Excel Worksheet (*.xls *.xlsx);;"
           u"Adobe Acrobat Document (*.pdf);;Write Document (*.wri);;MS Access Snapshot File (*.snp);;"
           u"TIF Document (*.tif);;TIFF Document (*.tiff);;Fax file (*.fax);;Text Document (*.txt);;"
           u"All Files (*)";
}

bool saveSignature(std::u16string& pageSignature, const std::u16string& edited) {
    std::u16string t = trimmed(edited);
    // Only a non-empty text equal to the stored one counts as unchanged; an empty edit returns
    // true even if the page was already empty.
    if (!t.empty() && t == pageSignature) return false;
    pageSignature = std::move(t);
    return true;
}

}  // namespace bxform
