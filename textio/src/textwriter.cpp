// CTextWriter: conversion through the codec, the byte-order mark once per
// object, synchronous writes and the queued (overlapped) path.
#include "textio/textwriter.h"

#include <climits>
#include <cstring>
#include <new>

#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"

using namespace w32;

namespace {

// Turns UTF-16 text into the bytes of a chosen code page and writes them to a file handle, either
// directly or as overlapped writes kept on a list until they are collected. Open has to come
// first, since it sets the code page and the opened state that the write calls check. Both paths
// run convert twice, once for the size and once for the bytes, and they share the pending-mark
// flag and the handle's file pointer. That pointer decides where the next write lands, so direct
// and queued writes can follow one another on one handle.
constexpr UINT kUtf16Le = 1200;
constexpr UINT kUtf16Be = 1201;
constexpr BYTE kMarkUtf16[] = {0xFF, 0xFE};
constexpr BYTE kMarkUtf8[] = {0xEF, 0xBB, 0xBF};
constexpr WCHAR kCrLf[] = u"\r\n";

struct MarkBytes {
    const BYTE* bytes = nullptr;
    DWORD size = 0;
};

// Only little-endian UTF-16 and UTF-8 have a mark here. For other code pages, 1201 included, size
// is 0, which the callers treat as success with nothing to write.
MarkBytes markOf(UINT codePage) {
    if (codePage == kUtf16Le) return {kMarkUtf16, sizeof kMarkUtf16};
    if (codePage == CP_UTF8) return {kMarkUtf8, sizeof kMarkUtf8};
    return {};
}

// The text's size in the code page (out null) or the text converted into
// out[0..size). UTF-16 code pages are laid out here; byte code pages go
// through the codec, which refuses only a code page it cannot convert.
HRESULT convert(UINT codePage, const WCHAR* text, int length, BYTE* out, int& size) {
    if (length == 0) {
        size = 0;
        return S_OK;
    }
    if (codePage == kUtf16Le || codePage == kUtf16Be) {
        // Beyond this length 2 * length would overflow int.
        if (length > INT_MAX / 2) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
        size = 2 * length;
        if (out) {
            // hi is the place of the high byte within a unit: U+0416 becomes 04 16 with hi 0 and
            // 16 04 with hi 1.
            int hi = codePage == kUtf16Be ? 0 : 1;
            for (int i = 0; i < length; ++i) {
                out[2 * i + hi] = static_cast<BYTE>(text[i] >> 8);
                out[2 * i + 1 - hi] = static_cast<BYTE>(text[i] & 0xFF);
            }
        }
        return S_OK;
    }
    // With out null the capacity goes in as 0, which asks for the needed size. Otherwise size
    // carries the capacity in and the written count out.
    int n = WideCharToMultiByte(codePage, 0, text, length, reinterpret_cast<char*>(out), out ? size : 0, nullptr,
                                nullptr);
    if (n <= 0) return HResultFromLastError();
    size = n;
    return S_OK;
}

HRESULT writeResult(BOOL ok) {
    if (ok) return S_OK;
    DWORD e = GetLastError();
    return e == ERROR_IO_PENDING ? S_OK : HResultFromLastError();
}

}  // namespace

CTextWriter::CTextWriter() : CTextWriter(nullptr, TRUE) {}
CTextWriter::CTextWriter(HANDLE file) : CTextWriter(file, TRUE) {}
CTextWriter::CTextWriter(HANDLE file, BOOL markPending)
    : file_(file), codePage_(GetACP()), markPending_(markPending ? TRUE : FALSE) {}

CTextWriter::~CTextWriter() = default;

HRESULT CTextWriter::Open(UINT codePage, bool completionQueue) {
    // A code page the codec cannot convert is refused here, before any
    // write; the writer keeps what it had.
    UINT resolved = text::resolveCodePage(codePage);
    if (!text::isSupportedCodePage(resolved)) return E_INVALIDARG;
    codePage_ = resolved;
    opened_ = true;
    // Once set, queueReady_ stays set, so a later Open without the queue does not take the queued
    // path away.
    if (completionQueue && !queueReady_) {
        if (!files::object(file_)) return E_FAIL;
        queueReady_ = true;
    }
    return S_OK;
}

