// The library's exceptions. They are thrown by value inside the library,
// caught as CBaseException, and turned into HRESULTs at Save and Load, so
// that only integer results reach the gateway.
#pragma once

#include <string>

#include "w32/error.h"

namespace mime {

class CBaseException {
public:
    virtual ~CBaseException() = default;
    virtual w32::HRESULT GetCode() const = 0;
    // Null when the exception carries no text.
    virtual const char16_t* GetMessage() const = 0;
};

// A failed stream or file operation.
class CIOException : public CBaseException {
public:
    explicit CIOException(w32::HRESULT code) : code_(code) {}
    w32::HRESULT GetCode() const override { return code_; }
    const char16_t* GetMessage() const override { return nullptr; }

private:
    w32::HRESULT code_;
};

class CAllocException : public CBaseException {
public:
    explicit CAllocException(std::u16string message, w32::HRESULT code = w32::E_OUTOFMEMORY)
        : message_(std::move(message)), code_(code) {}
    w32::HRESULT GetCode() const override { return code_; }
    const char16_t* GetMessage() const override { return message_.c_str(); }

private:
    std::u16string message_;
    w32::HRESULT code_;
};

class CCOMException : public CBaseException {
public:
    CCOMException(w32::HRESULT code, std::u16string message) : code_(code), message_(std::move(message)) {}
    w32::HRESULT GetCode() const override { return code_; }
    const char16_t* GetMessage() const override { return message_.c_str(); }

private:
    w32::HRESULT code_;
    std::u16string message_;
};

// Input the parser will not hold: a header field or a header block beyond
// its bound. HRESULT_FROM_WIN32(ERROR_INVALID_DATA).
class CParseException : public CBaseException {
public:
    explicit CParseException(std::u16string message) : message_(std::move(message)) {}
    w32::HRESULT GetCode() const override { return w32::HRESULT_FROM_WIN32(w32::ERROR_INVALID_DATA); }
    const char16_t* GetMessage() const override { return message_.c_str(); }

private:
    std::u16string message_;
};

class CNotImplException : public CBaseException {
public:
    explicit CNotImplException(std::u16string message, w32::HRESULT code = w32::E_NOTIMPL)
        : code_(code), message_(std::move(message)) {}
    w32::HRESULT GetCode() const override { return code_; }
    const char16_t* GetMessage() const override { return message_.c_str(); }

private:
    w32::HRESULT code_;
    std::u16string message_;
};

}  // namespace mime
