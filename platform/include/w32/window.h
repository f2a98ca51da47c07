// Window messages between the system's programs.
//
// There are no Windows windows here: each top-level window that another
// program addresses registers a window endpoint, an AF_UNIX seqpacket socket
// in userRuntime() + "/windows" (mode 0700), named "<class>.<id>" (the class
// upper-cased and escaped for a file name). The numeric window id is what the
// system passes where it passes a window handle ("-parenthwnd:%d"): positive,
// 31 bits, unique among the user's live windows (the process id in the low 22
// bits, a per-process counter above).
//
// Every message travels on a connection of its own, one frame each way:
//  - PostMessage connects, writes the frame without waiting and returns;
//  - SendMessageTimeout writes the frame and waits for the receiver's LRESULT
//    (SendMessage waits at most kSendMessageTimeoutMs, then gives 0 with
//    ERROR_TIMEOUT; there is no wait without a time-out in the system).
// A receiver takes connections in the order they were made and handles each
// completely before the next, so messages arrive in the order sent. It
// accepts only peers of its own user (SO_PEERCRED; root too where the
// receiver says so), reads at most one frame of kMaxCopyDataBytes of data
// and answers a malformed frame with an error instead of calling its handler.
//
// Only the message number, wParam and lParam travel as integers; pointers do
// not cross processes, except the COPYDATASTRUCT of WM_COPYDATA, whose bytes
// travel with the frame and arrive as a COPYDATASTRUCT valid during the call.
// WM_COPYDATA cannot be posted (ERROR_MESSAGE_SYNC_ONLY, as on Windows).
//
// Endpoint files whose process died (the connect is refused) are skipped and
// removed by FindWindow, IsWindow and the broadcast.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "w32/types.h"

namespace w32 {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// SendMessageTimeout flags; accepted, every send is bounded by its time-out.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
inline constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;
inline constexpr UINT SMTO_ERRORONEXIT = 0x0020;

// The bound of SendMessage (two minutes: a receiver may show a message box
// while the sender waits).
inline constexpr UINT kSendMessageTimeoutMs = 120000;
// The largest WM_COPYDATA payload that travels (larger sends fail with
// ERROR_INVALID_PARAMETER).
inline constexpr DWORD kMaxCopyDataBytes = 65536;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// Window handles are window ids: HWND values are the id cast to a pointer.
inline HWND hwndFromId(LONG id) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(id)); }
inline LONG idFromHwnd(HWND hwnd) { return static_cast<LONG>(reinterpret_cast<INT_PTR>(hwnd)); }
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<INT_PTR>(0xFFFF));

// The receiving side of one top-level window. Create it on the thread that
// is to handle the window's messages (the GUI thread), watch fd() with a
// QSocketNotifier or poll(), and call dispatch() when it is readable: the
// handler runs there, on that thread, once per message, in order. dispatch()
// may be re-entered from a handler's nested event loop. The connections that
// wait are watched together: one whose frame came is handled at once, and
// those that bring none within 250 ms are closed together, so idle peers
// hold the thread back for that time once, not once each.
class ULV_API WindowEndpoint {
public:
    // The window procedure: for WM_COPYDATA, lParam is a COPYDATASTRUCT* whose
    // data is valid only during the call. The result goes back to a sender.
    using Handler = std::function<LRESULT(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)>;

    struct Stats {
        unsigned refusedPeers = 0;    // connections of another user, closed unread
        unsigned malformedFrames = 0; // frames of a wrong size or form, answered with an error
    };

    WindowEndpoint();
    ~WindowEndpoint();  // removes the endpoint
    WindowEndpoint(const WindowEndpoint&) = delete;
    WindowEndpoint& operator=(const WindowEndpoint&) = delete;

    // Registers the window (the Windows RegisterClass + CreateWindow of a
    // top-level window, as far as other programs see it). Returns its handle,
    // or null with the last error set. One window per endpoint object.
    HWND create(std::u16string_view className, std::u16string_view title, Handler handler);
    // Removes the endpoint (also done by the destructor).
    void destroy();

