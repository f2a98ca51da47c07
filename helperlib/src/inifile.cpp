// inifile_c: one ini file and a current section over the profile functions.
#include "ulvhlps/inifile.h"

#include <string>
#include <vector>

#include "chars.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/text.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace ulvhlps {

using namespace w32;

namespace {

// The file name's room, as the system sizes path strings.
constexpr int kFileChars = 261;
// getnumber reads the text with room for this many characters.
constexpr DWORD kNumberChars = 255;

// Uses the same code page as the conversion back in getstring, so text written and read through
// this class has one encoding.
std::u16string wide(const char* text) { return text::toWide(chars::view(text), CP_ACP); }

}  // namespace

inifile_c::inifile_c() : file_(kFileChars), section_() {}
inifile_c::~inifile_c() { inifile_c::close(); }

int inifile_c::setfile(const char* name, int besidemodule, HMODULE module) {
    // A file is bound once: while a name is set, another setfile gives 0 until close empties it.
    if (!name || !*name || !file_.isempty()) return 0;
    if (!besidemodule) {
        file_.assign(name);
        return !file_.isempty();
    }
    // Built within the file name's capacity: a path that does not fit binds nothing.
    std::vector<char> path(static_cast<std::size_t>(file_.getmaxlength()) + 1);
    // On failure file_ has not been touched, so the object stays unbound and setfile can be tried
    // again.
    if (!hlp_files::getmodulepath(name, nullptr, path.data(), static_cast<int>(path.size()), module)) return 0;
    file_.assign(path.data());
    return 1;
}

int inifile_c::close() {
    // The section goes with the file, so one chosen for the old file cannot carry over to the
    // next.
    section_.assign("");
    file_.assign("");
    return 1;
}

int inifile_c::setsection(const char* section) {
    if (!section || file_.isempty()) return 0;
    // An empty text is accepted and leaves no current section, after which the key functions give
    // 0.
    section_.assign(section);
    return 1;
}

int inifile_c::clearsection() {
    section_.assign("");
    return 1;
}

int inifile_c::deletesection(const char* section) {
    if (!section || file_.isempty()) return 0;
    // A null key makes the profile function remove the whole section with its keys. The current
    // section stays selected even if it is the one removed.
    return 0 != WritePrivateProfileStringW(wide(section).c_str(), nullptr, nullptr, wide(file_.getstring()).c_str());
}

int inifile_c::deletekey(const char* key) {
    if (!key || file_.isempty() || section_.isempty()) return 0;
    // A null value removes the key; setstring therefore refuses null, so that a write cannot turn
    // into a deletion.
    return 0 != WritePrivateProfileStringW(wide(section_.getstring()).c_str(), wide(key).c_str(), nullptr,
                                      wide(file_.getstring()).c_str());
}

int inifile_c::getstring(const char* key, const char* defaultvalue, char* buffer, int size) {
    if (!key || !defaultvalue || !buffer || size <= 0 || file_.isempty() || section_.isempty()) return 0;
    std::u16string scratch(static_cast<std::size_t>(size), u'\0');
    // The count returned is not needed: a missing key delivers the default, and that too is a
    // success.
    GetPrivateProfileStringW(wide(section_.getstring()).c_str(), wide(key).c_str(), wide(defaultvalue).c_str(),
                             scratch.data(), static_cast<DWORD>(size), wide(file_.getstring()).c_str());
    std::string text = text::fromWide(chars::view(scratch.c_str()), CP_ACP);
    // The text is cut a second time because size units can become more than size bytes: with size
    // 10, nine characters of two bytes each need 18.
    chars::copycut(buffer, static_cast<std::size_t>(size), std::string_view(text));
    return 1;
}

int inifile_c::getnumber(const char* key, DWORD defaultnumber, DWORD* number) {
    if (!key || !number || file_.isempty() || section_.isempty()) return 0;
    // The default travels as text through the same read and parse as a stored value.
    std::string fallback = std::to_string(defaultnumber);  // "%lu"
    char text[kNumberChars];
    // The result needs no check, as the conditions under which getstring gives 0 were ruled out
    // above, so text is filled.
    getstring(key, fallback.c_str(), text, static_cast<int>(kNumberChars));
    *number = static_cast<DWORD>(hlp_text::stringtolong(text));
    return 1;
}

int inifile_c::setstring(const char* key, const char* value) {
    if (!key || !value || file_.isempty() || section_.isempty()) return 0;
    return 0 != WritePrivateProfileStringW(wide(section_.getstring()).c_str(), wide(key).c_str(), wide(value).c_str(),
                                      wide(file_.getstring()).c_str());
}

// Null keys and a missing file or section are caught in setstring; the temporary text lives until
// that call returns.
int inifile_c::setnumber(const char* key, DWORD number) { return setstring(key, std::to_string(number).c_str()); }

}  // namespace ulvhlps
