// What the automation object shows: the sending dialog, warning boxes, the
// file-open dialog and the version box. The service gives its objects the Qt
// implementation when a display answers and ConsoleApiUi otherwise; tests
// give a recording one. The core never opens a window itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bxfaxapi {

class IApiUi {
public:
    virtual ~IApiUi() = default;
    // A warning box with the service's caption (never called in silent mode).
    virtual void warning(const std::u16string& text) = 0;
    // Dialog 102 shown (true) or hidden (false), each followed by 100 ms of
    // event dispatch so that the change is painted.
    virtual void sendingDialog(bool shown) = 0;
    // The multi-select file-open dialog; nullopt for Cancel or without a display.
    virtual std::optional<std::vector<std::u16string>> chooseAttachments(const std::u16string& filter) = 0;
    // The version box with its three texts.
    virtual void versionBox(const std::u16string& name, const std::u16string& version,
                            const std::u16string& description) = 0;
    // The gateway binder's warning for a module that fails with error 31.
    virtual void gatewayWarning(const std::u16string& caption, const std::u16string& text) = 0;
};

// No display: boxes go to stderr as one line each, dialogs do nothing and
// the file-open dialog is cancelled.
class ConsoleApiUi : public IApiUi {
public:
    void warning(const std::u16string& text) override;
    void sendingDialog(bool) override {}
    std::optional<std::vector<std::u16string>> chooseAttachments(const std::u16string&) override { return {}; }
    void versionBox(const std::u16string& name, const std::u16string& version,
                    const std::u16string& description) override;
    void gatewayWarning(const std::u16string& caption, const std::u16string& text) override;
};

}  // namespace bxfaxapi
