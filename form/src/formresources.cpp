/*
 * Owns the resource library and reads the form's texts from it. A failed load leaves no module,
 * and text then returns an empty string instead of failing.
 */
#include "bxform/formresources.h"

#include <cstdarg>

#include "ulvhlps/filehelpers.h"
#include "ulvhlps/resource.h"
#include "w32/format.h"
#include "w32/text.h"

namespace bxform {

CFormResources::~CFormResources() { unload(); }

bool CFormResources::loadBesideProgram() {
    w32::WCHAR path[1024] = {};
    if (!ulvhlps::hlp_files::getmodulepathw(u"bxformres.dll", nullptr, path, 1024, nullptr)) return false;
    return load(w32::text::utf16ToUtf8(w32::text::view(path)));
}

bool CFormResources::load(const std::string& path) {
    // Releases the previous module first, so loading again does not leak it; if the new load
    // fails, the old texts are gone as well.
    unload();
    module_ = ulvhlps::res::loadmodulew(w32::text::utf8ToUtf16(path).c_str());
    return module_ != nullptr;
}

void CFormResources::unload() {
    if (module_) ulvhlps::res::freemodule(module_);
    module_ = nullptr;
}

std::u16string CFormResources::text(w32::UINT id) const {
    w32::WCHAR buffer[1024];
    if (!module_) return {};
    int n = ulvhlps::res::loadstringw(module_, id, buffer, 1024);
    // The buffer is not initialised, so only the reported length is used.
    return std::u16string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The arguments must match the placeholders of the loaded pattern in number and type, as the
// compiler cannot check them.
std::u16string CFormResources::format(w32::UINT id, ...) const {
    std::u16string pattern = text(id);
    va_list args;
    va_start(args, id);
    std::u16string out = w32::fmt::vformat(pattern.c_str(), args);
    va_end(args);
    return out;
}

}  // namespace bxform
