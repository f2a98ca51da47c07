// Burning in as a user burns: `bxannotate burn fax.tif out.tif` with the
// annotation file fax.ANO beside the fine fax (10 objects on every page, or
// on every tenth with the rest copied as coded), opened from disk, for faxes
// of 30, 100 and 300 typed pages (ghostscript's text as a Group 3 fax, about
// 100 KB a page, where gs is installed; else drawn strokes); against a copy
// of the same fax by the tiffcp program and through tiffProcessEx, all in
// one run. Wall milliseconds per run in the counters: bxannotate_ms the
// program's burn, burn_ms the same road in this process (open the fax with
// its .ANO, merge, close), tiffcp_ms and copy_ms, and onepage_ms the
// program's burn of the fax's first page alone (its fixed cost and one
// page); ratio_tiffcp = bxannotate_ms / tiffcp_ms (goal: 2 or less) and
// ratio_inprocess = burn_ms / tiffcp_ms. And a template of 1,000 records
// read into a session and written again. Without the engine's device
// context onto a bitmap the pages are burnt without objects (objects = 0).
// And the peak memory of `bxannotate burn` of an .ano of 1,000 and of 10,000
// pages, page i a page of a 1,000-page typed fax (i mod 1,000), a rectangle
// and a note on every page (peak_mb, the program's maximum resident size;
// per_page_kb its growth from 1,000 to 10,000 pages, goal: a few kilobytes
// a page, what the document's records take, not the pages' images or the
// output's, tens of kilobytes each).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cvrbytes.h"
#include "faxfiles.h"
#include "faxtiff/process.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"

