/*
 * Keeps the attachment list and the billing code of a fax in fixed, zero-terminated character
 * arrays. Used attachment slots stay together at the front, so the first empty slot ends the list.
 * Adding and removing both rely on this, and keep tempMarks in step with the paths.
 */
#include "bxform/faxdata.h"

#include <cstring>

#include "w32/text.h"

namespace bxform {

int CFaxData::attachmentCount() const {
    int n = 0;
    while (n < kAttachmentSlots && attachments[n][0]) ++n;
    return n;
}

int CFaxData::addAttachment(const std::u16string& path, int temporary) {
    if (path.empty() || path.size() >= static_cast<std::size_t>(kAttachmentPathChars)) return -1;
    int i = attachmentCount();
    if (i >= kAttachmentSlots) return -1;
    // u16string::copy writes no terminator, so the cleared slot supplies it; the length check
    // above leaves room for it.
    std::memset(attachments[i], 0, sizeof attachments[i]);
    path.copy(attachments[i], path.size());
    tempMarks[i] = temporary ? 1 : 0;
    return i;
}

bool CFaxData::removeAttachment(int i) {
    int n = attachmentCount();
    if (i < 0 || i >= n) return false;
    // Closes the gap: removing 0 of 3 moves slots 1 and 2 down, then clears slot 2.
    for (int k = i; k + 1 < n; ++k) {
        std::memcpy(attachments[k], attachments[k + 1], sizeof attachments[k]);
        tempMarks[k] = tempMarks[k + 1];
    }
    std::memset(attachments[n - 1], 0, sizeof attachments[n - 1]);
    tempMarks[n - 1] = 0;
    return true;
}

std::u16string CFaxData::attachment(int i) const {
    if (i < 0 || i >= kAttachmentSlots) return {};
    return std::u16string(w32::text::view(attachments[i]));
}

std::u16string CFaxData::billingCodeText() const { return std::u16string(w32::text::view(billingCode)); }

bool CFaxData::setBillingCode(const std::u16string& text) {
    if (text.size() >= static_cast<std::size_t>(kBillingCodeChars)) return false;
    std::memset(billingCode, 0, sizeof billingCode);
    text.copy(billingCode, text.size());
    return true;
}

}  // namespace bxform
