// bxsetuphost's contract: arguments, exit codes, properties and the
// installer log, and every entry point run through it once.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "setupfixture.h"
#include "targetrig.h"

using namespace setuptest;

namespace {

// The fixture adds nothing to SetupTest. It only gives these tests a common name, so each test
// works through the helpers of setuptest, such as host(), run(), root() and share().
class Host : public SetupTest {};

TEST_F(Host, UsageErrorsExitTwo) {
    // Each row is a command line that must be refused as misuse. Its why is a fragment of the
    // expected message and doubles as the label when the exit code is wrong.
    struct row {
        std::vector<std::string> args;
        const char* why;
    } rows[] = {
        {{}, "no entry point"},
        {{"nosuchentry"}, "unknown entry point"},
        {{"connectto_server"}, "too few arguments"},
        {{"connectto_server", "a", "b"}, "too many arguments"},
        {{"startservice", "x", "yes", "0"}, "not a decimal number"},
        {{"startservice", "x", "0x1", "0"}, "not a decimal number"},
        {{"detectexchangeversion", "-4"}, "output buffer"},
        {{"importrules_w"}, "databases"},
        {{"exportrules_a", "x"}, "databases"},
        {{"--props"}, "--props needs"},
        {{"--bogus", "checkadsi"}, "unknown option"},
    };
    // Code 2 keeps misuse apart from an entry point that ran and failed, which gives 1. For
    // example startservice with 0x1 must end 2 and say "not a decimal number", so hexadecimal is
    // not accepted where a number is due.
    for (auto& r : rows) {
        // The program's own path goes first because run() takes the whole argument vector. The row
        // with no arguments therefore still starts the host, with nothing after its name.
        std::vector<std::string> argv{host()};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        auto res = run(argv);
        EXPECT_EQ(res.code, 2) << r.why;
        EXPECT_NE(res.err.find(r.why), std::string::npos) << res.err;
    }
}

TEST_F(Host, ResultDecidesTheExitCode) {
    // 1 is success for most rows, 0 for the shares and the installer actions.
    auto ok = run({host(), "bxsetuphlp_add_ini_mapping", "Brevonix", "bxprog.ini"});
    // This call uses the name with the bxsetuphlp_ prefix and the next ones leave it out, so both
    // spellings have to reach an entry point.
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, "result=1\n");
    // Same section as above, but a .txt name in place of the .ini one: the entry point returns 0,
    // which for this row means failure and exit code 1.
    auto fail = run({host(), "add_ini_mapping", "Brevonix", "bxprog.txt"});
    EXPECT_EQ(fail.code, 1);
    EXPECT_EQ(fail.out, "result=0\n");
    auto null = run({host(), "add_ini_mapping", "@null", "bxprog.ini"});
    EXPECT_EQ(null.code, 1);
    // The same printed result can mean opposite things. encpassMSI prints result=0 and exits 0,
    // while checkadsi below exits 1, and the table in EveryEntryPointRuns expects result=0 from it
    // too. A caller must go by the exit code and not by the number.
    auto msi = run({host(), "encpassMSI"});
    EXPECT_EQ(msi.code, 0);
    EXPECT_EQ(msi.out, "result=0\n");
    auto adsi = run({host(), "checkadsi"});
    EXPECT_EQ(adsi.code, 1);
}

TEST_F(Host, OutputBuffersArePrintedAndStayWithinTheirSize) {
    // An output buffer is given on the command line as its size, and is printed as out followed by
    // its argument position. Here the size is the second argument, hence out2.
    auto full = run({host(), "accountfromsidstring", "S-1-5-32-545", "64"});
    EXPECT_EQ(full.out, "out2=BUILTIN\\Users\nresult=1\n");
    // The size counts the terminating null: 5 leaves room for four characters, so BUILTIN\Users is
    // cut to BUIL. The result stays 1, so a cut text is not reported as a failure.
    auto cut = run({host(), "accountfromsidstring", "S-1-5-32-545", "5"});
    EXPECT_EQ(cut.out, "out2=BUIL\nresult=1\n");
    // Only two arguments are given, yet out3 is printed: the third parameter is an output that the
    // command line does not supply. It is shown even though the call itself ends with result 0.
    auto flag = run({host(), "checkinprocserver", "{0}", "x.so"});
    EXPECT_EQ(flag.code, 1);
    EXPECT_EQ(flag.out, "out3=1\nresult=0\n");
}

