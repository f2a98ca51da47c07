// The ulvreg tool, run as a program in a sandbox: add and query, value
// types, prompts, deletion, export and import, and a machine hive that the
// user cannot write.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "childprogram.h"
#include "foreignlock.h"
#include "otheruser.h"
#include "sandbox.h"
#include "smalldisk.h"
#include "targetrig.h"
#include "w32/error.h"
#include "w32/registry.h"
#include "w32/text.h"

using namespace w32;

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

class Tool : public ::testing::Test {
protected:
    // Runs ulvreg with the arguments, `input` on its standard input, as
    // another user when `uid` is given.
    Outcome ulvreg(const std::vector<std::string>& args, const std::string& input = "", int uid = -1) {
        const std::string program = ULV_PROGRAM_DIR "/ulvreg";
        const std::string in = sandbox.path("stdin"), out = sandbox.path("stdout"), err = sandbox.path("stderr");
        ulvtest::writeFile(in, input);
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fdIn = open(in.c_str(), O_RDONLY | O_CLOEXEC);
        int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Outcome run;
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fdIn, 0);
            dup2(fdOut, 1);
            dup2(fdErr, 2);
            if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                             setuid(static_cast<uid_t>(uid)) != 0))
                _exit(126);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(fdIn);
        close(fdOut);
        close(fdErr);
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
        run.out = ulvtest::readFile(out);
        run.err = ulvtest::readFile(err);
        return run;
    }

    std::string valueBytes(HKEY root, const char16_t* key, const char16_t* name, DWORD* type) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(root, key, 0, KEY_READ, &h) != 0) return "<no key>";
        std::string data(64, '\0');
        DWORD size = 64;
        LONG r = RegQueryValueExW(h, name, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size);
        RegCloseKey(h);
        return r == 0 ? data.substr(0, size) : "<no value>";
    }

    ulvtest::Sandbox sandbox;
};

std::string wide(std::u16string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2); }

