// The fax writer's mode rule over w32::userfile's umask reading.
#include "ulvimaging/savefiles.h"

#include <sys/stat.h>

#include "w32/userfile.h"

namespace ulvimaging {

namespace {

// Gives -1 for an empty path, a failed stat or something other than a regular file; a directory
// thus counts as no file.
int filemode(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace

// An existing target keeps its whole mode. The source's mode loses its special bits and the
// umask's: 04755 under umask 022 gives 0755. With neither file the result is 0644.
unsigned savemode(const std::string& target, const std::string& source) {
    if (const int m = filemode(target); m >= 0) return static_cast<unsigned>(m);
    const unsigned umask = w32::userfile::currentUmask();
    if (const int m = filemode(source); m >= 0) return static_cast<unsigned>(m) & 0777 & ~umask;
    return 0666u & ~umask;
}

}  // namespace ulvimaging