// Replaces -1 by the real length in place, so the callers go on with a length of 0 or more. Null
// text passes with length 0 because nothing is read from it.
HRESULT CTextWriter::checkText(const WCHAR* text, int& length) const {
    if (!opened_) return E_POINTER;
    if (length < -1) return E_INVALIDARG;
    if (length == -1) {
        std::size_t n = text::length(text);
        if (n > static_cast<std::size_t>(INT_MAX)) return E_INVALIDARG;
        length = static_cast<int>(n);
    }
    if (!text && length > 0) return E_POINTER;
    return S_OK;
}

HRESULT CTextWriter::writeMarkSync() {
    markPending_ = FALSE;  // never retried, even when it fails
    MarkBytes m = markOf(codePage_);
    if (!m.size) return S_OK;
    DWORD written = 0;
    return writeResult(WriteFile(file_, m.bytes, m.size, &written, nullptr));
}

HRESULT CTextWriter::Write(const WCHAR* text, int length) {
    if (HRESULT hr = checkText(text, length); FAILED(hr)) return hr;
    if (markPending_)
        if (HRESULT hr = writeMarkSync(); FAILED(hr)) return hr;

    int size = 0;
    if (HRESULT hr = convert(codePage_, text, length, nullptr, size); FAILED(hr)) return hr;
    // Comes after the mark, so an empty first text still puts the mark in the file.
    if (size == 0) return S_OK;
    BYTE onStack[TextWritePacket::InlineBytes] = {};
    std::unique_ptr<BYTE[]> heap;
    BYTE* out = onStack;
    if (static_cast<std::size_t>(size) > sizeof onStack) {
        heap.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(size)]);
        if (!heap) return E_OUTOFMEMORY;
        out = heap.get();
    }
    if (HRESULT hr = convert(codePage_, text, length, out, size); FAILED(hr)) return hr;
    DWORD written = 0;
    return writeResult(WriteFile(file_, out, static_cast<DWORD>(size), &written, nullptr));
}

HRESULT CTextWriter::WriteLine(const WCHAR* text, int length) {
    HRESULT hr = Write(text, length);
    if (FAILED(hr)) return hr;
    // The line end goes through the same conversion as text, so in code page 1200 it becomes 0D 00
    // 0A 00.
    return Write(kCrLf, 2);
}

// Claims size bytes at the file pointer for an overlapped write, which takes its position from the
// structure. With the pointer at 4 and a 3-byte mark, at gets offset 4 and the pointer moves to 7,
// where the next write starts.
HRESULT CTextWriter::reserve(DWORD size, OVERLAPPED& at) {
    LARGE_INTEGER zero{}, pos{}, step{};
    if (!SetFilePointerEx(file_, zero, &pos, FILE_CURRENT)) return HResultFromLastError();
    step.QuadPart = size;
    if (!SetFilePointerEx(file_, step, nullptr, FILE_CURRENT)) return HResultFromLastError();
    std::memset(&at, 0, sizeof at);
    at.Offset = static_cast<DWORD>(static_cast<ULONGLONG>(pos.QuadPart) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(pos.QuadPart) >> 32);
    return S_OK;
}

// A write that did not start gives its bytes back, so that the next one
// does not leave a gap.
void CTextWriter::unreserve(const OVERLAPPED& at) {
    LARGE_INTEGER to{};
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    to.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(at.OffsetHigh) << 32) | at.Offset);
    DWORD keep = GetLastError();
    SetFilePointerEx(file_, to, nullptr, FILE_BEGIN);
    SetLastError(keep);
}