TEST_F(Tool, AddThenQueryWithOtherCase) {
    Outcome r = ulvreg({"add", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config", "/v", "language",
                    "/d", "1033"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "The operation completed successfully.\n");
    r = ulvreg({"query", "hklm\\software\\ulv fax & voice\\brevonix client\\config", "/v", "LANGUAGE"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nHKEY_LOCAL_MACHINE\\software\\ulv fax & voice\\brevonix client\\config\n"
                         "    language    REG_SZ    1033\n"),
              std::string::npos)
        << r.out;
    DWORD type = 0;
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\Ulv FAX & VOICE\\Brevonix Client\\Config", u"language", &type),
              wide(std::u16string(u"1033\0", 5)));

    r = ulvreg({"query", "HKLM\\Software\\Nothing"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ERROR: The system was unable to find the specified registry key or value.\n");
    r = ulvreg({"query", "HKXX\\Software"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Invalid key name"), std::string::npos);
    EXPECT_EQ(ulvreg({"frobnicate", "HKLM\\x"}).code, 1);
}

TEST_F(Tool, AddStoresEachTypeAndQueryShowsIt) {
    struct Case {
        const char* type;
        const char* data;
        const char16_t* name;
        DWORD wantType;
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"REG_SZ", "text", u"sz", REG_SZ, wide(std::u16string(u"text\0", 5)), "sz    REG_SZ    text"},
        {"REG_EXPAND_SZ", "%HOME%\\x", u"ex", REG_EXPAND_SZ, wide(std::u16string(u"%HOME%\\x\0", 9)),
         "ex    REG_EXPAND_SZ    %HOME%\\x"},
        {"REG_MULTI_SZ", "a\\0bc", u"ms", REG_MULTI_SZ, wide(std::u16string(u"a\0bc\0\0", 6)),
         "ms    REG_MULTI_SZ    a\\0bc"},
        {"REG_DWORD", "1033", u"dw", REG_DWORD, std::string("\x09\x04\0\0", 4), "dw    REG_DWORD    0x409"},
        {"reg_dword", "0xFFFFFFFF", u"dx", REG_DWORD, std::string(4, '\xff'), "dx    REG_DWORD    0xffffffff"},
        {"REG_QWORD", "0x100000000", u"qw", REG_QWORD, std::string("\0\0\0\0\x01\0\0\0", 8),
         "qw    REG_QWORD    0x100000000"},
        {"REG_BINARY", "00ff10", u"bi", REG_BINARY, std::string("\x00\xff\x10", 3), "bi    REG_BINARY    00FF10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Outcome r = ulvreg({"add", "HKCU\\Software\\Types", "/v", text::utf16ToUtf8(c.name), "/t", c.type, "/d", c.data});
        ASSERT_EQ(r.code, 0) << r.err;
        DWORD type = 0;
        EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\Types", c.name, &type), c.bytes);
        EXPECT_EQ(type, c.wantType);
    }
    Outcome q = ulvreg({"query", "HKCU\\Software\\Types"});
    for (const auto& c : cases) EXPECT_NE(q.out.find(std::string("    ") + c.shown + "\n"), std::string::npos) << q.out;

    for (auto bad : std::vector<std::vector<std::string>>{{"/t", "REG_DWORD", "/d", "4294967296"},
                                                          {"/t", "REG_DWORD", "/d", "12ab"},
                                                          {"/t", "REG_BINARY", "/d", "abc"},
                                                          {"/t", "REG_WHATEVER", "/d", "1"}}) {
        std::vector<std::string> args = {"add", "HKCU\\Software\\Types", "/v", "bad"};
        args.insert(args.end(), bad.begin(), bad.end());
        Outcome r = ulvreg(args);
        EXPECT_EQ(r.code, 1) << bad[1];
        EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
    }
    DWORD type = 0;
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\Types", u"bad", &type), "<no value>");
}

TEST_F(Tool, PromptsUnlessForced) {
    ASSERT_EQ(ulvreg({"add", "HKCU\\Software\\P", "/v", "v", "/d", "one"}).code, 0);
    Outcome r = ulvreg({"add", "HKCU\\Software\\P", "/v", "v", "/d", "two"}, "n\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Value v exists, overwrite(Yes/No)?"), std::string::npos);
    EXPECT_NE(r.out.find("canceled"), std::string::npos);
    DWORD type = 0;
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\P", u"v", &type), wide(std::u16string(u"one\0", 4)));
    EXPECT_EQ(ulvreg({"add", "HKCU\\Software\\P", "/v", "v", "/d", "two"}, "yes\n").code, 0);
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\P", u"v", &type), wide(std::u16string(u"two\0", 4)));
    EXPECT_EQ(ulvreg({"add", "HKCU\\Software\\P", "/v", "v", "/d", "three", "/f"}).code, 0);
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\P", u"v", &type), wide(std::u16string(u"three\0", 6)));
    // No answer at all (end of input) changes nothing and is a failure.
    for (const auto& args : std::vector<std::vector<std::string>>{{"delete", "HKCU\\Software\\P"},
                                                                   {"delete", "HKCU\\Software\\P", "/v", "v"},
                                                                   {"delete", "HKCU\\Software\\P", "/va"},
                                                                   {"add", "HKCU\\Software\\P", "/v", "v", "/d", "four"}}) {
        Outcome r = ulvreg(args);
        EXPECT_EQ(r.code, 1) << args[0] << " " << args.size();
        EXPECT_NE(r.err.find("No answer"), std::string::npos) << r.err;
    }
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\P", u"v", &type), wide(std::u16string(u"three\0", 6)));
    const std::string file = sandbox.path("p.reg");
    ulvtest::writeFile(file, "keep");
    EXPECT_EQ(ulvreg({"export", "HKCU\\Software\\P", file}).code, 1);
    EXPECT_EQ(ulvtest::readFile(file), "keep");
}

TEST_F(Tool, ARefusedAddLeavesNoNewKey) {
    Outcome r = ulvreg({"add", "HKCU\\Software\\Long\\Name", "/v", std::string(REG_MAX_VALUE_NAME + 1, 'n'), "/d", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ERROR: The parameter is incorrect.\n");
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Long", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // The longest name is fine.
    r = ulvreg({"add", "HKCU\\Software\\Long\\Name", "/v", std::string(REG_MAX_VALUE_NAME, 'n'), "/d", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Tool, ExportRefusesNamesWithLineBreaks) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Breaks", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              0);
    DWORD v = 1;
    ASSERT_EQ(RegSetValueExW(h, u"two\nlines", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), 0);
    RegCloseKey(h);
    const std::string file = sandbox.path("breaks.reg");
    Outcome r = ulvreg({"export", "HKCU\\Software\\Breaks", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the value name \"two\\nlines\" under HKEY_CURRENT_USER\\Software\\Breaks holds a line break"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(access(file.c_str(), F_OK), -1);
}


TEST_F(Tool, DeleteValuesAndKeys) {
    for (const char* v : {"a", "b", "c"}) ASSERT_EQ(ulvreg({"add", "HKCU\\Software\\D", "/v", v, "/d", v}).code, 0);
    ASSERT_EQ(ulvreg({"add", "HKCU\\Software\\D", "/ve", "/d", "default"}).code, 0);
    ASSERT_EQ(ulvreg({"add", "HKCU\\Software\\D\\Sub\\Deeper"}).code, 0);
    EXPECT_EQ(ulvreg({"delete", "HKCU\\Software\\D", "/v", "A", "/f"}).code, 0);
    DWORD type = 0;
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\D", u"a", &type), "<no value>");
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\D", u"b", &type), wide(std::u16string(u"b\0", 2)));
    EXPECT_EQ(ulvreg({"delete", "HKCU\\Software\\D", "/ve", "/f"}).code, 0);
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\D", u"", &type), "<no value>");
    EXPECT_EQ(ulvreg({"delete", "HKCU\\Software\\D", "/v", "missing", "/f"}).code, 1);
    EXPECT_EQ(ulvreg({"delete", "HKCU\\Software\\D", "/va", "/f"}).code, 0);
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, u"Software\\D", u"c", &type), "<no value>");
    EXPECT_EQ(ulvreg({"delete", "HKCU\\Software\\D", "/f"}).code, 0);  // with its subkeys
    EXPECT_EQ(ulvreg({"query", "HKCU\\Software\\D"}).code, 1);
    EXPECT_EQ(ulvreg({"delete", "HKCU", "/f"}).code, 1);
}

TEST_F(Tool, ExportAndImportFiles) {
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\E\\Sub", "/v", "n", "/t", "REG_DWORD", "/d", "7"}).code, 0);
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\E", "/v", "s", "/d", "x \"y\""}).code, 0);
    const std::string file = sandbox.path("e.reg");
    Outcome r = ulvreg({"export", "HKLM\\Software\\E", file});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string bytes = ulvtest::readFile(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    // An existing file is kept unless confirmed or /y.
    ulvtest::writeFile(file, "keep");
    EXPECT_EQ(ulvreg({"export", "HKLM\\Software\\E", file}, "n\n").code, 0);
    EXPECT_EQ(ulvtest::readFile(file), "keep");
    EXPECT_EQ(ulvreg({"export", "HKLM\\Software\\E", file, "/y"}).code, 0);
    EXPECT_EQ(ulvtest::readFile(file), bytes);

    ASSERT_EQ(ulvreg({"delete", "HKLM\\Software\\E", "/f"}).code, 0);
    r = ulvreg({"import", file});
    EXPECT_EQ(r.code, 0) << r.err;
    DWORD type = 0;
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\E\\Sub", u"n", &type), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\E", u"s", &type), wide(std::u16string(u"x \"y\"\0", 6)));

    const std::string badFile = sandbox.path("bad.reg");
    ulvtest::writeFile(badFile, "Windows Registry Editor Version 5.00\n\n[HKLM\\Software\\F]\n\"v\"=dword:xyz\n");
    r = ulvreg({"import", badFile});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 4: "), std::string::npos) << r.err;
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\F", u"v", &type), "<no key>");
    // A file cut right after a continuation.
    ulvtest::writeFile(badFile, "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\F]\r\n"
                                "\"h\"=hex:01,\\\r\n");
    r = ulvreg({"import", badFile});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 4: continuation line missing"), std::string::npos) << r.err;
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\F", u"h", &type), "<no key>");
    // A dword of nine digits with a leading zero fits 32 bits; one that does
    // not fit refuses the whole file.
    ulvtest::writeFile(badFile, "Windows Registry Editor Version 5.00\n\n[HKLM\\Software\\G]\n\"v\"=dword:0ffffffff\n");
    r = ulvreg({"import", badFile});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\G", u"v", &type), std::string(4, '\xff'));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ulvtest::writeFile(badFile, "Windows Registry Editor Version 5.00\n\n[HKLM\\Software\\H]\n\"a\"=dword:1\n"
                                "\"v\"=dword:100000000\n");
    r = ulvreg({"import", badFile});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 5: "), std::string::npos) << r.err;
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\H", u"a", &type), "<no key>");
    EXPECT_EQ(ulvreg({"import", sandbox.path("missing.reg")}).code, 1);
}

// An export to standard output, redirected into a file or a pipe, holds the
// export alone: the program's own text goes to standard error (named as
// /dev/stdout or as the redirected file itself).
TEST_F(Tool, ExportToStandardOutputHoldsOnlyTheExport) {
    ASSERT_EQ(ulvreg({"add", "HKCU\\Software\\S", "/v", "v", "/d", "streamed"}).code, 0);
    const std::string reference = sandbox.path("reference.reg");
    ASSERT_EQ(ulvreg({"export", "HKCU\\Software\\S", reference}).code, 0);
    const std::string bytes = ulvtest::readFile(reference);
    ASSERT_GE(bytes.size(), 40u);
    const std::string out = sandbox.path("out.reg"), err = sandbox.path("err.txt");
    struct Case {
        const char* how;
        const char* shell;  // $0 ulvreg, $1 the output, $2 stderr's file, $3 the name exported to
        const char* name;   // "" for the output file's own name
    };
    const Case cases[] = {
        {"> file", "\"$0\" export 'HKCU\\Software\\S' \"$3\" /y >\"$1\" 2>\"$2\"", "/dev/stdout"},
        {"> file, /dev/fd/1", "\"$0\" export 'HKCU\\Software\\S' \"$3\" /y >\"$1\" 2>\"$2\"", "/dev/fd/1"},
        {"pipe", "\"$0\" export 'HKCU\\Software\\S' \"$3\" /y 2>\"$2\" | cat >\"$1\"", "/dev/stdout"},
        {"pipe, asked first", "echo y | \"$0\" export 'HKCU\\Software\\S' \"$3\" 2>\"$2\" | cat >\"$1\"",
         "/dev/stdout"},
        {">> file by its name", "\"$0\" export 'HKCU\\Software\\S' \"$1\" /y >>\"$1\" 2>\"$2\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        unlink(out.c_str());
        const std::string name = *c.name ? std::string(c.name) : out;
        const int code = ulvtest::runProgram(
            "/bin/sh", {"-c", c.shell, ULV_PROGRAM_DIR "/ulvreg", out, err, name}, [] {}, 30000);
        EXPECT_EQ(code, 0) << ulvtest::readFile(err);
        EXPECT_EQ(ulvtest::readFile(out), bytes);
        EXPECT_NE(ulvtest::readFile(err).find("The operation completed successfully."), std::string::npos)
            << ulvtest::readFile(err);
    }
    // Named elsewhere, the text stays on standard output.
    Outcome r = ulvreg({"export", "HKCU\\Software\\S", sandbox.path("other.reg"), "/y"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "The operation completed successfully.\n");
    EXPECT_EQ(ulvtest::readFile(sandbox.path("other.reg")), bytes);
}

// An export onto every kind of name, under a tight and a usual umask: a
// link's file gets the export and the link stays, a file with other names
// keeps them, a device (also as root) or a FIFO's reader takes the bytes and
// stays what it was, a socket or folder is refused with its name.
TEST_F(Tool, ExportWritesEveryKindOfTargetAsItIs) {
    ASSERT_EQ(ulvreg({"add", "HKCU\\Software\\T", "/v", "v", "/d", "exported"}).code, 0);
    const std::string reference = sandbox.path("reference.reg");
    ASSERT_EQ(ulvreg({"export", "HKCU\\Software\\T", reference}).code, 0);
    const std::string bytes = ulvtest::readFile(reference);
    ASSERT_FALSE(bytes.empty());
    for (mode_t mask : {mode_t(077), mode_t(022)}) {
        for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
            const std::string folder = sandbox.path("out" + std::to_string(mask) + ulvtest::targetKindName(kind));
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            ulvtest::TargetRig rig(folder, kind, "key.reg");
            if (!rig.available()) continue;
            SCOPED_TRACE(testing::Message() << ulvtest::targetKindName(kind) << " umask " << std::oct << mask);
            const mode_t old = umask(mask);
            Outcome r = ulvreg({"export", "HKCU\\Software\\T", rig.name(), "/y"});
            umask(old);
            if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
                EXPECT_EQ(rig.received(), bytes);
            }
            EXPECT_TRUE(rig.check(r.code == 0)) << r.err;
            if (rig.refused()) {
                EXPECT_EQ(r.code, 1);
                EXPECT_NE(r.err.find("ERROR: Cannot write " + rig.name() + ": "), std::string::npos) << r.err;
                EXPECT_NE(r.err.find(rig.reason()), std::string::npos) << r.err;
            }
            struct stat st {};
            if (kind == ulvtest::TargetKind::absent || kind == ulvtest::TargetKind::danglinglink) {
                ASSERT_EQ(stat(rig.file().c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
            }
        }
    }
}

TEST_F(Tool, MachineHiveReadOnlyForOtherUsers) {
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\RO", "/v", "v", "/d", "1"}).code, 0);
    const std::string dir = sandbox.path("root/etc/ulv/registry");
    int uid = -1;
    if (geteuid() == 0) {
        uid = 65534;  // nobody: may enter the sandbox, not write the hive
        chmod(sandbox.dir().c_str(), 0755);
    } else {
        chmod((dir + "/private/machine.db").c_str(), 0400);
        chmod((dir + "/private").c_str(), 0500);
        chmod(dir.c_str(), 0555);
    }
    Outcome q = ulvreg({"query", "HKLM\\Software\\RO", "/v", "v"}, "", uid);
    Outcome a = ulvreg({"add", "HKLM\\Software\\RO", "/v", "w", "/d", "2"}, "", uid);
    Outcome d = ulvreg({"delete", "HKLM\\Software\\RO", "/f"}, "", uid);
    chmod(dir.c_str(), 0755);
    chmod((dir + "/private").c_str(), 0700);
    chmod((dir + "/private/machine.db").c_str(), 0600);
    EXPECT_EQ(q.code, 0) << q.err;
    EXPECT_NE(q.out.find("    v    REG_SZ    1\n"), std::string::npos) << q.out;
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(a.err, "ERROR: Access is denied.\n");
    EXPECT_EQ(d.code, 1);
    EXPECT_EQ(d.err, "ERROR: Access is denied.\n");
    DWORD type = 0;
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, u"Software\\RO", u"w", &type), "<no value>");
}

TEST_F(Tool, AnotherUsersLocksDoNotStopMachineHiveChanges) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    const std::string dir = sandbox.path("root/etc/ulv/registry");
    // SQLite's lock bytes of a WAL hive: the write lock (120), the
    // checkpointer's, recovery's and readers' (to 127), the first opener's
    // (128).
    auto lockBytes = [](const std::string& file) { return ulvtest::ForeignLock::Request{file, false, false, {120}, 9}; };
    auto timedAdd = [&](const std::string& value, long* ms) {
        const auto start = std::chrono::steady_clock::now();
        Outcome r = ulvreg({"add", "HKLM\\Software\\Shared", "/v", value, "/d", value, "/f"});
        *ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        return r;
    };
    auto othersSee = [&](const std::string& value) {
        Outcome q = ulvreg({"query", "HKLM\\Software\\Shared", "/v", value}, "", ulvtest::ForeignLock::kUid);
        return q.code == 0 && q.out.find("    " + value + "    REG_SZ    " + value + "\n") != std::string::npos;
    };
    long ms = 0;
    ASSERT_EQ(timedAdd("a", &ms).code, 0);
    {
        // The files SQLite locks cannot be opened by another user; the copy
        // they read can, and locks on it touch nothing of the writer's.
        for (const char* file : {"/private/machine.db", "/private/machine.db-wal", "/private/machine.db-shm"}) {
            ulvtest::ForeignLock other(lockBytes(dir + file));
            EXPECT_FALSE(other.holds()) << file;
            EXPECT_EQ(other.error(), EACCES) << file << ": " << other.failedStep();
        }
        ulvtest::ForeignLock onCopy(lockBytes(dir + "/machine.db"));
        ASSERT_TRUE(onCopy.holds()) << onCopy.failedStep() << ": " << std::strerror(onCopy.error());
        Outcome r = timedAdd("b", &ms);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_LT(ms, 5000);  // alone about 0.05 s; stalled 10 s
        EXPECT_TRUE(othersSee("a"));
        EXPECT_TRUE(othersSee("b"));  // the copy follows each change
    }

    // An earlier installation's hive, open to all, its lock bytes held by
    // another user: the writer moves the hive into its own folder.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string file = "/machine.db" + std::string(suffix);
        ASSERT_EQ(rename((dir + "/private" + file).c_str(), (dir + file).c_str()), 0) << file;
        ASSERT_EQ(chmod((dir + file).c_str(), 0644), 0);
    }
    ASSERT_EQ(unlink((dir + "/private/machine.db.lock").c_str()), 0);
    ASSERT_EQ(rmdir((dir + "/private").c_str()), 0);
    EXPECT_TRUE(othersSee("b"));  // read as before until its writer comes
    ulvtest::ForeignLock onEarlier(lockBytes(dir + "/machine.db-shm"));
    ASSERT_TRUE(onEarlier.holds()) << onEarlier.failedStep() << ": " << std::strerror(onEarlier.error());
    for (const char* value : {"c", "d"}) {
        Outcome r = timedAdd(value, &ms);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_LT(ms, 5000) << value;
    }
    struct stat st {};
    ASSERT_EQ(stat((dir + "/private/machine.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(stat((dir + "/machine.db-shm").c_str(), &st), 0);  // the earlier files are gone
    EXPECT_NE(stat((dir + "/machine.db-wal").c_str(), &st), 0);
    for (const char* value : {"a", "b", "c", "d"}) EXPECT_TRUE(othersSee(value)) << value;
}

// Another user who watches a folder and, the moment a file appears in it
// (made or renamed there), opens it and read-locks all of it, holding every
// lock until the watcher ends: a child process as uid 65534.
class LockingWatcher {
public:
    explicit LockingWatcher(const std::string& folder) {
        int ready[2], stop[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        if (pipe2(stop, O_CLOEXEC) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(stop[1]);
            run(folder, ready[1], stop[0]);
        }
        close(ready[1]);
        close(stop[0]);
        stop_ = stop[1];
        char c = 0;
        struct pollfd p {ready[0], POLLIN, 0};
        watching_ = pid_ > 0 && poll(&p, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }
    ~LockingWatcher() { files(); }
    LockingWatcher(const LockingWatcher&) = delete;
    LockingWatcher& operator=(const LockingWatcher&) = delete;

    bool watching() const { return watching_; }
    // Ends the watcher: how many files it opened and locked (-1 when it failed).
    int files() {
        if (stop_ >= 0) close(stop_);
        stop_ = -1;
        if (pid_ <= 0) return -1;
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) < 250 ? WEXITSTATUS(status) : -1;
    }

private:
    // Only system calls between fork and _exit.
    [[noreturn]] static void run(const std::string& folder, int ready, int stop) {
        if (setgroups(0, nullptr) != 0 || setresgid(ulvtest::kOtherUid, ulvtest::kOtherUid, ulvtest::kOtherUid) != 0 ||
            setresuid(ulvtest::kOtherUid, ulvtest::kOtherUid, ulvtest::kOtherUid) != 0)
            _exit(251);
        const int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (in < 0 || inotify_add_watch(in, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) _exit(252);
        (void)!write(ready, "y", 1);
        int locked = 0;
        alignas(struct inotify_event) char events[4096];
        for (;;) {
            struct pollfd p[2] = {{in, POLLIN, 0}, {stop, POLLIN, 0}};
            if (poll(p, 2, -1) < 0) continue;
            const ssize_t n = read(in, events, sizeof events);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof *e + e->len);
                if (e->len == 0) continue;
                char path[4096];
                const std::size_t dir = folder.size(), name = std::strlen(e->name);
                if (dir + 1 + name >= sizeof path) continue;
                std::memcpy(path, folder.data(), dir);
                path[dir] = '/';
                std::memcpy(path + dir + 1, e->name, name + 1);
                const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);  // kept open: the locks stay
                struct flock whole {};
                whole.l_type = F_RDLCK;
                whole.l_whence = SEEK_SET;
                if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0 && locked < 249) ++locked;
            }
            if (p[1].revents) _exit(locked);
        }
    }

    pid_t pid_ = -1;
    int stop_ = -1;
    bool watching_ = false;
};

