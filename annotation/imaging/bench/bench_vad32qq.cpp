// Burning 10 objects a page (on every page, or on every tenth with the rest
// copied as coded) into a 100-page fine fax against copies of the same fax
// by the tiffcp program and through tiffProcessEx, all in one run, and a
// template of 1,000 records read into a session and written again. Wall
// milliseconds per run in the counters (burn, tiffcp, copy, the ratios of
// burn to each; template). Without the engine's device context onto a
// bitmap the pages are burnt without objects (objects = 0).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

const std::string& folder() {
    static const std::string d = [] {
        char dir[] = "/tmp/bench_vad32qq.XXXXXX";
        return std::string(mkdtemp(dir) ? dir : "/tmp");
    }();
    return d;
}

const std::string& fax() {
    static const std::string path = [] {
        std::vector<faxtest::Page> pages;
        for (int p = 0; p < 100; ++p) {
            faxtest::Page page;
            page.width = 1728;
            page.height = 2200;
            page.yres = 196;
            page.lines = faxtest::randompage(2200, static_cast<unsigned>(p + 1));
            pages.push_back(std::move(page));
        }
        const std::string f = folder() + "/fine100.tif";
        faxtest::writewithlibtiff(f, pages);
        return f;
    }();
    return path;
}

bool havedc() { return dlsym(RTLD_DEFAULT, "_ZN7vad32an15createSurfaceDCEP6QImage") != nullptr; }

// tiffcp IN OUT, keeping the fax's coding; false when it cannot be run.
bool tiffcp(const std::string& in, const std::string& out) {
    const char* argv[] = {"tiffcp", in.c_str(), out.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "tiffcp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_BurnIn(benchmark::State& state) {
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, fax().c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 1);
    if (h < 0) {
        state.SkipWithError("cannot open the fax");
        return;
    }
    const std::int16_t s = qq_AnnGetHandle(h);
    const int objects = havedc() ? 10 : 0, every = static_cast<int>(state.range(0));
    for (int p = 0; p < 100; p += every)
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
    const std::string out = folder() + "/burnt.tif", copy = folder() + "/copy.tif", cp = folder() + "/tiffcp.tif";
    std::vector<double> burn, plain, bytiffcp;
    for (auto _ : state) {
        double t0 = nowms();
        if (qq_AnnMergeFile(h, out.c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0) != 0) state.SkipWithError("merge failed");
        burn.push_back(nowms() - t0);
        t0 = nowms();
        if (!tiffcp(fax(), cp)) state.SkipWithError("tiffcp failed");
        bytiffcp.push_back(nowms() - t0);
        const char* inputs[] = {fax().c_str(), nullptr};
        const tiffop_s ops[] = {{TIFFOP_END, 0}};
        t0 = nowms();
        tiffProcessEx(inputs, copy.c_str(), ops, 1, nullptr);
        plain.push_back(nowms() - t0);
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double b = median(burn), t = median(bytiffcp), c = median(plain);
    state.counters["burn_ms"] = b;
    state.counters["tiffcp_ms"] = t;
    state.counters["copy_ms"] = c;
    state.counters["ratio_tiffcp"] = b / t;
    state.counters["ratio"] = b / c;
    state.counters["objects_per_page"] = objects;
    state.counters["pages_with_objects"] = objects ? 99 / every + 1 : 0;
    qq_AnnCloseFile(h, 0);
}
BENCHMARK(BM_BurnIn)->Arg(1)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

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
