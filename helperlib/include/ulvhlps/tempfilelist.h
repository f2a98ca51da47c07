// Names for temporary files in one folder, and the deletion of those files
// when the list is destroyed.
//
// Contract:
// - newfile forms a name that does not exist yet (getuniquefilename: at most
//   three characters of the prefix, eight hexadecimal digits, the extension
//   of the extension source), writes the full path and keeps the name. The
//   file is not created: the caller creates it with CREATE_NEW and asks
//   again when the name was taken meanwhile.
// - deleteall deletes every listed file that exists and empties the list;
//   the destructor does so unless setautodelete(0) was called.
// One thread at a time.
#pragma once

#include "ulvhlps/namelist.h"
#include "ulvhlps/string.h"
#include "w32/types.h"

namespace ulvhlps {

class tempfilelist_c {
public:
    tempfilelist_c();  // empty folder and prefix
    tempfilelist_c(const char* folder, const char* prefix);
    tempfilelist_c(const tempfilelist_c&) = delete;
    tempfilelist_c& operator=(const tempfilelist_c&) = delete;
    ~tempfilelist_c();

    // The prefix (null: none); the folder, or with null the temporary folder.
    void setfolder(const char* folder, const char* prefix);
    // 1 when a name was formed, its path fits in the output and it was kept.
    int newfile(const char* extsource, char* path, int size);
    void setautodelete(int flag) { autodelete_ = flag; }
    int getautodelete() const { return autodelete_; }
    void deleteall();
    const char* getfolder() const { return folder_.getstring(); }
    int count() const { return list_.count(); }

private:
    int autodelete_ = 1;
    string_c folder_;
    string_c prefix_;
    namelist_c list_;
};

}  // namespace ulvhlps