namespace {

double nowms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The run's own folder (hundreds of megabytes of faxes), removed at exit.
const std::string& folder() { return faxtest::runfolder("bench_vad32qq"); }

bool havedc() { return dlsym(RTLD_DEFAULT, "_ZN7vad32an15createSurfaceDCEP6QImage") != nullptr; }

// A typed page as a fax carries it: 38 lines of text between white margins,
// each line 22 rows of glyphs (strokes of one to three pixels) in words.
std::vector<faxtest::Line> typedpage(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<faxtest::Line> page(2200, faxtest::whiteline());
    for (int top = 150; top + 22 < 2050; top += 50) {
        std::vector<std::vector<std::pair<int, int>>> rows(22);  // the line's strokes, row by row
        const int end = 1580 - static_cast<int>(rng() % 400);
        for (int x = 150; x < end;) {
            const int letters = 2 + static_cast<int>(rng() % 8);
            for (int l = 0; l < letters && x < end; ++l, x += 14) {
                const unsigned shape = rng();
                for (int y = 0; y < 22; ++y) {
                    if ((shape >> (y % 16)) & 1) rows[y].push_back({x + 1, x + 3});
                    if ((shape >> ((y + 5) % 16)) & 1) rows[y].push_back({x + 6, x + 7});
                    if (y % 7 == 0 && (shape & 0x10000)) rows[y].push_back({x + 2, x + 11});
                }
            }
            x += 16;
        }
        for (int y = 0; y < 22; ++y) page[static_cast<std::size_t>(top + y)] = faxtest::blackruns(rows[y]);
    }
    return page;
}

// Runs a program with its arguments; false when it cannot be run or fails.
bool spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `pages` typed pages as ghostscript makes a fine Group 3 fax of them: 78
// lines of 9-point text a page, each page's placed a little differently.
bool typedbyghostscript(const std::string& fax, int pages) {
    const std::string ps = fax + ".ps";
    faxtest::writefile(ps, "%!PS\n1 1 " + std::to_string(pages) +
                               " {\n /n exch def\n /dx n 7 mod 10 mul def\n /dy n 5 mod 12 mul def\n"
                               " /Courier findfont 9 scalefont setfont\n"
                               " 1 1 78 { 10 mul 780 exch sub dy sub 30 dx add exch moveto"
                               " (The quick brown fox jumps over the lazy dog 0123456789 page ) show"
                               " n 10 string cvs show ( more words.) show } for\n showpage\n} for\n");
    const bool made = spawn({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffg3", "-r204x196",
                             "-g1728x2200", "-sOutputFile=" + fax, ps});
    ::unlink(ps.c_str());
    return made;
}

// A fine fax of `pages` typed pages in a folder of its own,
// and beside it fax.ANO with 10 objects on every `every`-th page, saved
// through the layer as a user's save makes it.
std::string faxwithano(int pages, int every) {
    const std::string dir = folder() + "/fax" + std::to_string(pages) + "x" + std::to_string(every);
    const std::string fax = dir + "/fax.tif";
    if (::access(fax.c_str(), F_OK) == 0) return fax;
    ::mkdir(dir.c_str(), 0700);
    if (!typedbyghostscript(fax, pages)) {
        std::vector<faxtest::Page> all;
        for (int p = 0; p < pages; ++p) {
            faxtest::Page page;
            page.width = 1728;
            page.height = 2200;
            page.yres = 196;
            page.lines = typedpage(static_cast<unsigned>(p + 1));
            all.push_back(std::move(page));
        }
        faxtest::writewithlibtiff(fax, all);
    }
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, fax.c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 1);
    if (h < 0) return std::string();
    const std::int16_t s = qq_AnnGetHandle(h);
    const int objects = havedc() ? 10 : 0;
    for (int p = 0; p < pages; p += every)
        for (int i = 0; i < objects; ++i) {
            _ann_base_record_struct b{};
            b.type = i % 3 == 0 ? ANN_TYPE_CIRCLE : i % 3 == 1 ? ANN_TYPE_RECT : ANN_TYPE_HILITE;
            b.page = static_cast<std::uint16_t>(p);
            b.left = 100 + 150 * i;
            b.top = 200 + 100 * i;
            b.right = b.left + 120;
            b.bottom = b.top + 80;
            b.opaque = 1;
            _ann_rect_record_struct r{};
            r.size = sizeof r;
            r.width = 3;
            r.dwRop = ANN_SRCAND;
            if (b.type == ANN_TYPE_CIRCLE) {
                _ann_circ_record_struct c{};
                std::memcpy(&c, &r, sizeof c);
                an_AddCircObj(s, 0, &b, &c);
            } else {
                an_AddRectObj(s, 0, &b, &r);
            }
        }
    const bool saved = qq_AnnSaveImage(h, (dir + "/fax.ANO").c_str(), 0) == 0;
    qq_AnnCloseFile(h, 0);
    return saved ? fax : std::string();
}

// The burn of bxannotate's command, in this process.
bool burnasbxannotate(const std::string& fax, const std::string& out) {
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, fax.c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 2);
    if (h < 0) return false;
    const bool ok = qq_GetNumberOfPages(h) > 0 && qq_AnnMergeFile(h, out.c_str(), 0, 0, 32766, 0, 0, 0, 0, 0, 0) == 0;
    qq_AnnCloseFile(h, 0);
    return ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Arg 0: the fax's pages; arg 1: objects on every n-th page.
