/*
 * Finds the print module through the address of qq_PrintToDC, so the folder is that of the library
 * loaded in this process, not the working directory. The first call does the loading under
 * call_once and concurrent callers wait for it; the outcome is kept, so after a failed load later
 * calls return null with the same reason and try nothing again.
 */
#include "printmodule.h"

#include <mutex>

#include "ulvhlps/filehelpers.h"
#include "ulvimaging/imaging.h"
#include "w32/error.h"
#include "w32/module.h"

namespace viewerprint {

const Functions* functions(std::string* error) {
    static std::once_flag once;
    static const Functions* table = nullptr;
    static std::string why;
    std::call_once(once, [] {
        // Beside the imaging kit the viewer prints through, wherever it is installed.
        w32::HMODULE kit = w32::moduleFromAddress(reinterpret_cast<const void*>(&qq_PrintToDC));
        char module[4096];
        if (!kit || !ulvhlps::hlp_files::getmodulepath("viewerprint.so", nullptr, module, sizeof module, kit)) {
            why = "the imaging kit's folder is unknown";
            return;
        }
        w32::HMODULE print = w32::LoadLibraryA(module);
        using entry_f = const Functions* (*)();
        auto entry = print ? reinterpret_cast<entry_f>(w32::GetProcAddress(print, "viewerprint_functions")) : nullptr;
        if (!entry) {
            why = std::string(module) + " cannot be loaded (error " + std::to_string(w32::GetLastError()) + ")";
            return;
        }
        table = entry();
    });
    if (!table && error) *error = why;
    return table;
}

}  // namespace viewerprint