// Another user who locks every file the moment it appears in the copy's
// folder holds no change up, and each change reaches other users once it
// is reported done.
TEST_F(Tool, AnotherUserLockingEachNewFileOfTheCopysFolderStallsNoChange) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\Watched", "/v", "first", "/d", "first", "/f"}).code, 0);
    LockingWatcher watcher(sandbox.path("root/etc/ulv/registry"));
    ASSERT_TRUE(watcher.watching());
    for (int i = 0; i < 6; ++i) {
        const std::string value = "v" + std::to_string(i);
        const auto start = std::chrono::steady_clock::now();
        Outcome r = ulvreg({"add", "HKLM\\Software\\Watched", "/v", value, "/d", value, "/f"});
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_LT(ms, 5000) << value;  // alone well under a second; stalled, the 30 s busy wait
        Outcome q = ulvreg({"query", "HKLM\\Software\\Watched", "/v", value}, "", ulvtest::kOtherUid);
        EXPECT_NE(q.out.find("    " + value + "    REG_SZ    " + value + "\n"), std::string::npos)
            << value << ": " << q.err;
    }
    EXPECT_GT(watcher.files(), 0);  // it did lock what appeared there
}

// Root's first write under a hardened umask: the folders other users pass
// to reach the copy are 0755 all the same, and they read the value.
TEST_F(Tool, TheMachineHivesFoldersAreOpenToOtherUsersWhateverTheUmask) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    for (mode_t mask : {mode_t(077), mode_t(027)}) {
        std::error_code ec;
        std::filesystem::remove_all(sandbox.path("root/etc"), ec);
        const mode_t before = umask(mask);
        Outcome r = ulvreg({"add", "HKLM\\Software\\Masked", "/v", "v", "/d", "1", "/f"});
        umask(before);
        ASSERT_EQ(r.code, 0) << mask << ": " << r.err;
        for (const char* folder : {"root/etc", "root/etc/ulv", "root/etc/ulv/registry"}) {
            struct stat st {};
            ASSERT_EQ(stat(sandbox.path(folder).c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 07777, 0755u) << std::oct << mask << ": " << folder;
        }
        Outcome q = ulvreg({"query", "HKLM\\Software\\Masked", "/v", "v"}, "", ulvtest::kOtherUid);
        EXPECT_EQ(q.code, 0) << std::oct << mask << ": " << q.err;
        EXPECT_NE(q.out.find("    v    REG_SZ    1\n"), std::string::npos) << q.out;
    }
}

