// Library files of the template field and stamp library components: reading
// with fixed limits, writing through a temporary file beside the target, and
// the per-user default locations. The layout is in docs/IMAGINGLIBRARIES.md:
//
//   +0  char[4] "ULVL"        +4  u16 version (1)    +6  u16 kind (1 fields, 2 stamps)
//   +8  u32 record size       +12 u32 record count n
//   +16 n records of the record size, each the byte image of its record
//   +16 + n * size  u32 CRC-32 (IEEE) of every byte before it
//
// A file of zero bytes is an empty library. Anything else that does not
// follow the layout exactly (other sizes, more than 32,767 records, an index
// outside 1..32,767 or given twice, a wrong check sum) is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qqlibs/records.h"

namespace qqlibs {

struct LibraryFormat {
    uint16_t kind;
    std::size_t recordSize;
};

inline constexpr LibraryFormat kTemplateFieldLibrary{1, kRezeRecordSize};
inline constexpr LibraryFormat kStampLibrary{2, kStampRecordSize};
inline constexpr std::size_t kMaxLibraryRecords = 32767;
inline constexpr std::size_t kLibraryHeaderSize = 16;

using RecordImage = std::vector<uint8_t>;

enum class LoadStatus { Loaded, Missing, Unreadable, Damaged };

struct LoadedLibrary {
    LoadStatus status = LoadStatus::Missing;
    std::vector<RecordImage> records;  // in file order
};

// Reads a library file; never reads more than the largest valid file.
LoadedLibrary loadLibraryFile(const std::string& path, const LibraryFormat& format);

// The file image of a library (records of the format's size).
std::vector<uint8_t> encodeLibrary(const LibraryFormat& format, const std::vector<RecordImage>& records);
// Parses a file image; false when it is damaged.
bool decodeLibrary(const uint8_t* data, std::size_t size, const LibraryFormat& format,
                   std::vector<RecordImage>& records);

// Writes the library through a w32::userfile::Target, flushed to disk before
// it takes the name, so that path holds the old or the whole new library (a
// link's file written and the link kept, a hard-linked file's names kept).
// A replaced file keeps its mode; a new one is private to the user (0600).
bool saveLibraryFile(const std::string& path, const LibraryFormat& format, const std::vector<RecordImage>& records);

// Renames a damaged file out of the way, to path + ".damaged" or, when that is
// taken, ".damaged-2" and upward. The new name, or empty when it could not be
// moved.
std::string keepDamagedFile(const std::string& path);

// $XDG_DATA_HOME/ulv/CPTMLIB.DAT and $XDG_DATA_HOME/ulv/STPLIB.DAT.
std::string defaultTemplateFieldLibraryPath();
std::string defaultStampLibraryPath();

}  // namespace qqlibs
