#include "files.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/process.h"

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

void SourceFile::close() {
    if (valid(handle_)) w32::CloseHandle(handle_);
    handle_ = nullptr;
    filled_ = pos_ = 0;
}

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

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::create(const char* target) {
    discard();
    target_ = target;
    const auto slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0                ? std::string("/")
                                                           : target_.substr(0, slash);
    // Names are formed here and created with CREATE_NEW, so a new target
    // gets the ordinary mode of a new file; a taken name moves on.
    static std::atomic<unsigned> counter{0};
    const unsigned base = (w32::GetCurrentProcessId() << 12) ^ (counter.fetch_add(97) * 0x9E37u);
    for (unsigned attempt = 0; attempt < 64; ++attempt) {
        char name[4096];
        const unsigned unique = ((base + attempt) & 0xFFFFu) | 1u;
        if (!w32::GetTempFileNameA(folder.c_str(), "u8c", unique, name)) return false;
        handle_ = w32::CreateFileA(name, w32::GENERIC_READ | w32::GENERIC_WRITE, 0, nullptr, w32::CREATE_NEW,
                                   w32::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (valid(handle_)) {
            temp_ = name;
            return true;
        }
        handle_ = nullptr;
        const w32::DWORD error = w32::GetLastError();
        if (error != w32::ERROR_FILE_EXISTS && error != w32::ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool ReplacementFile::write(const void* bytes, int count) {
    if (failed_ || !valid(handle_)) return false;
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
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
    w32::CloseHandle(handle_);
    handle_ = nullptr;
    bool done = w32::ReplaceFileA(target_.c_str(), temp_.c_str(), nullptr, 0, nullptr, nullptr);
    if (!done && w32::GetLastError() == w32::ERROR_FILE_NOT_FOUND)
        done = w32::MoveFileExA(temp_.c_str(), target_.c_str(), w32::MOVEFILE_REPLACE_EXISTING);
    if (!done) {
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void ReplacementFile::discard() {
    if (valid(handle_)) w32::CloseHandle(handle_);
    handle_ = nullptr;
    if (!temp_.empty()) w32::DeleteFileA(temp_.c_str());
    temp_.clear();
    filled_ = 0;
    failed_ = false;
}

}  // namespace bxutf8conv
