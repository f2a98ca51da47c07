/*
 * Writes a phone book as a comma-separated text list and reads such a list back in. Export turns
 * each entry into a line of seven fields through contactLine and quoteField; import takes a line
 * apart through parseContactLine, which has findField scan for one field number at a time. Both
 * sides must agree on field order, quoting and the ';' comment mark, so a change to one needs the
 * same change to the other. The group is not carried in either direction. Both fill a
 * ContactListResult, which is cleared at the start.
 */
#include "bxbook/contactlist.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "bxbook/storedtext.h"
#include "textio/textreaderfactory.h"
#include "textio/textwriter.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace bxbook {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Finds field k and returns its text (quotes undone); false when absent.
bool findField(std::u16string_view line, int k, std::u16string& out) {
    // Scans from the start of the line for each k, counting fields from 1.
    std::size_t i = 0;
    for (int n = 1;; ++n) {
        while (i < line.size() && line[i] == u' ') ++i;
        // Nothing after the last comma means an absent field, while two commas in a row hold an
        // empty one: "a,,c" gives an empty field 2, but "a,b," has no field 3.
        if (i >= line.size()) return false;
        const char16_t open = line[i];
        const bool quoted = open == u'"' || open == u'\'';
        if (quoted) {
            ++i;
            std::u16string text;
            bool closed = false;
            while (i < line.size()) {
                // A doubled quote stands for one quote character, and a comma inside quotes is
                // plain text: "x, ""y""" in quotes reads as x, "y".
                if (line[i] == open) {
                    if (i + 1 < line.size() && line[i + 1] == open) {
                        text += open;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text += line[i++];
            }
            // An unclosed quote takes the rest of the line as its field, which is still returned;
            // fields after it count as absent.
            if (n == k) {
                out = std::move(text);
                return true;
            }
            if (!closed) return false;
        } else {
            std::size_t end = line.find(u',', i);
            if (n == k) {
                // Blanks before an unquoted field are skipped above, those after it stay: "a ,b"
                // gives "a " as field 1.
                out = std::u16string(line.substr(i, end == std::u16string_view::npos ? line.npos : end - i));
                return true;
            }
            i = end;
            if (i == std::u16string_view::npos) return false;
            ++i;
            continue;
        }
        // Anything between the closing quote and the next comma is dropped.
        std::size_t comma = line.find(u',', i);
        if (comma == std::u16string_view::npos) return false;
        i = comma + 1;
    }
}

template <std::size_t N>
void wideField(std::u16string_view line, int k, char16_t (&target)[N], std::size_t limit) {
    SplitField(line, k, target, limit);
}
template <std::size_t N>
void ansiField(std::u16string_view line, int k, char (&target)[N], std::size_t limit) {
    SplitFieldAnsi(line, k, target, limit);
}

}  // namespace

// The target needs room for limit + 1 units, as the terminator is not counted in limit. Returns 0
// and leaves the target untouched when the field is absent.
int SplitField(std::u16string_view line, int k, char16_t* target, std::size_t limit) {
    std::u16string text;
    if (!target || k < 1 || !findField(line, k, text)) return 0;
    std::u16string_view cut = cutWide(text, limit);
    std::memcpy(target, cut.data(), cut.size() * sizeof(char16_t));
    target[cut.size()] = 0;
    return 1;
}

int SplitFieldAnsi(std::u16string_view line, int k, char* target, std::size_t limit) {
    std::u16string text;
    if (!target || k < 1 || !findField(line, k, text)) return 0;
    // Converted before cutting, because limit counts bytes here and one wide character may become
    // several bytes.
    std::string ansi = w32::text::fromWide(text, w32::CP_ACP);
    std::string_view cut = cutAnsi(ansi, limit);
    std::memcpy(target, cut.data(), cut.size());
    target[cut.size()] = 0;
    return 1;
}

// Undone by findField: a"b is written as "a""b" and reads back as a"b. A CR LF pair becomes a
// single blank, not two.
std::u16string quoteField(std::u16string_view field) {
    // One line is one contact for every reader of these files: a line break
    // inside a field becomes one blank.
    std::u16string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        char16_t c = field[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < field.size() && field[i + 1] == u'\n') ++i;
            c = u' ';
        }
        text += c;
    }
    // Quoted where the reader would otherwise split it, take it for a quoted
    // one or a comment, or trim its blanks.
    const bool quote = text.find_first_of(u",\"") != std::u16string::npos ||
                       (!text.empty() && (text.front() == u'\'' || text.front() == u';' || isBlank(text.front()) ||
                                          isBlank(text.back())));
    if (!quote) return text;
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

// The order here is the order in which parseContactLine numbers the fields. Empty fields keep
// their commas, so a contact with just a last name starts with a comma and its later fields do not
// shift.
std::u16string contactLine(const PhoneBookEntry& e) {
    const std::u16string fields[] = {
        fieldText(e.firstName),
        fieldText(e.lastName),
        fieldText(e.company),
        fieldText(e.department),
        w32::text::toWide(fieldText(e.email), w32::CP_ACP),
        w32::text::toWide(fieldText(e.faxNumber), w32::CP_ACP),
        w32::text::toWide(fieldText(e.voiceNumber), w32::CP_ACP),
    };
    std::u16string line;
    for (std::size_t i = 0; i < 7; ++i) {
        if (i) line += u',';
        line += quoteField(fields[i]);
    }
    return line;
}

