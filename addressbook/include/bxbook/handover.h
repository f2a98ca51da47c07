// The hand-over to the message form: after the sheet has closed, one
// WM_COPYDATA per chosen contact to the form's window (dwData 0x10246901,
// the 1,092-byte recipient record in its wire form, wParam 0), in list
// order, each sent synchronously so the form has handled one before the
// next goes. The form's answers are not looked at.
#pragma once

#include <vector>

#include "cgw/clientgateway.h"
#include "w32/types.h"

namespace bxbook {

inline constexpr w32::ULONG_PTR kCopyDataRecipient = 0x10246901;

// Sends every record; the number of sends that reached the window.
std::size_t handOverRecipients(w32::HWND parent, const std::vector<RecipientRecord>& records);

}  // namespace bxbook
