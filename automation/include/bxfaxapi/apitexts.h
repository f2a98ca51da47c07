// The service's texts from its resource module bxfaxapires.res (beside the
// program), by the numbers of the module. A missing module or text gives an
// empty text, as a failed LoadString does.
#pragma once

#include <string>

#include "w32/types.h"

namespace bxfaxapi {

namespace ids {
inline constexpr unsigned kOleInitFailed = 100;
inline constexpr unsigned kDialogSending = 102;
inline constexpr unsigned kErrorBase = 1000;     // + gateway result 0..16
inline constexpr unsigned kErrorUnknown = 1099;  // any other result
inline constexpr unsigned kAboutName = 2000;
inline constexpr unsigned kAboutVersion = 2001;
inline constexpr unsigned kAboutDescription = 2002;
inline constexpr unsigned kAttachmentFilter = 2100;
}  // namespace ids

class ApiTexts {
public:
    ApiTexts() = default;
    ~ApiTexts();
    ApiTexts(const ApiTexts&) = delete;
    ApiTexts& operator=(const ApiTexts&) = delete;

    // Loads "<folder>/bxfaxapires.res"; false when it does not load.
    bool load(const std::string& folder);
    std::u16string text(unsigned id) const;
    // The last-error text of a gateway result code (the table's, or the
    // unknown-error text for a code outside 0..16).
    std::u16string errorText(int code) const;
    // Caption of dialog 102 (also the caption of warning boxes).
    std::u16string caption() const;
    std::u16string sendingText() const;

private:
    w32::HMODULE module_ = nullptr;
};

}  // namespace bxfaxapi