void BM_BurnIn(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0)), every = static_cast<int>(state.range(1));
    const std::string fax = faxwithano(pages, every), first = faxwithano(1, 1);
    if (fax.empty() || first.empty()) {
        state.SkipWithError("cannot make the fax and its annotation file");
        return;
    }
    const std::string dir = fax.substr(0, fax.rfind('/'));
    const std::string out = dir + "/burnt.tif", copy = dir + "/copy.tif", cp = dir + "/tiffcp.tif";
    const std::string program = BXANNOTATE, one = first.substr(0, first.rfind('/')) + "/burnt.tif";
    std::vector<double> bx, burn, plain, bytiffcp, onepage;
    for (auto _ : state) {
        double t0 = nowms();
        if (!spawn({program, "burn", fax, out})) state.SkipWithError("bxannotate burn failed");
        bx.push_back(nowms() - t0);
        t0 = nowms();
        if (!spawn({"tiffcp", fax, cp})) state.SkipWithError("tiffcp failed");
        bytiffcp.push_back(nowms() - t0);
        t0 = nowms();
        if (!burnasbxannotate(fax, out)) state.SkipWithError("merge failed");
        burn.push_back(nowms() - t0);
        const char* inputs[] = {fax.c_str(), nullptr};
        const tiffop_s ops[] = {{TIFFOP_END, 0}};
        t0 = nowms();
        tiffProcessEx(inputs, copy.c_str(), ops, 1, nullptr);
        plain.push_back(nowms() - t0);
        t0 = nowms();
        if (!spawn({program, "burn", first, one})) state.SkipWithError("bxannotate burn of one page failed");
        onepage.push_back(nowms() - t0);
    }
    const double x = median(bx), b = median(burn), t = median(bytiffcp), c = median(plain);
    state.counters["bxannotate_ms"] = x;
    state.counters["burn_ms"] = b;
    state.counters["tiffcp_ms"] = t;
    state.counters["copy_ms"] = c;
    state.counters["onepage_ms"] = median(onepage);
    state.counters["ratio_tiffcp"] = x / t;
    state.counters["ratio_inprocess"] = b / t;
    state.counters["ratio_copy"] = b / c;
    state.counters["objects_per_page"] = havedc() ? 10 : 0;
    state.counters["pages_with_objects"] = havedc() ? (pages - 1) / every + 1 : 0;
    struct stat st {};
    state.counters["kb_per_page"] = ::stat(fax.c_str(), &st) == 0 ? double(st.st_size) / 1024 / pages : 0;
}
BENCHMARK(BM_BurnIn)->Args({30, 1})->Args({100, 1})->Args({300, 1})->Args({100, 10})->Iterations(5)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// An .ano of `pages` pages beside the typed fax of 1,000 pages (linked),
// page i the fax's page i mod 1,000, a rectangle and a note on each.
std::string longano(int pages) {
    const std::string fax = folder() + "/typed1000.tif", ano = folder() + "/long" + std::to_string(pages) + ".ano";
    if (::access(ano.c_str(), F_OK) == 0) return ano;
    if (::access(fax.c_str(), F_OK) != 0 && !typedbyghostscript(fax, 1000)) return std::string();
    _ann_env_struct env{};
    env.hBitmap = 1;
    env.imageWidth = env.scaledWidth = 1728;
    env.imageHeight = env.scaledHeight = 2200;
    env.aspect = env.scale = 100;
    env.resolution = 204;
    const std::int16_t s = an_AnnotationInit(&env);
    const std::string blank = "&1728x2200x204x196x1x" + std::to_string(pages);
    bool ok = s >= 0 && an_AnnotationOpen(s, 0, blank.c_str(), 0, nullptr) == 0;
    const char* text = "Seen and signed";
    for (int p = 0; p < pages && ok; ++p) {
        ok = an_SetBasePage((fax + ";" + std::to_string(p % 1000)).c_str(), s, static_cast<std::int16_t>(p)) == 0;
        _ann_base_record_struct b{};
        b.type = ANN_TYPE_RECT;
        b.page = static_cast<std::uint16_t>(p);
        b.left = 100 + p % 500;
        b.top = 200;
        b.right = b.left + 400;
        b.bottom = 500;
        _ann_rect_record_struct r{};
        r.size = sizeof r;
        r.width = 3;
        r.dwRop = ANN_SRCAND;
        ok = ok && an_AddRectObj(s, 0, &b, &r) != 0;
        b.type = ANN_TYPE_POSTIT;
        b.top = 1200;
        b.bottom = 1400;
        _ann_post_record_struct n{};
        n.size = sizeof n;
        n.width = 1;
        n.Border_width = 1;
        n.Just = 1;
        n.font.lfHeight = 12;
        n.font.lfWeight = 400;
        std::strcpy(n.font.lfFaceName, "Liberation Sans");
        n.fillColour = 0x00FFFFFF;
        n.dwRop = ANN_SRCCOPY;
        n.textLength = static_cast<std::uint16_t>(std::strlen(text));
        ok = ok && an_AddPostObj(s, 0, &b, &n, text) != 0;
    }
    ok = ok && an_AnnotationSave(s, 0, ano.c_str(), ANO_SAVE_LINK_BASE | ANO_SAVE_LINK_STAMPS) == 0;
    if (s >= 0) {
        an_AnnotationClose(s);
        an_AnnotationShutdown(s, 0);
    }
    return ok ? ano : std::string();
}

