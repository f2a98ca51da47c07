// The options sheet's decisions without windows: which pages it shows, and
// what the two message-option pages read and write (the cover page with its
// history, resolution and signature; billing code, priority and schedule).
// The widgets of form/ui present these and call the apply steps on OK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bxform/faxdata.h"
#include "bxform/settings.h"

namespace bxform {

enum class OptionPage {
    Message,           // dialog 105: cover page, resolution, signature
    Schedule,          // dialog 106: billing code, priority, scheduled sending
    OnlineConnection,  // dialog 167
    ServerConnection,  // dialog 169: web-service API or SMTP
};

// The pages of the options commands (completing false) and of the binding's
// completing form (completing true), in the order they are shown.
std::vector<OptionPage> choosePages(bool completing, int sms, int onlineFlag, const CFaxData& data);
// The binding's sheet for a missing online account: the online page only,
// when the installation is online and the online gateway is bound.
std::vector<OptionPage> chooseOnlinePages(int onlineFlag, const CFaxData& data);

// Strings of the pages.
namespace ids {
inline constexpr w32::UINT kSheetCaption = 104;
inline constexpr w32::UINT kOnlineCovers = 105;
inline constexpr w32::UINT kResolutionFine = 2500;  // 2501 normal
inline constexpr w32::UINT kPriorityHigh = 2502;    // 2503 normal, 2504 low
inline constexpr w32::UINT kBadCoverName = 2600;
}  // namespace ids

// One item of the cover-page list: the text shown and, for an online cover
// page, its number on the service (0: none).
struct CoverItem {
    std::u16string text;
    int number = 0;
};

// What the cover-page list shows, read from the history in the registry.
struct CoverList {
    bool enabled = true;  // the use-cover-page box
    std::vector<CoverItem> items;
    std::u16string text;  // the combo box's text (the last choice)
};

// Fills the list from HKCU "...\bxform Options\CPHistory": with checkBoxUpdate
// "CPEnabled" decides the box (a missing value leaves it checked); the
// entries CP0..CP9 up to the first missing or empty one; online: entries and
// the last choice reduced to their name part. An unreadable key gives an
// empty list with the box checked.
CoverList readCoverList(bool checkBoxUpdate, bool onlineMode);

// The message page as the user left it.
struct MessagePageInput {
    std::u16string coverText;
    int selectedNumber = 0;  // the item data of the selected item, 0 none
    bool coverOn = true;
    int resolutionItem = 0;  // 0 fine, 1 normal
    bool useSignature = false;
    std::u16string signature;
    std::vector<CoverItem> items;  // what the list holds
};

// The message page's apply step. 0 when applied (the message, the
// resolution, the history and the signature stored), else the message
// number to show (2600: a forbidden character in the cover-page name;
// nothing is changed). historyChanged: a new name went to the top of the
// history, so the list is to be refilled.
int applyMessagePage(const MessagePageInput& in, bool onlineMode, CFaxData& data, CFormSettings& settings,
                     bool* historyChanged = nullptr);

// The schedule page's fields.
struct SchedulePage {
    int priorityItem = 1;  // 0 high, 1 normal, 2 low
    std::u16string billingCode;
    bool dateAllowed = false;
    bool scheduleOn = false;
    w32::SYSTEMTIME time{};              // the time picker (with a date)
    std::optional<w32::SYSTEMTIME> date;  // the date picker; none: no date
};

// The page from the message; a stored date of all zeros shows today's date
// in UTC in the time picker.
SchedulePage loadSchedulePage(const CFaxData& data);
// The schedule page's apply step: billing code trimmed (stored whole, the
// message takes its first 127 characters), priority, schedule; only the
// time is read back when dates are not allowed.
void applySchedulePage(const SchedulePage& page, CFaxData& data, CFormSettings& settings);

}  // namespace bxform
