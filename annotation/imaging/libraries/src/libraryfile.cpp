/*
 * Turns a list of fixed-size record images into one file image and back, and carries that image to
 * and from disk. The image is a header, the records one after another and a check sum over all
 * that precedes it. Loading reads the whole file into memory and lets decodeLibrary accept or
 * refuse it; saving encodes first and hands the finished bytes to w32::userfile. Neither of them
 * sets a damaged file aside: keepDamagedFile is a separate step, to be taken before a new library
 * is saved under that name.
 */
#include "qqlibs/libraryfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "bytes.h"
#include "ulvhlps/crc32.h"
#include "w32/folders.h"
#include "w32/userfile.h"

namespace qqlibs {
namespace {

using namespace bytes;

constexpr char kMagic[4] = {'U', 'L', 'V', 'L'};
constexpr uint16_t kVersion = 1;

uint32_t checksum(const uint8_t* data, std::size_t size) {
    ulvhlps::crc32_c crc;
    crc.reset();
    crc.update(data, size);
    return crc.final();
}

// The 4 is the check sum. Loading compares the file size with this limit before it allocates a
// buffer.
std::size_t largestFile(const LibraryFormat& f) { return kLibraryHeaderSize + kMaxLibraryRecords * f.recordSize + 4; }

}  // namespace

std::vector<uint8_t> encodeLibrary(const LibraryFormat& f, const std::vector<RecordImage>& records) {
    std::vector<uint8_t> out(kLibraryHeaderSize + records.size() * f.recordSize + 4, 0);
    std::memcpy(out.data(), kMagic, 4);
    put16(out.data() + 4, kVersion);
    put16(out.data() + 6, f.kind);
    put32(out.data() + 8, static_cast<uint32_t>(f.recordSize));
    put32(out.data() + 12, static_cast<uint32_t>(records.size()));
    uint8_t* p = out.data() + kLibraryHeaderSize;
    for (const auto& r : records) {
        // A shorter image keeps the zeros of the buffer behind it and a longer one is cut, so that
        // every record starts at a multiple of recordSize.
        std::memcpy(p, r.data(), std::min(r.size(), f.recordSize));
        p += f.recordSize;
    }
    // After the loop p stands on the last 4 bytes, which the sum leaves out of its own range.
    put32(p, checksum(out.data(), out.size() - 4));
    return out;
}

bool decodeLibrary(const uint8_t* data, std::size_t size, const LibraryFormat& f, std::vector<RecordImage>& records) {
    records.clear();
    // A file of no bytes counts as a library without records, not as a damaged one.
    if (size == 0) return true;
    // This comes before any read, so that the header fields and the closing sum are sure to lie
    // inside the data.
    if (size < kLibraryHeaderSize + 4 || size > largestFile(f)) return false;
    if (std::memcmp(data, kMagic, 4) != 0 || get16(data + 4) != kVersion || get16(data + 6) != f.kind ||
        get32(data + 8) != f.recordSize)
        return false;
    const uint32_t n = get32(data + 12);
    // The size must match exactly: with n = 2 it is the header, twice recordSize and 4 bytes. The
    // loop below relies on this to stay inside the data.
    if (n > kMaxLibraryRecords || size != kLibraryHeaderSize + std::size_t(n) * f.recordSize + 4) return false;
    if (get32(data + size - 4) != checksum(data, size - 4)) return false;
    std::set<int16_t> seen;
    const uint8_t* p = data + kLibraryHeaderSize;
    for (uint32_t i = 0; i < n; ++i, p += f.recordSize) {
        // Indexes are positive and unique. With two records of index 4 the second insert fails,
        // and the records gathered so far are dropped as well.
        const int16_t index = recordImageIndex(p);
        if (index < 1 || !seen.insert(index).second) {
            records.clear();
            return false;
        }
        records.emplace_back(p, p + f.recordSize);
    }
    return true;
}

LoadedLibrary loadLibraryFile(const std::string& path, const LibraryFormat& f) {
    LoadedLibrary result;
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO; the S_ISREG
    // test then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only an absent file is Missing. Other failures, such as a lack of permission, must not
        // look like a library that was never created.
        result.status = errno == ENOENT ? LoadStatus::Missing : LoadStatus::Unreadable;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = LoadStatus::Unreadable;
        return result;
    }
    // A file longer than the largest valid one is damaged whatever it holds.
    if (static_cast<uint64_t>(st.st_size) > largestFile(f)) {
        ::close(fd);
        result.status = LoadStatus::Damaged;
        return result;
    }
    // One byte more than the size shows a file that grew while it was read.
    std::vector<uint8_t> data(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    bool failed = false;
    while (have < data.size()) {
        // A read may deliver less than asked, so the loop goes on until the end of the file or a
        // full buffer.
        ssize_t r = ::read(fd, data.data() + have, data.size() - have);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) failed = true;
        if (r <= 0) break;
        have += static_cast<std::size_t>(r);
    }
    ::close(fd);
    if (failed) {
        result.status = LoadStatus::Unreadable;
        return result;
    }
    // Only the bytes that were read are decoded. If the file grew, the size no longer fits the
    // record count and the result is Damaged.
    result.status = decodeLibrary(data.data(), have, f, result.records) ? LoadStatus::Loaded : LoadStatus::Damaged;
    return result;
}

bool saveLibraryFile(const std::string& path, const LibraryFormat& f, const std::vector<RecordImage>& records) {
    // Refused before anything is written, because decodeLibrary would not accept such a file
    // again.
    if (records.size() > kMaxLibraryRecords) return false;
    const std::vector<uint8_t> image = encodeLibrary(f, records);
    // On disk before it takes the name (a power cut leaves the old file or
    // the new one); a new library is the user's alone.
    w32::userfile::Options options;
    options.durable = true;
    options.newMode = 0600;
    return w32::userfile::writeFile(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
                                    options);
}

// Tries path.damaged, then path.damaged-2 up to path.damaged-100. Returns the name taken, or an
// empty string when the link fails for another reason or all names are in use.
std::string keepDamagedFile(const std::string& path) {
    for (int n = 1; n <= 100; ++n) {
        std::string target = path + ".damaged";
        if (n > 1) target += "-" + std::to_string(n);
        // link + unlink: never replaces an earlier kept file.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        // Only a name already in use makes the next number worth trying.
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string defaultTemplateFieldLibraryPath() { return w32::folders::userData() + "/CPTMLIB.DAT"; }
std::string defaultStampLibraryPath() { return w32::folders::userData() + "/STPLIB.DAT"; }

}  // namespace qqlibs
