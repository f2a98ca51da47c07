// ulv_log_c: one log context, the object behind a log handle.
//
// Lifecycle: constructed at level 1 and not started -> started once by
// initfromformat (parameter list) or initfromargs (explicit arguments):
// outputs open, log mutex created -> written from any thread -> outputs
// closed by closeoutputs and the context destroyed. Starting and stopping
// run under the context's lock; writing takes no lock of the context (the
// C forms keep a stop from freeing a context that a write still uses).
//
// Levels: 1 to 3 (0 writes nothing, 4 writes everything and cannot be
// changed); an event is skipped when its level is above the context's.
#pragma once

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

#include "ulvlog/detail.h"
#include "ulvlog/log_config.h"
#include "ulvlog/log_file.h"
#include "ulvlog/ulvlog.h"
#include "w32/types.h"

class ulv_log_c {
public:
    ulv_log_c();
    ~ulv_log_c();
    ulv_log_c(const ulv_log_c&) = delete;
    ulv_log_c& operator=(const ulv_log_c&) = delete;

    int initfromformat(bool wide, const void* list, va_list args);
    int initfromargs(bool wide, const void* source, const void* csvLogName, int outputTypes, int level,
                     w32::DWORD limit, const ulvlog_userfunctions* functions, int locking);
    // Writes one event; text already formatted (narrow: ANSI, wide: UTF-16).
    int writeevent(int type, int level, const void* data, w32::DWORD size, const char* text);
    int writeeventw(int type, int level, const void* data, w32::DWORD size, const w32::WCHAR* text);
    // Formats and writes (format is narrow or wide as `wide` says).
    int vlog(int type, int level, const void* data, w32::DWORD size, bool wide, const void* format, va_list args);
    void closeoutputs();
    // The level rule (see ulvlog_setloglevel).
    void setlevel(int level);

    int level() const { return level_.load(); }
    bool started() const { return started_; }
    const std::u16string& sourcew() const { return sourceW_; }
    const std::u16string& csvlognamew() const { return csvLogNameW_; }
    const ulv_log_file& csvoutput() const { return file_; }

private:
    bool openoutputs(bool wide, const void* list, va_list args, bool listForm);
    bool createmutex();
    bool wants(int level) const { return level <= level_; }

    std::string source_;       // narrow, at most 255 characters
    std::string csvLogName_;   // narrow
    std::u16string sourceW_;
    std::u16string csvLogNameW_;
    std::atomic<int> level_{1};
    w32::DWORD limit_ = 0;
    int locking_ = 0;
    int outputTypes_ = 0;
    ulv_log_file file_;
    ulvlog_userfunctions functions_{};
    w32::HANDLE mutex_ = nullptr;
    std::recursive_mutex lock_;
    bool started_ = false;
    bool wide_ = false;
    int productRoot_ = 3;
    ulv_log_config_c config_;
    ulvlog::Generation generation_ = ulvlog::Generation::v203;
};

// The guard of a context's start and stop.
class ulv_log_lock {
public:
    explicit ulv_log_lock(std::recursive_mutex& lock) : lock_(lock) { lock_.lock(); }
    ~ulv_log_lock() { lock_.unlock(); }
    ulv_log_lock(const ulv_log_lock&) = delete;
    ulv_log_lock& operator=(const ulv_log_lock&) = delete;

private:
    std::recursive_mutex& lock_;
};
