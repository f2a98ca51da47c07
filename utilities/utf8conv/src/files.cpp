/*
 * Buffers byte reads from a source and block writes to a work file that takes the target's place
 * on commit. A source is opened, then drained through next(), which refills its buffer when the
 * read position catches up with the fill count. A replacement goes through create(), any number of
 * write() calls and one commit(); without a successful commit, discard() drops the work file, at
 * the latest from the destructor. A failed write is remembered in failed_, so commit() does not
 * put a partial file in place.
 */
#include "files.h"

#include <algorithm>
#include <cstring>

#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/process.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace bxutf8conv {

namespace {
bool valid(w32::HANDLE h) { return h && h != w32::INVALID_HANDLE_VALUE; }
}  // namespace

SourceFile::~SourceFile() { close(); }

bool SourceFile::open(const char* path) {
    close();
    handle_ = w32::CreateFileA(path, w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    return valid(handle_);
}

// Zeroed positions keep a later open() from serving bytes of the previous file; the null handle
// makes a second close() do nothing.
void SourceFile::close() {
    if (valid(handle_)) w32::CloseHandle(handle_);
    handle_ = nullptr;
    filled_ = pos_ = 0;
}

// Bypasses buffer_ and moves the handle's file position, so it yields the start of the file only
// as the first read after open().
bool SourceFile::readHead(unsigned char* buffer, int size, int* count) {
    w32::DWORD got = 0;
    *count = 0;
    if (!w32::ReadFile(handle_, buffer, static_cast<w32::DWORD>(size), &got, nullptr)) return false;
    *count = static_cast<int>(got);
    return true;
}

int SourceFile::next(unsigned char* byte) {
    if (pos_ == filled_) {
        pos_ = filled_ = 0;
        if (!w32::ReadFile(handle_, buffer_, sizeof buffer_, &filled_, nullptr)) return -1;
        if (filled_ == 0) return 0;
    }
    *byte = buffer_[pos_++];
    return 1;
}

ReplacementFile::ReplacementFile() = default;
ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::create(const char* target, const char* source) {
    discard();
    w32::userfile::Options options;
    if (source) options.source = w32::text::ansiToUtf8(source);
    target_ = std::make_unique<w32::userfile::Target>(w32::text::ansiToUtf8(target), options);
    if (!target_->ok()) {
        w32::SetLastError(target_->lastError());
        return false;
    }
    handle_ = w32::CreateFileW(w32::text::utf8ToUtf16(target_->workPath()).c_str(),
                               w32::GENERIC_READ | w32::GENERIC_WRITE, 0, nullptr, w32::TRUNCATE_EXISTING,
                               w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (valid(handle_)) return true;
    handle_ = nullptr;
    return false;
}

bool ReplacementFile::write(const void* bytes, int count) {
    if (failed_ || !valid(handle_)) return false;
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        // A full buffer is flushed only when more bytes arrive: with 16383 held, a 3-byte write
        // copies 1, flushes, then copies 2.
        if (filled_ == static_cast<int>(sizeof buffer_) && !flush()) return false;
        const int n = std::min(count, static_cast<int>(sizeof buffer_) - filled_);
        std::memcpy(buffer_ + filled_, p, n);
        filled_ += n, p += n, count -= n;
    }
    return true;
}

bool ReplacementFile::flush() {
    if (filled_ == 0) return !failed_;
    w32::DWORD written = 0;
    if (!w32::WriteFile(handle_, buffer_, static_cast<w32::DWORD>(filled_), &written, nullptr) ||
        written != static_cast<w32::DWORD>(filled_))
        failed_ = true;
    filled_ = 0;
    return !failed_;
}

bool ReplacementFile::commit() {
    if (!valid(handle_) || !flush() || !w32::FlushFileBuffers(handle_)) {
        discard();
        return false;
    }
    // The handle shares with nobody, so it is closed before the target puts the work file in
    // place.
    w32::CloseHandle(handle_);
    handle_ = nullptr;
    if (!target_->commit()) {
        w32::SetLastError(target_->lastError());
        discard();
        return false;
    }
    target_.reset();
    return true;
}

void ReplacementFile::discard() {
    if (valid(handle_)) w32::CloseHandle(handle_);
    handle_ = nullptr;
    target_.reset();  // the work file goes with it
}

}  // namespace bxutf8conv
