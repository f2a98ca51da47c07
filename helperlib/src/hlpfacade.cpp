/*
 * Offers the hlp_c functions as members of one shared object, which gethlp hands out. The members
 * forward to the hlp_c function of the same name and keep no state here. Shorter overloads fill in
 * the argument their caller leaves out, and the rest pass theirs on unchanged.
 */
#include "ulvhlps/hlpfacade.h"

namespace ulvhlps {

// The hlp_c:: qualifier matters here and in the forwards below: a bare getextension(path) would
// find this member first and call itself without end.
const char* hlp_c_ex::getextension(const char* path) { return hlp_c::getextension(path); }

const char* hlp_c_ex::getfilename(const char* path) { return hlp_c::getfilename(path); }

int hlp_c_ex::isextension(const char* path, const char* name) { return hlp_c::isextension(path, name); }

void hlp_c_ex::changefilenameandext(char* path, int size, const char* name, const char* ext) {
    hlp_c::changefilenameandext(path, size, name, ext);
}

// Unlike changefilenameandext, no buffer size goes along, so the caller must see to it that path
// has room for a longer extension.
int hlp_c_ex::changeextension(char* path, const char* name) { return hlp_c::changeextension(path, name); }

int hlp_c_ex::makefilenameunique(char* path, int size, int longnames) {
    return hlp_c::makefilenameunique(path, size, longnames);
}

// Fixes longnames at 0; a caller who wants long names must use the form with three arguments.
int hlp_c_ex::makefilenameunique(char* path, int size) { return hlp_c::makefilenameunique(path, size, 0); }

int hlp_c_ex::getuniquefilename(const char* folder, const char* ext, char* name, int namesize, char* path,
                                int pathsize, const char* prefix) {
    return hlp_c::getuniquefilename(folder, ext, name, namesize, path, pathsize, prefix);
}

int hlp_c_ex::getuniquefilename(const char* folder, const char* ext, char* name, int namesize, char* path,
                                int pathsize) {
    // A missing prefix is passed on as null, not as an empty text.
    return hlp_c::getuniquefilename(folder, ext, name, namesize, path, pathsize, nullptr);
}

// Callers of this form hand a name output of 257 characters.
int hlp_c_ex::getuniquefilename(const char* folder, const char* ext, char* name, char* path, int pathsize,
                                const char* prefix) {
    // Here the unqualified call is intended: it reaches the member above that takes a name size.
    // Nothing checks the 257, so a caller with a smaller name buffer must use that form and give
    // the real size.
    return getuniquefilename(folder, ext, name, 257, path, pathsize, prefix);
}

int hlp_c_ex::doesfileexistw(const w32::WCHAR* path) { return hlp_c::doesfileexistw(path); }

int hlp_c_ex::doesfileexist(const char* path) { return hlp_c::doesfileexist(path); }

int hlp_c_ex::doesdirectoryexistw(const w32::WCHAR* folder) { return hlp_c::doesdirectoryexistw(folder); }

int hlp_c_ex::doesdirectoryexist(const char* folder) { return hlp_c::doesdirectoryexist(folder); }

int hlp_c_ex::deletefilesw(const w32::WCHAR* folder, int remove) { return hlp_c::deletefilesw(folder, remove); }

int hlp_c_ex::deletefiles(const char* folder, int remove) { return hlp_c::deletefiles(folder, remove); }

int hlp_c_ex::createdirectoryw(const w32::WCHAR* folder) { return hlp_c::createdirectoryw(folder); }

int hlp_c_ex::createdirectory(const char* folder) { return hlp_c::createdirectory(folder); }

int hlp_c_ex::waitforfilew(const w32::WCHAR* path, w32::DWORD ms) { return hlp_c::waitforfilew(path, ms); }

int hlp_c_ex::waitforfile(const char* path, w32::DWORD ms) { return hlp_c::waitforfile(path, ms); }

int hlp_c_ex::getmodulepath(const char* name, const char* ext, char* out, int size, w32::HMODULE module) {
    return hlp_c::getmodulepath(name, ext, out, size, module);
}

int hlp_c_ex::setfilelength(const char* path, w32::LONG n, int mode) { return hlp_c::setfilelength(path, n, mode); }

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
    // Built at the first call, which the language guards against two threads arriving together,
    // and kept until the program ends. The callers share it and must not delete it.
    static hlp_c_ex facade;
    return &facade;
}

}  // namespace ulvhlps
