/*
 * Listens on a per-user mailslot for announced print jobs and starts the configured client on each
 * accepted one. runProgram first claims the mailslot, which also keeps a second instance of the
 * user out, then clears unfinished conversions and works through leftover jobs before it reads
 * messages. classify judges a message by bytes and sender, and runJob checks the path again
 * against the spool folder and the file's owner, converts .bxk files into the temp folder and
 * calls startClient. Leftovers and announced jobs share that one path, one job at a time. The only
 * state kept between jobs is the two folder names and the files themselves.
 */
#include "bxstart/starter.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#include "bxprint/settings.h"
#include "faxtiff/bxpages.h"
#include "ulvhlps/completefile.h"
#include "ulvhlps/servicecontrol.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/mailslot.h"
#include "w32/process.h"
#include "w32/registry.h"
#include "w32/system.h"
#include "w32/text.h"

namespace bxstart {

// Text beyond 511 characters is cut off, so a long path can lose the end of its line. The flush
// makes the line visible at once even where stderr is redirected and buffered.
void trace(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

namespace {

// True means that the value exists, even if it is empty; clientName relies on this to let an empty
// user value win over the machine's.
bool readClientName(w32::HKEY root, std::string& out) {
    w32::HKEY key = nullptr;
    if (w32::RegOpenKeyExW(root, kGeneralKey, 0, w32::KEY_READ, &key) != 0) return false;
    std::vector<char16_t> buf(1024, 0);
    // One character less than the buffer is offered, so the last one stays zero and view finds an
    // end even if the stored value has no terminator.
    w32::DWORD type = 0, size = static_cast<w32::DWORD>((buf.size() - 1) * sizeof(char16_t));
    const w32::LONG rc =
        w32::RegQueryValueExW(key, kClientNameValue, nullptr, &type, reinterpret_cast<w32::BYTE*>(buf.data()), &size);
    w32::RegCloseKey(key);
    if (rc != 0) return false;
    out = w32::text::utf16ToUtf8(std::u16string(w32::text::view(buf.data())));
    return true;
}

std::string ownUserName() {
    char name[257] = {};
    w32::DWORD size = sizeof name;
    return w32::GetUserNameA(name, &size) ? std::string(name) : std::string();
}

bool hasExtension(const std::string& path, const char* ext) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/job" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return strcasecmp(path.c_str() + dot + 1, ext) == 0;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void pause(int ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in ts, so the next round sleeps only for
    // the rest and a signal does not shorten the pause.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The printed job converted into folder as "fax" + 8 hex digits + ".fax",
// mode 0600, under a hidden work name (kUnfinishedPrefix) until it is
// complete. The new path, or empty when the job could not be converted.
std::string convertInto(const std::string& job, const std::string& folder) {
    const std::u16string job16 = w32::text::utf8ToUtf16(job);
    return ulvhlps::makecompletefile(folder, kUnfinishedPrefix, "fax", "fax", [&](const std::string& work) {
        // The converter reports success as 0; the comparison turns that into the true that marks
        // the work file as complete.
        return tiffConvertBxkW(job16.c_str(), w32::text::utf8ToUtf16(work).c_str()) == 0;
    });
}

// Moves a file into folder under its own name (a number in front when that
// is taken); the new path, or empty.
std::string moveInto(const std::string& path, const std::string& folder) {
    const std::string name = baseName(path);
    // The names tried for "job.bxk" are "job.bxk", "1-job.bxk" and so on up to "99-job.bxk"; when
    // all are taken the file stays where it is and the result is empty.
    for (int n = 0; n < 100; ++n) {
        const std::string target = folder + "/" + (n ? std::to_string(n) + "-" : "") + name;
        // RENAME_NOREPLACE makes the check for an existing target and the rename one step, so a
        // file already there is not overwritten.
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        if (errno != EXDEV) return {};
        // Another file system: copy, then remove the original.
        const int in = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) return {};
        // O_EXCL does for the copy what RENAME_NOREPLACE does for the rename: a taken name fails
        // with EEXIST and the next number is tried.
        const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            close(in);
            if (errno == EEXIST) continue;
            return {};
        }
        char buf[65536];
        bool ok = true;
        // A read of 0 is the end of the file. An interrupted read is repeated, while any other
        // read error or a write shorter than the block just read fails the copy.
        for (ssize_t k; ok && (k = read(in, buf, sizeof buf)) != 0;) {
            if (k < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            ok = write(out, buf, static_cast<std::size_t>(k)) == k;
        }
        close(in);
        // Some file systems report a write error only on close, so its result decides too whether
        // the original may be removed.
        if (close(out) != 0) ok = false;
        if (!ok) {
            // A partial copy is removed and the original left untouched, so a failed move loses no
            // data.
            unlink(target.c_str());
            return {};
        }
        unlink(path.c_str());
        return target;
    }
    return {};
}

bool startClient(const std::string& client, const std::string& path) {
    const std::u16string app = w32::text::utf8ToUtf16(client);
    // The argument list is turned into one command line in a buffer of its own, because
    // CreateProcessW takes the command line as writable memory.
    std::u16string cmd = w32::argvToCommandLine({app, w32::text::utf8ToUtf16(path)});
    trace("BXSTART: srun[%s]", path.c_str());
    w32::STARTUPINFOW si = {};
    si.cb = sizeof si;
    w32::PROCESS_INFORMATION pi = {};
    if (!w32::CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, w32::FALSE, 0, nullptr, nullptr, &si, &pi)) {
        trace("BXSTART: failed to run, error[%u]", w32::GetLastError());
        return false;
    }
    trace("BXSTART: started successfully");
    // The client is not waited for: both handles are closed at once, and the next job can start
    // while this client still runs.
    w32::CloseHandle(pi.hThread);
    w32::CloseHandle(pi.hProcess);
    return true;
}

// Whether the fax server's service runs under this account: then the
// starter has nothing to do.
bool isFaxServerAccount(const std::string& user) {
    ulvhlps::servicecontrol_c scm;
    // Without access to the service manager the account counts as an ordinary one, and the starter
    // goes on.
    if (!scm.open(ulvhlps::SC_MANAGER_ENUMERATE_SERVICE, static_cast<const char*>(nullptr), nullptr)) return false;
    char account[512] = {};
    if (!scm.getstartname("bxserver", account, sizeof account)) {
        trace("Fax Server Not Present");
        return false;
    }
    std::string name = account;
    // The account may carry a domain or host in front: "HOST\fax" is compared as "fax", ignoring
    // case.
    const std::size_t slash = name.find('\\');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return !name.empty() && strcasecmp(name.c_str(), user.c_str()) == 0;
}

}  // namespace

