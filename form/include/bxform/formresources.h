// The form's texts: its resource module bxformres ("bxformres.dll" beside
// the program, which the loader reads as bxformres.res), loaded once at
// start-up and shared by everything that shows a text.
#pragma once

#include <string>

#include "w32/types.h"

namespace bxform {

// String numbers of the form's resource module.
namespace ids {
inline constexpr w32::UINT kOnlineFailed = 2;            // send result 17
inline constexpr w32::UINT kReserved18 = 1;              // send result 18
inline constexpr w32::UINT kOnlineRejected = 113;        // send result 19
inline constexpr w32::UINT kFatal = 129;                 // window class, controls, memory: the process ends
inline constexpr w32::UINT kGatewayUnusable = 131;       // binding failures
inline constexpr w32::UINT kAttachmentMissing = 132;     // %s: the path
inline constexpr w32::UINT kSendFailed = 133;            // %s: "fax" / "SMS", then the reason follows
inline constexpr w32::UINT kFaxCaption = 134;
inline constexpr w32::UINT kWsConnect = 141;             // send result 20
inline constexpr w32::UINT kWsRefused = 142;             // send result 21
inline constexpr w32::UINT kSmsCaption = 143;
inline constexpr w32::UINT kWordFax = 150;
inline constexpr w32::UINT kAttachFailed = 2003;
inline constexpr w32::UINT kWordSmsNumber = 151;     // the number word of an SMS: "mobile"
inline constexpr w32::UINT kWordSms = 152;
inline constexpr w32::UINT kContactListed = 2706;        // %s: display name
inline constexpr w32::UINT kContactInvalid = 2707;       // %s: word, %s: display name
inline constexpr w32::UINT kAddressBookNotice = 2710;    // %s: word
inline constexpr w32::UINT kNoRecipients = 4000;         // %s: word
inline constexpr w32::UINT kGatewayUnknownError = 4001;  // 4002..4019: the gateway results
inline constexpr w32::UINT kSendFailedSmtp = 4019;
inline constexpr w32::UINT kFieldTooLong = 4020;         // %s: whose, %s: the text, %d: limit
inline constexpr w32::UINT kAppTitle = 0xE000;
}  // namespace ids

class CFormResources {
public:
    CFormResources() = default;
    ~CFormResources();
    CFormResources(const CFormResources&) = delete;
    CFormResources& operator=(const CFormResources&) = delete;

    // Loads "bxformres.dll" from the program's folder; false when the path
    // cannot be built or the module does not load.
    bool loadBesideProgram();
    // Loads the module at path (".dll" names read the ".res" of that name).
    bool load(const std::string& path);
    void unload();
    bool loaded() const { return module_ != nullptr; }
    w32::HMODULE handle() const { return module_; }

    // String `id` (at most 1,023 characters); empty when missing.
    std::u16string text(w32::UINT id) const;
    // String `id` used as a wide printf format with the arguments.
    std::u16string format(w32::UINT id, ...) const;

private:
    w32::HMODULE module_ = nullptr;
};

}  // namespace bxform
