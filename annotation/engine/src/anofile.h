// The annotation file (.ano): its byte layout, the module's list of open
// files with each session's base pages, and the reading and saving of a
// session. Offsets are absolute; integers little-endian.
#pragma once


#include <w32/file.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "bytes.h"
#include "model.h"

namespace vad32an::ano {

constexpr size_t kHeaderSize = 92;
constexpr size_t kImageRecordSize = 170;
constexpr size_t kPageRecordSize = 294;
constexpr size_t kObjectHeaderSize = 90;
constexpr size_t kShapeRecordSize = 18;
constexpr size_t kNoteRecordSize = 68;
constexpr size_t kStampRecordSize = 356;
constexpr size_t kNoteExchangeSize = 104;
constexpr size_t kPathField = 256;
constexpr size_t kOriginalNameField = 128;
constexpr size_t kMaxNoteText = 30000;
constexpr size_t kMaxPageObjects = 0xFFFF;  // the page record's 16-bit count
// The 30 characters, 0x1A and NUL of the first 32 bytes.
inline constexpr char kSignature[] = "Diruze ZID Annotation File 1.0\x1A";
// The blank page that stands in for a missing base image.
inline constexpr char kMissingBase[] = "&1728x2200x204x196x1x1";

enum : int16_t {
  ANO_OK = 0,
  ANO_READ_ONLY = -1,
  ANO_CANNOT_OPEN = -2,
  ANO_SHORT = -3,
  ANO_IO = -5,
  ANO_NO_IMAGE = -7,
  ANO_NO_COPY = -8,
  ANO_UNKNOWN = -9,
  ANO_NO_RECORD = -10,
  ANO_TOO_MANY = -11,  // a page holds more objects than its record counts
  ANO_IMAGE_MISSING = -20,
  ANO_NO_PAGES = -21,
  ANO_TEMP_IN_PLACE = -22,
  ANO_OWN_IMAGE = -23,     // the target is one of the session's base or stamp images
  ANO_NO_SUCH_PAGE = -24,  // an object lies on a page the file does not have
  ANO_MEMORY = -30,
};

// A NUL-terminated text of a fixed field; false when the field holds no NUL.
bool fieldText(const uint8_t* field, size_t width, std::string& out);
// Writes text into a zeroed field; false (nothing written) when it does not fit with its NUL.
bool putField(uint8_t* field, size_t width, const std::string& text);

// A file handle with positioned, bounded reads and writes.
class File {
 public:
  File() = default;
  explicit File(w32::HANDLE h) : h_(h) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept : h_(o.h_) { o.h_ = w32::INVALID_HANDLE_VALUE; }
  File& operator=(File&& o) noexcept;
  ~File() { close(); }
  bool valid() const { return h_ != w32::INVALID_HANDLE_VALUE && h_ != nullptr; }
  w32::HANDLE handle() const { return h_; }
  // 0, -5 on an I/O error, -3 when fewer bytes than asked for were there.
  int16_t readAt(uint64_t offset, void* buffer, size_t size) const;
  // 0, or -5.
  int16_t writeAt(uint64_t offset, const void* buffer, size_t size);
  uint64_t size() const;
  // False when closing failed.
  bool close();

 private:
  w32::HANDLE h_ = w32::INVALID_HANDLE_VALUE;
};

// Copies length bytes (0 or 0xFFFFFFFF: to the end of the source) in pieces of 10,240 bytes.
int16_t copyBytes(const File& from, uint64_t fromOffset, File& to, uint64_t toOffset, uint32_t length);

// Opens for reading and writing, sharing reading.
File openReadWrite(const std::string& path, bool always = false);
// Opens for reading, sharing reading and writing.
File openShared(const std::string& path);

struct BasePage {
  std::string reference;  // as stored and written back
  uint16_t basePage = 0;
  uint32_t offset = 0, length = 0;  // embedded bytes
  uint16_t width = 0, height = 0;
  // What the kit opens for the page when that differs from the reference:
  // the blank page of a missing base image.
  std::string shown;
};

struct FileRecord {
  int16_t session = -1;
  File file;  // invalid when the file is not kept open
  std::vector<BasePage> pages;
  uint16_t temp = 0;      // 1: the session works on a temporary copy
  uint16_t linkType = 0;  // 1 linked base images, 2 embedded, 0 no annotation file
  std::string path;       // empty: opened from an image, no annotation file yet
  std::vector<uint32_t> basePlaceholders;  // notes standing in for missing base images
  uint32_t notesCut = 0;                   // notes read cut to the longest text a note holds
};

std::list<FileRecord>& fileRecords();
FileRecord* findRecord(int16_t session);

// Whether the first 32 bytes are the signature.
bool hasSignature(const uint8_t* first32);
// The folder of a path with its trailing '/', and the last part of a name
// ('/' or '\' separators).
std::string folderOf(const std::string& path);
std::string baseNameOf(const std::string& name);
// Whether a file opens for reading.
bool readable(const std::string& path);
// A stored reference as a path here ('\' becomes '/'), else its base name in
// the annotation file's folder; empty when neither names a file.
std::string findReferencedFile(const std::string& stored, const std::string& anoPath);

// Reading (anofile_read.cpp). The placeholder note (kind 5) that stands in
// for an image that cannot be found.
uint32_t addPlaceholderNote(Session& s, int16_t index, uint32_t dc, uint16_t page, const WinRect& rect,
                            const std::string& text);
int16_t openAnnotation(int16_t session, uint32_t dc, const char* name, uint16_t* tempFlag);
int16_t readPages(Session& s, int16_t index, uint32_t dc, FileRecord& rec);

// Saving (anofile_write.cpp).
int16_t saveAnnotation(int16_t session, uint32_t dc, const char* name, uint16_t flags);

}  // namespace vad32an::ano