// The OVERLAPPED is on the heap because it must outlive this call while the write is pending; the
// mark's bytes are constants and outlive it anyway. The push_back at the end needs no new memory,
// as WriteAsync has reserved the room.
HRESULT CTextWriter::writeMarkQueued() {
    markPending_ = FALSE;
    MarkBytes m = markOf(codePage_);
    if (!m.size) return S_OK;
    std::unique_ptr<OVERLAPPED> ov(new (std::nothrow) OVERLAPPED{});
    if (!ov) return E_OUTOFMEMORY;
    if (HRESULT hr = reserve(m.size, *ov); FAILED(hr)) return hr;
    if (!WriteFile(file_, m.bytes, m.size, nullptr, ov.get()) && GetLastError() != ERROR_IO_PENDING) {
        HRESULT hr = HResultFromLastError();
        unreserve(*ov);
        return hr;
    }
    completed_.push_back(Queued{TextWriteCompletion::ByteOrderMark, std::move(ov), nullptr});
    return S_OK;
}

// On success the writer owns the packet and deletes it later, so it must come from new. On failure
// it stays with the caller.
HRESULT CTextWriter::WriteAsync(const WCHAR* text, TextWritePacket* packet, int length) {
    if (HRESULT hr = checkText(text, length); FAILED(hr)) return hr;
    if (!queueReady_) return E_UNEXPECTED;
    if (!packet) return E_POINTER;
    // Room on the queue for the mark and the packet, so that a write that
    // started is never lost for want of memory.
    try {
        completed_.reserve(completed_.size() + 2);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (markPending_)
        if (HRESULT hr = writeMarkQueued(); FAILED(hr)) return hr;

    int size = 0;
    if (HRESULT hr = convert(codePage_, text, length, nullptr, size); FAILED(hr)) return hr;
    // Drops the block of an earlier use. Text that fits inline is then written to packet->buffer
    // without setting it again.
    packet->releaseHeap();
    if (static_cast<std::size_t>(size) > TextWritePacket::InlineBytes) {
        packet->buffer = new (std::nothrow) BYTE[static_cast<std::size_t>(size)];
        if (!packet->buffer) {
            packet->buffer = packet->inlineBuffer;
            return E_OUTOFMEMORY;
        }
    }
    if (HRESULT hr = convert(codePage_, text, length, packet->buffer, size); FAILED(hr)) return hr;
    if (HRESULT hr = reserve(static_cast<DWORD>(size), packet->overlapped); FAILED(hr)) return hr;
    if (!WriteFile(file_, packet->buffer, static_cast<DWORD>(size), nullptr, &packet->overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        HRESULT hr = HResultFromLastError();
        unreserve(packet->overlapped);
        return hr;
    }
    completed_.push_back(Queued{TextWriteCompletion::Packet, nullptr, std::unique_ptr<TextWritePacket>(packet)});
    return S_OK;
}

HRESULT CTextWriter::WriteQueued(const WCHAR* text, int length) {
    auto* packet = new (std::nothrow) TextWritePacket;
    if (!packet) return E_OUTOFMEMORY;
    HRESULT hr = WriteAsync(text, packet, length);
    // Only a failed packet is deleted here; a queued one belongs to the list and would be freed
    // twice.
    if (FAILED(hr)) delete packet;
    return hr;
}

HRESULT CTextWriter::FreeCompletedWrites(const std::function<void(const TextWriteCompletion&)>& observer) {
    std::vector<Queued> done;
    // Taking the list first lets the observer queue more writes without disturbing this loop;
    // those wait for the next call. The packets live until the function returns, so an observer
    // must not keep the pointer it is given.
    done.swap(completed_);
    for (const Queued& q : done) {
        if (!observer) continue;
        const OVERLAPPED& ov = q.packet ? q.packet->overlapped : *q.mark;
        observer(TextWriteCompletion{q.kind, q.packet.get(),
                                     (static_cast<ULONGLONG>(ov.OffsetHigh) << 32) | ov.Offset,
                                     static_cast<DWORD>(ov.InternalHigh), static_cast<DWORD>(ov.Internal)});
    }
    return S_OK;
}
