// Creating single folders, deleting the files of a folder and whole trees.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "filenames.h"
#include "fileio.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/providers.h"
#include "w32/file.h"
#include "w32/text.h"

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

// A folder held open for deleting in it: opened without following a link,
// so that every deletion happens in the folder that was checked, whatever
// is renamed or linked meanwhile.
class openfolder {
public:
    openfolder(int parent, const std::string& name)
        : fd_(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~openfolder() {
        if (fd_ >= 0) close(fd_);
    }
    openfolder(const openfolder&) = delete;
    openfolder& operator=(const openfolder&) = delete;
    bool isopen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Every name in it but "." and "..", read whole before anything goes.
    bool names(std::vector<std::string>& out) const {
        int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
        if (!dir) {
            if (copy >= 0) close(copy);
            return false;
        }
        while (const dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") out.push_back(std::move(name));
        }
        closedir(dir);
        return true;
    }

private:
    int fd_;
};

std::string utf8(const std::u16string& path) { return w32::text::utf16ToUtf8(path); }

int deletefilesof(const std::u16string& folder, int remove) {
    // A link to a folder is no folder to delete in: refused, nothing goes.
    std::string path = utf8(withoutsep(folder));
    openfolder dir(AT_FDCWD, path);
    std::vector<std::string> names;
    if (!dir.isopen() || !dir.names(names)) return 0;
    // Folders resist (also those whose names begin with a dot); links go as
    // themselves.
    for (const std::string& name : names) w32::files::deleteFileAt(dir.fd(), name);
    if (remove) fileio::direct()->RemoveDirectoryW(withoutsep(folder).c_str());
    return 1;
}

// Empties the open folder: files (read-only ones too) and subfolders, but
// never an entry whose name begins with a dot; links are removed, never
// entered and never chmod-ed (that would reach the target).
void emptytree(const openfolder& dir) {
    std::vector<std::string> names;
    if (!dir.names(names)) return;
    for (const std::string& name : names) {
        if (name[0] == '.') continue;
        struct stat st;
        if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            openfolder sub(dir.fd(), name);
            if (sub.isopen()) emptytree(sub);
            w32::files::setAttributesAt(dir.fd(), name, FILE_ATTRIBUTE_NORMAL);
            w32::files::removeDirectoryAt(dir.fd(), name);
        } else {
            if (!S_ISLNK(st.st_mode)) w32::files::setAttributesAt(dir.fd(), name, FILE_ATTRIBUTE_NORMAL);
            w32::files::deleteFileAt(dir.fd(), name);
        }
    }
}

// Through a replacement of the file calls, which may not be the system's
// file system: by path, as the replacement answers.
void deletetreeby(fileio::io_t* io, const std::u16string& folder) {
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
            io->DeleteFileW(path.c_str());
        } else if (e.folder) {
            deletetreeby(io, path);
        } else {
            io->SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            io->DeleteFileW(path.c_str());
        }
    }
    io->SetFileAttributesW(self.c_str(), FILE_ATTRIBUTE_NORMAL);
    io->RemoveDirectoryW(self.c_str());
}

void deletetree(fileio::io_t* io, const std::u16string& folder) {
    if (subsystemproviders::get(subsystemproviders::systemio) && io != fileio::direct()) {
        deletetreeby(io, folder);
        return;
    }
    std::string path = utf8(withoutsep(folder));
    openfolder dir(AT_FDCWD, path);
    if (dir.isopen()) {
        emptytree(dir);
        w32::files::setAttributesAt(dir.fd(), ".", FILE_ATTRIBUTE_NORMAL);
    } else {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            w32::files::deleteFileAt(AT_FDCWD, path);  // a tree path that is a link: only the link goes
            return;
        }
        w32::files::setAttributesAt(AT_FDCWD, path, FILE_ATTRIBUTE_NORMAL);
    }
    w32::files::removeDirectoryAt(AT_FDCWD, path);  // never follows a link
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
