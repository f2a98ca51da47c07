// ulvhlps::hlp_c_ex: helper functions of ulvhlps::hlp_c as virtual
// operations of one object, handed out by ulvhlps::gethlp (one per module,
// existing from its load). Each slot forwards to the static function of the
// same name with the same arguments and result and adds no checks.
//
// The slots of the file-name, existence, folder, wait, module-path and
// file-length helpers (makefilenameunique, getuniquefilename,
// doesfileexist(w), doesdirectoryexist(w), deletefiles(w),
// createdirectory(w), waitforfile(w), getmodulepath, setfilelength) join
// between changeextension and sleepprecise when those helpers are part of
// the library.
#pragma once

#include "ulvhlps/hlp.h"

namespace ulvhlps {

class hlp_c_ex : public hlp_c {
public:
    virtual const char* getextension(const char* path);
    virtual const char* getfilename(const char* path);
    virtual int isextension(const char* path, const char* name);
    virtual void changefilenameandext(char* path, int size, const char* name, const char* ext);
    virtual int changeextension(char* path, const char* name);
    virtual void sleepprecise(w32::DWORD ms);
    virtual int getrandom(int n);
    virtual int formatmessage(char* out, int size, w32::DWORD code, w32::HMODULE module);
    virtual int getosversion(w32::DWORD* major, w32::DWORD* minor, w32::DWORD* build);
    virtual int replacenocase(char* buffer, int size, const char* part, const char* replacement);
    virtual void removebackslash(char* path);
    virtual int isemptyw(const w32::WCHAR* text);
    virtual int isempty(const char* text);
};

// The module's facade object.
hlp_c_ex* gethlp();

}  // namespace ulvhlps
