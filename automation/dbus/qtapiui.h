// The automation object's windows on Qt Widgets, used when a display answers:
// warning boxes, dialog 102 while sending, the file-open dialog and the
// version box.
#pragma once

#include <QDialog>

#include <memory>

#include "bxfaxapi/apitexts.h"
#include "bxfaxapi/apiui.h"

namespace bxfaxapi {

class QtApiUi : public IApiUi {
public:
    explicit QtApiUi(const ApiTexts& texts);
    ~QtApiUi() override;
    void warning(const std::u16string& text) override;
    void sendingDialog(bool shown) override;
    std::optional<std::vector<std::u16string>> chooseAttachments(const std::u16string& filter) override;
    void versionBox(const std::u16string& name, const std::u16string& version,
                    const std::u16string& description) override;
    void gatewayWarning(const std::u16string& caption, const std::u16string& text) override;

private:
    const ApiTexts& texts_;
    std::unique_ptr<QDialog> sending_;
};

}  // namespace bxfaxapi
