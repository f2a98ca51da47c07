// The rules of the stamp and template field libraries' dialogs and tools
// without their windows: which library file an operation uses, how sizes
// show, what a size box keeps, where a stamp's image is, and the drop box
// that hands a chosen library item to a view.
#pragma once

#include <cstdint>
#include <string>

#include "qqlibs/dropbox.h"
#include "qqlibs/records.h"

namespace viewer {

enum class LibraryFile { Stamp, Field };

// The library an operation uses, resolved anew each time: the path the
// start-up resolved; when empty, profile "StampLibrary"/"RezeLibrary"
// "libraryName"; when that is empty too, STPLIB.DAT/CPTMLIB.DAT in the
// per-user data folder ($XDG_DATA_HOME/ulv), which is written to the profile.
std::string libraryPathFor(LibraryFile which, const std::string& resolvedAtStartup);

// A size in hundredths of an inch as "%d.%02d inches" (850: "8.50 inches").
std::string inchesText(int hundredths);

// What a number box keeps of its text: the characters that are alphanumeric
// but not alphabetic (the digits).
std::string digitsOnly(const std::string& text);
// The leading decimal number of a text of digits, kept as 16 bits (0 for none).
std::int16_t boxNumber(const std::string& digits);

// An image's natural size in hundredths of an inch: pixels x 100 / dpi, the
// dpi taken as fallbackDpi when below 1, truncated.
int naturalHundredths(int pixels, int dpi, int fallbackDpi);

// The stamp properties' size boxes: the values, the limits (the page) and
// the image's natural size. The other side with Keep aspect ratio is
// computed from aspect = natural width / natural height.
struct StampSize {
    int width = 0, height = 0;
    int widthLimit = 0, heightLimit = 0;
    int naturalWidth = 0, naturalHeight = 0;
    bool keepAspect = true;
    double aspect() const { return naturalHeight ? double(naturalWidth) / naturalHeight : 1.0; }
};
// Typing a width (height) with Keep aspect ratio: the other side.
int heightForWidth(const StampSize& s, int width);
int widthForHeight(const StampSize& s, int height);
// Leaving the width (height) box: a value out of 1..limit becomes the
// natural size (and with Keep aspect ratio the other side is recomputed,
// 100 when that is out of range); a value in range puts the other side
// back in range (below 1: 1, above its limit: its natural size).
void leaveWidth(StampSize& s);
void leaveHeight(StampSize& s);

// A stamp's image: the stored path when it opens for reading (a regular
// file: a FIFO or device there is passed over at once), else its file
// name (after the last '/' or '\') in the program folder, then in the
// per-user data folder; "" when found neither way (or when the found path
// would not fit the 256 bytes of a record).
std::string findStampImage(const std::string& stored, const std::string& programFolder);

// The part of a placed stamp's image reference before its first ';'.
std::string referencePath(const std::string& reference);

// Copies text into a fixed narrow field, cut to fit with its zero byte.
void copyField(char* field, std::size_t size, const std::string& text);

// The drop boxes: a stamp (344 bytes, kind 1) with the image path that was
// found, its width, height and description; a template field (816 bytes,
// kind 2) with the field's data.
drop_box_props stampDropBox(const _stamp_record_struct& stamp, const std::string& imagePath);
drop_box_props fieldDropBox(const _reze_record_struct& field);

}  // namespace viewer
