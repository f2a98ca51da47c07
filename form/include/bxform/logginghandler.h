// ILogInterface / CLoggingHandler: a logger of the logging library behind an
// interface, for code that writes its own log file (the password reset's
// "BXOResetPassword.log"). Writes do nothing while no logger is open.
#pragma once

#include "w32/types.h"

class ulv_log_c;

namespace bxform {

class ILogInterface {
public:
    virtual ulv_log_c* GetHandle() = 0;
    virtual void AttachHandle(ulv_log_c* handle) = 0;
    virtual void Open(const char* logFile, const char* source, int level) = 0;
    virtual void Close() = 0;
    virtual void Info(const char* format, ...) = 0;
    virtual void InfoW(const w32::WCHAR* format, ...) = 0;
    virtual void WarningW(const w32::WCHAR* format, ...) = 0;
    virtual void Warning(const char* format, ...) = 0;
    virtual void Error(const char* format, ...) = 0;
    virtual void ErrorW(const w32::WCHAR* format, ...) = 0;

protected:
    ~ILogInterface() = default;
};

class CLoggingHandler : public ILogInterface {
public:
    CLoggingHandler() = default;
    CLoggingHandler(const CLoggingHandler&) = delete;
    CLoggingHandler& operator=(const CLoggingHandler&) = delete;

    ulv_log_c* GetHandle() override { return log_; }
    // Takes an existing logger (the handler then stops it on Close).
    void AttachHandle(ulv_log_c* handle) override;
    // Starts "%source;%csvlogname;%locking;%loglevel;%csvlimit" with locking
    // 1 and 5,242,880 bytes; levels other than 0, 2 and 3 become 1. Nothing
    // when already open.
    void Open(const char* logFile, const char* source, int level) override;
    void Close() override;
    // Information (type 2, level 3), warning (1, 2), error (0, 1).
    void Info(const char* format, ...) override;
    void InfoW(const w32::WCHAR* format, ...) override;
    void WarningW(const w32::WCHAR* format, ...) override;
    void Warning(const char* format, ...) override;
    void Error(const char* format, ...) override;
    void ErrorW(const w32::WCHAR* format, ...) override;
    virtual ~CLoggingHandler();

    bool isOpen() const { return open_ != 0; }

private:
    ulv_log_c* log_ = nullptr;
    int open_ = 0;
};

}  // namespace bxform