std::string clientName() {
    std::string name;
    // A user value that exists but is empty ends the search here; runJob then drops the job for
    // want of a client.
    if (readClientName(w32::HKEY_CURRENT_USER, name)) return name;
    if (readClientName(w32::HKEY_LOCAL_MACHINE, name)) return name;
    return {};
}

// The stop command and the running instance both build the name here, which is how they meet on
// the same mailslot.
std::string mailslotName(const std::string& user) { return "\\\\.\\mailslot\\ulv\\bxclient\\" + user; }

std::string spoolFolder(const std::string& user) {
    const std::string root = bxprint::readSpoolRoot();
    // Nothing is put between root and user, so root has to end with '/' itself. The closing '/'
    // matters to directlyIn: without it, "/s/ann2/x" would begin with the folder "/s/ann".
    return root.empty() ? std::string() : root + user + "/";
}

bool directlyIn(const std::string& path, const std::string& folder) {
    // An empty folder matches nothing, so on a machine without a spool root every job is dropped.
    // The folder's own path is refused as well, since it leaves no name.
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    const std::string name = path.substr(folder.size());
    return name.find('/') == std::string::npos && name != "." && name != "..";
}

MessageKind classify(const std::string& bytes, uid_t sender, uid_t self, std::string* path) {
    // "stop" is four UTF-16 characters, low byte first. A character with a high byte other than
    // zero becomes \x01 and cannot match. Eight bytes that spell something else go on to the path
    // check, as a four-character path such as "/a/b" has that length too.
    if (bytes.size() == 8) {
        std::string narrow;
        for (std::size_t i = 0; i < 8; i += 2)
            narrow += bytes[i + 1] == 0 ? static_cast<char>(bytes[i]) : '\x01';
        // The sender must be the user itself; even root's "stop" is dropped when the starter runs
        // under another account.
        if (strcasecmp(narrow.c_str(), "stop") == 0) return sender == self ? MessageKind::Stop : MessageKind::Dropped;
    }
    if (sender != 0 || bytes.empty() || bytes.size() % 2 != 0) return MessageKind::Dropped;
    std::u16string wide(bytes.size() / 2, u'\0');
    // The bytes go through unsigned char so that values from 0x80 up are not sign-extended into
    // the other half: 0xE9 0x00 gives 0x00E9.
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    // A zero character anywhere drops the message, a terminator at the end included, so senders
    // must leave it off.
    if (wide.find(u'\0') != std::u16string::npos) return MessageKind::Dropped;
    if (path) *path = w32::text::utf16ToUtf8(wide);
    return MessageKind::Path;
}

