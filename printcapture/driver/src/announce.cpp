/*
 * Encodes a job's path once and writes the same bytes to two mailslots, the server's first and
 * then the owner's. The writes are independent: a failed first one does not stop the second, and
 * each outcome has its own flag.
 */
#include "bxprint/announce.h"

#include "bxprint/events.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/mailslot.h"
#include "w32/text.h"

namespace bxprint {

std::string jobPathMessage(const std::string& path) {
    const std::u16string wide = w32::text::utf8ToUtf16(path);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (char16_t c : wide) {
        // Low byte first whatever the host's byte order: U+20AC becomes AC 20.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

namespace {

bool send(const std::string& slot, const std::string& message, const char* which) {
    w32::HANDLE h = w32::mailslot::openWriter(slot);
    // No event is logged here, as a slot that cannot be opened is an expected case.
    if (h == w32::INVALID_HANDLE_VALUE) return false;
    w32::DWORD written = 0;
    const bool ok = w32::WriteFile(h, message.data(), static_cast<w32::DWORD>(message.size()), &written, nullptr) &&
                    written == message.size();
    // Logged before CloseHandle, which could replace the last error.
    if (!ok) events::error("EndDoc: failed to write to %s mailslot[%u]", which, w32::GetLastError());
    w32::CloseHandle(h);
    return ok;
}

}  // namespace

AnnounceResult announceJob(const std::string& path, const std::string& owner) {
    const std::string message = jobPathMessage(path);
    AnnounceResult r;
    r.server = send("\\\\.\\mailslot\\ulv\\bxserver", message, "global");
    r.owner = send("\\\\.\\mailslot\\ulv\\bxclient\\" + owner, message, "client's");
    return r;
}

}  // namespace bxprint
