// Note font metrics from the font files through fontconfig and FreeType.
#include "notefont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

namespace vad32qq {

namespace {

struct library {
    FT_Library ft = nullptr;
    std::map<std::tuple<std::string, int, bool>, std::pair<std::string, int>> files;  // face -> file, index
    std::mutex lock;
    library() {
        if (FT_Init_FreeType(&ft)) ft = nullptr;
    }
};

library& lib() {
    static library l;
    return l;
}

bool findfile(const notefont& f, std::string& file, int& index) {
    library& l = lib();
    const auto key = std::make_tuple(f.face, f.weight >= 600 ? 700 : 400, f.italic);
    if (auto it = l.files.find(key); it != l.files.end()) {
        std::tie(file, index) = it->second;
        return !file.empty();
    }
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    if (!f.face.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.face.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, f.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, f.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    file.clear();
    index = 0;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
    }
    l.files[key] = {file, index};
    return !file.empty();
}

}  // namespace

int muldiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>((p < 0) != (c < 0) ? -q : q);
}

bool measure(const notefont& f, notemetrics& out) {
    library& l = lib();
    std::lock_guard<std::mutex> guard(l.lock);
    if (!l.ft) return false;
    std::string file;
    int index = 0;
    if (!findfile(f, file, index)) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(l.ft, file.c_str(), index, &face)) return false;
    const int units = face->units_per_EM ? face->units_per_EM : 2048;
    // The face's ascent and descent (OS/2 Windows metrics where FreeType
    // reports them as the face's ascender and descender).
    const double asc = face->ascender, desc = -static_cast<double>(face->descender);
    int pixels = std::abs(f.height);
    if (pixels == 0) pixels = 12;
    // Negative: the em height is the character height; positive: the cell
    // height (ascent plus descent).
    const double scale = f.height < 0 ? static_cast<double>(pixels) / units : pixels / (asc + desc);
    out.ascent = static_cast<int>(std::lround(asc * scale));
    out.descent = static_cast<int>(std::lround(desc * scale));
    out.height = out.ascent + out.descent;
    const int em = static_cast<int>(std::lround(units * scale));
    out.internalleading = out.height > em ? out.height - em : 0;
    FT_Done_Face(face);
    return true;
}

int fitheight(const notefont& font, int target, notemetrics& out, bool (*measurer)(const notefont&, notemetrics&)) {
    int low = -500, high = 0, mid = 0;
    notefont f = font;
    for (int steps = 0; steps < 64; ++steps) {
        const bool last = high - low < 2;
        mid = (low + high) / 2;  // truncated towards zero
        f.height = mid;
        notemetrics m;
        if (!measurer(f, m)) break;
        out = m;
        const int got = m.ascent + m.internalleading;
        if (got == target || last) break;
        // A more negative height is a bigger font.
        if (got < target) high = mid;
        else low = mid;
    }
    return mid;
}

}  // namespace vad32qq
