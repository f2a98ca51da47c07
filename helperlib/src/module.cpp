// module_c: a resource module held by one object, with explanatory texts
// in place of strings that cannot be had.
#include "ulvhlps/module.h"

#include <cstring>
#include <string>

#include "ulvhlps/resource.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/format.h"
#include "w32/text.h"

namespace ulvhlps {

namespace {
constexpr std::size_t kPathChars = 259;

// Copies text into a buffer of `size` bytes, cut at a character boundary.
void copycut(char* out, std::size_t size, std::string_view text) {
    if (!out || size == 0) return;
    // One byte is held back for the terminator: size 4 and "abcdef" give "abc".
    std::size_t n = w32::text::ansiCutLength(text, size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}
}  // namespace

module_c::module_c() : m_attached(0), m_module(nullptr) {
    m_path[0] = 0;
    m_lasterror[0] = 0;
}

module_c::~module_c() { unload(); }

void module_c::clear() {
    m_module = nullptr;
    m_attached = 0;
    m_path[0] = 0;
}

int module_c::attach(w32::HMODULE module) {
    // One module at a time: a held module must be unloaded before another is attached or loaded.
    if (m_module || !module) return 0;
    m_module = module;
    // Marks the module as borrowed, so unload forgets it without freeing it; the caller keeps
    // ownership.
    m_attached = 1;
    return 1;
}

int module_c::load(const char* path) {
    if (m_module || !path) return 0;
    copycut(m_path, kPathChars + 1, path);
    // Converts the stored copy, not the argument, so the path loaded is the very one that
    // loadstring later names in its message.
    std::u16string wide = w32::text::toWide(m_path, w32::CP_ACP);
    m_module = res::loadmodulew(wide.c_str());
    if (!m_module) {
        // Also wipes the path just copied, so a failed load leaves the object as empty as before.
        clear();
        return 0;
    }
    m_attached = 0;
    return 1;
}

int module_c::loadbesidemodule(const char* name) {
    if (m_module || !name) return 0;
    // The folder comes as UTF-8 while name is taken as ANSI, so the folder is converted before the
    // two are joined.
    std::string path = w32::text::utf8ToAnsi(w32::folders::programFolder()) + "/" + name;
    path.resize(w32::text::ansiCutLength(path, kPathChars));
    return load(path.c_str());
}

int module_c::unload() {
    if (m_module && !m_attached) res::freemodule(m_module);
    clear();
    return 1;
}

void module_c::fail(char* buffer, int size) {
    if (buffer && size > 0) copycut(buffer, static_cast<std::size_t>(size), m_lasterror);
}

int module_c::loadstring(w32::UINT id, char* buffer, int size) {
    if (!m_module) {
        copycut(m_lasterror, sizeof m_lasterror,
                w32::fmt::format("No module loaded for resource id '%lu'", static_cast<w32::DWORD>(id)));
        fail(buffer, size);
        return 0;
    }
    // A null buffer or a size of 0 also takes the failure path, even if the string exists.
    if (buffer && size > 0 && res::loadstringa(m_module, id, buffer, size) > 0) return 1;
    // Saved before the message is built, since that work could change the last error, and restored
    // at the end for the caller.
    w32::DWORD code = w32::GetLastError();
    // An attached module has no path, so the message then shows empty quotes.
    copycut(m_lasterror, sizeof m_lasterror,
            w32::fmt::format("String resource id '%lu' not found in module '%s'", static_cast<w32::DWORD>(id), m_path));
    fail(buffer, size);
    w32::SetLastError(code);
    return 0;
}

}  // namespace ulvhlps
