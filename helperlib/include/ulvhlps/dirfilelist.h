// A snapshot of the entries of one folder that match a pattern, ordered by
// creation time (earlier first, equal times in the order found), walked
// with a cursor.
//
// Contract:
// - Constructed with a folder and a pattern, the folder's matches (folders
//   included: with *.* also "." and "..") are listed, at most maximum of
//   them (a negative maximum means 10,000; 0 lists nothing). Without folder
//   or pattern the list stays empty and no folder is stored. A folder that
//   cannot be searched gives an empty list.
// - A path of an entry is the folder, '/' unless the folder ends with a
//   separator, and the name.
// - The list changes only through its own operations; refresh reconciles it
//   with the folder. Operations return 0 without a current entry, for null
//   arguments or when memory runs out.
// One thread at a time.
#pragma once

#include "ulvhlps/namelist.h"
#include "ulvhlps/string.h"
#include "w32/types.h"

namespace ulvhlps {

class dirfilelist_c {
public:
    dirfilelist_c(const char* folder, const char* pattern, int maximum);
    dirfilelist_c(const dirfilelist_c&) = delete;
    dirfilelist_c& operator=(const dirfilelist_c&) = delete;
    virtual ~dirfilelist_c();

    // Drops the entries of which no file, folder or other match exists any
    // more. Returns 1.
    virtual int refresh();
    virtual int first();
    virtual int next();
    // The current entry's path; 0 without one or when it does not fit.
    virtual int getpath(char* buffer, int size);
    virtual int getentry(dirfileentry* entry);
    // Deletes the current entry's file when it exists (a failure is not
    // reported); 1 whenever there is a current entry, which stays listed.
    virtual int deletefile();
    virtual int isempty();
    // Removes every entry; returns 0.
    virtual int clear();
    // Adds the name part of path from the list's folder (its own folder part
    // is ignored), in creation-time order; 0 when no such file exists there.
    virtual int add(const char* path);
    // 1 when an entry's path / name equals the given one ignoring case; the
    // walk moves the cursor.
    virtual int containspath(const char* path);
    virtual int contains(const char* name);
    // Removes the current entry; the cursor moves to the following one.
    virtual int remove();
    virtual int count();
    virtual const char* getfolder();

private:
    string_c folder_;
    namelist_c list_;
};

}  // namespace ulvhlps
