/*
 * Turns one fax job into an XML file on disk and ties that file's life to an object. The job's
 * options and recipients are first built as a list of text lines, with values passed through a
 * filter that keeps them inside their CDATA sections. The lines then go through a UTF-8 text
 * writer into a newly created file whose handle stays open after writing. Closing and deleting
 * happen together, when the object goes, when it is told to remove the file, or when it is used
 * for another job.
 */
#include "jobfile.h"

#include <vector>

#include "cgw/records.h"
#include "textio/textwriter.h"
#include "ulvhlps/filehelpers.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/format.h"
#include "w32/text.h"

namespace bxsmtpgw {

// Works in two passes, and their order matters: dropping a character can bring "]]" and ">"
// together, as in "]]", U+0001, ">", so the search for "]]>" has to run on the filtered text.
std::u16string cdataText(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char16_t c = value[i];
        // A high surrogate is kept only together with the low one after it: D83D DE00 passes as a
        // pair, while D83D followed by "a" leaves just "a". Low surrogates that reach the next
        // test have no partner.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
                out += c;
                out += value[++i];
            }
            continue;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) continue;
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) continue;
        if (c == 0xFFFE || c == 0xFFFF) continue;
        out += c;
    }
    // "]]>" ends a section: close it after "]]" and open a new one for ">".
    std::u16string escaped;
    escaped.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // "a]]>b" becomes "a]]]]><![CDATA[>b", which a parser reads back as "a]]>b". The step of 2
        // plus the loop's own ++ passes all three characters. Near the end compare() sees fewer
        // than three characters and cannot match.
        if (out.compare(i, 3, u"]]>") == 0) {
            escaped += u"]]]]><![CDATA[>";
            i += 2;
        } else {
            escaped += out[i];
        }
    }
    return escaped;
}

