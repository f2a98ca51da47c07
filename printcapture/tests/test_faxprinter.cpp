// The fax printer end to end: documents printed with lp as "nobody" through
// a private cupsd (the queue made by bxprnsetup) become the owner's printed
// job file, which converts into the expected fax pages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cups/cups.h>
#include <tiffio.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "faxtiff/bxpages.h"
#include "pctest.h"
#include "privatecups.h"
#include "sandbox.h"

using namespace std::chrono_literals;

namespace {

const std::string kBin = ULV_PROGRAM_DIR;

// One decoded fax page, black pixels true.
struct FaxPage {
    int width = 0, height = 0;
    float yres = 0;
    std::vector<std::vector<bool>> rows;
    bool black(int x, int y) const { return rows[y][x]; }
    double blackShare(int x0, int y0, int x1, int y1) const {
        long n = 0, b = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) b += black(x, y);
        return n ? double(b) / n : 0;
    }
};

std::vector<FaxPage> readFax(const std::string& path) {
    std::vector<FaxPage> pages;
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    do {
        FaxPage p;
        uint32_t w = 0, h = 0;
        uint16_t photometric = PHOTOMETRIC_MINISWHITE;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &p.yres);
        p.width = int(w);
        p.height = int(h);
        std::vector<unsigned char> line(TIFFScanlineSize(t));
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(t, line.data(), y) < 0) break;
            std::vector<bool> row(w);
            for (uint32_t x = 0; x < w; ++x) {
                const bool set = (line[x / 8] >> (7 - x % 8)) & 1;
                row[x] = photometric == PHOTOMETRIC_MINISWHITE ? set : !set;
            }
            p.rows.push_back(std::move(row));
        }
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// A row (or column) that is black over most of the span.
bool hasLineRow(const FaxPage& p, int y0, int y1, int x0, int x1) {
    for (int y = y0; y < y1; ++y)
        if (p.blackShare(x0, y, x1, y + 1) > 0.9) return true;
    return false;
}
bool hasLineColumn(const FaxPage& p, int x0, int x1, int y0, int y1) {
    for (int x = x0; x < x1; ++x)
        if (p.blackShare(x, y0, x + 1, y1) > 0.9) return true;
    return false;
}

class FaxPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        systemPrintcap_ = printcapState(kSystemPrintcap);
        std::string why;
        bool failed = false;
        cups_ = pctest::startForTest(box_, why, &failed, "/usr/lib/cups", logLevel());
        ASSERT_FALSE(failed) << why;
        if (!cups_) GTEST_SKIP() << "SKIPPED: " << why;
        cupsSetServer(nullptr);
        std::string out;
        ASSERT_EQ(pctest::run({kBin + "/bxprnsetup", "rundll_install_ex", "-w2k", "-nostdmsg"}, &out), 0) << out;
        user_ = pctest::makeNobody(box_.path("nobody"));
        spool_ = box_.path("root") + "/var/spool/ulv/print/nobody/";
        docs_ = box_.path("docs");
        mkdir(docs_.c_str(), 0755);
    }
    void TearDown() override {
        if ((HasFailure() || getenv("PCTEST_DUMP")) && cups_) std::fprintf(stderr, "%s\n", ulvtest::readFile(cups_->errorLog()).substr(0, getenv("PCTEST_DUMP") ? std::string::npos : 20000).c_str());
        if (cups_) cups_->stop();
        cupsSetServer(nullptr);
    }

    std::string pdf(const std::string& name, int pages, double w, double h) {
        const std::string path = docs_ + "/" + name;
        ulvtest::writeFile(path, pctest::makePdf(pages, w, h, pctest::testPageContent(w, h)));
        chmod(path.c_str(), 0644);
        return path;
    }

    // lp as nobody; its exit status and output.
    int lp(std::vector<std::string> args, std::string* out = nullptr) {
        std::vector<std::string> argv{"/usr/bin/lp", "-d", "Brevonix"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string log = box_.path("lp.out");
        unlink(log.c_str());
        const pid_t pid = pctest::spawnAs(user_, argv, {{"CUPS_SERVER", cups_->socket()}}, log);
        int status = -1;
        if (!pctest::waitExit(pid, 30s, &status)) pctest::stop(pid);
        if (out) *out = ulvtest::readFile(log);
        return status;
    }

    bool jobsDone() {
        return pctest::waitFor(
            [&] {
                cups_job_t* jobs = nullptr;
                const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Brevonix", 0, CUPS_WHICHJOBS_ACTIVE);
                cupsFreeJobs(n, jobs);
                return n == 0;
            },
            90s);
    }

    std::vector<std::string> spoolFiles() { return pctest::listDir(spool_); }

    // Prints and returns the one new job file's bytes and its fax pages.
    bool printOne(const std::vector<std::string>& args, std::string& bytes, std::vector<FaxPage>& pages) {
        for (const auto& f : spoolFiles()) unlink((spool_ + f).c_str());
        std::string out;
        if (lp(args, &out) != 0) {
            ADD_FAILURE() << "lp: " << out;
            return false;
        }
        if (!jobsDone()) return false;
        const auto files = spoolFiles();
        if (files.size() != 1) {
            ADD_FAILURE() << files.size() << " files in the spool folder";
            return false;
        }
        const std::string job = spool_ + files[0];
        struct stat st;
        stat(job.c_str(), &st);
        EXPECT_EQ(st.st_uid, user_.uid);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(files[0].size(), 38u + 4);
        bytes = ulvtest::readFile(job);
        const std::string fax = box_.path("out.fax");
        if (tiffConvertBxk(job.c_str(), fax.c_str()) != 0) {
            ADD_FAILURE() << "conversion failed";
            return false;
        }
        pages = readFax(fax);
        return true;
    }

    // cupsd's LogLevel.
    virtual std::string logLevel() const { return "debug"; }

    // What a file is now: missing, or its modification time and bytes.
    static std::string printcapState(const std::string& path) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return "missing";
        return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " + ulvtest::readFile(path);
    }
    static constexpr const char* kSystemPrintcap = "/run/cups/printcap";

    ulvtest::Sandbox box_;
    std::unique_ptr<pctest::PrivateCups> cups_;
    pctest::User user_;
    std::string spool_, docs_, systemPrintcap_;
};

// cupsd at Debian's default LogLevel, where it keeps the lines its filters
// mark as warnings and errors, not the unmarked ones.
class FaxPrinterAtDefaultLogLevel : public FaxPrinter {
protected:
    std::string logLevel() const override { return "warn"; }
};

}  // namespace

TEST_F(FaxPrinter, A4FinePageKeepsFrameBoxesAndGray) {
    std::string bytes;
    std::vector<FaxPage> pages;
    ASSERT_TRUE(printOne({pdf("a4.pdf", 1, 595, 842)}, bytes, pages));
    EXPECT_EQ(bytes.substr(0, 20), "<sf><op><a4><fr><sp>");
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "<ep><ef>");
    ASSERT_EQ(pages.size(), 1u);
    const FaxPage& p = pages[0];
    EXPECT_EQ(p.width, 1728);
    EXPECT_EQ(p.height, 2287);
    // The frame: lines near each edge (5 mm is about 40 pixels).
    EXPECT_TRUE(hasLineRow(p, 0, 120, 200, 1500));
    EXPECT_TRUE(hasLineRow(p, p.height - 120, p.height, 200, 1500));
    EXPECT_TRUE(hasLineColumn(p, 0, 140, 300, 2000));
    EXPECT_TRUE(hasLineColumn(p, p.width - 140, p.width, 300, 2000));
    // The black box (100..250 pt across, 100..250 pt from the top): every
    // line through it is black, whatever the band it was rendered in.
    const int x0 = 20 + int(110 * 204 / 72.0), x1 = 20 + int(240 * 204 / 72.0);
    const int y0 = int(110 * 196 / 72.0), y1 = int(240 * 196 / 72.0);
    for (int y = y0; y < y1; ++y) ASSERT_GT(p.blackShare(x0, y, x1, y + 1), 0.99) << "line " << y;
    // The gray box is about half black.
    const int g0 = 20 + int(360 * 204 / 72.0), g1 = 20 + int(490 * 204 / 72.0);
    const double gray = p.blackShare(g0, y0, g1, y1);
    EXPECT_GT(gray, 0.4);
    EXPECT_LT(gray, 0.6);
}