// The peak resident megabytes of `bxannotate burn ano out` (negative when
// it failed). The program is started from a fork of this process: a child
// started through vfork (posix_spawn) would count this process's own peak
// as the program's.
double burnpeakmb(const std::string& ano, const std::string& out) {
    const std::string program = BXANNOTATE;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("burn"), const_cast<char*>(ano.c_str()),
                    const_cast<char*>(out.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(ru.ru_maxrss) / 1024;  // kilobytes
}

// The annotation files of 1,000 and 10,000 pages, made in a child process
// (a session that made 10,000 notes holds each one's picture, gigabytes:
// this process stays small).
bool longanos() {
    folder();  // made here, removed at this process's exit
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(!longano(1000).empty() && !longano(10000).empty() ? 0 : 1);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The burn's peak memory at 1,000 and at 10,000 pages, in one run.
void BM_BurnPeakMemory(benchmark::State& state) {
    if (!havedc() || !longanos()) {
        state.SkipWithError(havedc() ? "cannot make the annotation files" : "no drawing onto a bitmap");
        return;
    }
    const std::string small = longano(1000), large = longano(10000);
    const std::string out = folder() + "/longburnt.tif";
    std::vector<double> at1000, at10000;
    for (auto _ : state) {
        at1000.push_back(burnpeakmb(small, out));
        at10000.push_back(burnpeakmb(large, out));
        if (at1000.back() < 0 || at10000.back() < 0) {
            state.SkipWithError("bxannotate burn failed");
            return;
        }
    }
    state.counters["peak_mb_1000"] = median(at1000);
    state.counters["peak_mb_10000"] = median(at10000);
    state.counters["per_page_kb"] = (median(at10000) - median(at1000)) * 1024 / 9000;
}
BENCHMARK(BM_BurnPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Template1000(benchmark::State& state) {
    using namespace cvrtest;
    std::string file = header(0x1003, 1000);
    for (int i = 0; i < 1000; ++i)
        file += i % 2 ? record(0, 5, i % 1500, i % 2000, 50, 40, 0, i / 250, 1, noname, lineblock(2, 0, 0x00FFFFFF), "")
                      : record(0, 4, i % 1500, i % 2000, 60, 30, 0, i / 250, 1, noname, arrowblock(1, 2, 4, 0), "");
    const std::string in = folder() + "/t1000.cvr", out = folder() + "/t1000out.cvr";
    faxtest::writefile(in, file);
    std::vector<double> runs;
    for (auto _ : state) {
        const double t0 = nowms();
        const std::int16_t h = qq_AnnOpenFile(0, nullptr, 0, 1);
        std::uint16_t temp = 0;
        qqOpenCoverPage(qq_AnnGetHandle(h), 0, in.c_str(), 0, &temp);
        qq_SaveAsCvr(h, out.c_str());
        qq_AnnCloseFile(h, 0);
        runs.push_back(nowms() - t0);
    }
    std::sort(runs.begin(), runs.end());
    state.counters["read_write_ms"] = runs[runs.size() / 2];
    state.counters["same_bytes"] = faxtest::readfile(out) == file ? 1 : 0;
}
BENCHMARK(BM_Template1000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
