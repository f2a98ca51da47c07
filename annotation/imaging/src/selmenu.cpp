// The template field pick list of "Imgannot.ini" and the template commands
// that place a cover-page field into a view's band: from an entry of the
// list, or from the dialog that names a new field.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "viewtools.h"
#include "w32/folders.h"
#include "w32/profile.h"

namespace vad32qq::tools {

namespace {

// Keeps a pick list of up to 100 fields, stored as "name,number,type" under Template0 to
// Template99, and turns a chosen field into a note. templatecommand fills the entry held by
// working(), either from readpick or from the dialog, and placefield then builds the note from it.
// savepick adds a dialog entry to the list and puts its new number into working(), so it has to
// run before placefield.
constexpr const char* section = "Template index";
constexpr int entries = 100;

std::string key(int i) { return "Template" + std::to_string(i); }

// Only a regular file counts; a directory of that name does not.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file entries are read from: the user's own once it exists.
std::string readfile() {
    const std::string own = pickfile();
    return exists(own) ? own : pickfallback();
}

std::string value(const std::string& file, int i) {
    char buffer[160] = {};
    w32::GetPrivateProfileStringA(section, key(i).c_str(), "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

}  // namespace

std::string pickfile() { return w32::folders::userData() + "/Imgannot.ini"; }
std::string pickfallback() { return w32::folders::windowsFolder() + "/Imgannot.ini"; }

// "Total,12,B" gives name Total, number 12 and type B. Without a comma the whole text is the name
// and the number is "0". The name ends at the first comma, so it cannot contain one.
pickentry parsepick(const std::string& v) {
    pickentry e;
    const std::size_t first = v.find(',');
    if (first == std::string::npos) {
        e.name = v;
        e.number = "0";
        return e;
    }
    e.name = v.substr(0, first);
    const std::size_t second = v.find(',', first + 1);
    e.number = v.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (e.number.size() > 10) e.number.resize(10);
    if (second != std::string::npos && second + 1 < v.size()) e.type = v[second + 1];
    return e;
}

// Reads like atoi: " -12x" gives -12 and no digits give 0. The loop stops once n reaches
// 100000000000, before a 64-bit long could overflow, and the clamp then brings the result into int
// range.
int picknumber(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long n = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n < 100000000000L; ++i)
        n = n * 10 + (s[i] - '0');
    if (negative) n = -n;
    return static_cast<int>(std::clamp<long>(n, INT32_MIN, INT32_MAX));
}

std::string pickvalue(const pickentry& e) {
    // 145 characters of name, two commas, up to 10 digits and the type make 158, which fits the
    // 160-byte buffer of value().
    return cut(e.name, 145) + "," + e.number + "," + std::string(1, e.type == 'B' ? 'B' : 'T');
}

pickentry readpick(int i) {
    pickentry e;
    if (i < 0 || i >= entries) return e;
    const std::string v = value(readfile(), i);
    if (v.empty()) return {"", "", 'T'};
    return parsepick(v);
}

// Returns the key index used, -1 when all 100 keys are taken, or -2 when the folder or file cannot
// be written. The lowest free key is filled, while the number is one above the highest in use: 3
// and 7 give 8, an empty list gives 1.
int savepick(const pickentry& e) {
    const std::string from = readfile();
    const std::string own = pickfile();
    int freekey = -1, highest = 0;
    std::string values[entries];
    for (int i = 0; i < entries; ++i) {
        values[i] = value(from, i);
        if (values[i].empty()) {
            if (freekey < 0) freekey = i;
        } else {
            highest = std::max(highest, picknumber(parsepick(values[i]).number));
        }
    }
    if (freekey < 0) return -1;
    if (!w32::folders::makeDirs(w32::folders::userData(), 0700)) return -2;
    pickentry written = e;
    // Widened first, because highest can be 2147483647.
    written.number = std::to_string(static_cast<long long>(highest) + 1);
    values[freekey] = pickvalue(written);
    if (from != own) {
        // The user's file starts as a copy of the shared list, in one write.
        std::string lines;
        // A section is written as key=value strings, each ended by a zero, with one more zero
        // after the last.
        for (int i = 0; i < entries; ++i)
            if (!values[i].empty()) lines += key(i) + "=" + values[i] + '\0';
        lines += '\0';
        if (!w32::WritePrivateProfileSectionA(section, lines.data(), own.c_str())) return -2;
    } else if (!w32::WritePrivateProfileStringA(section, key(freekey).c_str(), values[freekey].c_str(), own.c_str())) {
        return -2;
    }
    working().number = written.number;
    return freekey;
}

// One entry for the whole process, so a choice made in one view carries over to the next.
pickentry& working() {
    static pickentry state{"", "", 'T'};
    return state;
}

void placefield(toolhost& h, toolview& v) {
    const bool band = h.bandfinished(v);
    // A finished band is removed even when no field can be placed.
    if (band) h.removeband(v);
    const pickentry& w = working();
    if (!band || w.name.empty() || v.session < 0) return;
    _ann_base_record_struct base{};
    _ann_post_record_struct rec{};
    h.postdefault(v, base, rec);
    base.page = v.page;
    const rect r = h.translate(v, v.box, 1);
    base.left = r.left, base.top = r.top, base.right = r.right, base.bottom = r.bottom;
    base.colour = (base.colour & 0xFF000000u) | 0x007F7F7Fu;
    std::memset(&base.field, 0, sizeof base.field);
    const std::string name = cut(w.name, sizeof base.field.name - 1);
    std::memcpy(base.field.name, name.data(), name.size());
    base.field.number = static_cast<std::uint16_t>(picknumber(w.number));
    base.field.kind = w.type == 'B' ? 5 : 3;
    rec.fillColour = (rec.fillColour & 0xFF000000u) | 0x0000FFFFu;  // blue 255, green 255, red 0
    // Unlike placerelease, any other rotation is stored as 0.
    rec.rotation = v.rotation == 90 || v.rotation == 180 || v.rotation == 270 ? static_cast<std::int16_t>(v.rotation)
                                                                              : std::int16_t{0};
    h.setmode(v, mode_pick);
    const std::uint32_t dc = h.dc(v);
    // The note's text is the full name; only the copy in base.field was cut.
    h.addpost(v, dc, base, rec, w.name);
    if (dc) h.releasedc(v, dc);
    h.setmode(v, mode_coverpg);
}

void templatecommand(toolhost& h, fielddialog& d, toolview& v, int id) {
    if (id == cmd_template_new) {
        // A copy, so cancelling leaves the working entry as it was.
        pickentry e = working();
        const int r = d.run(v, e);
        if (r == 0) {
            h.removeband(v);
            return;
        }
        working().name = cut(e.name, 159);
        working().type = e.type == 'B' ? 'B' : 'T';
        // A full list is reported, but the field is still placed.
        if (r == 2 && savepick(working()) == -1) d.full(v);
        placefield(h, v);
        return;
    }
    if (id < cmd_template_first || id > cmd_template_last) return;
    const pickentry e = readpick(id - cmd_template_first);
    pickentry& w = working();
    w.name = cut(e.name, 159);
    w.number = e.number;
    w.type = e.type;
    placefield(h, v);
}

}  // namespace vad32qq::tools