// The private scheduler writes only inside its folder: it has a printcap of
// its own, the machine's stays as it was (a system CUPS may run beside).
TEST_F(FaxPrinter, SchedulerWritesOnlyInsideItsFolder) {
    const std::string dir = box_.path("cups") + "/";
    const std::string conf = ulvtest::readFile(cups_->filesConf());
    for (const char* directive : {"ServerRoot", "ServerBin", "StateDir", "CacheDir", "RequestRoot", "TempDir", "AccessLog",
                                  "ErrorLog", "PageLog", "Printcap", "ServerKeychain"}) {
        const std::string key = std::string("\n") + directive + " ";
        const std::size_t at = ("\n" + conf).find(key);
        ASSERT_NE(at, std::string::npos) << directive << " is not set:\n" << conf;
        const std::size_t start = at + key.size() - 1;
        const std::string value = conf.substr(start, conf.find('\n', start) - start);
        EXPECT_EQ(value.rfind(dir, 0), 0u) << directive << " " << value;
    }
    // Written at start (and again, later, when the queues change).
    EXPECT_TRUE(pctest::waitFor([&] { return access(cups_->printcap().c_str(), F_OK) == 0; }, 10s)) << cups_->printcap();
    EXPECT_EQ(printcapState(kSystemPrintcap), systemPrintcap_);
}

TEST_F(FaxPrinter, PaperResolutionAndOrientationFollowTheJob) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        double w, h;
        const char* header;
        int lines;
    };
    const Case cases[] = {
        {"Letter", {"-o", "media=Letter"}, 612, 792, "<sf><op><lt><fr><sp>", 2148},
        {"Legal standard", {"-o", "media=Legal", "-o", "Resolution=204x98dpi"}, 612, 1008, "<sf><op><lg><nr><sp>", 1366},
        {"A4 standard", {"-o", "Resolution=204x98dpi"}, 595, 842, "<sf><op><a4><nr><sp>", 1143},
        {"landscape", {"-o", "landscape"}, 595, 842, "<sf><ol><a4><fr><sp>", 2287},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(pdf(std::string(c.what) + ".pdf", 1, c.w, c.h));
        std::string bytes;
        std::vector<FaxPage> pages;
        ASSERT_TRUE(printOne(args, bytes, pages)) << c.what;
        EXPECT_EQ(bytes.substr(0, 20), c.header) << c.what;
        ASSERT_EQ(pages.size(), 1u) << c.what;
        EXPECT_EQ(pages[0].width, 1728) << c.what;
        EXPECT_EQ(pages[0].height, c.lines) << c.what;
    }
}

TEST_F(FaxPrinter, TwoDocumentsMakeOneFile) {
    std::string bytes;
    std::vector<FaxPage> pages;
    ASSERT_TRUE(printOne({pdf("one.pdf", 1, 595, 842), pdf("two.pdf", 2, 595, 842)}, bytes, pages));
    EXPECT_EQ(bytes.rfind("<sf>"), 0u);
    EXPECT_EQ(bytes.find("<ef>"), bytes.size() - 4);
    EXPECT_EQ(pages.size(), 3u);
}

