/*
 * Copies and deletes driver files, one at a time or from comma-separated lists. The list functions
 * split their text with listFields, and paths go through expandPath before the disk is touched.
 * processList hands each complete pair to processFile, which either unlinks the destination or
 * lets copyFile write it through a userfile target that takes effect on commit. Errors are logged
 * by the single-file steps and come back as false; the list functions carry on and collect the
 * names that failed.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "paths.h"
#include "setuplog.h"
#include "ulvhlps/tokens.h"
#include "w32/userfile.h"

namespace bxprnsetup {

namespace {

// A path that ends in a separator gives an empty name.
std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void append(std::string& list, const std::string& item) {
    if (!list.empty()) list += ", ";
    list += item;
}

// Copies a program file to where the setup list names it, through the
// writer of users' files (a link's file is written, a file with other names
// written into, a device or FIFO written into, never replaced). CUPS runs
// only files that are root's and writable by root alone: the copy gets
// `mode` and is the installer's own.
bool copyFile(const std::string& from, const std::string& to, unsigned mode) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        logError("i_bxprnsetupProcessFile _ CopyFile failed. [%s: %s]", from.c_str(), std::strerror(errno));
        return false;
    }
    w32::userfile::Options options;
    options.mode = mode;
    options.durable = true;
    w32::userfile::Target target(to, options);
    // There is no O_CREAT: the file at the work path has to be there already, provided by the
    // target.
    const int out = target.ok() ? open(target.workPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
    if (out < 0) {
        logError("i_bxprnsetupProcessFile _ CopyFile failed. [%s]",
                 target.ok() ? std::strerror(errno) : target.error().c_str());
        close(in);
        return false;
    }
    bool ok = true;
    int err = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero is the end of the file, anything below it an error. err counts only when ok is
            // false.
            ok = n == 0;
            err = errno;
            break;
        }
        // write may take less than it was given: if 4096 of 65536 bytes go out, the next turn
        // offers the remaining 61440.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                ok = false;
                err = errno;
            } else {
                done += w;
            }
        }
        if (!ok) break;
    }
    close(in);
    // close can bring up a write error that came late. An earlier error is kept, as it is the
    // cause worth logging.
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        logError("i_bxprnsetupProcessFile _ CopyFile failed. [cannot write %s: %s]", to.c_str(), std::strerror(err));
        return false;
    }
    // Reached only when all bytes were written and the close succeeded; the failures above return
    // without committing.
    if (!target.commit()) {
        logError("i_bxprnsetupProcessFile _ CopyFile failed. [%s]", target.error().c_str());
        return false;
    }
    return true;
}

}  // namespace

// When deleting, the source need not exist: it only lends its file name to a destination that ends
// in a separator.
bool processFile(const std::string& source, const std::string& destination, bool overwrite, bool remove) {
    if (source.empty() || destination.empty()) {
        logError("i_bxprnsetupProcessFile _ invalid parameter(s)");
        return false;
    }
    if (remove) logInfo("i_bxprnsetupProcessFile _ Deleting file '%s' from '%s'", source.c_str(), destination.c_str());
    else
        logInfo("i_bxprnsetupProcessFile _ Copying '%s' => '%s' %s", source.c_str(), destination.c_str(),
                overwrite ? "(overwrite)" : "(no overwrite)");
    std::string from = source, to = destination;
    if (!expandPath(from) || !expandPath(to)) return false;
    // Done after both expansions, so "%printdir%/" with "%local%/bxfax" ends as the filter folder
    // plus "/bxfax".
    if (!to.empty() && (to.back() == '/' || to.back() == '\\')) {
        to.pop_back();
        to += "/" + fileName(from);
    }
    struct stat st;
    if (remove) {
        logInfo("i_bxprnsetupProcessFile _ deleting file: '%s'", to.c_str());
        // lstat and unlink act on a link itself, not on the file it points to. Where lstat finds
        // nothing, there is nothing to delete and the answer is true.
        if (lstat(to.c_str(), &st) == 0 && unlink(to.c_str()) != 0) {
            logError("i_bxprnsetupProcessFile _ error deleting file [%s]", std::strerror(errno));
            return false;
        }
        return true;
    }
    logInfo("i_bxprnsetupProcessFile _ copying '%s' => '%s'", from.c_str(), to.c_str());
    if (!overwrite && lstat(to.c_str(), &st) == 0) {
        logInfo("i_bxprnsetupProcessFile _ no copying done, destination file exists.");
        return true;
    }
    const std::string backend = serverBin() + "/backend";
    // CUPS runs a backend as root when group and others have no permissions on it, hence 0700
    // there. The folders are compared as text, so the destination must spell the backend folder as
    // serverBin() does.
    const unsigned mode = folderOf(to) == backend ? 0700 : 0755;
    return copyFile(from, to, mode);
}

// Fields are numbered from 1 and read until there are no more. The buffer is larger than the whole
// list, so a field fits uncut. Blank fields at the end are dropped, so a trailing comma adds no
// pair; one in the middle stays, to keep the pairs in step.
std::vector<std::string> listFields(const std::string& list) {
    std::vector<std::string> fields;
    std::vector<char> field(list.size() + 2);
    for (int n = 1; ulvhlps::hlp_tokens::getcsvfield(list.c_str(), n, field.data(), static_cast<int>(field.size())); ++n)
        fields.emplace_back(field.data());
    while (!fields.empty() && fields.back().find_first_not_of(" \t") == std::string::npos) fields.pop_back();
    return fields;
}

// Goes on after a miss, so that the message can name all missing files at once. stat follows
// links, so a link to nothing counts as missing.
bool filesExist(const std::string& list, std::string& missing) {
    bool ok = true;
    for (const std::string& f : listFields(list)) {
        std::string p = f;
        struct stat st;
        if (!expandPath(p) || stat(p.c_str(), &st) != 0) {
            append(missing, fileName(p));
            ok = false;
        }
    }
    return ok;
}

// With three fields the pair 0 and 1 is processed, and field 2, having no partner, fails untried.
// Sources are listed as written, tokens included.
bool processList(const std::string& list, bool overwrite, bool remove, std::string& failed) {
    const std::vector<std::string> f = listFields(list);
    bool ok = true;
    for (std::size_t i = 0; i < f.size(); i += 2) {
        if (i + 1 >= f.size() || !processFile(f[i], f[i + 1], overwrite, remove)) {
            append(failed, f[i]);
            ok = false;
        }
    }
    return ok;
}

}  // namespace bxprnsetup
