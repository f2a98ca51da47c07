// Creating single folders, deleting the files of a folder and whole trees.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "filenames.h"
#include "fileio.h"
#include "ulvhlps/filehelpers.h"
#include "w32/file.h"

namespace ulvhlps {

using namespace w32;
using filenames::widen;

namespace filenames {
bool islink(std::u16string_view path) {
    std::string p = w32::text::utf16ToUtf8(path);
    struct stat st;
    return !p.empty() && lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace filenames

namespace {

std::u16string withoutsep(std::u16string folder) {
    if (!folder.empty() && filenames::issep(folder.back())) folder.pop_back();
    return folder;
}

struct entry {
    std::u16string name;
    bool folder;
};

// The entries of folder/*.*, or false when it cannot be listed. The whole
// listing is read before anything is deleted, so deletions do not disturb
// the search.
bool list(fileio::io_t* io, const std::u16string& folder, std::vector<entry>& out) {
    WIN32_FIND_DATAW data;
    HANDLE h = io->FindFirstFileW(filenames::join(folder, u"*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    do {
        out.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (io->FindNextFileW(h, &data));
    io->FindClose(h);
    return true;
}

int deletefilesof(const std::u16string& folder, int remove) {
    auto* io = fileio::direct();
    std::vector<entry> entries;
    if (!list(io, folder, entries)) return 0;
    for (const entry& e : entries) {
        std::u16string path = filenames::join(folder, e.name);
        // A link to a folder is listed as a folder; it goes as a file would.
        if (!e.folder || e.name[0] == u'.' || filenames::islink(path)) io->DeleteFileW(path.c_str());
    }
    if (remove) io->RemoveDirectoryW(withoutsep(folder).c_str());
    return 1;
}

void deletetree(fileio::io_t* io, const std::u16string& folder) {
    std::u16string self = withoutsep(folder);
    if (filenames::islink(self)) {
        io->DeleteFileW(self.c_str());
        return;
    }
    std::vector<entry> entries;
    list(io, folder, entries);
    for (const entry& e : entries) {
        if (e.name[0] == u'.') continue;
        std::u16string path = filenames::join(folder, e.name);
        if (filenames::islink(path)) {
            // Never entered and never chmod-ed (that would reach the target).
            io->DeleteFileW(path.c_str());
        } else if (e.folder) {
            deletetree(io, path);
        } else {
            io->SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            io->DeleteFileW(path.c_str());
        }
    }
    io->SetFileAttributesW(self.c_str(), FILE_ATTRIBUTE_NORMAL);
    io->RemoveDirectoryW(self.c_str());
}

int createfolder(const std::u16string& folder) {
    return fileio::get()->CreateDirectoryW(withoutsep(folder).c_str(), nullptr);
}

}  // namespace

int hlp_files::createdirectory(const char* folder) { return folder ? createfolder(widen(folder)) : 0; }
int hlp_files::createdirectoryw(const WCHAR* folder) { return folder ? createfolder(widen(folder)) : 0; }
// An empty folder text would list the current folder: refused.
int hlp_files::deletefiles(const char* folder, int remove) {
    return folder && *folder ? deletefilesof(widen(folder), remove) : 0;
}
int hlp_files::deletefilesw(const WCHAR* folder, int remove) {
    return folder && *folder ? deletefilesof(widen(folder), remove) : 0;
}
int hlp_files::deletedirectorytree(const char* folder) {
    if (!folder || !*folder) return 0;
    deletetree(fileio::get(), widen(folder));
    return 1;
}
int hlp_files::deletedirectorytreew(const WCHAR* folder) {
    if (!folder || !*folder) return 0;
    deletetree(fileio::direct(), widen(folder));
    return 1;
}

}  // namespace ulvhlps