TEST_F(Host, PropertiesComeFromStdinAndGoBackPrivately) {
    std::string out = root() + "/props.out", log = root() + "/setup.log";
    // The dash makes the host read the properties from standard input, which is the second
    // argument of run().
    auto r = run({host(), "--props", "-", "--props-out", out, "--log", log, "encpassMSI"},
                 "OTHER=kept\nSMTPPASSWORD=secret\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string props = ulvtest::readFile(out);
    EXPECT_NE(props.find("OTHER=kept\n"), std::string::npos);
    // Read together with the next check: the name SMTPPASSWORD must still be in the output, but
    // its clear value must not. Looking for the value alone would also pass if the property were
    // dropped.
    EXPECT_EQ(props.find("secret"), std::string::npos);
    EXPECT_NE(props.find("SMTPPASSWORD="), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Compared as a whole, so a further line in the log, such as one that shows the password,
    // would fail the test.
    EXPECT_EQ(ulvtest::readFile(log), "EncryptPassword: success\n");
    // A property line without a name is refused before anything runs.
    auto bad = run({host(), "--props", "-", "encpassMSI"}, "=x\n");
    EXPECT_EQ(bad.code, 2);
}

// --props-out to standard output, a pipe or redirected into a file, holds
// the properties alone: the result line goes to standard error.
TEST_F(Host, PropertiesToStandardOutputComeAlone) {
    const std::string file = root() + "/props.out";
    auto piped = run({host(), "--props", "-", "--props-out", "/dev/stdout", "encpassMSI"}, "OTHER=kept\n");
    EXPECT_EQ(piped.code, 0) << piped.err;
    // Equality matters here. A result line mixed into standard output would be read as one more
    // property by whoever parses it, so the next check looks for it on standard error.
    EXPECT_EQ(piped.out, "OTHER=kept\n");
    EXPECT_NE(piped.err.find("result=0\n"), std::string::npos) << piped.err;
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        // The shell gets the host as $0, the target file as $1 and the name under test as $2. It
        // opens the file as the host's standard output before the host starts, so both names lead
        // to that already open file.
        auto redirected = run({"/bin/sh", "-c", "\"$0\" --props - --props-out \"$2\" encpassMSI >\"$1\"", host(),
                               file, name},
                              "OTHER=kept\n");
        EXPECT_EQ(redirected.code, 0) << redirected.err;
        EXPECT_EQ(ulvtest::readFile(file), "OTHER=kept\n");
        // The redirection covers the host's whole standard output, so anything seen here would
        // have come from elsewhere than the command under test.
        EXPECT_EQ(redirected.out, "");
        EXPECT_NE(redirected.err.find("result=0\n"), std::string::npos) << redirected.err;
    }
    // So does the log.
    auto logged = run({host(), "--props", "-", "--log", "/dev/stdout", "encpassMSI"}, "");
    EXPECT_EQ(logged.code, 0) << logged.err;
    EXPECT_EQ(logged.out, "EncryptPassword: success\n");
    EXPECT_NE(logged.err.find("result=0\n"), std::string::npos) << logged.err;
}

// --props-out onto every kind of name, under umask 022: a link's file gets
// the properties at 0600 and the link stays, a file with other names keeps
// them, a device or a FIFO's reader takes them, a socket or folder is refused
// with its name. --log appends under the same rules: another user's link or
// file in a shared sticky folder is refused, and a FIFO nobody reads fails
// it at once.
TEST_F(Host, PropertiesGoToEveryKindOfNameAsItIs) {
    // Each kind gets a folder of its own, so what one run leaves behind cannot change the outcome
    // of the next.
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        const std::string folder = root() + "/out-" + ulvtest::targetKindName(kind);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ulvtest::TargetRig rig(folder, kind, "props.out");
        // A kind that is not available is passed over with continue and not with GTEST_SKIP, which
        // would end the test and drop the remaining kinds.
        if (!rig.available()) continue;
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        // The child inherits this mask. Under 022 a plainly created file would come out as 0644,
        // so the 0600 expected below has to be the host's own doing. The old mask is put back
        // right after the run, before any check can leave the test.
        const mode_t old = umask(022);
        auto r = run({host(), "--props", "-", "--props-out", rig.name(), "encpassMSI"}, "OTHER=kept\n");
        umask(old);
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
            EXPECT_NE(rig.received().find("OTHER=kept\n"), std::string::npos);
        }
        if (rig.holdsContent()) {
            struct stat st {};
            ASSERT_EQ(stat(rig.file().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        if (kind == ulvtest::TargetKind::regular || kind == ulvtest::TargetKind::symlink) {
            // 0600 replaces the file's own 0640 (which check() would keep).
            EXPECT_EQ(r.code, 0) << r.err;
            struct stat ls {};
            ASSERT_EQ(lstat(rig.name().c_str(), &ls), 0);
            // Compared in both directions: a symlink must still be a link after the write, and a
            // regular file must not have turned into one. lstat is needed because stat would
            // follow the link.
            EXPECT_EQ(S_ISLNK(ls.st_mode), kind == ulvtest::TargetKind::symlink);
        } else {
            // The rig judges the other kinds from whether the run succeeded, with 0600 as the mode
            // to expect.
            EXPECT_TRUE(rig.check(r.code == 0, 0600)) << r.err;
        }
        if (rig.refused()) {
            // The name must be the one given on the command line, so the user can tell which
            // target was refused, and the rig supplies the reason that has to go with it.
            EXPECT_NE(r.err.find("cannot write " + rig.name() + ": "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(rig.reason()), std::string::npos) << r.err;
        }
    }

    // (A log makes no work folder, so it clears none a killed writer left.)
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        if (kind == ulvtest::TargetKind::deadwork) continue;
        const std::string folder = root() + "/log-" + ulvtest::targetKindName(kind);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ulvtest::TargetRig rig(folder, kind, "setup.log", "");
        if (!rig.available()) continue;
        SCOPED_TRACE(std::string("log ") + ulvtest::targetKindName(kind));
        auto r = run({host(), "--props", "-", "--log", rig.name(), "encpassMSI"}, "");
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
            // Unlike the search used for the properties, this asks for the exact text: one run
            // adds one line.
            EXPECT_EQ(rig.received(), "EncryptPassword: success\n");
        }
        // No mode is passed here, as 0600 is asked of the properties' file alone.
        EXPECT_TRUE(rig.check(r.code == 0)) << r.err;
        if (rig.refused()) {
            EXPECT_EQ(r.code, 2);
            EXPECT_NE(r.err.find("cannot write " + rig.name() + ": "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(rig.reason()), std::string::npos) << r.err;
        }
    }
    const std::string fifo = root() + "/fifo.log";
    // Opening a FIFO for writing normally waits until somebody opens it for reading. Nobody does
    // here, so the host has to notice that and end with 2 instead of hanging the installer.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto lonely = run({host(), "--props", "-", "--log", fifo, "encpassMSI"}, "");
    EXPECT_EQ(lonely.code, 2);
    EXPECT_NE(lonely.err.find("cannot write " + fifo + ": no reader"), std::string::npos) << lonely.err;
}

TEST_F(Host, AutoconfigureLogsOnlyTheServer) {
    // The share is made as faxsrv while the property below says FaxSrv, so the server has to be
    // found whatever the case of its name.
    std::string dir = share("faxsrv");
    touch(dir + "/remclient.ini", "[Config]\r\nInstallMode=2\r\n");
    std::string log = root() + "/setup.log";
    // CustomActionData holds fields separated by bars. The first is the server, and the other two
    // are values that must not reach the log.
    auto r = run({host(), "--props", "-", "--log", log, "autoconfigureclientfromfaxserverMSI"},
                 "CustomActionData=FaxSrv|admin|TopSecret\n");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string text = ulvtest::readFile(log);
    EXPECT_NE(text.find("AutoConfigureFromServer: configuring with FaxSrv"), std::string::npos) << text;
    EXPECT_NE(text.find("AutoConfigureFromServer: result 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("TopSecret"), std::string::npos);
    EXPECT_EQ(text.find("admin"), std::string::npos);
    // The setting keeps the server's name as the installer wrote it, not in the lower case of the
    // share.
    EXPECT_EQ(getstring("SOFTWARE\\Ulv FAX & VOICE\\bxform Options", "smtp"), "FaxSrv");
    // A failed configuration still answers 0 to the installer.
    auto missing = run({host(), "--props", "-", "--log", log, "autoconfigureclientfromfaxserverMSI"},
                       "CustomActionData=nohost||\n");
    EXPECT_EQ(missing.code, 0);
    // The log still holds the first run's lines, so this searches for "result 0", which that run,
    // ending in "result 1", did not write.
    EXPECT_NE(ulvtest::readFile(log).find("AutoConfigureFromServer: result 0"), std::string::npos);
}

// Every entry point once, against a sandbox with a fixture share.
TEST_F(Host, EveryEntryPointRuns) {
    std::string dir = share("faxsrv");
    touch(dir + "/bxserver.exe");
    touch(dir + "/bxexgway.exe");
    touch(dir + "/remclient.ini", "[Config]\r\nInstallMode=1\r\n");
    std::string folder = root() + "/folder";
    std::filesystem::create_directories(folder);
    std::string srv = "faxsrv";
    struct row {
        std::vector<std::string> args;
        int code;  // -1: 0 or 1 (depends on the machine's services)
        // The whole expected standard output, including the out lines. Rows with code -1 leave it
        // empty because it is not compared for them.
        std::string out;
    } rows[] = {
        {{"autoconfigureclientfromfaxserver", srv}, 0, "result=1\n"},
        {{"autoconfigureclientfromfaxserverMSI"}, 0, "result=0\n"},
        {{"add_ini_mapping", "Brevonix", "bxprog.ini"}, 0, "result=1\n"},
        {{"del_ini_mapping", "Brevonix", "bxprog.ini"}, 0, "result=1\n"},
        {{"connectto_server", srv}, 0, "result=1\n"},
        {{"connectto_server_gettype", srv, "8"}, 0, "out2=KVX\nresult=1\n"},
        {{"connectto_servermailbox_kvn", srv, "16", "64"}, 1, "out2=\nout3=\\\\faxsrv\\vorezazuz\nresult=0\n"},
        {{"connectto_exchange", srv, "8"}, 0, "out2=2000\nresult=1\n"},
        {{"setalternateserverfolders", srv}, 0, "result=1\n"},
        {{"getset_exchangemachinename", srv, "1", "0", "exch01", "32"}, 0, "out4=exch01\nresult=1\n"},
        {{"getset_exchangemachinename", srv, "1", "1", "", "32"}, 0, "out4=exch01\nresult=1\n"},
        {{"setdefaultsite", srv, "Site1"}, 0, "result=1\n"},
        {{"setservermachinename", srv}, 0, "result=1\n"},
        {{"set_exchangemachinename", srv, "exch01"}, 1, "result=0\n"},
        {{"isserviceinstalled", "ulvtest-no-such-service"}, -1, ""},
        {{"detectexchangeversion", "4"}, 1, "out1=\nresult=0\n"},
        {{"startservice", "ulvtest-no-such-service", "0", "0"}, 1, "result=0\n"},
        {{"stopservice", "ulvtest-no-such-service", "0", "0"}, 1, "result=0\n"},
        {{"setservicedisplayname", "ulvtest-no-such-service", "X"}, 1, "result=0\n"},
        {{"setservicedescription", "ulvtest-svc", "A description"}, 0, "result=1\n"},
        {{"startserviceanddependencies", "ulvtest-no-such-service", "0", "0"}, 1, "result=0\n"},
        {{"stopserviceanddependencies", "ulvtest-no-such-service", "0", "0"}, 1, "result=0\n"},
        {{"restartserviceanddependencies", "ulvtest-no-such-service", "0", "0"}, 1, "result=0\n"},
        {{"sharedirectory", "@null", "x", "", "0", "0"}, 1, "result=-1\n"},
        {{"setsecurityitem", folder, "5", "2", "0", "0", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0"}, 1,
         "result=0\n"},
        {{"addlocalsystemfoldersecurity_ntfs", folder}, -1, ""},
        {{"accountfromsidstring", "S-1-5-18", "64"}, 0, "out2=NT AUTHORITY\\SYSTEM\nresult=1\n"},
        {{"addsidtosecurity_ntfs", folder, "S-1-5-18", "0"}, 1, "result=0\n"},
        {{"checkadminprivs"}, -1, ""},
        {{"clientuninstallcleanup"}, 0, "result=1\n"},
        {{"encpass"}, 0, "result=1\n"},
        {{"encpassMSI"}, 0, "result=0\n"},
        {{"browseformachine", "0", "Pick", "64"}, 1, "out3=\nresult=0\n"},
        {{"isterminalserverinstalled"}, 1, "result=0\n"},
        {{"checkadsi"}, 1, "result=0\n"},
        {{"checkinprocserver", "{1}", "x.so"}, 1, "out3=1\nresult=0\n"},
    };
    // The rows share one sandbox, so their order counts. The first getset_exchangemachinename row
    // passes 0 and stores exch01; the next passes 1 and gets exch01 back without naming it.
    // Likewise del_ini_mapping removes what the row before it added.
    for (auto& r : rows) {
        std::vector<std::string> argv{host()};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        auto res = run(argv);
        if (r.code < 0) {
            // Either answer is fine, but 2 is not: the entry point must have been found and its
            // arguments accepted.
            EXPECT_TRUE(res.code == 0 || res.code == 1) << r.args[0] << ": " << res.code << " " << res.err;
            continue;
        }
        EXPECT_EQ(res.code, r.code) << r.args[0] << " " << res.err;
        EXPECT_EQ(res.out, r.out) << r.args[0];
    }
    // Checks what the rows left behind, beyond their own answers: the folder is recorded as a path
    // on the server's share, \\faxsrv\bxserver$\in once the escapes are read.
    EXPECT_EQ(getstring("software\\ulv fax & voice\\brevonix\\config", "alternate_in_directory"),
              "\\\\faxsrv\\bxserver$\\in");
}

}  // namespace

// --props-out as an ordinary user onto another user's 0666 file in a folder
// the user may not write: the file cannot become the user's at 0600, so
// nothing is written into it (the secret would stay readable by all).
TEST_F(Host, PropertiesAreNotWrittenIntoAFileThatCannotBecomeTheUsers) {
    // Root is needed to own the target file and to give a folder to uid 65534, and setpriv to run
    // the host as that user.
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    // The folder that holds root(), found by cutting the last part of the path: /a/b/root gives
    // /a/b.
    const std::string sandbox = root().substr(0, root().rfind('/'));
    // The other user must be able to pass through both folders. Otherwise the host would fail just
    // because it cannot reach the file, and the test would prove nothing about its mode.
    for (const std::string& d : {sandbox, root()}) ASSERT_EQ(chmod(d.c_str(), 0755), 0);
    const std::string folder = root() + "/closed", runtime = root() + "/nobody-run";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // The user gets a private runtime folder of their own, handed over below as XDG_RUNTIME_DIR,
    // so that the run does not depend on one of root's.
    ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    const std::string out = folder + "/props.out";
    touch(out, "root's\n");
    // Set with chmod because the umask does not apply to it. The file is now writable by the user
    // while its folder is not, so opening it would succeed but replacing it by another file would
    // not.
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    // The groups are cleared as well, since root's supplementary groups would otherwise stay with
    // the process and could grant it access.
    auto r = run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env",
                  "XDG_RUNTIME_DIR=" + runtime, host(), "--props", "-", "--props-out", out, "encpassMSI"},
                 "SMTPPASSWORD=secret\n");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("cannot write " + out + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    // The old text must be intact, which also rules out a file that was emptied before the
    // refusal.
    EXPECT_EQ(ulvtest::readFile(out), "root's\n");
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}
