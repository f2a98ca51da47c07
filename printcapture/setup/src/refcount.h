// The installation reference count: HKLM "SOFTWARE\ULV FAX & VOICE\Brevonix
// Printer Driver" REG_DWORD "RefCount" (missing counts as 0). Products that
// share the fax printer raise it when they install it and lower it when
// they remove it; the printer goes with the last one.
#pragma once

namespace bxprnsetup {

// The new count, or -1 when the key cannot be opened or written.
long incRefCount();
// The new count (the key is deleted at 0 or below), or -1 on failure.
long decRefCount();
// The current count (0 when missing or unreadable).
long readRefCount();

}  // namespace bxprnsetup
