// Note font metrics from the font files through fontconfig and FreeType.
#include "notefont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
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
    // GDI's rules on the Windows metrics of the face (OS/2 table), as the
    // engine realises note fonts: a negative height is the em, a positive
    // one the cell (ascent plus descent).
    const int upem = face->units_per_EM ? face->units_per_EM : 2048;
    int winascent = face->ascender, windescent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        winascent = os2->usWinAscent;
        windescent = os2->usWinDescent;
    }
    const int h = f.height == 0 ? 16 : f.height;
    const int ppem = h < 0 ? -h : std::max(1, muldiv(h, upem, winascent + windescent));
    out.ascent = muldiv(winascent, ppem, upem);
    out.descent = muldiv(windescent, ppem, upem);
    out.height = out.ascent + out.descent;
    out.internalleading = out.height - ppem;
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
