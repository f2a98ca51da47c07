/*
 * Holds the rules behind the option pages, apart from any window code. The choose functions decide
 * which pages appear; the read and load functions turn registry values and CFaxData into page
 * contents, and the apply functions write the user's input back to CFaxData and the saved
 * settings. The cover history is a run of registry values CP0, CP1 and so on without gaps, newest
 * first when this code adds to it, and both reading and shifting depend on that numbering.
 */
#include "bxform/optionpages.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "bxform/coverlist.h"
#include "bxform/formtext.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/string.h"
#include "w32/text.h"

namespace bxform {
namespace {

using ulvhlps::registry_c;
constexpr std::size_t kLastSelChars = 254;
constexpr std::size_t kSplitCapacity = 512;

// Several conditions can ask for the same page, so a repeat is dropped and the first request fixes
// the page's place.
void addOnce(std::vector<OptionPage>& pages, OptionPage p) {
    if (std::find(pages.begin(), pages.end(), p) == pages.end()) pages.push_back(p);
}

bool readValue(registry_c& key, const std::u16string& name, std::u16string& out, std::size_t maxChars) {
    // The extra character is for the terminating zero.
    std::vector<w32::WCHAR> buffer(maxChars + 1, 0);
    if (!key.getstring(name.c_str(), buffer.data(), static_cast<int>(buffer.size()))) return false;
    out.assign(w32::text::view(buffer.data()));
    return true;
}

std::u16string entryName(int i) {
    return u"CP" + w32::text::utf8ToUtf16(std::to_string(i));
}

// The name part of an online entry, or the entry when it has no dot.
std::u16string namePart(const std::u16string& entry, int* number = nullptr) {
    std::u16string name;
    int n = 0;
    if (!CCoverListClient::SplitCoverEntry(entry, name, kSplitCapacity, n)) {
        if (number) *number = 0;
        return entry;
    }
    if (number) *number = n;
    return name;
}

bool equalNoCase(const std::u16string& a, const std::u16string& b) {
    return ulvhlps::stringw_c(a.c_str()).comparenocase(b.c_str()) == 0;
}

}  // namespace

// The order of the calls is the order of the pages. With wsApi and smtpGateway both set and a
// plain fax, the result is Message, Schedule, ServerConnection: the second request for the
// connection page adds nothing. With onlineFlag set it is Message and OnlineConnection, whatever
// smtpGateway says.
std::vector<OptionPage> choosePages(bool completing, int sms, int onlineFlag, const CFaxData& d) {
    std::vector<OptionPage> pages;
    if (!completing && !sms && !onlineFlag) {
        addOnce(pages, OptionPage::Message);
        addOnce(pages, OptionPage::Schedule);
        if (d.wsApi) addOnce(pages, OptionPage::ServerConnection);
    }
    if (d.smtpGateway && !onlineFlag) {
        addOnce(pages, OptionPage::ServerConnection);
    } else if (onlineFlag) {
        addOnce(pages, OptionPage::Message);
        addOnce(pages, OptionPage::OnlineConnection);
    }
    if (sms && d.wsApi) addOnce(pages, OptionPage::ServerConnection);
    return pages;
}

std::vector<OptionPage> chooseOnlinePages(int onlineFlag, const CFaxData& d) {
    if (onlineFlag && d.onlineService) return {OptionPage::OnlineConnection};
    return {};
}

CoverList readCoverList(bool checkBoxUpdate, bool onlineMode) {
    CoverList list;
    registry_c key(registry_c::currentuser);
    if (!key.open(keys::kCpHistory, registry_c::readaccess)) return list;
    w32::DWORD enabled = 1;
    // Without the value, or when the caller does not want the check box updated, list.enabled
    // keeps its default.
    if (checkBoxUpdate && key.getdword(u"CPEnabled", &enabled)) list.enabled = enabled != 0;
    for (int i = 0; i < kCoverHistoryEntries; ++i) {
        std::u16string entry;
        // An entry after a missing one has no place in the list.
        if (!readValue(key, entryName(i), entry, kCoverEntryChars) || entry.empty()) break;
        CoverItem item;
        item.text = entry;
        if (onlineMode) item.text = namePart(entry, &item.number);
        if (item.number < 0) item.number = 0;
        list.items.push_back(std::move(item));
    }
    std::u16string last;
    // The last selection is read separately from the entries, so it may name a cover page that is
    // not in the list.
    if (readValue(key, u"CPLastSel", last, kLastSelChars)) list.text = onlineMode ? namePart(last) : last;
    return list;
}

int applyMessagePage(const MessagePageInput& in, bool onlineMode, CFaxData& data, CFormSettings& settings,
                     bool* historyChanged) {
    if (historyChanged) *historyChanged = false;
    std::u16string text = in.coverText;
    // The number goes back behind the name that namePart split off for display: "Standard" with
    // number 7 is stored as "Standard.7".
    if (onlineMode && in.selectedNumber > 0)
        text += u"." + w32::text::utf8ToUtf16(std::to_string(in.selectedNumber));
    // This check comes before the first write, so a refused name leaves the data, the settings and
    // the history as they were.
    if (!text.empty() && text.find_first_of(u"\\/:*\"?<>|") != std::u16string::npos) return ids::kBadCoverName;

    // The first item of the list stands for resolution 1, which the sender turns into the high
    // resolution flag.
    data.resolution = in.resolutionItem == 0 ? 1 : 0;
    settings.SetRegResolution(data.resolution);
    {
        registry_c key(registry_c::currentuser);
        if (key.open(keys::kCpHistory, registry_c::writeaccess)) {
            key.setdword(u"CPEnabled", in.coverOn ? 1 : 0);
            key.setstring(u"CPLastSel", text.c_str(), 0);
        }
    }
    data.coverPageOn = in.coverOn ? 1 : 0;
    data.coverPage = text;

    // The comparison ignores case, so retyping a listed name in other letters does not add a
    // second entry.
    const bool known = std::any_of(in.items.begin(), in.items.end(),
                                   [&](const CoverItem& item) { return equalNoCase(item.text, text); });
    if (!onlineMode && !text.empty() && !known) {
        registry_c key(registry_c::currentuser);
        if (key.open(keys::kCpHistory, registry_c::readwriteaccess)) {
            // The shift runs from the old end to the front so that no entry is overwritten before
            // it was copied. With CP0=A and CP1=B, B moves to CP2, then A to CP1, and the new name
            // takes CP0; the entry in the last place falls out. Places without a value are written
            // as empty strings, where readCoverList stops.
            for (int n = kCoverHistoryEntries - 2; n >= 0; --n) {
                std::u16string entry;
                if (!readValue(key, entryName(n), entry, kCoverEntryChars)) entry.clear();
                key.setstring(entryName(n + 1).c_str(), entry.c_str(), 0);
            }
            key.setstring(u"CP0", text.c_str(), 0);
            if (historyChanged) *historyChanged = true;
        }
    }
    data.useSignature = in.useSignature ? 1 : 0;
    data.signature = in.signature;
    settings.SetRegSignature(data.useSignature, data.signature);
    return 0;
}

SchedulePage loadSchedulePage(const CFaxData& d) {
    SchedulePage page;
    page.priorityItem = d.priorityHigh == 1 ? 0 : d.priorityLow == 1 ? 2 : 1;
    page.billingCode = d.billingCodeText();
    page.dateAllowed = d.dateAllowed != 0;
    page.scheduleOn = d.scheduleOn == 1;
    page.time = d.schedule;
    // An unset date is filled with today's in UTC, leaving the hours alone. It stays on the page:
    // applySchedulePage takes only the time of day from page.time.
    if (page.time.wYear == 0 && page.time.wMonth == 0 && page.time.wDay == 0) {
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        page.time.wYear = static_cast<w32::WORD>(utc.tm_year + 1900);
        page.time.wMonth = static_cast<w32::WORD>(utc.tm_mon + 1);
        page.time.wDay = static_cast<w32::WORD>(utc.tm_mday);
        page.time.wDayOfWeek = static_cast<w32::WORD>(utc.tm_wday);
    }
    // page.date stays empty unless the user chose a date, which is how applySchedulePage tells the
    // two apart.
    if (page.dateAllowed && d.dateSet == 1) page.date = d.schedule;
    return page;
}

void applySchedulePage(const SchedulePage& page, CFaxData& d, CFormSettings& settings) {
    const std::u16string code = trimmed(page.billingCode);
    settings.SetRegBillingCode(code);
    d.priorityHigh = page.priorityItem == 0 ? 1 : 0;
    d.priorityLow = page.priorityItem == 2 ? 1 : 0;
    // The saved setting gets the whole trimmed code, while the job's copy is cut to leave one
    // character of its field for the terminating zero.
    d.setBillingCode(code.substr(0, w32::text::utf16CutLength(code, kBillingCodeChars - 1)));
    d.scheduleOn = page.scheduleOn ? 1 : 0;
    d.schedule.wHour = page.time.wHour;
    d.schedule.wMinute = page.time.wMinute;
    d.schedule.wSecond = page.time.wSecond;
    // When dates are not allowed, the date and dateSet already in the data stay untouched.
    if (page.dateAllowed) {
        if (!page.date) {
            // The old day, month and year remain in d.schedule, but with dateSet at 0 the sender
            // puts the current date in their place.
            d.dateSet = 0;
        } else {
            d.schedule.wYear = page.date->wYear;
            d.schedule.wMonth = page.date->wMonth;
            d.schedule.wDay = page.date->wDay;
            d.schedule.wDayOfWeek = page.date->wDayOfWeek;
            d.dateSet = 1;
        }
    }
}

}  // namespace bxform
