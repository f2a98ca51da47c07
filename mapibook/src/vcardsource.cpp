#include "mapibook/vcardsource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "ascii.h"
#include "mapibook/log.h"

namespace mapibook {
namespace {

bool hasCardExtension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = asciiLower(name.substr(dot + 1));
    return ext == "vcf" || ext == "vcard";
}

constexpr int kCardOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int openFailed(std::string& error) {
    error = std::strerror(errno);
    return -1;
}

// Whether a link (its lstat) in a folder (its stat) is another user's in a
// folder other users may write, sticky or not: such a link is not followed,
// as the phone-book store refuses it. The folder owner's links are followed.
bool plantedByAnother(const struct stat& folder, const struct stat& link) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// Opens the file `name` of the folder open as dir (whose stat is folder). A
// link another user placed in a folder others may write is not followed:
// whose the link is, and where it leads, are read from the link itself.
int openCard(int dir, const struct stat& folder, const std::string& name, std::string& error) {
    const int fd = ::openat(dir, name.c_str(), kCardOpenFlags | O_NOFOLLOW);
    if (fd >= 0 || errno != ELOOP) return fd >= 0 ? fd : openFailed(error);
    const int link = ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return openFailed(error);
    struct stat ls {};
    if (::fstat(link, &ls) != 0) {
        openFailed(error);
        ::close(link);
        return -1;
    }
    if (plantedByAnother(folder, ls)) {
        error = "a link another user placed in a shared folder is not followed";
        ::close(link);
        return -1;
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(link, "", target, sizeof target - 1);
    const int err = errno;
    ::close(link);
    if (n <= 0) {
        error = std::strerror(n < 0 ? err : ENOENT);
        return -1;
    }
    target[n] = 0;
    const int card = ::openat(dir, target, kCardOpenFlags);
    return card >= 0 ? card : openFailed(error);
}

// The whole file open as fd (closed here), refused when it is not a
// regular file or too large.
bool slurp(int fd, std::string& out, std::string& error) {
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return false;
    }
    if (static_cast<std::size_t>(st.st_size) > VCardSource::kMaxFileBytes) {
        ::close(fd);
        error = "file larger than the limit";
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    ::close(fd);
    return true;
}

}  // namespace

bool VCardSource::readable() const {
    struct stat st {};
    if (path_.empty() || ::stat(path_.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return ::access(path_.c_str(), R_OK | X_OK) == 0;
    return S_ISREG(st.st_mode) && ::access(path_.c_str(), R_OK) == 0;
}

namespace {

// The cards of one file into the book, its problems logged.
void takeCards(VCardResult& result, const std::string& file, ContactBook& book) {
    for (const VCardProblem& p : result.problems)
        if (p.cardKept)
            logText("Keeping the vCard at line %u of %s without a property: %s", static_cast<unsigned>(p.line),
                    file.c_str(), p.message.c_str());
        else
            logText("Skipping a malformed vCard at line %u of %s: %s", static_cast<unsigned>(p.line), file.c_str(),
                    p.message.c_str());
    for (Contact& c : result.contacts) book.add(std::move(c));
}

// One file of a folder, opened and parsed by any of the readers.
struct FileOutcome {
    bool read = false;
    std::string why;  // when not read
    VCardResult result;
};

// How many threads read a folder's files besides the caller's: a folder of
// thousands of small cards is mostly opens and reads, which a few threads
// overlap; a small folder is read by the caller alone.
unsigned extraReaders(std::size_t files) {
    if (files < 256) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? std::min(cores - 1, 3u) : 0;
}

}  // namespace

bool VCardSource::readFile(int fd, const std::string& file, ContactBook& book, std::string& error) const {
    std::string text;
    if (!slurp(fd, text, error)) return false;
    VCardResult result = parseVCards(text, file);
    takeCards(result, file, book);
    return true;
}

bool VCardSource::read(const std::string&, ContactBook& book, std::string& error) {
    struct stat st {};
    if (path_.empty() || ::stat(path_.c_str(), &st) != 0) {
        error = path_.empty() ? "no path" : std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        const int fd = ::open(path_.c_str(), kCardOpenFlags);
        return readFile(fd >= 0 ? fd : openFailed(error), path_, book, error);
    }

    DIR* dir = ::opendir(path_.c_str());
    if (!dir) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (n.empty() || n[0] == '.' || !hasCardExtension(n)) continue;
        if (names.size() >= kMaxFiles) {
            logText("More than %u vCard files in %s; the rest is left out", static_cast<unsigned>(kMaxFiles),
                    path_.c_str());
            break;
        }
        names.push_back(std::move(n));
    }
    std::sort(names.begin(), names.end());
    struct stat folder {};
    if (::fstat(::dirfd(dir), &folder) != 0) folder = st;
    // The files are opened and parsed by a few threads at once; their cards
    // are then taken, and their problems logged, in name order.
    std::vector<FileOutcome> outcomes(names.size());
    const int dirFd = ::dirfd(dir);
    std::atomic<std::size_t> next{0};
    auto reader = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < names.size();) {
            FileOutcome& o = outcomes[i];
            try {
                std::string text;
                if (!slurp(openCard(dirFd, folder, names[i], o.why), text, o.why)) continue;
                o.result = parseVCards(text, path_ + "/" + names[i]);
                o.read = true;
            } catch (const std::exception& e) {
                o.result = {};
                o.why = e.what();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned k = extraReaders(names.size()); k > 0; --k) helpers.emplace_back(reader);
    } catch (const std::exception&) {
        // Fewer threads (none could be made): the caller reads what they leave.
    }
    reader();
    for (std::thread& t : helpers) t.join();
    ::closedir(dir);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string file = path_ + "/" + names[i];
        if (outcomes[i].read) takeCards(outcomes[i].result, file, book);
        else logText("Skipping the vCard file %s: %s", file.c_str(), outcomes[i].why.c_str());
        outcomes[i] = {};
    }
    return true;
}

}  // namespace mapibook
