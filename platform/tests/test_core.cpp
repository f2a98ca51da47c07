// Last error, errno mapping, HRESULTs, the handle table and the folders.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "child_process.h"
#include "sandbox.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/sync.h"

using namespace w32;

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 1;
    // The thread reads its last error before setting it, so other goes from 1 to 0 only if a new
    // thread starts with a clean value. The 7 it then stores must not reach the main thread, which
    // still expects ERROR_ACCESS_DENIED after the join.
    std::thread([&] { other = GetLastError(); SetLastError(7); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, ErrnoMapping) {
    struct Case { int err; DWORD code; } cases[] = {
        {0, ERROR_SUCCESS}, {ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED}, {EEXIST, ERROR_ALREADY_EXISTS}, {ENOSPC, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EBADF, ERROR_INVALID_HANDLE}, {EINVAL, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) EXPECT_EQ(ErrorFromErrno(c.err), c.code) << c.err;
    // SetLastErrorFromErrno takes its input from errno itself, so errno is set by hand here. It
    // must both return the mapped code and store it as the last error.
    errno = ENOENT;
    EXPECT_EQ(SetLastErrorFromErrno(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(HResult, FromWin32) {
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    // The failure bit 0x80000000, facility 7 shifted left by 16 and the code 2 make 0x80070002.
    // HRESULT is signed, hence the cast before comparing with an unsigned literal.
    EXPECT_EQ(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), 0x80070002u);
    EXPECT_EQ(HRESULT_CODE(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    // With no last error set, the helper must still give a failure. Mapping 0 straight through
    // would give S_OK and turn a failed call into a success.
    SetLastError(0);
    EXPECT_EQ(HResultFromLastError(), E_FAIL);
}

// Every error number the header defines has its own Windows text: the
// numbers are read from the header itself, so a new one cannot be missed.
TEST(ErrorText, EveryDefinedNumberHasItsText) {
    std::ifstream in(std::string(ULV_SOURCE_DIR) + "/platform/include/w32/error.h");
    ASSERT_TRUE(in) << "error.h not found";
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Group 1 is the name and group 2 the decimal value. Only constants written in exactly this
    // form are matched, so a new one must keep to it to be checked here.
    const std::regex constant(R"(inline constexpr DWORD (ERROR_\w+|NO_ERROR) = (\d+);)");
    // The text given for a number that has none. A defined number that yields the same text has no
    // entry of its own.
    const std::string unknown = ErrorText(0xFFFFFFFFu);
    std::map<std::string, std::string> seen;  // text -> first name
    int count = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), constant); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const DWORD code = static_cast<DWORD>(std::stoul((*it)[2]));
        ++count;
        const std::string text = ErrorText(code);
        EXPECT_NE(text, unknown) << name << " = " << code;
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_FALSE(text.ends_with("\r\n")) << name;
        // Two numbers with one text would be a copy slip; ERROR_SUCCESS and
        // NO_ERROR are one number.
        auto [at, fresh] = seen.emplace(text, name);
        // emplace leaves the map alone when the text is already there, so at->second is the name
        // that had it first.
        if (!fresh && code != 0) ADD_FAILURE() << name << " repeats the text of " << at->second;
    }
    EXPECT_GT(count, 100);  // the header was read, not an empty match
}

TEST(ErrorText, TextsOfTheNumbersTheLayerReturns) {
    struct Case {
        DWORD code;
        const char* text;
    } cases[] = {
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
        {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
        {ERROR_LOCK_VIOLATION,
         "The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
        {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
        {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
        {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
        {ERROR_SUCCESS, "The operation completed successfully."},
    };
    // EXPECT_STREQ compares the characters, where EXPECT_EQ would compare pointers. The %1 of
    // ERROR_BAD_EXE_FORMAT is expected as it stands, with nothing put in its place.
    for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.code), c.text) << c.code;
    // A number without a text gets this fixed string, not null or an empty one, so callers can
    // print the result as it is.
    EXPECT_STREQ(ErrorText(0x2000FFFFu), "Unknown error.");
}

namespace {
// Counts its living instances, so that a test can see when the handle table lets go of an object.
// It adds no way to wait on it.
struct Counted : KernelObject {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
}  // namespace

TEST(Handles, InsertLookupClose) {
    // The shared_ptr passed in is a temporary, so afterwards the table holds the only lasting
    // reference and closing the handle destroys the object.
    HANDLE a = handles::insert(std::make_shared<Counted>());
    HANDLE b = handles::insert(std::make_shared<Counted>());
    EXPECT_NE(a, b);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, INVALID_HANDLE_VALUE);
    // Handle values are multiples of 4, as on Windows, where programs may use the two low bits for
    // their own tags.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 4, 0u);
    // The pointer from get is dropped at the end of this statement. Kept in a variable, it would
    // hold the object alive past CloseHandle and upset the counts below.
    EXPECT_TRUE(handles::get<Counted>(a));
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_EQ(Counted::alive, 1);
    // A closed handle value must stop working at once: the second close fails and does not touch
    // b, which is still open.
    EXPECT_FALSE(CloseHandle(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_FAILED);  // not waitable
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(Folders, FollowTheSandbox) {
    ulvtest::Sandbox box;
    EXPECT_EQ(folders::windowsFolder(), box.dir() + "/root/etc/ulv");
    EXPECT_EQ(folders::machineRuntime(), box.dir() + "/root/run/ulv");
    EXPECT_EQ(folders::userConfig(), box.dir() + "/home/.config");
    EXPECT_EQ(folders::userData(), box.dir() + "/home/.local/share/ulv");
    // Unlike a plain path getter, userRuntime also makes the folder: the stat below must find it,
    // with access for the owner alone.
    std::string rt = folders::userRuntime();
    EXPECT_EQ(rt, box.dir() + "/run/ulv");
    struct stat st;
    ASSERT_EQ(stat(rt.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(folders::userTemp(), rt + "/tmp");
}

// Without XDG_RUNTIME_DIR the runtime folder is one that no other user can
// make first: the session folder when it is the user's alone, else one in
// the user's cache folder. A folder in $TMPDIR that another user made first
// changes nothing; a cache folder others could change is refused by name,
// before anything is made in it or in the folders above it.
TEST(Folders, RuntimeWithoutXdgIsOneNoOtherUserCanTakeFirst) {
    // Empty unless the tests run as root and a usable "nobody" account exists. The cases that need
    // a second owner are then passed over, while the rest still run.
    const auto other = ulvtest::otherUser();
    char host[256] = {};
    // One byte less than the array is offered, so the zero at its end survives even a host name
    // that fills the buffer.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    using Make = void (*)(const ulvtest::Sandbox&, const ulvtest::Identity*);
    auto session = [](const ulvtest::Sandbox& b) { return b.path("root/run/user/" + std::to_string(geteuid())); };
    struct Case {
        const char* what;
        Make make;
        const char* expected;  // below the sandbox; null: refused
        bool needsOtherUser = false;
        const char* cacheHome = nullptr;  // XDG_CACHE_HOME below the sandbox
    } cases[] = {
        {"the session folder",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity*) {
             // These functions capture nothing, because they must convert to the plain pointer
             // type Make. That is why the path is spelled out again here instead of calling
             // session.
             std::filesystem::create_directories(b.path("root/run/user/" + std::to_string(geteuid())));
             // The mode is set separately because the umask also shapes what create_directories
             // makes. Exactly 0700 and the user's own is what lets the session folder be chosen.
             chmod(b.path("root/run/user/" + std::to_string(geteuid())).c_str(), 0700);
         },
         "session"},
        {"a session folder open to others",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity*) {
             std::filesystem::create_directories(b.path("root/run/user/" + std::to_string(geteuid())));
             // Others can read this folder but not write to it, and that is already enough for it
             // to be passed over in favour of the cache folder.
             chmod(b.path("root/run/user/" + std::to_string(geteuid())).c_str(), 0755);
         },
         "cache"},
        {"no session folder", [](const ulvtest::Sandbox&, const ulvtest::Identity*) {}, "cache"},
        {"$TMPDIR/ulv-<uid> made first by another user",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity* o) {
             const std::string taken = b.path("tmp/ulv-" + std::to_string(geteuid()));
             std::filesystem::create_directories(taken);
             chmod(taken.c_str(), 0700);
             // A failed ASSERT in here leaves only this function, not the test, so the loop would
             // go on with a half-made case and report further failures.
             ASSERT_EQ(chown(taken.c_str(), o->uid, o->gid), 0);
         },
         "cache", true},
        {"a session folder of another user",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity* o) {
             const std::string dir = b.path("root/run/user/" + std::to_string(geteuid()));
             std::filesystem::create_directories(dir);
             chmod(dir.c_str(), 0700);
             ASSERT_EQ(chown(dir.c_str(), o->uid, o->gid), 0);
         },
         "cache", true},
        {"the cache folder made first by another user",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity* o) {
             std::filesystem::create_directories(b.path("home/.cache/ulv"));
             chmod(b.path("home/.cache/ulv").c_str(), 0777);
             ASSERT_EQ(chown(b.path("home/.cache/ulv").c_str(), o->uid, o->gid), 0);
         },
         nullptr, true},
        {"the cache folder a link into a folder open to all",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity*) {
             std::filesystem::create_directories(b.path("shared"));
             chmod(b.path("shared").c_str(), 0777);
             // The user owns both the link and its target, but anyone can rename or replace
             // entries in the 0777 target, so the cache folder is refused.
             ASSERT_EQ(symlink(b.path("shared").c_str(), b.path("home/.cache").c_str()), 0);
         },
         nullptr},
        {"a cache folder of another user",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity* o) {
             std::filesystem::create_directories(b.path("home/.cache"));
             // Here the home is the user's own and only .cache in it is not, which is refused.
             // When the home itself is another's, as in the next case, the home from the password
             // database is used instead.
             ASSERT_EQ(chown(b.path("home/.cache").c_str(), o->uid, o->gid), 0);
         },
         nullptr, true},
        // Another account's folders (kept across su) give way to the user's
        // own: nothing is made in them.
        {"a home of another user without a cache folder",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity* o) {
             std::filesystem::create_directories(b.path("home"));
             ASSERT_EQ(chown(b.path("home").c_str(), o->uid, o->gid), 0);
         },
         "passwd home", true},
        {"XDG_CACHE_HOME below a folder of another user",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity* o) {
             std::filesystem::create_directories(b.path("theirs"));
             // theirs/cache itself does not exist, and making it would mean writing in another
             // user's folder. The choice falls back to .cache in $HOME.
             ASSERT_EQ(chown(b.path("theirs").c_str(), o->uid, o->gid), 0);
         },
         "home", true, "theirs/cache"},
        {"XDG_CACHE_HOME a folder open to all",
         [](const ulvtest::Sandbox& b, const ulvtest::Identity*) {
             std::filesystem::create_directories(b.path("open"));
             // The folder is the user's own but open to all. This is refused outright, with no
             // fallback to $HOME, unlike a path below another user's folder.
             chmod(b.path("open").c_str(), 0777);
         },
         nullptr, false, "open"},
    };
    // Every entry below the sandbox with its owner and mode.
    auto tree = [](const ulvtest::Sandbox& b) {
        std::map<std::string, std::string> entries;
        // The iterator does not enter linked folders and lstat describes the link itself, so a
        // link counts as one entry. Times are not recorded; only new, removed, re-owned or
        // re-moded entries make two trees differ.
        for (const auto& e : std::filesystem::recursive_directory_iterator(b.dir())) {
            struct stat st;
            lstat(e.path().c_str(), &st);
            entries[e.path().string()] = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode);
        }
        return entries;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsOtherUser && !other) continue;
        ulvtest::Sandbox box;
        box.setEnv("XDG_RUNTIME_DIR", std::nullopt);
        box.setEnv("TMPDIR", box.path("tmp"));
        std::filesystem::create_directories(box.path("tmp"));
        chmod(box.path("tmp").c_str(), 01777);
        if (c.cacheHome) box.setEnv("XDG_CACHE_HOME", box.path(c.cacheHome));
        // Runs after the variables are set and before the snapshot below, so that the snapshot
        // already holds the case's own folders and any later difference comes from the calls under
        // test.
        c.make(box, other ? &*other : nullptr);
        // The host name is part of the folder name: on a host called "alpha" the default is
        // home/.cache/ulv/run-alpha below the sandbox.
        const std::string cache = box.path(c.cacheHome ? c.cacheHome : "home/.cache") + "/ulv/run-" + host;
        const auto before = tree(box);
        SetLastError(0);
        const std::string rt = folders::userRuntime();
        if (!c.expected) {
            EXPECT_EQ(rt, "");
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            EXPECT_EQ(folders::userRuntimePath(), cache);  // the name an error gives
            // Compared after userRuntimePath has run too, so neither that call nor the refused
            // userRuntime may have left anything behind.
            EXPECT_EQ(tree(box), before) << "a refused fallback made or changed folders";
            continue;
        }
        const std::string expected = c.expected;
        // The session folder gets a plain "/ulv", while each cache fallback ends in the host name.
        // pw_dir begins with a slash, so for a home of /root the path is
        // root/root/.cache/ulv/run-<host> below the sandbox.
        const std::string want = expected == "session"       ? session(box) + "/ulv"
                                 : expected == "passwd home" ? box.path("root") + getpwuid(geteuid())->pw_dir +
                                                                   "/.cache/ulv/run-" + host
                                 : expected == "home"        ? box.path("home/.cache/ulv/run-") + host
                                                             : cache;
        EXPECT_EQ(rt, want);
        if (expected == "passwd home" || expected == "home") {
            // The folder that was passed over: "theirs" when $HOME was used, and $HOME itself when
            // the password database's home was used. No path below it may be new.
            const std::string theirs = box.path(expected == "home" ? "theirs" : "home");
            for (const auto& [path, what] : tree(box))
                if (path.starts_with(theirs)) EXPECT_TRUE(before.count(path)) << path << " made in another's folder";
        }
        EXPECT_EQ(folders::userRuntimePath(), want);
        struct stat st;
        // lstat rather than stat, so that a link standing in for the folder fails the S_ISDIR
        // check.
        ASSERT_EQ(lstat(want.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(folders::userTemp(), want + "/tmp");
    }
}

// XDG_RUNTIME_DIR naming a folder that is not the user's own (another
// user's, kept across su; one that is gone; a file) is refused, and nothing
// is made there: root's runtime folder made in a user's session folder would
// refuse that user's own programs theirs.
TEST(Folders, RuntimeInAFolderNotTheUsersOwnIsRefusedAndNothingIsMade) {
    const auto other = ulvtest::otherUser();
    struct Case {
        const char* what;
        const char* folder;  // below the sandbox
        bool theirs, file;
    } cases[] = {
        {"another user's runtime folder", "theirs", true, false},
        {"a runtime folder that is gone", "gone/run", false, false},
        {"a file", "file", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.theirs && !other) continue;
        ulvtest::Sandbox box;
        const std::string run = box.path(c.folder);
        if (c.file) ASSERT_TRUE(ulvtest::writeFile(run, ""));
        if (c.theirs) {
            // The other user must be able to pass through the sandbox's top folder to reach its
            // own runtime folder in the last step.
            ASSERT_EQ(chmod(box.dir().c_str(), 0755), 0);
            ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
            ASSERT_EQ(chown(run.c_str(), other->uid, other->gid), 0);
        }
        box.setEnv("XDG_RUNTIME_DIR", run);
        SetLastError(0);
        EXPECT_EQ(folders::userRuntime(), "");
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // The temporary folder lies inside the runtime folder, so without the one there is no
        // other.
        EXPECT_EQ(folders::userTemp(), "");
        EXPECT_EQ(folders::userRuntimePath(), run + "/ulv");  // the name an error gives
        if (c.file) continue;
        std::error_code ec;
        if (!c.theirs) {
            // Looks at the top missing folder, which would have to exist before gone/run could, so
            // one check covers both.
            EXPECT_FALSE(std::filesystem::exists(box.path("gone"), ec));
            continue;
        }
        EXPECT_TRUE(std::filesystem::is_empty(run, ec));
        // Its user's own programs still have it.
        ulvtest::Child own({"/bin/sh", "-c", "mkdir \"$0/ulv\" && echo made", run}, {}, ulvtest::become, &*other);
        // sh takes the argument after its script as $0, so mkdir works in the other user's folder
        // and as that user. echo runs only if mkdir succeeded; otherwise the output ends and
        // readLine returns nullopt, which does not equal "made".
        EXPECT_EQ(own.readLine(), "made");
    }
}

TEST(Folders, PrivateDirRefusesALink) {
    ulvtest::Sandbox box;
    ASSERT_EQ(mkdir(box.path("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink(box.path("real").c_str(), box.path("link").c_str()), 0);
    // The target is the user's own folder, yet the link is refused. The last check accepts the
    // same folder under its real name, which shows that the link alone was the reason.
    EXPECT_FALSE(folders::makePrivateDir(box.path("link")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(folders::makePrivateDir(box.path("real")));
}

// The machine's kernel-object folder, whoever makes it first: sticky and open
// to all, owned by the machine's owner (root; the sandbox's owner here).
TEST(Folders, MachineRuntimeIsMadeAndCheckedInOnePlace) {
    const auto other = ulvtest::otherUser();
    struct Case {
        const char* what;
        void (*make)(const std::string& dir, const std::string& elsewhere, const void* other);
        bool accepted;
        bool needsOtherUser;
    } cases[] = {
        {"missing", [](const std::string&, const std::string&, const void*) {}, true, false},
        {"made 0755 before", [](const std::string& d, const std::string&, const void*) { mkdir(d.c_str(), 0755); }, true, false},
        {"not sticky", [](const std::string& d, const std::string&, const void*) { mkdir(d.c_str(), 0700), chmod(d.c_str(), 0777); }, true, false},
        {"a link", [](const std::string& d, const std::string& e, const void*) {
             // The target has the very mode and owner that would be accepted, so only its being
             // reached through a link can cause the refusal.
             mkdir(e.c_str(), 0700), chmod(e.c_str(), 01777), symlink(e.c_str(), d.c_str());
         }, false, false},
        {"a file", [](const std::string& d, const std::string&, const void*) { ulvtest::writeFile(d, ""); }, false, false},
        {"another user's", [](const std::string& d, const std::string&, const void* o) {
             auto* id = static_cast<const ulvtest::Identity*>(o);
             mkdir(d.c_str(), 0700), chmod(d.c_str(), 01777), chown(d.c_str(), id->uid, id->gid);
         }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsOtherUser && !other) continue;
        ulvtest::Sandbox box;
        const std::string dir = folders::machineRuntime();
        // Makes just the parent, so that each case decides alone what, if anything, stands at the
        // last part of the path.
        std::filesystem::create_directories(folders::machinePath("run"));
        c.make(dir, box.path("elsewhere"), other ? &*other : nullptr);
        SetLastError(0);
        EXPECT_EQ(folders::makeMachineRuntime(), c.accepted);
        HANDLE m = CreateMutexA(nullptr, FALSE, "Global\\in_the_machine_folder");
        struct stat st;
        if (c.accepted) {
            ASSERT_EQ(lstat(dir.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // The mask is 07777, not 0777, so that the sticky bit is compared as well. The folders
            // made beforehand as 0755 or 0777 must have been brought to this mode.
            EXPECT_EQ(st.st_mode & 07777, 01777u);
            EXPECT_EQ(st.st_uid, geteuid());
            EXPECT_NE(m, nullptr);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            // Refused, not quietly replaced by a private folder.
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            EXPECT_NE(lstat((folders::userRuntime() + "/global").c_str(), &st), 0);
        }
        if (m) CloseHandle(m);
    }
}

TEST(Folders, RootDefaultsToSlash) {
    ulvtest::Sandbox box;
    box.setEnv("ULV_ROOT", std::nullopt);
    EXPECT_EQ(folders::windowsFolder(), "/etc/ulv");
    box.setEnv("ULV_ROOT", "/");
    // A root of "/" must not double the slash: the result is /var/x, not //var/x.
    EXPECT_EQ(folders::machinePath("var/x"), "/var/x");
}
