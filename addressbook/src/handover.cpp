/*
 * Encodes recipient records and sends them to a window, one WM_COPYDATA message per record, in
 * order.
 */
#include "bxbook/handover.h"

#include "cgw/records.h"
#include "w32/window.h"

namespace bxbook {

std::size_t handOverRecipients(w32::HWND parent, const std::vector<RecipientRecord>& records) {
    std::size_t sent = 0;
    if (!parent) return 0;
    for (const auto& record : records) {
        cgw::RecipientBytes bytes = cgw::encodeRecipient(record);
        w32::COPYDATASTRUCT data{};
        data.dwData = kCopyDataRecipient;
        data.cbData = static_cast<w32::DWORD>(bytes.size());
        data.lpData = bytes.data();
        w32::DWORD_PTR result = 0;
        // A failed or timed-out send leaves its record uncounted and the loop goes on; the
        // receiver's reply in result is not read.
        if (w32::SendMessageTimeoutW(parent, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&data),
                                     w32::SMTO_NORMAL, w32::kSendMessageTimeoutMs, &result))
            ++sent;
    }
    return sent;
}

}  // namespace bxbook
