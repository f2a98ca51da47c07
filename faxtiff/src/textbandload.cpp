// rendertextband of the shared library: the drawing lives in bxpagestext.so
// beside the library (textbandexport.h), loaded at the first text band and
// kept; a module that cannot be loaded draws nothing (nosurface), and the
// band says which module and why.
#include <string>

#include "textband.h"
#include "textbandexport.h"
#include "ulvhlps/filehelpers.h"
#include "w32/error.h"
#include "w32/module.h"

namespace bxpages {

namespace {

struct textmodule {
    bxpagestext_draw_f draw = nullptr;
    std::string why;
};

textmodule loaddraw() {
    textmodule m;
    w32::HMODULE self = w32::moduleFromAddress(reinterpret_cast<const void*>(&rendertextband));
    char module[4096];
    if (!self || !ulvhlps::hlp_files::getmodulepath("bxpagestext.so", nullptr, module, sizeof module, self)) {
        m.why = "the text module bxpagestext.so cannot be found: the fax library's folder is unknown";
        return m;
    }
    w32::HMODULE text = w32::LoadLibraryA(module);
    m.draw = text ? reinterpret_cast<bxpagestext_draw_f>(w32::GetProcAddress(text, "bxpagestext_draw")) : nullptr;
    if (!m.draw) {
        const w32::DWORD error = w32::GetLastError();
        std::string reason = w32::ErrorText(error);
        if (const auto at = reason.find("%1"); at != std::string::npos) reason.replace(at, 2, "it");
        m.why = "the text module " + std::string(module) + " cannot be loaded (error " + std::to_string(error) +
                ": " + reason + ")";
    }
    return m;
}

}  // namespace

bandresult rendertextband(std::u16string_view text, const char* fontname, int fontsize, int alignment, int limit,
                          textband_s& out) {
    static const textmodule module = loaddraw();
    out.height = 0;
    out.lines.clear();
    out.why.clear();
    if (!module.draw) {
        out.why = module.why;
        return bandresult::nosurface;
    }
    std::vector<std::uint8_t> lines(static_cast<std::size_t>(kBandLines) * (kBandWidth / 8));
    const int result =
        module.draw(text.data(), text.size(), fontname, fontsize, alignment, limit, &out.height, lines.data());
    if (result == static_cast<int>(bandresult::drawn)) out.lines = std::move(lines);
    return static_cast<bandresult>(result);
}

}  // namespace bxpages