namespace {

// The name goes in unescaped, so it must be a valid XML element name; callers here pass literals.
std::u16string element(const char16_t* name, std::u16string_view value) {
    std::u16string line = u"<";
    line += name;
    line += u"><![CDATA[";
    line += cdataText(value);
    line += u"]]></";
    line += name;
    line += u">";
    return line;
}

template <std::size_t N>
std::u16string wide(const char16_t (&field)[N]) {
    return cgw::fieldText(field);
}
// Byte fields are converted from the ANSI code page, the char16_t fields above need no conversion;
// the overloads let jobLines treat both kinds alike.
template <std::size_t N>
std::u16string wide(const char (&field)[N]) {
    return w32::text::toWide(cgw::fieldText(field), w32::CP_ACP);
}

const char16_t* priorityName(std::int32_t p) {
    switch (p) {
        case CGW_P_LOW: return u"low";
        case CGW_P_HIGH: return u"high";
        case CGW_P_VERYHIGH: return u"veryhigh";
        default: return u"normal";
    }
}

// The lines of the file, in order, without line ends.
std::vector<std::u16string> jobLines(const SendMessageExRecord& job) {
    std::vector<std::u16string> lines;
    auto add = [&](int tabs, std::u16string text) { lines.push_back(std::u16string(tabs, u'\t') + text); };
    add(0, u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>");
    add(0, u"<brevonixdata>");
    add(1, u"<fields>");
    // An optional part needs both its flag and its pointer: a flag with a null pointer leaves the
    // element out. The resolution is written for every job.
    if ((job.flags & CGW_F_EXTRA) && job.extra) {
        add(2, element(u"billingcode", wide(job.extra->billingCode)));
        add(2, element(u"priority", priorityName(job.extra->priority)));
    }
    add(2, element(u"resolution", (job.flags & CGW_F_HIGHRES) ? u"high" : u"normal"));
    if ((job.flags & CGW_F_COVERPAGE) && job.coverPage)
        add(2, element(u"coverpage", w32::text::toWide(job.coverPage, w32::CP_ACP)));
    if ((job.flags & CGW_F_SCHEDULE) && job.schedule) {
        const w32::SYSTEMTIME& t = *job.schedule;
        char16_t when[64];
        // The count of 63 leaves room for the terminator set below, which is needed because
        // _snwprintf does not add one when the text fills the count. 1 July 2027, 14:30 gives
        // "2027-07-01-14:30:00".
        w32::_snwprintf(when, 63, u"%04d-%02d-%02d-%02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                        t.wSecond);
        when[63] = 0;
        add(2, element(u"schedule", w32::text::view(when)));
    }
    add(1, u"</fields>");
    add(1, u"<recipients>");
    bool sms = job.flags & CGW_F_SMS;
    add(2, sms ? u"<sms>" : u"<fax>");
    // A null recipient array counts as an empty list, whatever recipientCount says; the file then
    // holds an empty fax or sms element.
    for (std::uint32_t i = 0; job.recipients && i < job.recipientCount; ++i) {
        const RecipientRecord& r = job.recipients[i];
        add(3, u"<recipient>");
        const std::pair<const char16_t*, std::u16string> values[] = {
            {u"firstname", wide(r.firstName)}, {u"lastname", wide(r.lastName)},
            {u"company", wide(r.company)},     {u"department", wide(r.department)},
            {u"emailaddress", wide(r.email)},  {u"number", wide(r.faxNumber)},
            {u"voicenumber", wide(r.voiceNumber)},
        };
        // Empty fields get no element at all, so a reader has to take a missing element as an
        // empty value.
        for (const auto& [name, value] : values)
            if (!value.empty()) add(4, element(name, value));
        add(3, u"</recipient>");
    }
    add(2, sms ? u"</sms>" : u"</fax>");
    add(1, u"</recipients>");
    add(0, u"</brevonixdata>");
    return lines;
}

}  // namespace

bxdxml::~bxdxml() { remove(); }

// Closes before deleting, as the handle was opened without delete sharing. Both members are reset,
// so a second call, such as the destructor's after an explicit remove(), does nothing.
void bxdxml::remove() {
    if (handle_) w32::CloseHandle(static_cast<w32::HANDLE>(handle_));
    handle_ = nullptr;
    if (!path_.empty()) w32::DeleteFileA(path_.c_str());
    path_.clear();
}

std::string bxdxml::fileName() const {
    auto slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

int bxdxml::createbxdataxml(const SendMessageExRecord& job) {
    std::string folder = w32::folders::userTemp();
    if (folder.empty() || !w32::folders::makePrivateDir(folder)) return CGW_E_CREATEATTACH;
    return createbxdataxml(job, folder);
}

int bxdxml::createbxdataxml(const SendMessageExRecord& job, const std::string& folder) {
    // An object used for a second job drops its first file here, before a new name is drawn.
    remove();
    w32::HANDLE file = w32::INVALID_HANDLE_VALUE;
    char path[4096];
    // A name someone else took between forming and creating it: try the next.
    for (int attempt = 0; attempt < 16 && file == w32::INVALID_HANDLE_VALUE; ++attempt) {
        if (!ulvhlps::hlp_files::getuniquefilename(folder.c_str(), "bxd", nullptr, 0, path, sizeof path))
            return CGW_E_CREATEATTACH;
        // CREATE_NEW makes the creation itself the test for a free name. Only ERROR_FILE_EXISTS
        // leads to another attempt, up to 16; other errors end the call.
        file = w32::CreateFileA(path, w32::GENERIC_READ | w32::GENERIC_WRITE, w32::FILE_SHARE_READ, nullptr,
                                w32::CREATE_NEW, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == w32::INVALID_HANDLE_VALUE && w32::GetLastError() != w32::ERROR_FILE_EXISTS) return CGW_E_CREATEATTACH;
    }
    if (file == w32::INVALID_HANDLE_VALUE) return CGW_E_CREATEATTACH;
    // Set only once the file has been created by this object, so remove() cannot delete a file of
    // the same name that belongs to someone else.
    path_ = path;
    handle_ = file;
    int result = 0;
    {
        CTextWriter writer(file);
        if (w32::FAILED(writer.Open(w32::CP_UTF8, false))) {
            result = CGW_E_CREATEATTACH;
        } else {
            for (const std::u16string& line : jobLines(job)) {
                if (w32::FAILED(writer.WriteLine(line.c_str(), static_cast<int>(line.size())))) {
                    // A partly written file stays on disk with path_ set; the caller gets the
                    // error and remove() or the destructor deletes it.
                    result = CGW_E_CREATEATTACH;
                    break;
                }
            }
        }
    }
    return result;
}

}  // namespace bxsmtpgw
