#include "pageops.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "t4decoder.h"
#include "textband.h"
#include "ulvhlps/hlp.h"
#include "w32/text.h"

namespace bxpages {

namespace {

processclock_f g_clock = nullptr;

// White pixels among the three of a column and its neighbours in one line.
inline int whitecount3(const std::uint8_t* line, int x) {
    int n = 0;
    for (int c = x - 1; c <= x + 1; ++c)
        n += (c < 0 || c >= kFaxPixels) ? 1 : (line[c >> 3] >> (7 - (c & 7))) & 1;
    return n;
}

void filterline(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint8_t* out,
                int threshold) {
    // Whole white bytes around a byte make every pixel in it white for any
    // threshold below nine, which is where most of a page's time goes.
    for (int i = 0; i < kFaxLineBytes; ++i) {
        const bool allwhite = a[i] == 0xFF && b[i] == 0xFF && c[i] == 0xFF &&
                              (i == 0 || ((a[i - 1] & b[i - 1] & c[i - 1] & 1) != 0)) &&
                              (i == kFaxLineBytes - 1 || ((a[i + 1] & b[i + 1] & c[i + 1] & 0x80) != 0));
        if (allwhite && threshold < 9) {
            out[i] = 0xFF;
            continue;
        }
        std::uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int x = i * 8 + bit;
            const int n = whitecount3(a, x) + whitecount3(b, x) + whitecount3(c, x);
            if (n > threshold) v |= static_cast<std::uint8_t>(0x80 >> bit);
        }
        out[i] = v;
    }
}

}  // namespace

bool enhancepage(std::uint8_t* page, int lines, int threshold) {
    if (!page || lines < 2) return false;
    const std::size_t bytes = static_cast<std::size_t>(lines) * kFaxLineBytes;
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[bytes]);
    if (!copy) return false;
    std::memcpy(copy.get(), page, bytes);
    std::uint8_t white[kFaxLineBytes];
    std::memset(white, 0xFF, sizeof white);
    for (int k = 0; k < lines; ++k) {
        const std::uint8_t* above = k == 0 ? white : copy.get() + std::size_t(k - 1) * kFaxLineBytes;
        const std::uint8_t* here = copy.get() + std::size_t(k) * kFaxLineBytes;
        const std::uint8_t* below = k == lines - 1 ? white : here + kFaxLineBytes;
        filterline(above, here, below, page + std::size_t(k) * kFaxLineBytes, threshold);
    }
    return true;
}

void interpolatepage(std::uint8_t* page, int lines) {
    if (!page) return;
    // Every whole pair, the last one included, so that writing every second
    // line loses no black pixel anywhere on the page.
    for (int k = 0; 2 * k + 1 < lines; ++k) {
        std::uint8_t* a = page + std::size_t(2 * k) * kFaxLineBytes;
        std::uint8_t* b = a + kFaxLineBytes;
        for (int i = 0; i < kFaxLineBytes; ++i) a[i] = b[i] = static_cast<std::uint8_t>(a[i] & b[i]);
    }
}

bool drawband(std::uint8_t* page, int lines, const rendertext_s& text, const std::u16string& linetext, bool footer) {
    if (!page || lines <= 200) return false;
    textband_s band;
    if (rendertextband(linetext, text.fontname, text.fontsize, text.alignment, lines, band) != bandresult::drawn)
        return false;
    const int h = std::min(band.height, kBandLines);
    const int start = footer ? lines - band.height - 1 : 0;
    for (int r = 0; r < h; ++r)
        std::memcpy(page + std::size_t(start + r) * kFaxLineBytes, band.lines.data() + std::size_t(r) * kFaxLineBytes,
                    kFaxLineBytes);
    return true;
}

void setprocessclock(processclock_f clock) { g_clock = clock; }

std::u16string headerline(const char16_t* tmpl, int page, int totalpages) {
    using ulvhlps::hlp_c;
    constexpr int kSize = 1023;
    std::u16string buf(kSize, u'\0');
    if (tmpl) {
        std::u16string_view v = w32::text::view(tmpl);
        v = v.substr(0, kSize - 1);
        std::copy(v.begin(), v.end(), buf.begin());
    }
    w32::SYSTEMTIME now{};
    const w32::SYSTEMTIME* when = nullptr;
    if (g_clock) {
        g_clock(&now);
        when = &now;
    }
    w32::WCHAR stamp[255];
    auto replaceall = [&](const char16_t* token, const std::u16string& value) {
        // A value that holds its own token would never end: one pass per
        // occurrence found in the text as it was.
        for (int guard = 0; guard < kSize && hlp_c::findnocasew(buf.data(), token); ++guard)
            hlp_c::replacenocasew(buf.data(), kSize, token, value.c_str());
    };
    replaceall(u"<page>", w32::text::utf8ToUtf16(std::to_string(page)));
    replaceall(u"<totalpages>", w32::text::utf8ToUtf16(std::to_string(totalpages)));
    std::u16string value;
    if (hlp_c::findnocasew(buf.data(), u"<time>")) {
        value = hlp_c::gettimestringw(stamp, 255, when) ? std::u16string(stamp) : std::u16string();
        replaceall(u"<time>", value);
    }
    if (hlp_c::findnocasew(buf.data(), u"<date>")) {
        value = hlp_c::getdatestringw(stamp, 255, when, 0) ? std::u16string(stamp) : std::u16string();
        replaceall(u"<date>", value);
    }
    if (hlp_c::findnocasew(buf.data(), u"<longdate>")) {
        value = hlp_c::getdatestringw(stamp, 255, when, 1) ? std::u16string(stamp) : std::u16string();
        replaceall(u"<longdate>", value);
    }
    const std::u16string expanded(buf.c_str());
    std::u16string out = u"  ";
    for (char16_t c : expanded) {
        if (c == u'|') out += u"        ";
        else out += c;
    }
    out += u"  ";
    if (out.size() > 510) out.resize(510);
    return out;
}

}  // namespace bxpages
