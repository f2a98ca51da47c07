/*
 * Hands out unique temporary file names in one folder and remembers them so that the files can be
 * deleted together, at the latest in the destructor when autodelete_ is set. Entries hold bare
 * names and the folder is joined on only at deletion, so it must stay the same while the list has
 * entries.
 */
#include "ulvhlps/tempfilelist.h"

#include <cstring>
#include <string>

#include "chars.h"
#include "filenames.h"
#include "fileio.h"
#include "ulvhlps/filehelpers.h"

namespace ulvhlps {

using namespace w32;

tempfilelist_c::tempfilelist_c() {
    folder_.assign("");
    prefix_.assign("");
}

tempfilelist_c::tempfilelist_c(const char* folder, const char* prefix) { setfolder(folder, prefix); }

tempfilelist_c::~tempfilelist_c() {
    if (autodelete_) deleteall();
    list_.clear();
}

void tempfilelist_c::setfolder(const char* folder, const char* prefix) {
    prefix_.assign(prefix ? prefix : "");
    if (folder) {
        folder_.assign(folder);
        return;
    }
    char temp[260];
    folder_.assign(hlp_files::gettemppath(temp, sizeof temp) ? temp : "");
}

int tempfilelist_c::newfile(const char* extsource, char* path, int size) {
    if (!extsource || !path || size <= 0) return 0;
    dirfileentry e{};
    // An empty prefix is passed on as null, the same as none.
    const char* prefix = prefix_.getstring();
    if (!hlp_files::getuniquefilename(folder_.getstring(), extsource, e.name, 260, path, size,
                                      prefix && *prefix ? prefix : nullptr))
        return 0;
    return list_.add(e);
}

void tempfilelist_c::deleteall() {
    std::string folder = folder_.getstring() ? folder_.getstring() : "";
    auto* io = fileio::direct();
    while (list_.first()) {
        std::u16string p = filenames::join(filenames::widen(folder.c_str()), filenames::widen(list_.current()->name));
        // An entry leaves the list whether or not its file still exists, which lets the loop end.
        if (hlp_files::doesfileexistw(p.c_str())) io->DeleteFileW(p.c_str());
        list_.removecurrent();
    }
}

}  // namespace ulvhlps
