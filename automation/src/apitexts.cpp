/*
 * Serves the texts that the automation object shows, from the resource module bxfaxapires.res.
 * load must succeed before the lookups have anything to find; a lookup without a module, string or
 * dialog gives an empty text and reports no error.
 */
#include "bxfaxapi/apitexts.h"

#include "ulvhlps/resource.h"

namespace bxfaxapi {

ApiTexts::~ApiTexts() {
    if (module_) ulvhlps::res::freemodule(module_);
}

bool ApiTexts::load(const std::string& folder) {
    // Once a module is loaded, a later call keeps it, whatever folder it names.
    if (module_) return true;
    module_ = ulvhlps::res::loadmodule((folder + "/bxfaxapires.res").c_str());
    return module_ != nullptr;
}

std::u16string ApiTexts::text(unsigned id) const {
    auto module = ulvhlps::res::find(module_);
    if (!module) return {};
    auto it = module->strings.find(static_cast<std::uint16_t>(id));
    return it == module->strings.end() ? std::u16string() : it->second;
}

std::u16string ApiTexts::errorText(int code) const {
    // Codes 0 to 16 have consecutive ids: 14 reads kErrorBase + 14, while -1, 17 or 1000 gets the
    // unknown-error text.
    if (code >= 0 && code <= 16) return text(ids::kErrorBase + static_cast<unsigned>(code));
    return text(ids::kErrorUnknown);
}

std::u16string ApiTexts::caption() const {
    auto module = ulvhlps::res::find(module_);
    if (!module) return {};
    auto it = module->dialogs.find(static_cast<std::uint16_t>(ids::kDialogSending));
    return it == module->dialogs.end() ? std::u16string() : it->second.caption;
}

std::u16string ApiTexts::sendingText() const {
    auto module = ulvhlps::res::find(module_);
    if (!module) return {};
    auto it = module->dialogs.find(static_cast<std::uint16_t>(ids::kDialogSending));
    if (it == module->dialogs.end()) return {};
    // The first label in the dialog's control order supplies the text.
    for (const auto& c : it->second.controls)
        if (c.kind == ulvhlps::res::controlkind::label) return c.text;
    return {};
}

}  // namespace bxfaxapi