// The filter (as lp) and the backend (as root) each log into a log of its
// own: cupsd gives both the same HOME, where the filter's log is lp's file,
// which root refuses.
TEST_F(FaxPrinter, FilterAndBackendRowsReachTheirLogs) {
    ASSERT_TRUE(pctest::setDword(true, u"Software\\ULV FAX & VOICE\\Brevonix\\Config", u"debug", 1));
    std::string bytes;
    std::vector<FaxPage> pages;
    ASSERT_TRUE(printOne({pdf("logged.pdf", 1, 595, 842)}, bytes, pages));
    const std::string filterLog = box_.path("cups") + "/spool/tmp/.local/share/ulv/log/bxp_drv.txt";
    const std::string backendLog = box_.path("root") + "/var/log/ulvfax-bxp_drv.txt";
    const std::string filter = ulvtest::readFile(filterLog), backend = ulvtest::readFile(backendLog);
    EXPECT_NE(filter.find("\"rastertobxk: 1 page(s) done\""), std::string::npos) << filter;
    EXPECT_EQ(filter.find("CreateNewJob"), std::string::npos) << filter;
    EXPECT_NE(backend.find("\"CreateNewJob: created image file["), std::string::npos) << backend;
    EXPECT_NE(backend.find("\"bxfax: announced to server"), std::string::npos) << backend;
    EXPECT_EQ(backend.find("rastertobxk"), std::string::npos) << backend;
    struct stat st {};
    ASSERT_EQ(stat(backendLog.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A member of group lp who makes .local in the TempDir before the filter's
// first job (open to all, for the filter to make its log folder in) reads
// none of the filter's rows and silences none unseen: the filter refuses
// that log, says so once in cupsd's log (at its default level, as a
// warning), and makes nothing in that folder.
TEST_F(FaxPrinterAtDefaultLogLevel, FiltersLogRefusesAnotherUsersFolderOnTheWay) {
    ASSERT_TRUE(pctest::setDword(true, u"Software\\ULV FAX & VOICE\\Brevonix\\Config", u"debug", 1));
    const std::string temp = box_.path("cups") + "/spool/tmp";
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    const std::string local = temp + "/.local";
    constexpr uid_t kMember = 65533;
    ASSERT_EQ(mkdir(local.c_str(), 0777), 0);
    ASSERT_EQ(chown(local.c_str(), kMember, st.st_gid), 0);
    ASSERT_EQ(chmod(local.c_str(), 0777), 0);
    std::string bytes;
    std::vector<FaxPage> pages;
    ASSERT_TRUE(printOne({pdf("member.pdf", 1, 595, 842)}, bytes, pages));
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pctest::listDir(local).empty());
    const std::string said = "ulvlog: the log " + local + "/share/ulv/log/bxp_drv.txt is refused";
    const std::string log = ulvtest::readFile(cups_->errorLog());
    const auto first = log.find(said);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos);
    const auto line = log.rfind('\n', first);
    EXPECT_EQ(log.compare(line == std::string::npos ? 0 : line + 1, 2, "W "), 0) << log;
}

TEST_F(FaxPrinter, RefusedJobsLeaveNothing) {
    std::string out;
    // A PDF sent raw skips the filters: the backend refuses it.
    EXPECT_EQ(lp({"-o", "raw", pdf("raw.pdf", 1, 595, 842)}, &out), 0) << out;
    ASSERT_TRUE(jobsDone());
    EXPECT_TRUE(spoolFiles().empty());
    // nobody cannot print in root's name.
    const std::string roots = box_.path("root") + "/var/spool/ulv/print/root/";
    lp({"-U", "root", pdf("u.pdf", 1, 595, 842)}, &out);
    ASSERT_TRUE(jobsDone());
    EXPECT_TRUE(pctest::listDir(roots).empty());
}

TEST_F(FaxPrinter, CancelledJobLeavesNothing) {
    std::string out;
    ASSERT_EQ(lp({pdf("long.pdf", 80, 595, 842)}, &out), 0) << out;
    // Cancel once the job runs, backend included.
    ASSERT_TRUE(pctest::waitFor(
        [&] {
            cups_job_t* jobs = nullptr;
            const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Brevonix", 0, CUPS_WHICHJOBS_ACTIVE);
            const bool processing = n > 0 && jobs[0].state == IPP_JSTATE_PROCESSING;
            cupsFreeJobs(n, jobs);
            return processing;
        },
        30s));
    std::this_thread::sleep_for(500ms);  // let the backend start writing
    EXPECT_EQ(pctest::run({"/usr/bin/cancel", "-a", "Brevonix"}, &out, {{"CUPS_SERVER", cups_->socket()}}), 0) << out;
    ASSERT_TRUE(jobsDone());
    EXPECT_TRUE(spoolFiles().empty()) << spoolFiles().size();
}

// A Qt program prints with QPrinter (offscreen, no dialog); bxstart, for
// the same user, hands the fax to the real message form, which holds it as
// a print job: it is deleted when the form closes.
TEST_F(FaxPrinter, QtProgramPrintsIntoTheForm) {
    const std::u16string config = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config";
    ASSERT_TRUE(pctest::setString(true, config, u"language", "english"));
    ASSERT_TRUE(pctest::setDword(true, config, u"InstallMode", 2));
    ASSERT_TRUE(pctest::setString(true, u"Software\\ULV FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\General",
                                  u"ClientName", kBin + "/bxform"));
    ulvtest::writeFile(box_.path("root") + "/etc/ulv/bxclient.ini",
                       "[Options]\r\nClientGateway=" + kBin + "/bxsmtpgw.cgw\r\n");
    const std::map<std::string, std::string> gui{{"QT_QPA_PLATFORM", "offscreen"}, {"CUPS_SERVER", cups_->socket()}};
    for (const auto& [value, data] : {std::pair<std::string, std::string>{"smtp", "127.0.0.1"}, {"sender", "n@office.example"}}) {
        const pid_t reg = pctest::spawnAs(user_, {kBin + "/ulvreg", "add", "HKCU\\SOFTWARE\\Ulv FAX & VOICE\\Intranet", "/v",
                                                  value, "/d", data, "/f"});
        ASSERT_TRUE(pctest::waitExit(reg, 20s));
    }
    const pid_t starter = pctest::spawnAs(user_, {kBin + "/bxstart"}, gui, box_.path("bxstart.log"));
    ASSERT_GT(starter, 0);
    struct Stop {
        pid_t pid;
        ~Stop() { pctest::stop(pid); }
    } stopStarter{starter};
    const std::string slots = user_.runtime + "/ulv/mailslots";
    ASSERT_TRUE(pctest::waitFor([&] { return !pctest::listDir(slots).empty(); }, 15s));

    const pid_t qt = pctest::spawnAs(user_, {std::string(ULV_TEST_BINARY_DIR) + "/printcapture_qtprint", "Brevonix"}, gui,
                                     box_.path("qtprint.log"));
    int status = -1;
    ASSERT_TRUE(pctest::waitExit(qt, 60s, &status));
    ASSERT_EQ(status, 0) << ulvtest::readFile(box_.path("qtprint.log"));

    // The form's window, and the fax it was started with.
    std::string window;
    const std::string windows = user_.runtime + "/ulv/windows";
    ASSERT_TRUE(pctest::waitFor(
        [&] {
            for (const auto& n : pctest::listDir(windows))
                if (n.rfind("BREVONIX_FAX_MSG_FORM.", 0) == 0 || n.rfind("brevonix_fax_msg_form.", 0) == 0) window = n;
            return !window.empty();
        },
        90s))
        << ulvtest::readFile(box_.path("bxstart.log"));
    std::string fax;
    for (const auto& n : pctest::listDir(user_.temp()))
        if (n.rfind("fax", 0) == 0 && n.size() == 15 && n.substr(11) == ".fax") fax = user_.temp() + "/" + n;
    ASSERT_FALSE(fax.empty());
    const auto pages = readFax(fax);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 1728);
    EXPECT_EQ(pages[0].height, 2287);
    EXPECT_TRUE(spoolFiles().empty());  // the job file went with its conversion

    const std::string id = window.substr(window.rfind('.') + 1);
    const pid_t closer = pctest::spawnAs(user_, {std::string(ULV_TEST_BINARY_DIR) + "/printcapture_postclose", id});
    ASSERT_TRUE(pctest::waitExit(closer, 20s, &status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(pctest::waitFor([&] { return access(fax.c_str(), F_OK) != 0; }, 30s)) << "the form did not let go of " << fax;
}