JobStarter::JobStarter(std::string spoolFolder, std::string tempFolder)
    : spool_(std::move(spoolFolder)), temp_(std::move(tempFolder)) {}

bool JobStarter::runJob(const std::string& announced) {
    std::string path = announced;
    if (!directlyIn(path, spool_)) {
        trace("BXSTART: not in the spool folder, dropped[%s]", path.c_str());
        return false;
    }
    std::string client;
    bool found = false;
    // The announcement may come before the file can be seen, so up to 20 looks are taken with 50
    // ms between them, about 950 ms of waiting in all.
    for (int attempt = 0; attempt < kTries && !found; ++attempt) {
        if (attempt) pause(kTryPauseMs);
        trace("BXSTART: Getting clientname...");
        client = clientName();
        trace("BXSTART: Getting clientname...ok[%s]", client.c_str());
        trace("BXSTART: scmdline[%s]", path.c_str());
        // A missing client ends the job before anything is converted or moved, so a .bxk stays in
        // the spool folder for takeLeftovers at the next start.
        if (client.empty()) return false;
        trace("BXSTART: Checking if exists...");
        struct stat st;
        // lstat does not follow a symbolic link, so the link itself is examined and then refused
        // as not a regular file.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            trace("BXSTART: not a file of this user, dropped[%s]", path.c_str());
            return false;
        }
        found = true;
    }
    if (!found) return false;
    trace("BXSTART: Checking if exists...ok");
    if (hasExtension(path, "bxk")) {
        const std::string fax = convertInto(path, temp_);
        if (!fax.empty()) {
            unlink(path.c_str());
            path = fax;
        } else {
            // Kept out of the spool folder, so it is not taken again.
            const std::string moved = moveInto(path, temp_);
            trace("BXSTART: conversion failed, handing on[%s]", moved.empty() ? path.c_str() : moved.c_str());
            // If the move failed too, the client gets the job file at its place in the spool
            // folder.
            if (!moved.empty()) path = moved;
        }
        trace("BXSTART: Conversion done");
    }
    return startClient(client, path);
}

int JobStarter::removeUnfinished() {
    const int n = ulvhlps::removeunfinishedfiles(temp_, kUnfinishedPrefix);
    if (n > 0) trace("BXSTART: removed %d unfinished conversion file(s)", n);
    // A negative result is passed on as 0, so callers see only a count.
    return n > 0 ? n : 0;
}

