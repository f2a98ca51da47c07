// The annotation file's handles, bounded I/O, the list of open files and
// the search for the images a file names.
#include "anofile.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace vad32an::ano {

using namespace w32;

// Bytes after the first NUL are ignored; when there is no NUL, out keeps its former value.
bool fieldText(const uint8_t* field, size_t width, std::string& out) {
  const void* nul = std::memchr(field, 0, width);
  if (!nul) return false;
  out.assign(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(nul) - field);
  return true;
}

// A 256-byte field takes at most 255 characters. Text with a NUL inside is refused because
// fieldText would read it back cut at that NUL.
bool putField(uint8_t* field, size_t width, const std::string& text) {
  if (text.size() + 1 > width || text.find('\0') != std::string::npos) return false;
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size());
  return true;
}

// The handle held before is closed first and a failure of that close is not reported, so a caller
// who needs the result calls close() beforehand.
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    close();
    h_ = o.h_;
    o.h_ = INVALID_HANDLE_VALUE;
  }
  return *this;
}

// Loops because one ReadFile may deliver less than asked. On ANO_SHORT or ANO_IO the buffer may
// already hold the leading bytes.
int16_t File::readAt(uint64_t offset, void* buffer, size_t size) const {
  if (!valid()) return ANO_IO;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h_, at, nullptr, FILE_BEGIN)) return ANO_IO;
  auto* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    DWORD got = 0;
    // The cap of 1 MiB a call also keeps the cast from size_t to DWORD from losing high bits.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    if (!ReadFile(h_, p + done, want, &got, nullptr)) return ANO_IO;
    // A successful read of zero bytes means the end of the file.
    if (got == 0) return ANO_SHORT;
    done += got;
  }
  return ANO_OK;
}

int16_t File::writeAt(uint64_t offset, const void* buffer, size_t size) {
  if (!valid()) return ANO_IO;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h_, at, nullptr, FILE_BEGIN)) return ANO_IO;
  const auto* p = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    // A write that succeeds with zero bytes counts as an error; otherwise the loop would never
    // end.
    if (!WriteFile(h_, p + done, want, &put, nullptr) || put == 0) return ANO_IO;
    done += put;
  }
  return ANO_OK;
}

uint64_t File::size() const {
  LARGE_INTEGER s{};
  if (!valid() || !GetFileSizeEx(h_, &s)) return 0;
  return static_cast<uint64_t>(s.QuadPart);
}

// The handle is forgotten even when CloseHandle fails, so the destructor does not close it a
// second time; closing an invalid File succeeds.
bool File::close() {
  if (!valid()) return true;
  const BOOL ok = CloseHandle(h_);
  h_ = INVALID_HANDLE_VALUE;
  return ok != 0;
}

// A length of 25,000 goes in pieces of 10,240, 10,240 and 4,520 bytes. A failure midway leaves the
// pieces already written in the target.
int16_t copyBytes(const File& from, uint64_t fromOffset, File& to, uint64_t toOffset, uint32_t length) {
  uint64_t left = length;
  if (length == 0 || length == 0xFFFFFFFFu) {
    const uint64_t size = from.size();
    // An offset at or past the end gives zero instead of wrapping round, and the copy succeeds
    // with nothing written.
    left = size > fromOffset ? size - fromOffset : 0;
  }
  std::vector<uint8_t> piece;
  try {
    piece.resize(10240);
  } catch (...) {
    return ANO_MEMORY;
  }
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
    int16_t rc = from.readAt(fromOffset, piece.data(), n);
    // The source ending before an explicit length is reached is reported as an I/O error, so
    // ANO_SHORT does not come out of a copy.
    if (rc == ANO_SHORT) rc = ANO_IO;
    if (rc) return rc;
    if (to.writeAt(toOffset, piece.data(), n)) return ANO_IO;
    fromOffset += n;
    toOffset += n;
    left -= n;
  }
  return ANO_OK;
}

// With always set, a missing file is created; an existing one keeps its contents either way.
File openReadWrite(const std::string& path, bool always) {
  return File(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          always ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File openShared(const std::string& path) {
  return File(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A list keeps its elements in place, so a pointer from findRecord stays valid while other records
// come and go, until its own is erased.
std::list<FileRecord>& fileRecords() {
  static std::list<FileRecord> list;
  return list;
}

FileRecord* findRecord(int16_t session) {
  for (FileRecord& r : fileRecords())
    if (r.session == session) return &r;
  return nullptr;
}

bool hasSignature(const uint8_t* first32) {
  std::string text;
  return fieldText(first32, 32, text) && text == kSignature;
}

// Only '/' separates here, unlike in baseNameOf. A bare name gives an empty folder, which leaves a
// name appended to it relative to the current directory.
std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string baseNameOf(const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool readable(const std::string& path) {
  if (path.empty()) return false;
  File f = openShared(path);
  return f.valid();
}

namespace {

// The kit reads images without share modes: a fax that another reader
// holds (the fax library opens its files exclusively) is there all the same.
bool imageThere(const std::string& path) {
  if (path.empty()) return false;
  const int fd = files::openForReading(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// For "C:\scans\a.tif" stored in "/data/x.ano", "C:/scans/a.tif" is tried first, then
// "/data/a.tif".
std::string findReferencedFile(const std::string& stored, const std::string& anoPath) {
  std::string here = stored;
  std::replace(here.begin(), here.end(), '\\', '/');
  if (imageThere(here)) return here;
  const std::string base = baseNameOf(stored);
  // A base name of "", "." or ".." would name a folder rather than an image beside the annotation
  // file.
  if (!base.empty() && base != "." && base != ".." && !anoPath.empty()) {
    const std::string beside = folderOf(anoPath) + base;
    if (imageThere(beside)) return beside;
  }
  return {};
}

}  // namespace vad32an::ano
