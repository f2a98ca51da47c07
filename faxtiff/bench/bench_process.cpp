// Page processing: merging 10 fax files of 10 fine text pages each (from
// ghostscript's tiffg3 device) into one, plain, with the clean-up filter,
// and with the filter, a header and a footer. Run by hand:
//   build/benchmarks/bench_faxtiff_process --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "faxtiff/process.h"

namespace {

// `list` borrows the character data of the strings in `files`, so an Inputs may be moved but not
// copied and outlive its source.
struct Inputs {
    std::string dir;
    std::vector<std::string> files;
    std::vector<const char*> list;
};

// Builds the inputs on the first call and hands every benchmark the same set; a failed step aborts
// the process.
const Inputs& inputs() {
    static const Inputs in = [] {
        Inputs k;
        char tmpl[] = "/tmp/ulv-bench-process-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        k.dir = tmpl;
        setenv("XDG_RUNTIME_DIR", tmpl, 1);
        // The exit handler captures nothing, so it needs a static string. `keep` is built before
        // the handler is registered and so outlives it, while `in` is destroyed first.
        static std::string keep = k.dir;
        std::atexit([] { std::filesystem::remove_all(keep); });
        for (int f = 0; f < 10; ++f) {
            const std::string ps = k.dir + "/in" + std::to_string(f) + ".ps";
            const std::string tif = k.dir + "/in" + std::to_string(f) + ".tif";
            // Baselines run from 780 down to 780 - 62 * 12 = 36. The trailing number is i * p * (f
            // + 1), at most 62 * 10 * 10 = 6200, which fits the 6-character string. The temporary
            // stream closes the file before gs reads it.
            std::ofstream(ps) << "%!PS\n/Times-Roman findfont 10 scalefont setfont\n"
                                 "1 1 10 { /p exch def 0 1 62 { /i exch def 50 780 i 12 mul sub moveto\n"
                                 "(Merged page: the quick brown fox jumps over the lazy dog 0123456789 ) show\n"
                                 "i p mul " << f + 1 << " mul 6 string cvs show } for showpage } for\n";
            const std::string cmd =
                "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -sPAPERSIZE=a4 -sOutputFile=" + tif + " " + ps;
            if (std::system(cmd.c_str()) != 0) std::abort();
            k.files.push_back(tif);
        }
        // Pointers are taken only once `files` is complete, since growth would move the strings.
        for (auto& s : k.files) k.list.push_back(s.c_str());
        k.list.push_back(nullptr);
        return k;
    }();
    return in;
}

// Calling inputs() ahead of the loop keeps Ghostscript out of the timing.
void run(benchmark::State& state, std::vector<tiffop_s> ops) {
    const Inputs& in = inputs();
    const std::string out = in.dir + "/merged.tif";
    ops.push_back({TIFFOP_END, 0});
    for (auto _ : state) {
        if (tiffProcessEx(const_cast<const char**>(in.list.data()), out.c_str(), ops.data(), 1, nullptr) != 1) {
            state.SkipWithError("tiffProcessEx failed");
            break;
        }
    }
    // 10 files of 10 pages; change it together with the generator.
    state.counters["pages"] = 100;
}

// Operations carry this address as an integer, so it must outlive the run; alignment 0 centres the
// text.
const rendertext_s kHeader{u"Fax|Page <page> of <totalpages>|<date> <time>", "Arial", 12, 0};

void BM_Merge(benchmark::State& s) { run(s, {}); }
void BM_MergeEnhance(benchmark::State& s) { run(s, {{TIFFOP_ENHANCE, 0}}); }
void BM_MergeEnhanceHeaderFooter(benchmark::State& s) {
    run(s, {{TIFFOP_ENHANCE, 0},
            {TIFFOP_HEADER, reinterpret_cast<std::intptr_t>(&kHeader)},
            {TIFFOP_FOOTER, reinterpret_cast<std::intptr_t>(&kHeader)}});
}

BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeEnhance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeEnhanceHeaderFooter)->Unit(benchmark::kMillisecond);

}  // namespace