// Blank lines and lines starting with ';' return false with e unchanged. For any other line e is
// reset first, so fields the line lacks stay empty: "Ann,Lee" gives two names and nothing else.
bool parseContactLine(std::u16string_view line, PhoneBookEntry& e) {
    line = trimmed(line);
    if (line.empty() || line.front() == u';') return false;
    e = PhoneBookEntry{};
    wideField(line, 1, e.firstName, 63);
    wideField(line, 2, e.lastName, 63);
    wideField(line, 3, e.company, 255);
    wideField(line, 4, e.department, 63);
    ansiField(line, 5, e.email, 63);
    ansiField(line, 6, e.faxNumber, 63);
    ansiField(line, 7, e.voiceNumber, 63);
    return true;
}

bool ExportContactList(PhoneBookFile& book, const std::u16string& path, ContactListResult& result) {
    result = {};
    // Read the book first: nothing is written when it cannot be read.
    std::vector<std::u16string> lines;
    if (!book.List([&](std::uint32_t, const PhoneBookEntry& e) { lines.push_back(contactLine(e)); })) {
        result.error = book.lastError();
        return false;
    }
    // Written whole through the writer of users' files: a link's file gets
    // the list and the link stays, a file with other names keeps them, a
    // device or FIFO is written into; a new list is 0666 within the umask.
    w32::userfile::Target target(w32::text::utf16ToUtf8(path));
    if (!target.ok()) {
        result.error = target.lastError();
        return false;
    }
    const std::u16string temp = w32::text::utf8ToUtf16(target.workPath());
    // OPEN_EXISTING creates nothing: the file at workPath() has to exist by now.
    w32::HANDLE h = w32::CreateFileW(temp.c_str(), w32::GENERIC_WRITE, w32::FILE_SHARE_READ, nullptr,
                                     w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    // Every failure after the open leaves through here, so the handle is closed once. A code of 0,
    // possible when an HRESULT's low 16 bits are zero, becomes ERROR_WRITE_FAULT so that a failure
    // never carries "no error".
    auto failWith = [&](w32::DWORD error) {
        if (h != w32::INVALID_HANDLE_VALUE) w32::CloseHandle(h);
        result.error = error ? error : w32::ERROR_WRITE_FAULT;
        return false;
    };
    if (h == w32::INVALID_HANDLE_VALUE) return failWith(w32::GetLastError());
    CTextWriter writer(h);
    if (writer.Open(w32::CP_UTF8, false) < 0) return failWith(w32::ERROR_NOT_SUPPORTED);
    std::u16string comment(kContactListComment);
    if (w32::HRESULT hr = writer.WriteLine(comment.c_str(), -1); hr < 0) return failWith(hr & 0xFFFF);
    for (const auto& line : lines) {
        w32::HRESULT hr = writer.WriteLine(line.c_str(), static_cast<int>(line.size()));
        if (hr < 0) return failWith(hr & 0xFFFF);
    }
    // Flushed and closed before the commit, so that a late write error is reported while commit()
    // has not yet been called.
    if (!w32::FlushFileBuffers(h)) return failWith(w32::GetLastError());
    w32::CloseHandle(h);
    // Marks the handle as closed; otherwise failWith would close it a second time if the commit
    // fails.
    h = w32::INVALID_HANDLE_VALUE;
    if (!target.commit()) return failWith(target.lastError());
    result.contacts = lines.size();
    return true;
}

// False means the list could not be opened or a line could not be read; contacts stored before or
// after that line stay in the book. Contacts the book refuses do not make it false: they show in
// result.skipped and result.error.
bool ImportContactList(PhoneBookFile& book, const std::u16string& path,
                       const std::function<void(std::uint32_t, const PhoneBookEntry&)>& added,
                       ContactListResult& result) {
    result = {};
    CTextReader* reader = nullptr;
    w32::HRESULT hr = OpenTextReader(path.c_str(), &reader);
    if (hr < 0 || !reader) {
        // An HRESULT of the form 0x8007xxxx wraps a system error in its low 16 bits, so 0x80070002
        // yields 2, file not found. Other failures have no such code and become ERROR_OPEN_FAILED.
        result.error = (static_cast<w32::DWORD>(hr) & 0xFFFF0000u) == 0x80070000u ? (hr & 0xFFFF) : w32::ERROR_OPEN_FAILED;
        return false;
    }
    bool readError = false;
    // The contacts go to the book in batches: one writing open for many
    // lines, and no more of a long list held at once than a batch.
    std::vector<PhoneBookEntry> batch;
    batch.reserve(kContactBatch);
    std::vector<std::uint32_t> indices;
    // Entries taken are counted from the front of the batch: with 10 given and 7 taken, the last 3
    // count as skipped and the callback runs for the first 7. The first error is kept, later ones
    // do not replace it.
    auto store = [&] {
        if (batch.empty()) return;
        const std::size_t taken = book.AddBatch(batch, indices);
        if (taken < batch.size()) {
            result.skipped += batch.size() - taken;
            if (!result.error) result.error = book.lastError();
        }
        result.contacts += taken;
        if (added)
            for (std::size_t i = 0; i < taken; ++i) added(indices[i], batch[i]);
        batch.clear();
    };
    while (!reader->IsEndOfFile()) {
        const w32::WCHAR* text = nullptr;
        int length = 0;
        // An unreadable line counts as skipped and the lines after it are still tried.
        if (!reader->ReadLine(&text, &length)) {
            readError = true;
            ++result.skipped;
            continue;
        }
        PhoneBookEntry e;
        if (!parseContactLine(std::u16string_view(text, static_cast<std::size_t>(length)), e)) continue;
        batch.push_back(e);
        if (batch.size() == kContactBatch) store();
    }
    // Stores the remainder, since the loop stores full batches alone.
    store();
    reader->Release();
    if (readError && !result.error) result.error = w32::ERROR_READ_FAULT;
    return !readError;
}

}  // namespace bxbook
