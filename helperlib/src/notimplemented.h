// Slots of the system interfaces whose Windows call the platform layer does
// not offer: they fail as the Windows call reports failure, with the last
// error ERROR_CALL_NOT_IMPLEMENTED.
#pragma once

#include "w32/error.h"
#include "w32/types.h"

namespace ulvhlps::detail {

template <class T>
T notimplemented(T failure) {
    w32::SetLastError(w32::ERROR_CALL_NOT_IMPLEMENTED);
    return failure;
}

inline void notimplemented() { w32::SetLastError(w32::ERROR_CALL_NOT_IMPLEMENTED); }

}  // namespace ulvhlps::detail
