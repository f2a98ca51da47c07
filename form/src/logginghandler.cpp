/*
 * Forwards printf-style messages, narrow or wide, to one ulvlog handle, which is either started
 * here by Open or handed in through AttachHandle. The methods share log_ and open_: while either
 * is zero the logging calls return at once, so callers need not check whether the log could be
 * opened.
 */
#include "bxform/logginghandler.h"

#include <cstdarg>

#include "ulvlog/ulvlog.h"

namespace bxform {

#define BXFORM_LOG_FORWARD(wide, type, level)                                             \
    do {                                                                                  \
        if (!open_ || !log_) return;                                                      \
        va_list args;                                                                     \
        va_start(args, format);                                                           \
        ulvlog_vlog_ex(log_, type, level, nullptr, 0, wide, format, args);                \
        va_end(args);                                                                     \
    } while (0)

CLoggingHandler::~CLoggingHandler() { Close(); }

// The handle belongs to this object from now on: Close, and with it the destructor, stops it.
void CLoggingHandler::AttachHandle(ulv_log_c* handle) {
    log_ = handle;
    open_ = 1;
}

void CLoggingHandler::Open(const char* logFile, const char* source, int level) {
    if (open_) return;
    // Levels other than 0, 2 and 3 become 1; a caller passing 7 or -1 gets level 1.
    if (level != 0 && level != 2 && level != 3) level = 1;
    ulv_log_c* log = nullptr;
    // On a failed start open_ stays unset, so later messages are dropped and Open may be tried
    // again.
    if (!ulvlog_start_ex(&log, "%source;%csvlogname;%locking;%loglevel;%csvlimit", source, logFile, 1, level,
                         5242880) || !log)
        return;
    log_ = log;
    open_ = 1;
}

void CLoggingHandler::Close() {
    if (!open_) return;
    if (log_) ulvlog_stop(log_);
    log_ = nullptr;
    open_ = 0;
}

void CLoggingHandler::Info(const char* format, ...) { BXFORM_LOG_FORWARD(0, ULVLOG_INFO, 3); }
void CLoggingHandler::InfoW(const w32::WCHAR* format, ...) { BXFORM_LOG_FORWARD(1, ULVLOG_INFO, 3); }
void CLoggingHandler::WarningW(const w32::WCHAR* format, ...) { BXFORM_LOG_FORWARD(1, ULVLOG_WARNING, 2); }
void CLoggingHandler::Warning(const char* format, ...) { BXFORM_LOG_FORWARD(0, ULVLOG_WARNING, 2); }
void CLoggingHandler::Error(const char* format, ...) { BXFORM_LOG_FORWARD(0, ULVLOG_ERROR, 1); }
void CLoggingHandler::ErrorW(const w32::WCHAR* format, ...) { BXFORM_LOG_FORWARD(1, ULVLOG_ERROR, 1); }

#undef BXFORM_LOG_FORWARD

}  // namespace bxform
