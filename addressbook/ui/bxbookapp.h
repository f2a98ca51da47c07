// CBxformApp: the address book program's run. Start-up checks (the
// language value must exist, the resource module must lie beside the
// program), the client gateway, the -parenthwnd option, the modal sheet and
// after it the hand-over of the chosen contacts to the form's window.
#pragma once

#include <cstddef>
#include <string>

#include "cgw/gatewaybinder.h"

namespace bxbookui {

// The process's one gateway binder (unloaded at exit at the latest).
GatewayBinder& gatewayBinder();

class CBxformApp {
public:
    // Exit codes of InitInstance.
    static constexpr int kEnded = 0;       // ran
    static constexpr int kNotConfigured = 1;  // no "language" setting or no resource module (told on stderr)
    static constexpr int kBadOption = 2;   // -parenthwnd with a value that is not a window number

    // programPath: the program's file (its folder holds the resource
    // module, the gateways and the help files).
    int InitInstance(const std::u16string& commandLine, const std::u16string& programPath);
    // InitInstance's first check, the language setting, alone (it needs no
    // window system): "" when it is there, else the line that says so.
    static std::string missingConfiguration();

    // What the last run did (for tests and diagnostics).
    bool sheetShown() const { return sheetShown_; }
    std::size_t handedOver() const { return handedOver_; }

private:
    bool sheetShown_ = false;
    std::size_t handedOver_ = 0;
};

}  // namespace bxbookui
