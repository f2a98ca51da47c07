// rendertextband of the shared library: the drawing lives in bxpagestext.so
// beside the library (textbandexport.h), loaded at the first text band and
// kept; a module that cannot be loaded draws nothing (nosurface).
#include "textband.h"
#include "textbandexport.h"
#include "ulvhlps/filehelpers.h"
#include "w32/module.h"

namespace bxpages {

namespace {

bxpagestext_draw_f loaddraw() {
    w32::HMODULE self = w32::moduleFromAddress(reinterpret_cast<const void*>(&rendertextband));
    char module[4096];
    if (!self || !ulvhlps::hlp_files::getmodulepath("bxpagestext.so", nullptr, module, sizeof module, self))
        return nullptr;
    w32::HMODULE text = w32::LoadLibraryA(module);
    return text ? reinterpret_cast<bxpagestext_draw_f>(w32::GetProcAddress(text, "bxpagestext_draw")) : nullptr;
}

}  // namespace

bandresult rendertextband(std::u16string_view text, const char* fontname, int fontsize, int alignment, int limit,
                          textband_s& out) {
    static const bxpagestext_draw_f draw = loaddraw();
    out.height = 0;
    out.lines.clear();
    if (!draw) return bandresult::nosurface;
    std::vector<std::uint8_t> lines(static_cast<std::size_t>(kBandLines) * (kBandWidth / 8));
    const int result = draw(text.data(), text.size(), fontname, fontsize, alignment, limit, &out.height, lines.data());
    if (result == static_cast<int>(bandresult::drawn)) out.lines = std::move(lines);
    return static_cast<bandresult>(result);
}

}  // namespace bxpages
