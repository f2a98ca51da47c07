// Files the exports write where the caller names them, through the suite's
// writer of users' files: built complete in a work file and put in place
// once whole (a regular file renamed onto, a link's file written and the
// link kept, a file with other names written into so that they all see it,
// a device or FIFO written into). A failure leaves a regular file or link
// at the name as it was; an output that is one of the run's inputs is
// refused before anything is written.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

namespace w32::userfile {
class Target;
struct Options;
}

namespace bxpages {

// True when both paths (UTF-16) name one existing file, also through links,
// hard links or different spellings of the path.
bool samefile(const std::u16string& a, const std::u16string& b);
// The same for ANSI paths; false when either is null.
bool samefile(const char* a, const char* b);

// One output of an export. Write the complete file at work(), then
// commit(); dropped without a commit, the work file goes and the name is
// left as it was.
class outputfile_c {
public:
    // path: the output (ANSI). source (may be null): the file a new output
    // takes its mode from, within the umask. refused (nulls skipped): the
    // run's inputs that the output must not be.
    explicit outputfile_c(const char* path, const char* source = nullptr,
                          std::initializer_list<const char*> refused = {});
    // The same with UTF-16 paths (source may be empty; so may refused ones,
    // which are then skipped).
    outputfile_c(const std::u16string& path, const std::u16string& source,
                 std::initializer_list<std::u16string> refused = {});
    ~outputfile_c();
    outputfile_c(const outputfile_c&) = delete;
    outputfile_c& operator=(const outputfile_c&) = delete;

    // False (with the last error set) when the output is refused or no work
    // file could be made; nothing was touched then.
    bool ok() const;
    // The work file (exists, empty), UTF-16 and UTF-8; empty when !ok().
    const std::u16string& work() const { return work_; }
    std::string workutf8() const;
    // A further work file of the export beside work() (UTF-8), removed with it.
    std::string scratch(const std::string& name) const;
    // Puts the complete work file in place; false with the last error set.
    bool commit();

private:
    void open(const std::string& path, const w32::userfile::Options& options);

    std::unique_ptr<w32::userfile::Target> target_;
    std::u16string work_;
    std::string workutf8_;
    bool failed_ = false;  // no work file of a plain name could be made
};

}  // namespace bxpages
