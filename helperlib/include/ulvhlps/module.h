// ulvhlps::module_c: one resource module, loaded by the object or attached
// from outside, and its string resources by number. When a text cannot be
// had, the caller's buffer receives a message that says why, so that what is
// shown or logged explains itself.
//
// Modules are the resource modules of ulvhlps/resource.h: `load` parses the
// file (a path naming "<name>.dll" loads "<name>.res"); `attach` takes a
// handle of that loader. Any other handle can be held but has no strings.
//
// Contract: results 1 for success, 0 for failure; null pointers give 0;
// nothing is thrown or logged; the loader's error stays in the thread's last
// error. Narrow text is ANSI. No locking: one object belongs to one thread
// at a time.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

class module_c {
public:
    module_c();
    ~module_c();
    module_c(const module_c&) = delete;
    module_c& operator=(const module_c&) = delete;

    // Takes a module that someone else loaded and will free. 0 when a module
    // is already held or the handle is null.
    int attach(w32::HMODULE module);
    // Loads the module at `path` (stored cut to 259 characters). 0 when a
    // module is already held, for a null path, or when the load fails (the
    // object is then empty again).
    int load(const char* path);
    // load() of the file `name` in the folder of the process's executable.
    int loadbesidemodule(const char* name);
    // Frees the module unless it was attached and empties the object.
    // Returns 1.
    int unload();

    // String `id` into the buffer, at most size - 1 characters. 1 when a
    // text of at least one character was loaded. Otherwise the last-error
    // text becomes "String resource id '<id>' not found in module '<path>'"
    // (or "No module loaded for resource id '<id>'" without a module), the
    // buffer receives it cut to its size, and the result is 0.
    int loadstring(w32::UINT id, char* buffer, int size);

    w32::HMODULE gethandle() const { return m_module; }
    const char* getpath() const { return m_path; }
    // The message of the last failed loadstring ("" before any).
    const char* getlasterror() const { return m_lasterror; }

private:
    void clear();
    void fail(char* buffer, int size);

    w32::BOOL m_attached;
    w32::HMODULE m_module;
    char m_path[261];
    char m_lasterror[512];
};

}  // namespace ulvhlps
