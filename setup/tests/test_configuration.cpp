// Client configuration from remclient.ini, the ini-file mapping and the
// server probes and settings, called in process against a sandbox.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "bxsetuphlp/exports.h"
#include "fifoguard.h"
#include "setupfixture.h"
#include "w32/profile.h"
#include "w32/system.h"

using namespace setuptest;

namespace {

constexpr const char* kConfig = "SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
constexpr const char* kOptions = "SOFTWARE\\Ulv FAX & VOICE\\bxform Options";

class Configuration : public SetupTest {};

// Mode 2 takes the fax server itself as mail host with port 25, whatever the ini file says. Mode 3
// takes the file's trimmed values, with the fax server in place of localhost and 25 for a missing
// port. Mode 0 writes neither. A rejected value makes the result 0 but does not hold back the
// others: port 70000 is dropped while mail.example is still written.
TEST_F(Configuration, RemclientIniCases) {
    struct row {
        const char* ini;
        int result;
        unsigned mode;
        const char* smtp;  // nullptr: not written
        const char* port;
    } rows[] = {
        {"[Config]\r\nInstallMode=2\r\n[Email2FaxGateway]\r\nsmtpserver=mail.example\r\nsmtpport=587\r\n", 1, 2, "faxsrv",
         "25"},
        {"[Config]\r\nInstallMode=3\r\n[Email2FaxGateway]\r\nsmtpserver=LOCALHOST\r\n", 1, 3, "faxsrv", "25"},
        {"[Config]\r\nInstallMode=3\r\n[Email2FaxGateway]\r\nsmtpserver=  mail.example  \r\nsmtpport=2525\r\n", 1, 3,
         "mail.example", "2525"},
        {"[Config]\r\nInstallMode=3\r\n[Email2FaxGateway]\r\nsmtpserver=10.0.0.5\r\n", 1, 3, "10.0.0.5", "25"},
        {"[Config]\r\nInstallMode=0\r\n[Email2FaxGateway]\r\nsmtpserver=mail.example\r\n", 1, 0, nullptr, nullptr},
        {"[Config]\r\n", 1, 0, nullptr, nullptr},
        {"[Config]\r\nInstallMode=2x\r\n", 1, 2, "faxsrv", "25"},
        {"[Config]\r\nInstallMode=abc\r\n", 1, 0, nullptr, nullptr},
        // Unauthenticated input: what is no host name or port is not written.
        {"[Config]\r\nInstallMode=3\r\n[Email2FaxGateway]\r\nsmtpserver=evil;host\r\nsmtpport=25\r\n", 0, 3, nullptr,
         "25"},
        {"[Config]\r\nInstallMode=3\r\n[Email2FaxGateway]\r\nsmtpserver=mail.example\r\nsmtpport=70000\r\n", 0, 3,
         "mail.example", nullptr},
    };
    for (auto& r : rows) {
        // Clears the registry, or a value written by an earlier row would pass for one written by
        // this row.
        SetUp();
        // The mailbox line is added to each row, so its value is expected even where the result is
        // 0.
        touch(share("faxsrv") + "/remclient.ini",
              std::string(r.ini) + "[POP3Connector]\r\nserversender=fax@faxsrv.example\r\n");
        EXPECT_EQ(bxsetuphlp_autoconfigureclientfromfaxserver("\\\\faxsrv\\"), r.result) << r.ini;
        // The number is read from the leading digits: "2x" gives 2, and "abc" gives 0.
        EXPECT_EQ(getdword(kConfig, "InstallMode"), r.mode) << r.ini;
        EXPECT_EQ(getstring(kConfig, "DomainFax"), "fax.brevonix.local");
        EXPECT_EQ(getstring(kOptions, "faxmailbox"), "fax@faxsrv.example") << r.ini;
        // Checked apart from the text, because getstring returns "" for a missing value and for an
        // empty one.
        EXPECT_EQ(hasvalue(kOptions, "smtp"), r.smtp != nullptr) << r.ini;
        if (r.smtp) EXPECT_EQ(getstring(kOptions, "smtp"), r.smtp) << r.ini;
        EXPECT_EQ(hasvalue(kOptions, "smtpport"), r.port != nullptr) << r.ini;
        if (r.port) EXPECT_EQ(getstring(kOptions, "smtpport"), r.port) << r.ini;
    }
}

// A remclient.ini that is there but cannot be read fails like a missing one:
// nothing is written, not even the defaults. The share is one nobody
// authenticates: a FIFO there fails at once, it does not wait for a writer.
TEST_F(Configuration, UnreadableRemclientIniWritesNothing) {
    // Well-formed settings: if the file were read after all, InstallMode and DomainFax would turn
    // up in the registry and fail the row.
    const std::string ini = "[Config]\r\nInstallMode=2\r\nDomainFax=f.example\r\n";
    struct row {
        const char* what;
        std::function<void(const std::string&)> make;
        // Set where only the permission bits forbid reading. Root is not bound by them, so such a
        // row is skipped for root.
        bool rootreadsit = false;
    } rows[] = {
        {"over 16 MiB",
         [&](const std::string& path) {
             touch(path, ini);
             // Grows the file to one byte past the limit; the settings at its start stay intact,
             // so size alone is the reason to refuse it.
             std::filesystem::resize_file(path, w32::profile::kMaxFileBytes + 1);
         }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"a link to a FIFO",
         [](const std::string& path) {
             // Placed beneath mnt but outside the share: the next SetUp removes it with the rest,
             // and only the link stands at the ini file's path.
             const std::string fifo = root() + "/mnt/elsewhere.fifo";
             ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
             ASSERT_EQ(symlink(fifo.c_str(), path.c_str()), 0);
         }},
        {"no read permission",
         [&](const std::string& path) {
             touch(path, ini);
             std::filesystem::permissions(path, std::filesystem::perms::none);
         },
         true},
    };
    for (auto& r : rows) {
        if (r.rootreadsit && geteuid() == 0) continue;
        SetUp();
        // SetUp leaves the earlier texts in place, and the message of one row would satisfy the
        // check of the next.
        logs.clear();
        const std::string path = share("faxsrv") + "/remclient.ini";
        r.make(path);
        // -1 is not an expected answer, so a call that never finished cannot pass for a failure
        // result of 0.
        int result = -1;
        // Opening a FIFO for reading normally blocks until a writer comes, which is why the call
        // goes through returnsWithoutPeer.
        EXPECT_TRUE(ulvtest::returnsWithoutPeer(
            path, [&] { result = bxsetuphlp_autoconfigureclientfromfaxserver("faxsrv"); }))
            << r.what;
        EXPECT_EQ(result, 0) << r.what;
        EXPECT_TRUE(logged("bxsetuphlp_autoconfigureclientfromfaxserver _ could not open remclient.ini [2]")) << r.what;
        EXPECT_FALSE(logged("bxsetuphlp_autoconfigureclientfromfaxserver _ success")) << r.what;
        for (const char* value : {"InstallMode", "DomainFax", "DomainSMS"})
            EXPECT_FALSE(hasvalue(kConfig, value)) << r.what << " " << value;
        // Not even an empty options key may be left behind.
        EXPECT_FALSE(haskey(kOptions)) << r.what;
    }
}

// Covers the spellings of a server name that are accepted, the names refused before any look-up, a
// well-formed name without a share, and no name at all.
TEST_F(Configuration, ServerNamesAndDefaults) {
    touch(share("faxsrv") + "/remclient.ini", "[Config]\r\nInstallMode=1\r\nDomainFax=f.example\r\n");
    // Slashes of both kinds, outer blanks and capitals are all taken off or folded, since these
    // four spellings must reach the one lower-case folder faxsrv.
    for (const char* name : {"faxsrv", "\\\\faxsrv\\", "  FaxSrv ", "//faxsrv"}) {
        EXPECT_EQ(bxsetuphlp_connectto_server(name), 0) << name;  // no bxserver.exe yet
        EXPECT_EQ(bxsetuphlp_autoconfigureclientfromfaxserver(name), 1) << name;
    }
    EXPECT_EQ(getstring(kConfig, "DomainFax"), "f.example");
    // Names that are no host names never reach the file system.
    for (const char* name : {"a..b", ".faxsrv", "x\"y", "fax$srv"}) {
        // Without this the text logged for the previous bad name would be found again.
        logs.clear();
        EXPECT_EQ(bxsetuphlp_autoconfigureclientfromfaxserver(name), 0) << name;
        EXPECT_TRUE(logged("invalid server name")) << name;
    }
    // A valid name whose share does not exist. The log gives the path in its \\server\share form,
    // not the folder it is mapped to.
    EXPECT_EQ(bxsetuphlp_autoconfigureclientfromfaxserver("othersrv"), 0);
    EXPECT_TRUE(logged("bxsetuphlp_autoconfigureclientfromfaxserver _ hlp_c::doesfileexist(\\\\othersrv\\bxserver$"
                       "\\remclient.ini) failed"));
    // No server: the defaults.
    EXPECT_EQ(bxsetuphlp_autoconfigureclientfromfaxserver(""), 1);
    EXPECT_EQ(getdword(kConfig, "InstallMode"), 1u);
    // f.example was stored by the calls above, so this shows that the defaults replace earlier
    // settings instead of only filling gaps.
    EXPECT_EQ(getstring(kConfig, "DomainFax"), "fax.brevonix.local");
    EXPECT_EQ(getstring(kConfig, "DomainSMS"), "sms.brevonix.local");
    EXPECT_TRUE(logged("bxsetuphlp_autoconfigureclientfromfaxserver _ in"));
    EXPECT_TRUE(logged("bxsetuphlp_autoconfigureclientfromfaxserver _ success"));
}

// The program file exists only under the other root, so the first probe has to fail and the second
// can succeed only by way of the setting.
TEST_F(Configuration, SharesRootSetting) {
    std::string other = root() + "/elsewhere";
    std::filesystem::create_directories(other + "/faxsrv/bxserver$");
    touch(other + "/faxsrv/bxserver$/bxserver.exe");
    EXPECT_EQ(bxsetuphlp_connectto_server("faxsrv"), 0);
    // Stored with a trailing slash, which the look-up has to cope with. The value lies in a tree
    // that SetUp deletes, so it does not carry over to other tests.
    setstring("SOFTWARE\\Ulv FAX & VOICE\\Setup", "SharesRoot", other + "/");
    EXPECT_EQ(bxsetuphlp_connectto_server("FAXSRV"), 1);
}

// Two places are involved: the mapping key, which tells the profile functions where to go, and the
// data key, which holds the sections. Adding creates the mapping and keeps existing data; deleting
// removes both.
TEST_F(Configuration, IniMapping) {
    const std::string mapping = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\bxprog.ini";
    const std::string data = "SOFTWARE\\Ulv FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini";
    // Only the last part of the path counts, in lower case: this call creates the mapping for
    // bxprog.ini.
    EXPECT_EQ(bxsetuphlp_add_ini_mapping("Brevonix", "C:\\PROGRAM FILES\\ULV\\BXPROG.INI"), 1);
    // SYS: stands for HKLM\SOFTWARE, so this text and the data key above name the same place.
    EXPECT_EQ(getstring(mapping, ""), "SYS:Ulv FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini");
    // The profile functions now write the registry image.
    ASSERT_TRUE(w32::WritePrivateProfileStringA("General", "ClientName", "/usr/bin/bxform", "bxprog.ini"));
    EXPECT_EQ(getstring(data + "\\General", "ClientName"), "/usr/bin/bxform");
    // Adding again keeps the sections.
    EXPECT_EQ(bxsetuphlp_add_ini_mapping("\\Brevonix/", "bxprog.ini"), 1);
    EXPECT_EQ(getstring(data + "\\General", "ClientName"), "/usr/bin/bxform");
    // The extension must be the last one and be .ini, for adding and deleting alike;
    // "bxprog.ini.bak" fails although it contains it.
    for (const char* bad : {"bxprog.txt", "bxprog", "bxprog.ini.bak"}) {
        EXPECT_EQ(bxsetuphlp_add_ini_mapping("Brevonix", bad), 0) << bad;
        EXPECT_EQ(bxsetuphlp_del_ini_mapping("Brevonix", bad), 0) << bad;
    }
    EXPECT_EQ(bxsetuphlp_add_ini_mapping(nullptr, "bxprog.ini"), 0);
    // 304 characters with the extension: right in form, refused for its length.
    EXPECT_EQ(bxsetuphlp_add_ini_mapping("Brevonix", std::string(300, 'a').append(".ini").c_str()), 0);
    // The refused deletions above must not have touched the valid mapping.
    EXPECT_TRUE(haskey(mapping));
    EXPECT_EQ(bxsetuphlp_del_ini_mapping("Brevonix", "bxprog.ini"), 1);
    EXPECT_FALSE(haskey(mapping));
    EXPECT_FALSE(haskey(data));
    // Deleting what is already gone counts as success, so an uninstall can be repeated.
    EXPECT_EQ(bxsetuphlp_del_ini_mapping("Brevonix", "bxprog.ini"), 1);
}

// The probes judge a server by the files in its share. bxserver.exe must be there before anything
// else counts; bxgwinet.exe then means KVN and bxgatesvc.exe KVX, and bxexgway.exe beside the
// latter turns "5.5" into "2000".
TEST_F(Configuration, ShareProbes) {
    std::string dir = share("faxsrv");
    char text[16];
    struct row {
        std::vector<const char*> files;
        int result;
        const char* type;
        const char* exchange;
    } rows[] = {
        {{}, 0, "-", "-"},
        {{"bxserver.exe"}, 1, "", ""},
        {{"bxserver.exe", "bxgwinet.exe"}, 1, "KVN", ""},
        {{"bxserver.exe", "bxgatesvc.exe"}, 1, "KVX", "5.5"},
        {{"bxserver.exe", "bxgatesvc.exe", "bxexgway.exe"}, 1, "KVX", "2000"},
        {{"bxgatesvc.exe"}, 0, "-", "-"},
    };
    for (auto& r : rows) {
        // Empties the share, so that only this row's files decide.
        std::filesystem::remove_all(dir);
        dir = share("faxsrv");
        for (auto f : r.files) touch(dir + "/" + f);
        // The marker tells a buffer left alone from one set to "": rows with result 0 expect it
        // unchanged, while a plain server expects an empty text.
        std::strcpy(text, "-");
        EXPECT_EQ(bxsetuphlp_connectto_server_gettype("faxsrv", text, sizeof text), r.result);
        EXPECT_STREQ(text, r.type);
        std::strcpy(text, "-");
        EXPECT_EQ(bxsetuphlp_connectto_exchange("faxsrv", text, sizeof text), r.result);
        EXPECT_STREQ(text, r.exchange);
    }
    char kind[16] = "-", path[64] = "";
    // The client share does not exist yet, so the probe fails, but the path it tried is still
    // returned.
    EXPECT_EQ(bxsetuphlp_connectto_servermailbox_kvn("faxsrv", kind, 16, path, 64), 0);
    EXPECT_STREQ(path, "\\\\faxsrv\\vorezazuz");
    std::string client = share("faxsrv", "vorezazuz");
    std::filesystem::create_directories(client + "/mailbox");
    touch(client + "/mailbox/one");
    EXPECT_EQ(bxsetuphlp_connectto_servermailbox_kvn("faxsrv", kind, 16, path, 64), 1);
    EXPECT_STREQ(kind, "networks");
    // The mailbox folder is still there, so this shows that smtp.usr takes precedence over it.
    touch(client + "/smtp.usr");
    // A size of 8 leaves room for 7 characters and the null: two backslashes and "faxsr".
    EXPECT_EQ(bxsetuphlp_connectto_servermailbox_kvn("faxsrv", kind, 16, path, 8), 1);
    EXPECT_STREQ(kind, "smtp");
    EXPECT_STREQ(path, "\\\\faxsr");  // cut within its size
}

// Checks settings in two stores, the registry for the folders and the ini files in the server's
// share for the rest, along with what an empty or null argument means to each function.
TEST_F(Configuration, ServerSettings) {
    std::string dir = share("faxsrv");
    // Lower case on purpose or not, these reach the keys that SetUp clears, because registry key
    // names ignore case.
    const std::string cfg = "software\\ulv fax & voice\\brevonix\\config", mta = "software\\ulv fax & voice\\networks_smtp";
    // The server name goes into the paths as it was typed, without its leading slashes and with
    // its capitals kept.
    EXPECT_EQ(bxsetuphlp_setalternateserverfolders("\\\\FaxSrv"), 1);
    EXPECT_EQ(getstring(cfg, "alternate_out_directory"), "\\\\FaxSrv\\bxserver$\\out");
    EXPECT_EQ(getstring(mta, "indir"), "\\\\FaxSrv\\bxserver$\\in");
    // An empty name deletes the four values instead of writing empty ones.
    EXPECT_EQ(bxsetuphlp_setalternateserverfolders(""), 1);
    EXPECT_FALSE(hasvalue(cfg, "alternate_in_directory"));
    EXPECT_FALSE(hasvalue(mta, "outdir"));
    logs.clear();
    // Null acts like the empty name. The values are gone by now, so each of the four deletions is
    // logged as failed, yet the result remains 1.
    EXPECT_EQ(bxsetuphlp_setalternateserverfolders(nullptr), 1);
    for (const char* t : {"reg.deletevalue [1] failed", "reg.deletevalue [2] failed", "regmta.deletevalue [1] failed",
                          "regmta.deletevalue [2] failed"})
        EXPECT_TRUE(logged(std::string("bxsetuphlp_setalternateserverfolders _ ") + t)) << t;

    char name[32] = "exch01";
    // In these calls a third argument of 0 stores the name and 1 reads it back. The second says
    // whether the first is a server (1) or a local folder (0).
    EXPECT_EQ(bxsetuphlp_getset_exchangemachinename("faxsrv", 1, 0, name, 32), 1);
    EXPECT_NE(ulvtest::readFile(dir + "/options.ini").find("ExchangeServer=exch01"), std::string::npos);
    char back[4] = "";
    // Four bytes hold three letters and the null, so "exch01" comes back as "exc", and the call
    // still succeeds.
    EXPECT_EQ(bxsetuphlp_getset_exchangemachinename("faxsrv", 1, 1, back, 4), 1);
    EXPECT_STREQ(back, "exc");
    std::string local = root() + "/Local Folder";
    std::filesystem::create_directories(local);
    EXPECT_EQ(bxsetuphlp_getset_exchangemachinename(local.c_str(), 0, 0, name, 32), 1);
    EXPECT_TRUE(std::filesystem::exists(local + "/options.ini"));
    EXPECT_EQ(bxsetuphlp_getset_exchangemachinename("", 1, 1, back, 4), 0);

    EXPECT_EQ(bxsetuphlp_setdefaultsite("faxsrv", "Site1"), 1);
    EXPECT_NE(ulvtest::readFile(dir + "/options.ini").find("DefaultSite=Site1"), std::string::npos);
    // A server without a site writes nothing.
    std::filesystem::remove(dir + "/options.ini");
    // The file was removed just before, so its absence afterwards proves that neither call wrote
    // to it.
    EXPECT_EQ(bxsetuphlp_setdefaultsite("faxsrv", ""), 0);
    EXPECT_EQ(bxsetuphlp_setdefaultsite("faxsrv", nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/options.ini"));
    // No server: the local computer's own share.
    char host[256] = {};
    w32::DWORD size = sizeof host;
    ASSERT_TRUE(w32::GetComputerNameA(host, &size));
    std::string lowerhost = host;
    // Share folders are looked up in lower case, so the folder made here must be named that way
    // whatever the computer name looks like. The cast to unsigned char is needed because tolower
    // is undefined for negative values.
    for (auto& c : lowerhost) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string own = share(lowerhost);
    EXPECT_EQ(bxsetuphlp_setdefaultsite("", "Site2"), 1);
    EXPECT_NE(ulvtest::readFile(own + "/options.ini").find("DefaultSite=Site2"), std::string::npos);

    // Two machines meet here: the capitals of FAXSRV are folded to find the share, while the name
    // written into splitinfo.ini is that of the local computer, exactly as GetComputerNameA gave
    // it.
    EXPECT_EQ(bxsetuphlp_setservermachinename("FAXSRV"), 1);
    std::string split = ulvtest::readFile(dir + "/splitinfo.ini");
    EXPECT_NE(split.find(std::string("Machine=") + host), std::string::npos) << split;
    EXPECT_NE(split.find(std::string("MonitorMachine=") + host), std::string::npos);
    // Unlike setdefaultsite, this function does not fall back to the local computer when the
    // server is empty.
    EXPECT_EQ(bxsetuphlp_setservermachinename(""), 0);
}

}  // namespace
