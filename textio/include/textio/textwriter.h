// CTextWriter: UTF-16 text into a file the caller opened, converted into a
// chosen code page through the suite's codec, with the byte-order mark of
// UTF-16 (1200: FF FE) or UTF-8 (65001: EF BB BF) in front of the first text
// the object writes; other code pages get no mark. The writer never closes,
// flushes or truncates the file: the caller creates the handle, lends it and
// closes it afterwards.
//
// Contract:
// - Open must succeed before any write; a write before it returns E_POINTER
//   and writes nothing (the mark stays pending).
// - The mark is written at most once per object, by its first write (even
//   when that write fails, and even when the file already holds text);
//   calling Open again does not make it pending again. An object constructed
//   with markPending FALSE never writes one.
// - Lengths are in UTF-16 units, -1 meaning "up to the terminating zero"; an
//   empty text writes only a pending mark. A text must not end inside a
//   surrogate pair (each call converts its own text). Characters the code
//   page cannot hold become '?'; lone surrogates become U+FFFD in UTF-8.
// - Results: S_OK; Win32 failures as 0x8007xxxx (the Windows error in the
//   low 16 bits, E_FAIL when no error was set); E_OUTOFMEMORY; E_INVALIDARG
//   from Open for a code page the codec cannot convert (the writer stays as
//   it was: unopened, or with its earlier code page), and from the writes
//   for a length below -1; E_POINTER for a null text
//   with a positive length. A failed write leaves the file as far as it got.
//
// The queued path (Open with a completion queue, WriteQueued / WriteAsync,
// FreeCompletedWrites) starts each write as an overlapped WriteFile at an
// explicit offset: the mark and every packet take the next bytes from the
// file position, which is moved past them, so queued packets land one after
// the other (and after any earlier synchronous writes). Here overlapped
// writes complete at once; each one that started goes onto the writer's
// completion queue in order, tagged as the mark's write or a packet's, and
// stays there, with its buffers, until FreeCompletedWrites takes it off.
// A write that fails to start returns its error and is not queued.
//
// A writer belongs to one thread at a time and takes no lock.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "w32/types.h"

// One queued write: the OVERLAPPED comes first, so a completion's
// OVERLAPPED pointer is the packet. Text up to 4,096 converted bytes lives
// in the inline buffer; longer text in a heap block the packet owns.
struct TextWritePacket {
    static constexpr std::size_t InlineBytes = 4096;

    w32::OVERLAPPED overlapped{};
    w32::BYTE inlineBuffer[InlineBytes]{};
    w32::BYTE* buffer = inlineBuffer;

    TextWritePacket() = default;
    TextWritePacket(const TextWritePacket&) = delete;
    TextWritePacket& operator=(const TextWritePacket&) = delete;
    ~TextWritePacket() { releaseHeap(); }
    // Back to the inline buffer, freeing a heap block.
    void releaseHeap() {
        if (buffer != inlineBuffer) delete[] buffer;
        buffer = inlineBuffer;
    }
};

// What FreeCompletedWrites reports of each completed write.
struct TextWriteCompletion {
    enum Kind { ByteOrderMark, Packet };
    Kind kind;
    const TextWritePacket* packet;  // null for the mark's write
    w32::ULONGLONG offset;          // where the write was placed
    w32::DWORD bytes;               // bytes written
    w32::DWORD error;               // Windows error, 0 on success
};

class CTextWriter {
public:
    CTextWriter();
    explicit CTextWriter(w32::HANDLE file);
    CTextWriter(w32::HANDLE file, w32::BOOL markPending);
    CTextWriter(const CTextWriter&) = delete;
    CTextWriter& operator=(const CTextWriter&) = delete;
    // Frees every queued completion; leaves the file alone.
    virtual ~CTextWriter();

    // Chooses the code page (CP_ACP and the like stand for what they
    // resolve to) and, when asked, sets up the completion queue (E_FAIL when
    // the handle is not a file). Must succeed before any write.
    virtual w32::HRESULT Open(w32::UINT codePage, bool completionQueue);
    // Queues the text's write in `packet`, which must come from
    // `new TextWritePacket` and, on success, belongs to the completion queue;
    // on failure it stays the caller's. E_UNEXPECTED without a completion
    // queue.
    virtual w32::HRESULT WriteAsync(const w32::WCHAR* text, TextWritePacket* packet, int length);
    // Write of the text, then of CR LF; stops at the first failure.
    virtual w32::HRESULT WriteLine(const w32::WCHAR* text, int length);

    // Converts and writes synchronously at the file position.
    w32::HRESULT Write(const w32::WCHAR* text, int length);
    // WriteAsync with a packet of its own (freed again when the write fails).
    w32::HRESULT WriteQueued(const w32::WCHAR* text, int length);
    // Takes every completed write off the queue, in the order they were
    // started, reports each to `observer` (if given) and frees it. S_OK.
    w32::HRESULT FreeCompletedWrites(const std::function<void(const TextWriteCompletion&)>& observer = {});

private:
    struct Queued {
        TextWriteCompletion::Kind kind;
        std::unique_ptr<w32::OVERLAPPED> mark;
        std::unique_ptr<TextWritePacket> packet;
    };

    w32::HRESULT checkText(const w32::WCHAR* text, int& length) const;
    w32::HRESULT writeMarkSync();
    w32::HRESULT writeMarkQueued();
    // Takes `size` bytes at the file position for an overlapped write.
    w32::HRESULT reserve(w32::DWORD size, w32::OVERLAPPED& at);
    void unreserve(const w32::OVERLAPPED& at);

    w32::HANDLE file_;
    w32::UINT codePage_;
    w32::BOOL markPending_;
    bool opened_ = false;
    bool queueReady_ = false;
    std::vector<Queued> completed_;
};
