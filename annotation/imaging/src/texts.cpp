// Texts of vad32qqres.res, loaded once per process from the library's folder.
#include "texts.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "ulvhlps/module.h"
#include "w32/format.h"

namespace vad32qq {

namespace {

// Looks up numbered texts in one shared module object, which the first lookup loads from the
// folder that dladdr reports for this very function.
std::string modulefolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&modulefolder), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

ulvhlps::module_c& module() {
    static ulvhlps::module_c m;
    static std::once_flag once;
    // call_once makes concurrent first callers wait for the load; a load that returns failure is
    // not repeated.
    std::call_once(once, [] { m.load((modulefolder() + "/vad32qqres.res").c_str()); });
    return m;
}

}  // namespace

std::string text(unsigned id) {
    char buffer[512];
    if (!module().loadstring(id, buffer, sizeof buffer)) return {};
    return buffer;
}

std::string textf(unsigned id, const std::string& argument) {
    const std::string format = text(id);
    // Stops here so that a missing text is never used as a format.
    if (format.empty()) return {};
    return w32::fmt::format(format.c_str(), argument.c_str());
}

}  // namespace vad32qq
