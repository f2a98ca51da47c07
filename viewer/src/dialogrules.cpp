/*
 * Produces the texts of a page information dialog and checks numbers typed by the user. The page
 * texts are returned as a map from number to finished text, so nothing here touches a window. Both
 * entry checks read the text through readNumber and then apply their own range, answering with no
 * value for anything unreadable or outside it. A button number is likewise reduced to a small
 * result code.
 */
#include "viewer/dialogrules.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "w32/format.h"

namespace viewer {
namespace {

// The whole entry as a number (blanks around allowed), as the dialog layer's
// number check reads it; none for anything else or beyond the int range.
std::optional<long long> readNumber(const std::string& entry) {
    std::size_t i = entry.find_first_not_of(" \t");
    if (i == std::string::npos) return std::nullopt;
    const char* start = entry.c_str() + i;
    char* end = nullptr;
    // Cleared first because strtoll sets errno on overflow but leaves it alone on success, so an
    // old ERANGE would refuse a good number.
    errno = 0;
    long long v = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return std::nullopt;
    return v;
}

unsigned roundHalfUp(double v) { return v <= 0 ? 0u : static_cast<unsigned>(std::floor(v + 0.5)); }

}  // namespace

std::string shortenedFileName(const std::string& name) {
    // Sizes count bytes. A name of 40 becomes 3 + 3 + 34 = 40 again, so the result never exceeds
    // 40.
    if (name.size() <= 39) return name;
    return name.substr(0, 3) + "..." + name.substr(name.size() - 34);
}

std::map<int, std::string> pageInfoTexts(const PageFacts& f, const std::string& pageFormat,
                                         const std::string& normalName, const std::string& fineName) {
    std::map<int, std::string> t;
    const double widthCm = f.widthInches * 2.54, heightCm = f.heightInches * 2.54;
    t[2008] = shortenedFileName(f.fileName);
    t[2018] = w32::fmt::format("%lu", static_cast<unsigned long>(f.fileSize));
    t[2019] = w32::fmt::format("%lu", static_cast<unsigned long>(f.fileSize / 1024));
    char when[64] = {}, ampm[16] = {};
    std::tm local{};
    localtime_r(&f.fileTime, &local);
    std::strftime(when, sizeof when, "%m/%d/%y %I:%M", &local);
    std::strftime(ampm, sizeof ampm, "%p", &local);
    for (char* p = ampm; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    t[2015] = std::string(when) + ampm;
    // The format comes from the caller and must take the page and the page count, in that order.
    t[2004] = w32::fmt::format(pageFormat.c_str(), f.page, f.pageCount);
    t[2002] = w32::fmt::format("%u", f.widthPixels);
    t[2005] = w32::fmt::format("%.01f", static_cast<double>(f.widthInches));
    t[2012] = w32::fmt::format("%.01f", widthCm);
    t[2003] = w32::fmt::format("%u", f.heightPixels);
    t[2006] = w32::fmt::format("%.01f", static_cast<double>(f.heightInches));
    t[2013] = w32::fmt::format("%.01f", heightCm);
    t[2017] = w32::fmt::format("%u", f.xResolution);
    t[2020] = w32::fmt::format("%u", f.yResolution);
    // 1728 pixels over 8.5 inches are 1728 / 21.59 = 80.04 per centimetre, shown as 80; a width of
    // zero shows 0 instead of dividing by it.
    t[2021] = w32::fmt::format("%u", widthCm > 0 ? roundHalfUp(f.widthPixels / widthCm) : 0u);
    t[2022] = w32::fmt::format("%u", heightCm > 0 ? roundHalfUp(f.heightPixels / heightCm) : 0u);
    auto fine = [](unsigned r) { return r >= 191 && r <= 209; };
    auto normal = [](unsigned r) { return r >= 91 && r <= 109; };
    // 204 by 98 is fine across and normal down and gives normalName, 204 by 196 gives fineName;
    // other pairs leave the text empty.
    t[2023] = fine(f.xResolution) && normal(f.yResolution) ? normalName
              : fine(f.xResolution) && fine(f.yResolution) ? fineName
                                                           : std::string();
    t[2007] = w32::fmt::format("%u", f.bitsPerPixel);
    t[2014] = w32::fmt::format("%u%%", f.scalePercent);
    return t;
}

std::optional<unsigned> checkGotoPage(const std::string& entry, unsigned pageCount) {
    auto v = readNumber(entry);
    // Compared as long long before the narrowing cast; with a page count of 0 every entry is
    // refused.
    if (!v || *v < 1 || *v > static_cast<long long>(pageCount)) return std::nullopt;
    return static_cast<unsigned>(*v);
}

std::optional<int> checkSnapStep(const std::string& entry) {
    auto v = readNumber(entry);
    if (!v || *v < 10 || *v > 500) return std::nullopt;
    return static_cast<int>(*v);
}

int saveChoiceResult(int button) {
    switch (button) {
        case 1:
        case 2011: return 1;
        case 2012: return 2;
        case 2013: return 3;
        default: return 0;
    }
}

}  // namespace viewer
