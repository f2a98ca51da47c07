// The two entry points of bxaddrbk without their binding: the check, and
// the selection over the configured sources with a given picker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bxaddrbk.h"
#include "mapibook/selection.h"
#include "mapibook/settings.h"
#include "mapibook/source.h"

namespace mapibook {

// 1 when a configured source can be read (no network I/O), else 0.
int checkAddressBook(const SourceSettings& settings);

// Reads every source into the book; a source that cannot be read is logged
// and passed over, its name and reason added as a line to `why` when given.
// False when none could be read.
bool loadSources(std::vector<std::unique_ptr<ContactSource>>& sources, const std::string& search, ContactBook& book,
                 std::string* why = nullptr);

// BXABSelectRec with the given picker: keeps the mobile switch, logs entry
// and result, refuses a missing callback (-4) and catches what is thrown.
int selectRec(w32::UINT_PTR parent, const char* caption, MapiRecipientCallback callback, void* context, int mobile,
              Picker& picker);

// Why the calling thread's last selection failed (BXABLastError); empty
// unless it gave BXAB_E_FAILED.
const char* lastFailure();

// The whole selection: the sources, the picker, the walk; a BXAB_ result.
int selectFromSources(const SourceSettings& settings, Picker& picker, const std::string& caption,
                      MapiRecipientCallback callback, void* context, bool mobile);

}  // namespace mapibook
