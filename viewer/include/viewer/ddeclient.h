// The sending side of the DDE execute commands: the text goes as WM_COPYDATA
// (dwData kCopyDataDdeExecute, narrow text with its NUL) to the running
// viewer's window, which answers with the result of ExecuteCommands.
#pragma once

#include <string>

#include "w32/types.h"

namespace viewer {

// The exit status of viewerdde: 0 when the viewer answered 1, 1 when it
// answered 0, 2 when no viewer runs (or it went away without an answer).
int sendDdeCommands(const std::string& text, w32::DWORD timeoutMs = 120000);

}  // namespace viewer
