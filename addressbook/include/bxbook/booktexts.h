// The program's texts from its resource module (bxbookres beside it).
#pragma once

#include <string>

#include "bxbook/phonebookpage.h"
#include "w32/types.h"

namespace bxbook {

// The text source of a loaded resource module (texts of up to 1,023 units).
TextSource textsFromModule(w32::HMODULE module);

}  // namespace bxbook
