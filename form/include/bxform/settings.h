// The form's settings in the registry: every reader and writer of the
// values CFaxData holds, with their keys, defaults and the fallbacks from
// the user's to the machine's settings. Machine defaults are only read here
// (read access); the one machine value the form writes is the per-user mark
// "user:<name>" when the user saves the mail settings.
#pragma once

#include <string>

#include "bxform/faxdata.h"
#include "bxform/sharedfuncs.h"

namespace ulvhlps {
class registry_c;
}

namespace bxform {

namespace keys {
inline constexpr const char16_t* kOptions = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options";
inline constexpr const char16_t* kWindowRect = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options\\WindowRect";
inline constexpr const char16_t* kWindowRectSms = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options\\WindowRect\\SMS";
inline constexpr const char16_t* kCpHistory = u"SOFTWARE\\Ulv FAX & VOICE\\bxform Options\\CPHistory";
inline constexpr const char16_t* kIntranet = u"SOFTWARE\\Ulv FAX & VOICE\\Intranet";
inline constexpr const char16_t* kOnx = u"SOFTWARE\\Ulv FAX & VOICE\\ONX";
inline constexpr const char16_t* kClientConfig = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client\\Config";
inline constexpr const char16_t* kClient = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client";
}  // namespace keys

// Where the main window was: maximised, or a rectangle (left, top, width,
// height); without a stored rectangle the window keeps its place and gets
// the default size.
struct WindowPlacement {
    bool maximized = false;
    bool havePosition = false;
    int x = 0, y = 0;
    int width = 520, height = 350;
};

// A sender address counts when its first at sign has characters on both sides.
bool validSenderAddress(const std::u16string& address);

class CFormSettings {
public:
    CFormSettings(CFaxData& data, CSharedFuncs& shared) : data_(data), shared_(shared) {}

    int GetDefAddressBookFlag();
    int GetRecipientsFromABOnly();
    void GetRegBillingCode();
    void SetRegBillingCode(const std::u16string& text);
    void GetRegResolution();
    void SetRegResolution(int value);
    void GetRegSignature();
    void SetRegSignature(int use, const std::u16string& text);
    void GetRegCoverpage();
    WindowPlacement GetMainFrameRect(int sms);
    void SetMainFrameRect(int sms, const WindowPlacement& placement);
    // 1 when the user's mail settings were complete. With outFlag: whether a
    // valid sender address is stored (an invalid one then does not lower
    // the result).
    int GetSMTPRegInfo(int* outFlag = nullptr);
    // The machine defaults from the open HKLM "bxform Options" key.
    void LoadLMRegEntries(ulvhlps::registry_c& machine, int server, int port, int mailbox, int rest);
    int SetSMTPRegInfo(int senderOnly);
    int GetONXRegInfo();
    int SetONXRegInfo();
    int GetBXWSAPIRegInfo();
    int SetBXWSAPIRegInfo();

private:
    CFaxData& data_;
    CSharedFuncs& shared_;
};

}  // namespace bxform
