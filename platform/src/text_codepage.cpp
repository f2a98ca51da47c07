// Code pages other than UTF-8 through glibc iconv, and the process's ANSI
// code page. UTF-8 itself and the UTF-16 byte forms are converted by hand.
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "text_internal.h"
#include "w32/text.h"

namespace w32::text {

// Text in a numbered code page is converted to and from UTF-16, and this code also decides which
// page counts as the process's ANSI one. Public calls resolve pseudo pages such as CP_ACP, fall
// back to the ANSI page when the requested one is unsupported, and then enter the internal decode
// or encode. Those choose between the UTF-8 routines, the UTF-16 byte loops and iconv. The iconv
// path draws on converters kept per thread, while support results and C1 masks are shared by the
// whole process. Length and cut helpers walk multi-byte text without converting it.
static_assert(std::endian::native == std::endian::little, "UTF-16LE is written straight into char16_t");

namespace {

constexpr UINT kUtf16Le = 1200;
constexpr UINT kUtf16Be = 1201;
constexpr UINT kMacRoman = 10000;

struct IconvName {
    UINT codePage;
    const char* name;
};

// Windows code page numbers and the names glibc's iconv knows them by.
constexpr IconvName kIconvNames[] = {
    {437, "CP437"},     {850, "CP850"},     {852, "CP852"},       {855, "CP855"},       {857, "CP857"},
    {860, "CP860"},     {861, "CP861"},     {862, "CP862"},       {863, "CP863"},       {864, "CP864"},
    {865, "CP865"},     {866, "CP866"},     {869, "CP869"},       {874, "CP874"},       {932, "CP932"},
    {936, "CP936"},     {949, "CP949"},     {950, "CP950"},       {1250, "CP1250"},     {1251, "CP1251"},
    {1252, "CP1252"},   {1253, "CP1253"},   {1254, "CP1254"},     {1255, "CP1255"},     {1256, "CP1256"},
    {1257, "CP1257"},   {1258, "CP1258"},   {1361, "CP1361"},     {10000, "MACINTOSH"}, {20127, "ASCII"},
    {20866, "KOI8-R"},  {20932, "EUC-JP"},  {20936, "GB2312"},    {21866, "KOI8-U"},    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {50220, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},
    {51932, "EUC-JP"},  {51949, "EUC-KR"},  {54936, "GB18030"},   {65000, "UTF-7"},
};

// Gives nullptr for a page without a row, which includes UTF-8 and both UTF-16 orders because they
// don't go through iconv.
const char* iconvName(UINT cp) {
    for (const auto& n : kIconvNames)
        if (n.codePage == cp) return n.name;
    return nullptr;
}

// The Windows tables of these single-byte code pages give each unassigned
// byte of 0x80..0x9F the C1 control of the same number; glibc rejects them.
bool mapsUnassignedToC1(UINT cp) { return cp == 874 || (cp >= 1250 && cp <= 1258); }

// Which bytes of 0x80..0x9F glibc leaves unassigned in such a code page (bit
// n for byte 0x80 + n): only those may stand for the C1 control when narrowing.
std::uint32_t unassignedC1(UINT cp) {
    // Built once, on the first call, by feeding each of the 32 bytes to iconv on its own. A
    // rejected 0x81 sets bit 1 and a rejected 0x9F sets bit 31, so the mask just fits in 32 bits.
    static const std::map<UINT, std::uint32_t> masks = [] {
        std::map<UINT, std::uint32_t> m;
        for (const auto& n : kIconvNames) {
            if (!mapsUnassignedToC1(n.codePage)) continue;
            iconv_t cd = iconv_open("UTF-16LE", n.name);
            // A page that can't be opened gets no entry; the lookup below then yields 0, meaning
            // no byte may stand for a C1 control.
            if (cd == reinterpret_cast<iconv_t>(-1)) continue;
            std::uint32_t mask = 0;
            for (unsigned b = 0x80; b <= 0x9F; ++b) {
                char byte = static_cast<char>(b);
                char16_t unit;
                char* in = &byte;
                char* out = reinterpret_cast<char*>(&unit);
                std::size_t inLeft = 1, outLeft = 2;
                if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) mask |= 1u << (b - 0x80);
                // Puts the converter back in its initial state so that one probe can't influence
                // the next.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
            iconv_close(cd);
            m[n.codePage] = mask;
        }
        return m;
    }();
    auto it = masks.find(cp);
    return it == masks.end() ? 0 : it->second;
}

// Whether iconv opens a code page both ways here, found at its first use:
// each converter opened loads and unloads a module, so probing every code
// page at once held up a program's first conversion (10 ms on an idle
// machine, over 100 ms on a loaded one).
bool iconvAvailable(UINT cp) {
    static std::mutex mutex;
    static std::map<UINT, bool> known;
    // Held across the probe as well as the map access, so two threads asking about the same page
    // don't both open its converters.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = known.find(cp); it != known.end()) return it->second;
    bool available = false;
    if (const char* name = iconvName(cp)) {
        iconv_t a = iconv_open("UTF-16LE", name);
        iconv_t b = iconv_open(name, "UTF-16LE");
        available = a != reinterpret_cast<iconv_t>(-1) && b != reinterpret_cast<iconv_t>(-1);
        if (a != reinterpret_cast<iconv_t>(-1)) iconv_close(a);
        if (b != reinterpret_cast<iconv_t>(-1)) iconv_close(b);
    }
    // Failures are remembered too, so an unavailable page is probed only once per process.
    known.emplace(cp, available);
    return available;
}

// Converters are costly to open and not shareable between threads: each
// thread keeps the ones it used.
class ConverterCache {
public:
    // Runs when the owning thread ends, since the cache is thread_local. Entries hold only
    // descriptors that opened successfully, so each can be closed without a check.
    ~ConverterCache() {
        for (auto& e : entries_) iconv_close(e.cd);
    }
    // Entries are keyed by page and direction, because an iconv descriptor converts one way only.
    // The cache keeps ownership: callers must not close the result, and the next request for the
    // same key on this thread resets and returns the same descriptor.
    iconv_t get(UINT cp, bool toWide) {
        for (auto& e : entries_)
            if (e.codePage == cp && e.toWide == toWide) {
                // The previous conversion may have stopped early, at a byte limit or inside a
                // character, and left state behind.
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
                return e.cd;
            }
        const char* name = iconvName(cp);
        if (!name) return reinterpret_cast<iconv_t>(-1);
        iconv_t cd = toWide ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({cp, toWide, cd});
        return cd;
    }

private:
    struct Entry {
        UINT codePage;
        bool toWide;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

iconv_t converter(UINT cp, bool toWide) {
    thread_local ConverterCache cache;
    return cache.get(cp, toWide);
}

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Pairs bytes into units, so little-endian 41 00 becomes 0x0041. Surrogates are not checked;
// invalid reports only an odd trailing byte, which becomes one U+FFFD.
internal::Decoded decodeUtf16Bytes(std::string_view bytes, bool bigEndian) {
    internal::Decoded d;
    d.text.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        d.text += static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    if (bytes.size() % 2) {
        d.text += kReplacement;
        d.invalid = true;
    }
    return d;
}

internal::Encoded encodeUtf16Bytes(std::u16string_view wide, bool bigEndian, std::size_t limit) {
    internal::Encoded e;
    std::size_t units = wide.size();
    // The limit is in bytes, so it is halved to units: a limit of 5 allows 2 units, or 1 if the
    // cut after the second would split a surrogate pair.
    if (limit != std::string::npos && units > limit / 2) {
        units = utf16CutLength(wide, limit / 2);
        e.complete = false;
    }
    e.bytes.reserve(units * 2);
    for (std::size_t i = 0; i < units; ++i) {
        char lo = static_cast<char>(wide[i] & 0xFF), hi = static_cast<char>(wide[i] >> 8);
        e.bytes += bigEndian ? hi : lo;
        e.bytes += bigEndian ? lo : hi;
    }
    return e;
}

internal::Decoded decodeIconv(std::string_view bytes, UINT cp) {
    internal::Decoded d;
    iconv_t cd = converter(cp, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {utf8ToUtf16(bytes), !isValidUtf8(bytes)};
    // The extra 8 units keep the buffer non-empty even for empty input, which lets the doubling in
    // append make room.
    std::u16string out(bytes.size() + 8, u'\0');
    std::size_t used = 0;  // in UTF-16 units
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    auto append = [&](char16_t c) {
        if (used == out.size()) out.resize(out.size() * 2);
        out[used++] = c;
    };
    for (;;) {
        // Recomputed on every pass because a resize may have moved the buffer.
        char* o = reinterpret_cast<char*>(out.data() + used);
        std::size_t oLeft = (out.size() - used) * 2;
        std::size_t r = inLeft ? iconv(cd, &in, &inLeft, &o, &oLeft) : iconv(cd, nullptr, nullptr, &o, &oLeft);
        // iconv can write output before it reports an error, so the count is updated before the
        // result is examined. Otherwise the next pass would overwrite converted text.
        used = (o - reinterpret_cast<char*>(out.data())) / 2;
        if (r != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        // The input position has already advanced past what was converted, so after growing the
        // buffer the loop simply carries on from there.
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 8);
            continue;
        }
        // Only one byte is dropped, so the byte after it gets a chance to start a character of its
        // own. In page 1252 the unassigned byte 0x81 becomes U+0081 and is not counted as invalid;
        // other rejected bytes become U+FFFD and are.
        if (errno == EILSEQ && inLeft) {
            auto b = static_cast<unsigned char>(*in);
            if (mapsUnassignedToC1(cp) && b >= 0x80 && b <= 0x9F) {
                append(b);
            } else {
                append(kReplacement);
                d.invalid = true;
            }
            ++in;
            --inLeft;
            continue;
        }
        // EINVAL: the input ends inside a character.
        append(kReplacement);
        // The whole unfinished tail gets a single replacement, however many bytes it has. In page
        // 932 a final lone 0x81 gives one U+FFFD.
        d.invalid = true;
        break;
    }
    out.resize(used);
    d.text = std::move(out);
    return d;
}

internal::Encoded encodeIconv(std::u16string_view wide, UINT cp, std::string_view defaultChar, std::size_t limit) {
    internal::Encoded e;
    iconv_t cd = converter(cp, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        e.bytes = utf16ToUtf8(wide);
        return e;
    }
    // The buffer is never larger than the limit, so iconv itself stops before a character that
    // wouldn't fit. Three units start with 14 bytes, or with 5 if the limit is 5.
    std::string out(std::min(limit, wide.size() * 2 + 8), '\0');
    std::size_t used = 0;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(wide.data()));
    std::size_t inLeft = wide.size() * 2;
    // Grows the output toward the limit; false when it is already there.
    auto grow = [&](std::size_t need) {
        if (out.size() >= limit || used + need > limit) return false;
        // Success guarantees room for need more bytes. With 14 bytes full, a limit of 20 and a
        // need of 1, the doubled size of 28 is clamped to 20.
        out.resize(std::min(limit, std::max(out.size() * 2, used + need + 8)));
        return true;
    };
    // Consuming the input isn't enough to finish: stateful pages such as 50220 may still owe a
    // return to their initial shift state. The loop therefore ends normally only after the flush
    // call succeeds, and that call can itself run out of room and be repeated.
    bool flushed = false;
    while (!flushed) {
        char* o = out.data() + used;
        std::size_t oLeft = out.size() - used;
        std::size_t r;
        if (inLeft) {
            r = iconv(cd, &in, &inLeft, &o, &oLeft);
        } else {
            r = iconv(cd, nullptr, nullptr, &o, &oLeft);  // the closing shift sequence, if any
            flushed = r != static_cast<std::size_t>(-1);
        }
        used = o - out.data();
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) {
            if (!grow(1)) {
                e.complete = false;
                break;
            }
            continue;
        }
        // An unmappable character, a lone surrogate, or a high surrogate at
        // the very end (EINVAL): one replacement for it.
        if (inLeft < 2) break;
        char16_t c;
        std::memcpy(&c, in, 2);
        std::size_t units = 1;
        std::string_view repl = defaultChar;
        char c1 = static_cast<char>(c);
        // A valid pair is consumed as one character, so an unmappable emoji gets one replacement
        // rather than two.
        if (isHigh(c) && inLeft >= 4) {
            char16_t next;
            std::memcpy(&next, in + 2, 2);
            if (isLow(next)) units = 2;
        }
        // A lone surrogate is bad input and sets both flags, whereas a valid character the page
        // lacks sets only usedDefault. A C1 control that passes the mask sets neither, as its byte
        // is an exact mapping. In page 1252, U+0081 becomes byte 0x81, but U+0080 takes the
        // default character because byte 0x80 is the euro sign there.
        if (units == 1 && (isHigh(c) || isLow(c))) {
            e.invalid = true;
            e.usedDefault = true;
        } else if (c >= 0x80 && c <= 0x9F && (unassignedC1(cp) >> (c - 0x80) & 1)) {
            repl = std::string_view(&c1, 1);
        } else {
            e.usedDefault = true;
        }
        // Replacements are copied in without iconv, so the limit has to be checked here. Stopping
        // happens before the input advances, and the output still ends on a whole character.
        if (used + repl.size() > out.size() && !grow(repl.size())) {
            e.complete = false;
            break;
        }
        std::memcpy(out.data() + used, repl.data(), repl.size());
        used += repl.size();
        in += units * 2;
        inLeft -= units * 2;
    }
    out.resize(used);
    e.bytes = std::move(out);
    return e;
}

// Zero means no override. Relaxed ordering is enough because no other data is published along with
// the number.
std::atomic<UINT> g_ansiOverride{0};

// The order of these tests matters. Pseudo pages must be ruled out before isSupportedCodePage,
// which would resolve CP_ACP through ansiCodePage and re-enter ansiFromEnvironment while its
// static is still being initialized. UTF-16, UTF-7 and the ISO-2022 pages are refused even where
// they can be converted.
bool usableAsAnsi(UINT cp) {
    return cp != kUtf16Le && cp != kUtf16Be && cp != CP_UTF7 && cp != 50220 && cp != 50225 && cp > CP_THREAD_ACP &&
           isSupportedCodePage(cp);
}

UINT ansiFromEnvironment() {
    // The variable is read once per process, so later changes to the environment have no effect.
    static const UINT cp = [] {
        const char* v = std::getenv("ULV_ANSI_CODEPAGE");
        if (!v || !*v) return CP_UTF8;
        char* end = nullptr;
        errno = 0;
        unsigned long n = std::strtoul(v, &end, 10);
        // errno was cleared above because strtoul reports overflow only through it. The whole
        // value must be a number: "1252" is accepted if supported, while "1252x" falls back to
        // UTF-8.
        if (errno || *end || n > 0xFFFFFFFFul || !usableAsAnsi(static_cast<UINT>(n))) return CP_UTF8;
        return static_cast<UINT>(n);
    }();
    return cp;
}

}  // namespace

UINT ansiCodePage() {
    UINT o = g_ansiOverride.load(std::memory_order_relaxed);
    return o ? o : ansiFromEnvironment();
}

// The OEM page follows the ANSI one only when that is UTF-8; with any other ANSI page it is 437.
UINT oemCodePage() { return ansiCodePage() == CP_UTF8 ? CP_UTF8 : 437; }

// Numbers other than the four pseudo pages pass through unchanged, supported or not.
UINT resolveCodePage(UINT cp) {
    switch (cp) {
        case CP_ACP:
        case CP_THREAD_ACP: return ansiCodePage();
        case CP_OEMCP: return oemCodePage();
        case CP_MACCP: return kMacRoman;
        default: return cp;
    }
}

bool isSupportedCodePage(UINT cp) {
    cp = resolveCodePage(cp);
    if (cp == CP_UTF8 || cp == kUtf16Le || cp == kUtf16Be) return true;
    return iconvAvailable(cp);
}

namespace {

bool within(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// The bytes of the character that starts at s[i] in a multi-byte code page
// (1 for every byte of a single-byte one).
std::size_t characterBytes(UINT cp, std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    switch (cp) {
        case 932: return within(b, 0x81, 0x9F) || within(b, 0xE0, 0xFC) ? 2 : 1;
        case 936:
        case 949:
        case 950: return within(b, 0x81, 0xFE) ? 2 : 1;
        case 54936:
            if (!within(b, 0x81, 0xFE)) return 1;
            // A second byte in the digit range marks a four-byte GB18030 character. A lead byte at
            // the very end counts as 2.
            return i + 1 < s.size() && within(static_cast<unsigned char>(s[i + 1]), 0x30, 0x39) ? 4 : 2;
        case 1361: return within(b, 0x84, 0xD3) || within(b, 0xD8, 0xDE) || within(b, 0xE0, 0xF9) ? 2 : 1;
        case 20932:
        case 51932: return b == 0x8F ? 3 : (b == 0x8E || within(b, 0xA1, 0xFE)) ? 2 : 1;
        case 20936:
        case 51949: return within(b, 0xA1, 0xFE) ? 2 : 1;
        default: return 1;
    }
}

}  // namespace

// An index past the end yields 1, so a loop stepping by the result still advances.
std::size_t dbcsCharacterLength(std::string_view s, std::size_t i, UINT codePage) {
    return i < s.size() ? characterBytes(resolveCodePage(codePage), s, i) : 1;
}

// Multi-byte pages are walked from the start because a byte in the middle can't be classified
// alone. Cutting 83 5C 41 83 5C in page 932 at 4 gives 3: the last character would end at 5.
std::size_t ansiCutLength(std::string_view s, std::size_t max, UINT codePage) {
    if (s.size() <= max) return s.size();
    const UINT cp = resolveCodePage(codePage);
    if (cp == CP_UTF8) return utf8CutLength(s, max);
    std::size_t i = 0;
    while (i < max) {
        std::size_t n = characterBytes(cp, s, i);
        if (i + n > max) break;
        i += n;
    }
    return i;
}

namespace internal {

Decoded decode(std::string_view bytes, UINT cp) {
    // Validity takes a second pass because utf8ToUtf16 inserts replacements without reporting
    // them.
    if (cp == CP_UTF8) return {utf8ToUtf16(bytes), !isValidUtf8(bytes)};
    if (cp == kUtf16Le || cp == kUtf16Be) return decodeUtf16Bytes(bytes, cp == kUtf16Be);
    return decodeIconv(bytes, cp);
}

Encoded encode(std::u16string_view wide, UINT cp, std::string_view defaultChar, std::size_t limit) {
    if (cp == kUtf16Le || cp == kUtf16Be) return encodeUtf16Bytes(wide, cp == kUtf16Be, limit);
    if (cp != CP_UTF8) return encodeIconv(wide, cp, defaultChar, limit);
    Encoded e;
    e.bytes = utf16ToUtf8(wide);
    // utf16ToUtf8 replaces lone surrogates silently, so they are searched for here, stopping at
    // the first. D83D DE00 is skipped as a pair, while D83D 0041 sets invalid.
    for (std::size_t i = 0; i < wide.size() && !e.invalid; ++i) {
        if (isHigh(wide[i]) && i + 1 < wide.size() && isLow(wide[i + 1])) ++i;
        else if (isHigh(wide[i]) || isLow(wide[i])) e.invalid = true;
    }
    e.usedDefault = e.invalid;
    // The text is converted in full and then trimmed to a character boundary: 61 C3 A9 with a
    // limit of 2 keeps only the 61.
    if (e.bytes.size() > limit) {
        e.bytes.resize(utf8CutLength(e.bytes, limit));
        e.complete = false;
    }
    return e;
}

}  // namespace internal

namespace {
// Ensures that decode and encode receive a resolved number, replacing an unsupported page by the
// ANSI one instead of failing.
UINT usableOrAnsi(UINT cp) {
    cp = resolveCodePage(cp);
    return isSupportedCodePage(cp) ? cp : ansiCodePage();
}
}  // namespace

std::u16string toWide(std::string_view bytes, UINT codePage) {
    return internal::decode(bytes, usableOrAnsi(codePage)).text;
}

std::string fromWide(std::u16string_view wide, UINT codePage, char defaultChar) {
    // The view points at the parameter, which outlives the call. No limit is passed, so the result
    // is never cut.
    return internal::encode(wide, usableOrAnsi(codePage), std::string_view(&defaultChar, 1)).bytes;
}

std::string ansiToUtf8(std::string_view ansi) {
    // With UTF-8 as the ANSI page the bytes are copied unchanged, so malformed sequences survive
    // instead of turning into U+FFFD.
    if (ansiCodePage() == CP_UTF8) return std::string(ansi);
    return utf16ToUtf8(toWide(ansi, CP_ACP));
}

std::string utf8ToAnsi(std::string_view utf8) {
    if (ansiCodePage() == CP_UTF8) return std::string(utf8);
    // Characters missing from the ANSI page become fromWide's default character, so a round trip
    // can lose text.
    return fromWide(utf8ToUtf16(utf8), CP_ACP);
}

namespace detail {
// Takes effect at the next ansiCodePage call in any thread. Pass a concrete page number, or 0 to
// return to the environment's choice.
void setAnsiCodePage(UINT cp) { g_ansiOverride.store(cp, std::memory_order_relaxed); }
}  // namespace detail

}  // namespace w32::text
