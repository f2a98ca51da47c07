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

// The filter works on 64 pixels at a time, bit-sliced: black pixels as set
// bits (pixel 0 in bit 63), the sums of three neighbours kept as two bit
// planes per line, the nine-pixel count as four.
constexpr int kWords = kFaxPixels / 64;

inline std::uint64_t loadblack(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return ~__builtin_bswap64(v);
}

// Black pixels among each pixel and its left and right neighours (outside
// the line counts as white): the value s0 + 2 s1.
struct rowsum_s {
    std::uint64_t s0[kWords], s1[kWords];
};

void rowsum(const std::uint8_t* line, rowsum_s& out) {
    std::uint64_t w[kWords];
    for (int i = 0; i < kWords; ++i) w[i] = loadblack(line + 8 * i);
    for (int i = 0; i < kWords; ++i) {
        const std::uint64_t l = (w[i] >> 1) | (i > 0 ? w[i - 1] << 63 : 0);
        const std::uint64_t r = (w[i] << 1) | (i + 1 < kWords ? w[i + 1] >> 63 : 0);
        out.s0[i] = l ^ w[i] ^ r;
        out.s1[i] = (l & w[i]) | (r & (l | w[i]));
    }
}

// One output line from the row sums above, here and below: white where the
// nine-pixel black count is at most `most`.
void filterline(const rowsum_s& a, const rowsum_s& b, const rowsum_s& c, std::uint8_t* out, int most) {
    for (int i = 0; i < kWords; ++i) {
        const std::uint64_t n0 = a.s0[i] ^ b.s0[i] ^ c.s0[i];
        const std::uint64_t carry = (a.s0[i] & b.s0[i]) | (c.s0[i] & (a.s0[i] | b.s0[i]));
        const std::uint64_t p = a.s1[i] ^ b.s1[i] ^ c.s1[i];
        const std::uint64_t q = (a.s1[i] & b.s1[i]) | (c.s1[i] & (a.s1[i] | b.s1[i]));
        const std::uint64_t n1 = p ^ carry, v = p & carry;
        const std::uint64_t n2 = q ^ v, n3 = q & v;
        const std::uint64_t n[4] = {n0, n1, n2, n3};
        std::uint64_t gt = 0, eq = ~std::uint64_t(0);
        for (int k = 3; k >= 0; --k) {
            if ((most >> k) & 1) {
                eq &= n[k];
            } else {
                gt |= eq & n[k];
                eq &= ~n[k];
            }
        }
        const std::uint64_t white = ~gt;
        const std::uint64_t be = __builtin_bswap64(white);
        std::memcpy(out + 8 * i, &be, 8);
    }
}

}  // namespace

bool enhancepage(std::uint8_t* page, int lines, int threshold) {
    if (!page || lines < 2) return false;
    // Each output line needs the input lines above, at and below it; their
    // row sums are taken before the line is overwritten, so three rolling
    // sums stand in for a copy of the page.
    const int most = 8 - threshold;
    const rowsum_s white{};  // outside the page: no black
    rowsum_s sums[3];        // line j's sums in slot j % 3
    rowsum(page, sums[0]);
    for (int k = 0; k < lines; ++k) {
        const rowsum_s& above = k > 0 ? sums[(k - 1) % 3] : white;
        const rowsum_s* below = &white;
        if (k + 1 < lines) {
            rowsum(page + std::size_t(k + 1) * kFaxLineBytes, sums[(k + 1) % 3]);
            below = &sums[(k + 1) % 3];
        }
        filterline(above, sums[k % 3], *below, page + std::size_t(k) * kFaxLineBytes, most);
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

bool drawband(std::uint8_t* page, int lines, const rendertext_s& text, const std::u16string& linetext, bool footer,
              bool* broken, std::string* why) {
    if (broken) *broken = false;
    if (!page || lines <= 200) return false;
    textband_s band;
    const bandresult drawn = rendertextband(linetext, text.fontname, text.fontsize, text.alignment, lines, band);
    if (drawn != bandresult::drawn) {
        if (broken) *broken = drawn != bandresult::toohigh;
        if (why) *why = band.why;
        return false;
    }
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
