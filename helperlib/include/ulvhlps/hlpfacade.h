// ulvhlps::hlp_c_ex: helper functions of ulvhlps::hlp_c as virtual
// operations of one object, handed out by ulvhlps::gethlp (one per module,
// existing from its load). Each slot forwards to the static function of the
// same name with the same arguments and result and adds no checks. The
// order of the operations is the object's layout and stays as it is.
// Overloads that differ from their function: makefilenameunique without
// the flag passes 0; getuniquefilename without prefix passes none, and the
// one without a name size calls the full getuniquefilename of this object
// (virtually, so a derived replacement is reached) with room for 256
// characters of name.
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
    virtual int makefilenameunique(char* path, int size, int longnames);
    virtual int makefilenameunique(char* path, int size);
    virtual int getuniquefilename(const char* folder, const char* ext, char* name, int namesize, char* path,
                                  int pathsize, const char* prefix);
    virtual int getuniquefilename(const char* folder, const char* ext, char* name, int namesize, char* path,
                                  int pathsize);
    virtual int getuniquefilename(const char* folder, const char* ext, char* name, char* path, int pathsize,
                                  const char* prefix);
    virtual int doesfileexistw(const w32::WCHAR* path);
    virtual int doesfileexist(const char* path);
    virtual int doesdirectoryexistw(const w32::WCHAR* folder);
    virtual int doesdirectoryexist(const char* folder);
    virtual int deletefilesw(const w32::WCHAR* folder, int remove);
    virtual int deletefiles(const char* folder, int remove);
    virtual int createdirectoryw(const w32::WCHAR* folder);
    virtual int createdirectory(const char* folder);
    virtual int waitforfilew(const w32::WCHAR* path, w32::DWORD ms);
    virtual int waitforfile(const char* path, w32::DWORD ms);
    virtual int getmodulepath(const char* name, const char* ext, char* out, int size, w32::HMODULE module);
    virtual int setfilelength(const char* path, w32::LONG n, int mode);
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
