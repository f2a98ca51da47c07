#include "ulvhlps/hlpfacade.h"

namespace ulvhlps {

const char* hlp_c_ex::getextension(const char* path) { return hlp_c::getextension(path); }

const char* hlp_c_ex::getfilename(const char* path) { return hlp_c::getfilename(path); }

int hlp_c_ex::isextension(const char* path, const char* name) { return hlp_c::isextension(path, name); }

void hlp_c_ex::changefilenameandext(char* path, int size, const char* name, const char* ext) {
    hlp_c::changefilenameandext(path, size, name, ext);
}

int hlp_c_ex::changeextension(char* path, const char* name) { return hlp_c::changeextension(path, name); }

void hlp_c_ex::sleepprecise(w32::DWORD ms) { hlp_c::sleepprecise(ms); }

int hlp_c_ex::getrandom(int n) { return hlp_c::getrandom(n); }

int hlp_c_ex::formatmessage(char* out, int size, w32::DWORD code, w32::HMODULE module) {
    return hlp_c::formatmessage(out, size, code, module);
}

int hlp_c_ex::getosversion(w32::DWORD* major, w32::DWORD* minor, w32::DWORD* build) {
    return hlp_c::getosversion(major, minor, build);
}

int hlp_c_ex::replacenocase(char* buffer, int size, const char* part, const char* replacement) {
    return hlp_c::replacenocase(buffer, size, part, replacement);
}

void hlp_c_ex::removebackslash(char* path) { hlp_c::removebackslash(path); }

int hlp_c_ex::isemptyw(const w32::WCHAR* text) { return hlp_c::isemptyw(text); }

int hlp_c_ex::isempty(const char* text) { return hlp_c::isempty(text); }

hlp_c_ex* gethlp() {
    static hlp_c_ex facade;
    return &facade;
}

}  // namespace ulvhlps
