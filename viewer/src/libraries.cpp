/*
 * Finds the stamp and field library files, keeps the sizes typed for a stamp consistent, and packs
 * library records for drag and drop. A library path comes from startup, else from the user's
 * profile, else from a default that is stored for next time. The size rules run when an entry is
 * left and change the StampSize in place, converting between the sides through its aspect. The
 * drop box builders copy records into fixed-size fields, with copyField keeping each text within
 * its field and terminated.
 */
#include "viewer/libraries.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ulvhlps/registry.h"
#include "viewer/app.h"
#include "viewer/wire.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace viewer {

using ulvhlps::registry_c;

namespace {

std::u16string profileSection(LibraryFile which) {
    return std::u16string(kProfileKey) + (which == LibraryFile::Stamp ? u"\\StampLibrary" : u"\\RezeLibrary");
}

std::string readLibraryName(LibraryFile which) {
    registry_c k(registry_c::currentuser);
    if (!k.open(profileSection(which).c_str(), registry_c::readaccess)) return {};
    std::vector<w32::WCHAR> buffer(4096, 0);
    if (!k.getstring(u"libraryName", buffer.data(), static_cast<int>(buffer.size()))) return {};
    return w32::text::utf16ToUtf8(w32::text::view(buffer.data()));
}

void writeLibraryName(LibraryFile which, const std::string& path) {
    registry_c k(registry_c::currentuser);
    if (!k.open(profileSection(which).c_str(), registry_c::readwriteaccess)) return;
    k.setstring(u"libraryName", w32::text::utf8ToUtf16(path).c_str(), 0);
}

// Stamp images come from libraries others may have made: a FIFO or device
// named there does not open, and the open never waits for one.
bool opensForReading(const std::string& path) {
    const int fd = w32::files::openForReading(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

std::string libraryPathFor(LibraryFile which, const std::string& resolvedAtStartup) {
    if (!resolvedAtStartup.empty()) return resolvedAtStartup;
    std::string path = readLibraryName(which);
    if (!path.empty()) return path;
    // The default is written back, so later calls read it from the profile; a failed write is not
    // reported and the path is still returned.
    path = w32::folders::userData() + (which == LibraryFile::Stamp ? "/STPLIB.DAT" : "/CPTMLIB.DAT");
    writeLibraryName(which, path);
    return path;
}

std::string inchesText(int hundredths) {
    char text[48];
    // The padded remainder keeps 805 as "8.05 inches" and not "8.5 inches".
    std::snprintf(text, sizeof text, "%d.%02d inches", hundredths / 100, hundredths % 100);
    return text;
}

std::string digitsOnly(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Reads leading digits and keeps the low 16 bits as a signed number: "65535" gives -1 and "70000"
// gives 4464. Empty text gives 0.
std::int16_t boxNumber(const std::string& digits) {
    std::uint32_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        v = v * 10 + std::uint32_t(c - '0');
    }
    return static_cast<std::int16_t>(v & 0xFFFF);
}

int naturalHundredths(int pixels, int dpi, int fallbackDpi) {
    // 1700 pixels at 200 dpi give 850. The fallback is used as a divisor unchecked, so it must not
    // be 0; the product is formed as long long because pixels * 100 can exceed an int.
    if (dpi < 1) dpi = fallbackDpi;
    return static_cast<int>(static_cast<long long>(pixels) * 100 / dpi);
}

// Aspect is width over height: at 1.5 a width of 300 gives a height of 200. Without a positive
// aspect the present height stays, which also avoids dividing by zero.
int heightForWidth(const StampSize& s, int width) {
    const double a = s.aspect();
    return a > 0 ? static_cast<int>(width / a + 0.5) : s.height;
}

// With an aspect of 0 this yields 0, which leaveSide then treats as out of range.
int widthForHeight(const StampSize& s, int height) { return static_cast<int>(height * s.aspect() + 0.5); }

namespace {
// The leave rule for one side: `own` was left, `other` is the other side.
void leaveSide(const StampSize& s, int& own, int ownLimit, int ownNatural, int& other, int otherLimit,
               int otherNatural, int (*otherFor)(const StampSize&, int)) {
    // A side outside its range returns to its natural size. With the aspect kept, the other side
    // is recomputed from that, and becomes 100 if the result does not fit its own limit.
    if (own < 1 || own > ownLimit) {
        own = ownNatural;
        if (s.keepAspect) {
            other = otherFor(s, own);
            if (other < 1 || other > otherLimit) other = 100;
        }
        return;
    }
    // The side just left is accepted, so the other is only brought into range: below 1 becomes 1,
    // above the limit becomes its natural size. The aspect is not applied on this path.
    if (other < 1) other = 1;
    else if (other > otherLimit) other = otherNatural;
}
}  // namespace

void leaveWidth(StampSize& s) {
    leaveSide(s, s.width, s.widthLimit, s.naturalWidth, s.height, s.heightLimit, s.naturalHeight, heightForWidth);
}

void leaveHeight(StampSize& s) {
    leaveSide(s, s.height, s.heightLimit, s.naturalHeight, s.width, s.widthLimit, s.naturalWidth, widthForHeight);
}

std::string findStampImage(const std::string& stored, const std::string& programFolder) {
    if (stored.empty()) return {};
    if (opensForReading(stored)) return stored;
    // Both separators count, so a stored "C:\IMG\SEAL.BMP" is looked up as SEAL.BMP in the two
    // folders.
    const std::size_t cut = stored.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
    // A stored path ending in a separator has no file name, and joining it would only name the
    // folder itself.
    if (name.empty()) return {};
    for (const std::string& folder : {programFolder, w32::folders::userData()}) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        // The first folder with a readable file decides: if that path has 256 bytes or more the
        // result is empty, and the next folder is not tried.
        if (opensForReading(candidate)) return candidate.size() < 256 ? candidate : std::string();
    }
    return {};
}

// Without a semicolon, find returns npos and substr keeps the whole reference.
std::string referencePath(const std::string& reference) { return reference.substr(0, reference.find(';')); }

void copyField(char* field, std::size_t size, const std::string& text) {
    // Clearing the whole field supplies the terminator and leaves no old bytes behind the text.
    // The size test must precede size - 1, which would wrap for 0.
    std::memset(field, 0, size);
    if (size == 0) return;
    const std::size_t n = w32::text::utf8CutLength(text, size - 1);
    std::memcpy(field, text.data(), n);
}

drop_box_props stampDropBox(const _stamp_record_struct& stamp, const std::string& imagePath) {
    drop_box_props box{};
    box.stamp.size = qqlibs::kDropBoxStampSize;
    box.stamp.kind = qqlibs::kDropBoxStamp;
    copyField(box.stamp.path, sizeof box.stamp.path, imagePath);
    box.stamp.width = static_cast<std::uint16_t>(stamp.width);
    box.stamp.height = static_cast<std::uint16_t>(stamp.height);
    // The record's text may fill its array without a terminator, so strnlen bounds the read.
    copyField(box.stamp.description, sizeof box.stamp.description,
              std::string(stamp.description, strnlen(stamp.description, sizeof stamp.description)));
    return box;
}

drop_box_props fieldDropBox(const _reze_record_struct& field) {
    auto text = [](const char* s, std::size_t n) { return std::string(s, strnlen(s, n)); };
    drop_box_props box{};
    drop_box_field& f = box.field;
    f.size = qqlibs::kDropBoxFieldSize;
    f.kind = qqlibs::kDropBoxField;
    f.bitmap = field.kind != 0 ? 1 : 0;
    f.number = static_cast<std::uint16_t>(field.number);
    copyField(f.name, sizeof f.name, text(field.name, sizeof field.name));
    f.width = static_cast<std::uint16_t>(field.width);
    f.height = static_cast<std::uint16_t>(field.height);
    // The kind tells which part of the record is valid, so only that part is read.
    if (field.kind == 0) {
        copyField(f.text, sizeof f.text, text(field.textField.text, sizeof field.textField.text));
        f.pointSize = field.textField.pointSize;
        copyField(f.faceName, sizeof f.faceName, text(field.textField.faceName, sizeof field.textField.faceName));
    } else {
        copyField(f.bitmapText, sizeof f.bitmapText, text(field.bitmapField.path, sizeof field.bitmapField.path));
    }
    f.justification = static_cast<std::int16_t>(field.letter);
    return box;
}

}  // namespace viewer