    HWND hwnd() const;
    // Readable while connections wait; -1 before create().
    int fd() const;
    // Handles every message that waits now; returns how many reached the handler.
    std::size_t dispatch();
    // For programs without an event loop: waits up to ms for a message, then
    // dispatches. Returns how many reached the handler.
    std::size_t waitAndDispatch(DWORD ms);

    // Accepts root as a peer besides the own user (for senders that run as a
    // system service).
    void setAcceptRoot(bool accept);
    Stats stats() const;
    // The socket file (diagnostics and tests).
    std::string socketPath() const;
    // While the handler of a send runs (the innermost one, when a nested
    // event loop dispatched another): true once its sender stopped waiting
    // for the answer (its time-out passed, it ended). False outside one.
    bool senderGone() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Finds a live window of the class (compared without case); a non-null title
// must match exactly. Null class matches every class. Among several matches
// the most recently registered one wins. Null with ERROR_FILE_NOT_FOUND when
// there is none (class atoms are not supported: ERROR_INVALID_PARAMETER).
ULV_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
ULV_API HWND FindWindowA(LPCSTR className, LPCSTR windowName);
ULV_API BOOL IsWindow(HWND hwnd);

// The user's top-level windows (endpoints), the most recently registered
// first (as Windows lists them from the top). A window whose process died
// may still be listed until a call finds it dead (IsWindow). proc returns
// FALSE to stop. FALSE only when the window folder cannot be made.
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);
ULV_API BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
// The window's class name with its ASCII letters upper-cased (the endpoint
// keeps no other form; class names compare without case anyway), or "" for
// a class too long for a socket file name (kept only as a hash). Copied cut
// to size - 1 characters; returns the length copied, 0 with
// ERROR_INVALID_WINDOW_HANDLE when there is no such window.
ULV_API int GetClassNameW(HWND hwnd, LPWSTR className, int size);
// The window's title, read directly for a window of the calling thread and
// otherwise asked from its receiver (answered at its next dispatch, waited
// for at most two seconds). Cut and counted as GetClassNameW; 0 also for an
// empty title (with ERROR_SUCCESS).
ULV_API int GetWindowTextW(HWND hwnd, LPWSTR text, int size);

// Posts without waiting. HWND_BROADCAST posts to every window of the user
// (this process's own included) and succeeds when the message could be
// handed to every live one.
ULV_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
ULV_API BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends and waits for the result, at most timeoutMs. Nonzero on success with
// *result set; 0 with ERROR_TIMEOUT, ERROR_INVALID_WINDOW_HANDLE (no such
// window, or it went away), ERROR_INVALID_DATA (the receiver refused the
// frame) or ERROR_INVALID_PARAMETER. A send to a window of the calling
// thread calls its handler directly, as on Windows. HWND_BROADCAST is not
// supported for sends (ERROR_NOT_SUPPORTED).
ULV_API LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                    DWORD_PTR* result);
ULV_API LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                    DWORD_PTR* result);
// SendMessageTimeout with kSendMessageTimeoutMs; 0 on failure.
ULV_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
ULV_API LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A message number in 0xC000..0xFFFF, the same for equal names (ASCII case
// ignored) in every process of the user. The numbers come from a hash of the
// upper-cased name; a table file in the user's runtime folder, changed under
// a lock, records every name given out and moves a colliding name to the
// next free number. 0 with the last error set on failure (empty name, a name
// over 255 characters, no runtime folder, all numbers taken; ERROR_TIMEOUT
// when the table's lock stays taken for 2 s).
ULV_API UINT RegisterWindowMessageW(LPCWSTR name);
ULV_API UINT RegisterWindowMessageA(LPCSTR name);

// The project's own calls for programs without an event loop.
namespace windows {

// Handles one message waiting for a window created on the calling thread
// (what PeekMessage with PM_REMOVE and DispatchMessage do on Windows): true
// when a window's handler ran, false when no message was waiting. Probes of
// FindWindow and IsWindow are taken on the way and do not count.
ULV_API bool dispatchThreadMessage();

}  // namespace windows

}  // namespace w32
