// The sending side: finding windows, posting, sending.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "ipc_socket.h"
#include "w32/error.h"
#include "w32/text.h"
#include "w32/window.h"
#include "window_folder.h"
#include "window_protocol.h"

namespace w32 {

namespace {

namespace wp = windowproto;

// A title query is answered by the receiver's event loop at once.
constexpr int kTitleQueryMs = 2000;

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// A frame goes out as one SOCK_SEQPACKET packet, so a partial count is not success. MSG_NOSIGNAL
// turns a closed peer into EPIPE instead of a SIGPIPE that would by default end the process.
bool sendFrame(int fd, const std::string& frame) {
    if (send(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()))
        return true;
    // A closed peer must map to ERROR_INVALID_WINDOW_HANDLE, since that is the code retryable
    // looks for; a full queue gets another code and is not retried.
    SetLastError(errno == EAGAIN ? ERROR_NOT_ENOUGH_QUOTA
                 : errno == EPIPE || errno == ECONNRESET ? ERROR_INVALID_WINDOW_HANDLE
                                                         : ErrorFromErrno(errno));
    return false;
}

// Waits for the reply to a frame; the reply's extra bytes go to *extra.
bool awaitReply(int fd, UINT timeoutMs, LRESULT* result, std::string* extra) {
    // Clamped because a plain cast would turn 0xFFFFFFFF into -1; it becomes 0x7FFFFFFF ms, about
    // 24.8 days.
    int wait = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
    int ready = ipc::waitReadable(fd, wait);
    if (ready == 0) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    // Room for 16 header bytes and 2048 title bytes; recv on this socket type drops whatever of a
    // packet does not fit.
    std::string buffer(wp::kReplyHeaderSize + wp::kMaxTitleBytes, '\0');
    ssize_t n = ready > 0 ? recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) : -1;
    auto reply = n > 0 ? wp::decodeReply(std::string_view(buffer.data(), static_cast<std::size_t>(n))) : std::nullopt;
    if (!reply) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // the receiver went away without an answer
        return false;
    }
    if (reply->status == wp::Status::Refused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (reply->status == wp::Status::Malformed) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (result) *result = reply->result;
    if (extra) extra->assign(reply->extra);
    return true;
}

// A frame refused because the receiver gave up on the connection before it
// came (a sender held up between connecting and writing) was not delivered:
// it is tried again on a new connection, a few times.
bool retryable(int attempt) { return attempt < 3 && GetLastError() == ERROR_INVALID_WINDOW_HANDLE; }

// Windows passes a class atom as a pointer value below 0x10000; null is not an atom but stands for
// any class.
bool isAtom(const void* p) { return p && reinterpret_cast<UINT_PTR>(p) < 0x10000; }

// Takes over fd and closes it whether or not the send works. A frame already queued stays readable
// for the receiver after the close, so a post needs no reply.
bool postTo(int fd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Fd guard(fd);
    return sendFrame(fd, wp::encodeRequest({wp::Kind::Post, msg, wParam, lParam, 0, {}}));
}

// A window's title: directly for a window of the calling thread (which
// cannot answer while it waits here), else asked from its receiver.
bool titleOf(const windowfolder::Entry& entry, std::u16string* title) {
    if (auto* local = windowfolder::localOnThisThread(entry.id)) {
        *title = windowfolder::localTitle(local);
        return true;
    }
    int raw = windowfolder::connectTo(entry);
    if (raw < 0) return false;
    Fd fd(raw);
    std::string bytes;
    if (!sendFrame(fd.fd, wp::encodeRequest({wp::Kind::QueryTitle, 0, 0, 0, 0, {}})) ||
        !awaitReply(fd.fd, kTitleQueryMs, nullptr, &bytes))
        return false;
    title->clear();
    // Joins little-endian pairs, 41 00 giving 0x0041; a last odd byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        *title += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return true;
}

// Null for either argument means no condition on it. Windows are tried newest first and the first
// match wins; class keys compare in upper case, titles exactly.
HWND findWindow(const std::string* classUtf8, const std::u16string* title) {
    std::string dir = windowfolder::folder();
    if (dir.empty()) return nullptr;
    std::string key;
    if (classUtf8) {
        key = windowfolder::classKey(dir, *classUtf8);
        if (key.empty()) return nullptr;
    }
    for (const auto& entry : windowfolder::list(dir)) {
        if (classUtf8 && entry.key != key) continue;
        if (title) {
            std::u16string got;
            // A window that does not answer costs up to 2 seconds here and is then passed over.
            if (!titleOf(entry, &got) || got != *title) continue;
        } else {
            // With no title to ask for, a bare connection without a frame shows that somebody
            // still listens.
            int raw = windowfolder::connectTo(entry);
            if (raw < 0) continue;
            close(raw);
        }
        return hwndFromId(entry.id);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

}  // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    if (isAtom(className)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string cls = className ? text::utf16ToUtf8(text::view(className)) : std::string();
    std::u16string title = windowName ? std::u16string(text::view(windowName)) : std::u16string();
    // Passes a null pointer for a missing argument, so an empty string still counts as a
    // condition.
    return findWindow(className ? &cls : nullptr, windowName ? &title : nullptr);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    if (isAtom(className)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string cls = className ? text::ansiToUtf8(className) : std::string();
    std::u16string title = windowName ? text::toWide(windowName) : std::u16string();
    return findWindow(className ? &cls : nullptr, windowName ? &title : nullptr);
}

BOOL IsWindow(HWND hwnd) {
    LONG id = idFromHwnd(hwnd);
    if (id <= 0 || hwnd == HWND_BROADCAST) return FALSE;
    std::string dir = windowfolder::folder();
    if (dir.empty()) return FALSE;
    int fd = windowfolder::connectToId(dir, id);
    if (fd < 0) return GetLastError() == ERROR_NOT_ENOUGH_QUOTA ? TRUE : FALSE;  // busy is alive
    close(fd);
    return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int size) {
    if (!text || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Terminated before any lookup, so that each failure below leaves an empty string.
    text[0] = 0;
    LONG id = idFromHwnd(hwnd);
    std::string dir = id > 0 && hwnd != HWND_BROADCAST ? windowfolder::folder() : std::string();
    if (!dir.empty()) {
        for (const auto& entry : windowfolder::list(dir)) {
            std::u16string title;
            if (entry.id != id || !titleOf(entry, &title)) continue;
            std::size_t n = text::utf16CutLength(title, static_cast<std::size_t>(size) - 1);
            title.copy(text, n);
            text[n] = 0;
            // An empty title returns 0 just as a failure does; the cleared last error tells them
            // apart.
            SetLastError(ERROR_SUCCESS);
            return static_cast<int>(n);
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    std::string dir = windowfolder::folder();
    if (dir.empty()) return FALSE;
    if (hwnd == HWND_BROADCAST) {
        // One failure does not stop the broadcast, though it makes the result FALSE; an empty list
        // gives TRUE.
        bool all = true;
        DWORD firstError = 0;
        for (const auto& entry : windowfolder::list(dir)) {
            int fd = windowfolder::connectTo(entry);
            if (fd < 0 && GetLastError() == ERROR_INVALID_WINDOW_HANDLE) continue;  // dead, removed
            if (fd < 0 || !postTo(fd, msg, wParam, lParam)) {
                // Later calls may overwrite the last error, so the first failure is kept and set
                // again after the loop.
                if (all) firstError = GetLastError();
                all = false;
            }
        }
        if (!all) SetLastError(firstError);
        return all ? TRUE : FALSE;
    }
    LONG id = idFromHwnd(hwnd);
    if (id <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // At most four tries, attempts 0 to 3. Each lists the folder again, so a file replaced in
    // between is found.
    for (int attempt = 0;; ++attempt) {
        int fd = windowfolder::connectToId(dir, id);
        if (fd < 0) return FALSE;
        if (postTo(fd, msg, wParam, lParam)) return TRUE;
        if (!retryable(attempt)) return FALSE;
    }
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return PostMessageW(hwnd, msg, wParam, lParam); }

// Returns 1 once the handler has answered, its value going to *result, and 0 with the last error
// set otherwise. The flags are ignored, and the timeout bounds the wait for the reply, not a
// handler run on the calling thread.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            DWORD_PTR* result) {
    if (result) *result = 0;
    if (hwnd == HWND_BROADCAST) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    LONG id = idFromHwnd(hwnd);
    if (id <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    wp::Request request{wp::Kind::Send, msg, wParam, lParam, 0, {}};
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || cds->cbData > kMaxCopyDataBytes || (cds->cbData && !cds->lpData)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The caller's pointer means nothing in another process, so lParam goes as 0 and the bytes
        // travel in the frame; data is a view until encodeRequest copies it.
        request.lParam = 0;
        request.dwData = cds->dwData;
        request.data = std::string_view(static_cast<const char*>(cds->lpData), cds->cbData);
    }
    // Sending through the socket would make this thread wait for a reply only it can give. The
    // handler gets the original lParam, so its COPYDATASTRUCT is the caller's own.
    if (auto* local = windowfolder::localOnThisThread(id)) {
        LRESULT r = windowfolder::callLocal(local, msg, wParam, lParam);
        if (result) *result = static_cast<DWORD_PTR>(r);
        return 1;
    }
    std::string dir = windowfolder::folder();
    if (dir.empty()) return 0;
    const std::string frame = wp::encodeRequest(request);
    int raw = -1;
    for (int attempt = 0;; ++attempt) {
        raw = windowfolder::connectToId(dir, id);
        if (raw < 0) return 0;
        if (sendFrame(raw, frame)) break;
        close(raw);
        if (!retryable(attempt)) return 0;
    }
    // From here nothing is retried: the frame has been sent, and a second copy could run the
    // handler twice.
    Fd fd(raw);
    LRESULT r = 0;
    if (!awaitReply(fd.fd, timeoutMs, &r, nullptr)) return 0;
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result) {
    return SendMessageTimeoutW(hwnd, msg, wParam, lParam, flags, timeoutMs, result);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // A 0 from here can mean a failure or a handler that answered 0; callers who must know use
    // SendMessageTimeoutW.
    if (!SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_NORMAL, kSendMessageTimeoutMs, &result)) return 0;
    return static_cast<LRESULT>(result);
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageW(hwnd, msg, wParam, lParam); }

}  // namespace w32