// A change the copy for other users could not take (the disk was full) is
// not theirs for good: it reaches them once there is room again, when a
// writer next opens the hive or at RegFlushKey.
TEST_F(Tool, AChangeTheCopyCouldNotTakeReachesOtherUsersOnceThereIsRoom) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    ulvtest::SmallDisk disk(sandbox.path("root/etc"), "256k");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs of its own here (needs root and a private mount namespace)";
    auto othersSee = [&](const std::string& value) {
        Outcome q = ulvreg({"query", "HKLM\\Software\\Full", "/v", value}, "", ulvtest::ForeignLock::kUid);
        return q.code == 0 && q.out.find("    " + value + "    REG_SZ    " + value + "\n") != std::string::npos;
    };
    const std::string filler = sandbox.path("root/etc/filler");
    // Fills the disk but for three pages: room for a change in the hive's
    // log, none for a copy of the hive.
    auto fill = [&] {
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string block(4096, 'f');
        off_t size = 0;
        for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
        const bool ok = size > 3 * 4096 && ftruncate(fd, size - 3 * 4096) == 0;
        close(fd);
        return ok;
    };
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\Full", "/v", "a", "/d", "a", "/f"}).code, 0);
    ASSERT_TRUE(othersSee("a"));

    // The hive takes each change, and ulvreg says other users do not see it.
    const std::string file = sandbox.path("in.reg");
    ASSERT_TRUE(ulvtest::writeFile(file, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Full]\r\n\"i\"=\"i\"\r\n"));
    const std::vector<std::string> changes[] = {
        {"add", "HKLM\\Software\\Full", "/v", "b", "/d", "b", "/f"},
        {"delete", "HKLM\\Software\\Full", "/v", "a", "/f"},
        {"import", file},
    };
    for (const auto& change : changes) {
        ASSERT_TRUE(fill());  // three pages free again for each
        Outcome r = ulvreg(change);
        EXPECT_EQ(r.code, 3) << change[0] << ": " << r.err;
        EXPECT_EQ(r.out, "") << change[0];
        EXPECT_NE(r.err.find("ERROR: The machine setting was stored, but other users do not see it yet"),
                  std::string::npos)
            << change[0] << ": " << r.err;
    }
    EXPECT_FALSE(othersSee("b"));
    EXPECT_TRUE(othersSee("a"));
    ASSERT_EQ(unlink(filler.c_str()), 0);
    ASSERT_EQ(ulvreg({"query", "HKLM\\Software\\Full"}).code, 0);  // a writer opens the hive, changes nothing
    EXPECT_TRUE(othersSee("b"));

    ASSERT_TRUE(fill());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Full", 0, KEY_ALL_ACCESS, &key), 0);
    const std::u16string c = u"c";
    ASSERT_EQ(RegSetValueExW(key, u"c", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.c_str()), 4), 0);
    EXPECT_FALSE(othersSee("c"));
    EXPECT_NE(RegFlushKey(key), 0);  // still no room: the flush says so
    ASSERT_EQ(unlink(filler.c_str()), 0);
    EXPECT_EQ(RegFlushKey(key), 0);
    EXPECT_TRUE(othersSee("c"));
    RegCloseKey(key);
}

