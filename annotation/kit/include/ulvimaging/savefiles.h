// How the annotation programs write files: every file a save makes is
// written in a private folder beside its name (nobody else can open it on the
// way there) and moved onto its name once complete, with the mode of the file
// it replaces, or else of the file its content comes from.
#pragma once

#include <string>

#define ULVIMAGING_SAVE_CLASS __attribute__((visibility("default")))

namespace ulvimaging {

// Whether two names are one file (device and inode, links followed); false
// when either cannot be found.
ULVIMAGING_SAVE_CLASS bool samefile(const std::string& a, const std::string& b);

// The permission bits of the file a name leads to, -1 when there is none.
ULVIMAGING_SAVE_CLASS int filemode(const std::string& path);

// The mode for a file written to `target`: the replaced file's, else that of
// `source` (the file its content comes from; may be empty), else 0666 less
// the umask.
ULVIMAGING_SAVE_CLASS unsigned savemode(const std::string& target, const std::string& source);

// A folder of mode 0700 with a unique name beside `target`, for the work
// files of one save; removed with whatever is still in it when the object
// goes.
class ULVIMAGING_SAVE_CLASS workfolder {
public:
    explicit workfolder(const std::string& target);
    ~workfolder();
    workfolder(const workfolder&) = delete;
    workfolder& operator=(const workfolder&) = delete;
    bool ok() const { return !dir_.empty(); }
    // The work file in the folder for the file `finalname` (its last part).
    std::string path(const std::string& finalname) const;

private:
    std::string dir_;
};

// Gives the file `work` the mode and moves it onto `finalname`, replacing
// what is there. False when either step fails (the work file stays).
ULVIMAGING_SAVE_CLASS bool movewithmode(const std::string& work, const std::string& finalname, unsigned mode);

}  // namespace ulvimaging
