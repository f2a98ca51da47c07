/*
 * Turns a resource module handle into a TextSource; a null module or a failed load gives an empty
 * text.
 */
#include "bxbook/booktexts.h"

#include "ulvhlps/resource.h"

namespace bxbook {

TextSource textsFromModule(w32::HMODULE module) {
    return [module](w32::UINT id) {
        w32::WCHAR buffer[1024];
        int n = module ? ulvhlps::res::loadstringw(module, id, buffer, 1024) : 0;
        return std::u16string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
}

}  // namespace bxbook