// Listing a key's values index after index while another process (here
// ulvreg) changes them in between: each next index is counted in the key as
// it is then, also after a rename, a name that differs only in case, the
// listing's own deletions (as the cover list's clean-up does), another key
// listed in between and the key closed and opened again.
TEST_F(Tool, ListingValuesByIndexFollowsAnotherProcesssChanges) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("v" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    std::string both = "REGEDIT4\r\n";
    for (const char* key : {"List", "Other"}) {
        both += std::string("\r\n[HKEY_CURRENT_USER\\Software\\") + key + "]\r\n";
        for (const auto& n : names) both += "\"" + n + "\"=\"" + n + "\"\r\n";
    }
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("both.reg"), both));
    ASSERT_EQ(ulvreg({"import", sandbox.path("both.reg")}).code, 0);
    HKEY h = nullptr, other = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\List", 0, KEY_ALL_ACCESS, &h), 0);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, KEY_READ, &other), 0);
    auto at = [](HKEY key, DWORD index) {
        char buf[32];
        DWORD cch = sizeof buf;
        const LONG r = RegEnumValueA(key, index, buf, &cch, nullptr, nullptr, nullptr, nullptr);
        return r == 0 ? std::string(buf, cch) : "<" + std::to_string(r) + ">";
    };
    const std::string file = sandbox.path("rename.reg");
    ASSERT_TRUE(ulvtest::writeFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\List]\r\n\"v03\"=-\r\n"
                                         "\"w03\"=\"renamed\"\r\n"));
    struct Step {
        const char* what;
        std::function<void()> change;  // between index-1 and index
        DWORD index;
        const char* expected;
    };
    const Step steps[] = {
        {"another process deletes one before", [&] { ulvreg({"delete", "HKCU\\Software\\List", "/v", "v01", "/f"}); },
         5, "v06"},
        {"another process renames one before to after",
         [&] { ulvreg({"import", file}); }, 6, "v08"},
        {"another process adds one differing only in case",
         [&] { ulvreg({"add", "HKCU\\Software\\List", "/v", "V02", "/d", "x", "/f"}); }, 7, "v09"},
        {"another key listed in between", [&] { EXPECT_EQ(at(other, 3), "v03"); }, 8, "v10"},
        {"the key closed and opened again",
         [&] {
             RegCloseKey(h);
             ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\List", 0, KEY_ALL_ACCESS, &h), 0);
         },
         9, "v11"},
        {"this process deletes the one given last", [&] { ASSERT_EQ(RegDeleteValueA(h, "v11"), 0); }, 9, "v12"},
        {"another process deletes the one that would come next",
         [&] { ulvreg({"delete", "HKCU\\Software\\List", "/v", "v13", "/f"}); }, 10, "v14"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NE(at(h, step.index - 1).front(), '<');
        step.change();
        EXPECT_EQ(at(h, step.index), step.expected);
    }
    // Deleting each value as it is listed, index 0 every time, empties the key.
    for (int i = 0; i < 30; ++i) {
        const std::string name = at(h, 0);
        if (name.front() == '<') break;
        ASSERT_EQ(RegDeleteValueA(h, name.c_str()), 0) << name;
    }
    EXPECT_EQ(at(h, 0), "<" + std::to_string(ERROR_NO_MORE_ITEMS) + ">");
    RegCloseKey(h);
    RegCloseKey(other);
}

