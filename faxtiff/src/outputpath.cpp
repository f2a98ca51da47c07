/*
 * Builds an export's output in a work file and moves it to its final name on commit. Both
 * constructors turn their paths into UTF-8 and pass them to open(), which creates the Target and
 * picks the work file's name. That name is normally the Target's own; when it is not valid UTF-8 a
 * plain one stands in, and commit() first renames it back. Failures are left in the w32 last
 * error.
 */
#include "outputpath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "w32/error.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace bxpages {

bool samefile(const std::u16string& a, const std::u16string& b) {
    return w32::userfile::sameFile(w32::text::utf16ToUtf8(a), w32::text::utf16ToUtf8(b));
}

bool samefile(const char* a, const char* b) {
    if (!a || !b) return false;
    return samefile(w32::text::toWide(a), w32::text::toWide(b));
}

outputfile_c::outputfile_c(const char* path, const char* source, std::initializer_list<const char*> refused) {
    w32::userfile::Options options;
    if (source) options.source = w32::text::ansiToUtf8(source);
    for (const char* input : refused)
        if (input) options.ownFiles.push_back(w32::text::ansiToUtf8(input));
    open(w32::text::ansiToUtf8(path ? path : ""), options);
}

outputfile_c::outputfile_c(const std::u16string& path, const std::u16string& source,
                           std::initializer_list<std::u16string> refused) {
    w32::userfile::Options options;
    options.source = w32::text::utf16ToUtf8(source);
    for (const std::u16string& input : refused)
        if (!input.empty()) options.ownFiles.push_back(w32::text::utf16ToUtf8(input));
    open(w32::text::utf16ToUtf8(path), options);
}

namespace {

// The name's extension (".tif") when it is plain letters and digits, else "".
std::string plainextension(const std::string& path) {
    // Searching for the slash as well keeps a dot in a directory name from counting: "fax.tif"
    // gives ".tif", while "a.b/fax" stops at the slash and gives "".
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.' || dot + 1 == path.size()) return {};
    for (std::size_t i = dot + 1; i < path.size(); ++i)
        if (static_cast<unsigned char>(path[i]) >= 0x80 || !std::isalnum(static_cast<unsigned char>(path[i])))
            return {};
    return path.substr(dot);
}

}  // namespace

void outputfile_c::open(const std::string& path, const w32::userfile::Options& options) {
    target_ = std::make_unique<w32::userfile::Target>(path, options);
    if (!target_->ok()) {
        w32::SetLastError(target_->lastError());
        return;
    }
    workutf8_ = target_->workPath();
    // The exports name their files in UTF-16, which cannot carry a name that
    // is not UTF-8 (it would come back naming another file): the output is
    // then built under a plain name beside the work file, and takes the work
    // file's place when it is complete.
    if (!w32::text::isValidUtf8(workutf8_)) {
        workutf8_ = target_->scratchPath("output" + plainextension(workutf8_));
        // O_EXCL makes this fail when the name already exists, so no other file is opened or
        // emptied. Only the empty file is needed, hence the close straight after.
        const int fd = ::open(workutf8_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            w32::SetLastError(w32::ErrorFromErrno(errno));
            workutf8_.clear();
            failed_ = true;
            return;
        }
        ::close(fd);
    }
    // Set last, so that work() stays empty on both failure paths above.
    work_ = w32::text::utf8ToUtf16(workutf8_);
}

// Defined here because the header only declares Target, and unique_ptr needs the complete type to
// delete it.
outputfile_c::~outputfile_c() = default;

bool outputfile_c::ok() const { return target_->ok() && !failed_; }

std::string outputfile_c::workutf8() const { return workutf8_; }

std::string outputfile_c::scratch(const std::string& name) const { return target_->scratchPath(name); }

bool outputfile_c::commit() {
    if (!ok()) return false;
    if (workutf8_ != target_->workPath() && ::rename(workutf8_.c_str(), target_->workPath().c_str()) != 0) {
        w32::SetLastError(w32::ErrorFromErrno(errno));
        return false;
    }
    // From here the data is under the Target's name; without this, another commit() after a failed
    // one would try to rename a file that is gone.
    workutf8_ = target_->workPath();
    if (target_->commit()) return true;
    w32::SetLastError(target_->lastError());
    return false;
}

}  // namespace bxpages