int JobStarter::takeLeftovers() {
    DIR* d = opendir(spool_.c_str());
    if (!d) return 0;
    // The names are collected before any job runs, because runJob removes files from the very
    // folder being read.
    std::vector<std::pair<timespec, std::string>> files;
    while (dirent* e = readdir(d)) {
        const std::string p = spool_ + e->d_name;
        if (e->d_name[0] == '.' || !hasExtension(p, "bxk")) continue;
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            files.emplace_back(st.st_mtim, p);
    }
    closedir(d);
    // Modification times are compared by seconds, then by nanoseconds, so jobs printed within the
    // same second keep their order.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec : a.first.tv_nsec < b.first.tv_nsec;
    });
    int n = 0;
    // Counts only the jobs whose client was started; a failed one does not stop those after it.
    for (const auto& f : files) n += runJob(f.second) ? 1 : 0;
    return n;
}

int runProgram(int argc, char** argv) {
    const std::string user = ownUserName();
    if (user.empty()) return 0;
    const std::string slot = mailslotName(user);
    if (isFaxServerAccount(user)) return 0;
    // Handled before the mailslot is created, so that a stop call does not become an instance
    // itself. With no instance running there is nothing to open, and the exit code is still 0.
    if (argc == 2 && strcasecmp(argv[1], "stop") == 0) {
        w32::HANDLE h = w32::mailslot::openWriter(slot);
        if (h != w32::INVALID_HANDLE_VALUE) {
            static const char stop[8] = {'s', 0, 't', 0, 'o', 0, 'p', 0};
            w32::DWORD written = 0;
            w32::WriteFile(h, stop, sizeof stop, &written, nullptr);
            w32::CloseHandle(h);
        }
        return 0;
    }
    w32::HANDLE ms = w32::CreateMailslotA(slot.c_str(), kMaxMessage, w32::MAILSLOT_WAIT_FOREVER, nullptr);
    if (ms == w32::INVALID_HANDLE_VALUE) {
        const w32::DWORD error = w32::GetLastError();
        if (error == w32::ERROR_ALREADY_EXISTS) {
            trace("BXSTART: another instance runs for %s", user.c_str());
            return 0;
        }
        // Most often the private folder is not the user's own: say which.
        trace("BXSTART: cannot create the mailslot in %s, error[%lu]", w32::folders::userRuntimePath().c_str(),
              static_cast<unsigned long>(error));
        return 1;
    }
    // Senders are judged one by one: paths from root, "stop" from the user.
    w32::mailslot::acceptAllSenders(ms, true);
    const std::string temp = w32::folders::userTemp();
    if (temp.empty()) {
        trace("BXSTART: cannot use the private folder %s/tmp, error[%lu]", w32::folders::userRuntimePath().c_str(),
              static_cast<unsigned long>(w32::GetLastError()));
        w32::CloseHandle(ms);
        return 1;
    }
    JobStarter starter(spoolFolder(user), temp);
    // What a starter killed while converting left.
    starter.removeUnfinished();
    // The mailslot already exists, so jobs announced meanwhile wait in it. A job taken here may
    // still have its announcement queued; runJob then no longer finds the file and gives up after
    // its tries.
    starter.takeLeftovers();
    std::vector<char> buf(kMaxMessage + 2);
    for (;;) {
        w32::DWORD got = 0;
        w32::mailslot::Sender sender;
        std::fill(buf.begin(), buf.end(), 0);
        // Blocks without a time limit, as the mailslot was created with MAILSLOT_WAIT_FOREVER; a
        // failed read ends the program with exit code 0.
        if (!w32::mailslot::readMessage(ms, buf.data(), kMaxMessage, &got, &sender)) break;
        std::string path;
        // Exactly the received bytes are passed on, without the zeros behind them, since classify
        // depends on the length.
        switch (classify(std::string(buf.data(), got), sender.uid, geteuid(), &path)) {
        case MessageKind::Stop: w32::CloseHandle(ms); return 0;
        case MessageKind::Path: starter.runJob(path); break;
        case MessageKind::Dropped: trace("BXSTART: message of uid %u dropped", static_cast<unsigned>(sender.uid)); break;
        }
    }
    w32::CloseHandle(ms);
    return 0;
}

}  // namespace bxstart