// The machine hive where another user may swap a folder or a link on the
// way to it is refused, and nothing is made or replaced where that user's
// names lead; a sticky folder open to all (as /tmp) above root's own is no
// such place.
TEST_F(Tool, TheMachineHiveIsRefusedWhereAnotherUserMaySwapItsFolders) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string before = std::getenv("ULV_ROOT") ? std::getenv("ULV_ROOT") : "";
    const std::string elsewhere = sandbox.path("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_TRUE(ulvtest::writeFile(elsewhere + "/machine.db", "someone's"));
    const uid_t other = ulvtest::kOtherUid;
    struct Place {
        const char* what;
        mode_t mode;  // of the folder that holds the machine's root
        bool othersRoot;
        bool othersLink;  // etc/ulv/registry is the other user's link to `elsewhere`
        bool refused;
    };
    const Place places[] = {
        {"a folder all may write", 0777, false, false, true},
        {"a group's folder", 0775, false, false, true},
        {"the other user's root", 0755, true, false, true},
        {"the other user's link", 01777, true, true, true},
        {"a sticky folder all may write", 01777, false, false, false},
    };
    int n = 0;
    for (const Place& p : places) {
        const std::string holder = sandbox.path("holder" + std::to_string(n++));
        const std::string root = holder + "/root";
        ASSERT_EQ(mkdir(holder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(holder.c_str(), p.mode), 0);
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        if (p.othersLink) {
            ASSERT_EQ(mkdir((root + "/etc").c_str(), 0755), 0);
            ASSERT_EQ(mkdir((root + "/etc/ulv").c_str(), 0755), 0);
            ASSERT_EQ(symlink(elsewhere.c_str(), (root + "/etc/ulv/registry").c_str()), 0);
            ASSERT_EQ(lchown((root + "/etc/ulv/registry").c_str(), other, other), 0);
            for (const char* f : {"/etc/ulv", "/etc", ""}) ASSERT_EQ(chown((root + f).c_str(), other, other), 0);
        } else if (p.othersRoot) {
            ASSERT_EQ(chown(root.c_str(), other, other), 0);
        }
        sandbox.setEnv("ULV_ROOT", root);
        Outcome r = ulvreg({"add", "HKLM\\Software\\Swapped", "/v", "v", "/d", "1", "/f"});
        sandbox.setEnv("ULV_ROOT", before);
        if (p.refused) {
            EXPECT_EQ(r.code, 1) << p.what << ": " << r.err;
            EXPECT_NE(r.err.find("Access is denied."), std::string::npos) << p.what << ": " << r.err;
            struct stat st {};
            EXPECT_NE(lstat((root + "/etc/ulv/registry/private").c_str(), &st), 0) << p.what;
        } else {
            EXPECT_EQ(r.code, 0) << p.what << ": " << r.err;
        }
    }
    EXPECT_EQ(ulvtest::readFile(elsewhere + "/machine.db"), "someone's");
    struct stat st {};
    EXPECT_NE(lstat((elsewhere + "/private").c_str(), &st), 0);
}

// The default SQLite file system of a reader process, through which the
// test replaces the machine hive's copy at the moment SQLite opens it: the
// second open of the copy (the reader taking up a replaced one) asks the
// test (over a pipe) and waits for its answer before it goes on.
namespace replacing {

sqlite3_vfs* unixVfs = nullptr;
sqlite3_vfs vfs;
int ask = -1, answer = -1;
int opens = 0;

bool request(char what) {
    if (::write(ask, &what, 1) != 1) return false;
    pollfd p{answer, POLLIN, 0};
    char reply = 0;
    return ::poll(&p, 1, 60000) == 1 && ::read(answer, &reply, 1) == 1;
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    if (name && (flags & SQLITE_OPEN_MAIN_DB) && std::string_view(name).ends_with("/machine.db") && ++opens == 2)
        request('a');
    return unixVfs->xOpen(unixVfs, name, file, flags, outFlags);
}

void install() {
    unixVfs = sqlite3_vfs_find(nullptr);
    vfs = *unixVfs;
    vfs.zName = "replacing";
    vfs.xOpen = open;
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace replacing

// A reader that holds the copy open while root replaces it: a replaced copy
// is replaced again between the reader's look at the new file and SQLite's
// open of it, and the next copy comes under the inode number of the file the
// reader looked at (as ext4 gives a freed number again; here that very file,
// rewritten, is moved back). The reader takes up the newest copy all the same.
TEST_F(Tool, AReaderHoldingTheCopyFollowsReplacementsThatReuseItsInodeNumber) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    const std::string copy = sandbox.path("root/etc/ulv/registry/machine.db");
    const std::string pinned = sandbox.path("held-copy");
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\Held", "/v", "v", "/d", "1", "/f"}).code, 0);
    struct stat looked {};  // the copy the reader looks at when it takes up the second one

    int toTest[2], toReader[2];
    ASSERT_EQ(::pipe2(toTest, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(toReader, O_CLOEXEC), 0);
    bool served = true;
    ino_t reused = 0;
    std::thread root([&] {
        for (char what; ::read(toTest[0], &what, 1) == 1;) {
            if (what == 'p') {
                served &= ulvreg({"add", "HKLM\\Software\\Held", "/v", "v", "/d", "2", "/f"}).code == 0;
                served &= ::link(copy.c_str(), pinned.c_str()) == 0 && ::stat(copy.c_str(), &looked) == 0;
            } else if (what == 'a') {
                served &= ulvreg({"add", "HKLM\\Software\\Held", "/v", "v", "/d", "3", "/f"}).code == 0;
            } else {
                served &= ulvreg({"add", "HKLM\\Software\\Held", "/v", "v", "/d", "4", "/f"}).code == 0;
                const std::string newest = ulvtest::readFile(copy);
                const int fd = ::open(pinned.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                served &= fd >= 0 && ::write(fd, newest.data(), newest.size()) == ssize_t(newest.size());
                if (fd >= 0) ::close(fd);
                served &= ::rename(pinned.c_str(), copy.c_str()) == 0;
                struct stat st {};
                if (::stat(copy.c_str(), &st) == 0) reused = st.st_ino;
            }
            served &= ::write(toReader[1], "k", 1) == 1;
        }
    });
    const int read = ulvtest::asOtherUser([&] {
        replacing::ask = toTest[1];
        replacing::answer = toReader[0];
        replacing::install();
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Held", 0, KEY_READ, &h) != 0) return 97;
        auto value = [h] {  // one transaction, which takes up a replaced copy first
            char16_t data[8] = {};
            DWORD size = sizeof data - 2;
            const LONG r = RegQueryValueExW(h, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
            return r == 0 && data[0] >= u'0' && data[0] <= u'9' ? data[0] - u'0' : 0;
        };
        const int first = value();
        if (!replacing::request('p')) return 98;
        const int second = value();
        if (replacing::opens != 2 || !replacing::request('b')) return 90 + replacing::opens;
        const int third = value();
        RegCloseKey(h);
        return first * 25 + second * 5 + third;  // base 5, clear of 128 + a signal
    });
    ::close(toTest[1]);
    root.join();
    for (int fd : {toTest[0], toReader[0], toReader[1]}) ::close(fd);
    EXPECT_TRUE(served);
    EXPECT_EQ(reused, looked.st_ino);
    // The first copy, the one made while SQLite opened the second, the newest.
    EXPECT_EQ(read, 1 * 25 + 3 * 5 + 4);
}

// The copy for other users, cut short, overwritten or lost (a crash before
// it reached the disk), is made again by the next writer that opens the
// hive, even one that changes nothing.
TEST_F(Tool, ADamagedCopyIsMadeAgainByTheNextWriter) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    const std::string copy = sandbox.path("root/etc/ulv/registry/machine.db");
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\Kept", "/v", "a", "/d", "a", "/f"}).code, 0);
    const std::string whole = ulvtest::readFile(copy);
    ASSERT_GT(whole.size(), 4096u);
    const std::pair<const char*, std::string> damages[] = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"zeros", std::string(whole.size(), '\0')},
        {"other bytes", std::string(whole.size(), 'x')},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : damages) {
        ASSERT_TRUE(ulvtest::writeFile(copy, bytes)) << what;
        ASSERT_EQ(ulvreg({"query", "HKLM\\Software\\Kept"}).code, 0) << what;
        Outcome q = ulvreg({"query", "HKLM\\Software\\Kept", "/v", "a"}, "", ulvtest::ForeignLock::kUid);
        EXPECT_EQ(q.code, 0) << what << ": " << q.err;
        EXPECT_NE(q.out.find("    a    REG_SZ    a\n"), std::string::npos) << what;
    }
}

// A writer killed after it made the new copy in its private folder and
// before the rename leaves that file and the older copy in place: the next
// writer makes the copy again over the stale file.
TEST_F(Tool, AWriterKilledBeforeItsCopyWasInPlaceIsMendedByTheNext) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(sandbox.dir().c_str(), 0755), 0);
    const std::string copy = sandbox.path("root/etc/ulv/registry/machine.db");
    const std::string stale = sandbox.path("root/etc/ulv/registry/private/copy.db.new");
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\Killed", "/v", "a", "/d", "a", "/f"}).code, 0);
    const std::string older = ulvtest::readFile(copy);
    ASSERT_EQ(ulvreg({"add", "HKLM\\Software\\Killed", "/v", "b", "/d", "b", "/f"}).code, 0);
    ASSERT_TRUE(ulvtest::writeFile(copy, older));
    const struct timespec past[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), past, 0), 0);
    ASSERT_TRUE(ulvtest::writeFile(stale, ulvtest::readFile(copy).substr(0, 1000)));
    auto othersSee = [&](const char* v) {
        Outcome q = ulvreg({"query", "HKLM\\Software\\Killed", "/v", v}, "", ulvtest::kOtherUid);
        return q.code == 0;
    };
    ASSERT_FALSE(othersSee("b"));
    ASSERT_EQ(ulvreg({"query", "HKLM\\Software\\Killed"}).code, 0);  // the next writer opens the hive
    EXPECT_TRUE(othersSee("b"));
    struct stat st {};
    EXPECT_NE(lstat(stale.c_str(), &st), 0);
    ASSERT_TRUE(ulvtest::writeFile(stale, "left by a killed writer"));
    EXPECT_EQ(ulvreg({"add", "HKLM\\Software\\Killed", "/v", "c", "/d", "c", "/f"}).code, 0);
    EXPECT_TRUE(othersSee("c"));
    EXPECT_NE(lstat(stale.c_str(), &st), 0);
}

TEST_F(Tool, ADamagedHiveIsReportedAsCorrupt) {
    ASSERT_TRUE(ulvtest::writeFile(sandbox.path("home/.config/ulv/registry/user.db"), std::string(5000, 'x')));
    chmod(sandbox.path("home/.config/ulv/registry").c_str(), 0700);
    const std::string file = sandbox.path("in.reg");
    ulvtest::writeFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"a\"=\"b\"\r\n");
    for (const auto& args : std::vector<std::vector<std::string>>{{"query", "HKCU\\Software"},
                                                                   {"add", "HKCU\\Software\\X", "/v", "a", "/d", "b"},
                                                                   {"delete", "HKCU\\Software", "/f"},
                                                                   {"export", "HKCU\\Software", sandbox.path("out.reg")},
                                                                   {"import", file}}) {
        Outcome r = ulvreg(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("The registry is corrupted."), std::string::npos) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(sandbox.path("home/.config/ulv/registry/user.db")), std::string::npos) << r.err;
    }
}

}  // namespace
