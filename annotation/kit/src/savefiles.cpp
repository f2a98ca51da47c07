// Work folders beside the files a save writes, and the modes those files get.
#include "ulvimaging/savefiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ulvimaging {

namespace {

// The process's umask as the kernel reports it, without changing it (other
// threads may be creating files); 022 when it cannot be read.
unsigned umaskvalue() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

std::string folderof(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string lastpart(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool samefile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int filemode(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

unsigned savemode(const std::string& target, const std::string& source) {
    if (const int m = filemode(target); m >= 0) return static_cast<unsigned>(m);
    if (const int m = filemode(source); m >= 0) return static_cast<unsigned>(m);
    return 0666u & ~umaskvalue();
}

workfolder::workfolder(const std::string& target) {
    // A short name: the folder's name must fit a name's 255 bytes.
    std::string name = lastpart(target).substr(0, 32);
    std::string pattern = folderof(target) + "." + name + ".XXXXXX";
    if (::mkdtemp(pattern.data())) dir_ = pattern;
}

workfolder::~workfolder() {
    if (dir_.empty()) return;
    if (DIR* d = ::opendir(dir_.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") ::unlink((dir_ + "/" + n).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir_.c_str());
}

std::string workfolder::path(const std::string& finalname) const { return dir_ + "/" + lastpart(finalname); }

bool movewithmode(const std::string& work, const std::string& finalname, unsigned mode) {
    return ::chmod(work.c_str(), mode) == 0 && std::rename(work.c_str(), finalname.c_str()) == 0;
}

}  // namespace ulvimaging
