// Decoding and encoding fax pages with the engine and with libtiff's CCITT
// codec on the same pages, and converting a 100-page printed job. Corpora:
// 100 text pages from ghostscript's tiffg3 device, 100 all-white pages, 10
// pages of alternating pixels (the worst case). Both decoders read the same
// file and fill a page buffer of 216-byte lines; the engine's result is
// checked once against libtiff's. Run by hand, on one core:
//   taskset -c 3 build/benchmarks/bench_faxtiff --benchmark_min_time=1
// DecodeRatio times the two decoders alternately in one loop (thread CPU
// time) and reports the medians and the median of the per-pair ratios:
//   taskset -c 3 build/benchmarks/bench_faxtiff --benchmark_filter=DecodeRatio
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "faxtiff/bxpages.h"
#include "handles.h"
#include "lazywriter.h"
#include "pagewriter.h"

namespace {

using Line = std::vector<std::uint8_t>;
using Page = std::vector<Line>;  // 216-byte lines, set bit white

void quiet(const char*, const char*, va_list) {}

struct Corpus {
    std::string file;         // fill order 2, one strip per page, written by libtiff
    std::vector<Page> pages;  // the decoded lines
};

const std::string& workdir() {
    static const std::string d = [] {
        char tmpl[] = "/tmp/ulv-bench-faxtiff-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        setenv("XDG_RUNTIME_DIR", tmpl, 1);
        static std::string keep = tmpl;
        std::atexit([] { std::filesystem::remove_all(keep); });
        return std::string(tmpl);
    }();
    return d;
}

std::vector<Page> readlibtiff(const std::string& path) {
    std::vector<Page> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    do {
        std::uint32_t h = 0;
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        Page p;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(t)));
        for (std::uint32_t y = 0; y < h; ++y) {
            TIFFReadScanline(t, row.data(), y, 0);
            Line l(row.begin(), row.begin() + 216);
            for (auto& b : l) b = static_cast<std::uint8_t>(~b);
            p.push_back(l);
        }
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// libtiff's writer: the reference for encoding, and how the corpora are made.
void writelibtiff(const std::string& path, const std::vector<Page>& pages) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    Line inv(216);
    for (const auto& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(p.size()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
        TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(p.size()));
        std::uint32_t y = 0;
        for (const auto& l : p) {
            for (int i = 0; i < 216; ++i) inv[i] = static_cast<std::uint8_t>(~l[i]);
            TIFFWriteScanline(t, inv.data(), y++, 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

void writeengine(const std::string& path, const std::vector<Page>& pages) {
    int h = -1;
    if (tiffCreateFile(path.c_str(), &h) != 0) std::abort();
    for (const auto& p : pages) {
        tiffpageinfo_s d = bxpages::defaultpageinfo(1);
        tiffAppendPage(h, &d);
        bxpages::tifffile_s* f = bxpages::slot(h);
        bxpages::CLazyFileWriter w(f->file);
        for (const auto& l : p) bxpages::writecodedline(*f, &w, l.data(), 216, 1);
        w.flush();
    }
    tiffCloseFile(h);
}

const Corpus& text() {
    static const Corpus c = [] {
        TIFFSetErrorHandler(quiet);
        TIFFSetWarningHandler(quiet);
        const std::string ps = workdir() + "/text.ps", gs = workdir() + "/gs.tif";
        std::ofstream(ps) << "%!PS\n/Times-Roman findfont 10 scalefont setfont\n"
                             "1 1 100 { /p exch def 0 1 62 { /i exch def 50 780 i 12 mul sub moveto\n"
                             "(Benchmark page: the quick brown fox jumps over the lazy dog 0123456789 ) show\n"
                             "i p mul 6 string cvs show } for showpage } for\n";
        std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -sPAPERSIZE=a4 -sOutputFile=" + gs + " " + ps;
        if (std::system(cmd.c_str()) != 0) std::abort();
        Corpus k;
        k.pages = readlibtiff(gs);
        k.file = workdir() + "/text.tif";
        writelibtiff(k.file, k.pages);
        return k;
    }();
    return c;
}

const Corpus& uniform(bool alternating) {
    static Corpus white, alt;
    Corpus& c = alternating ? alt : white;
    if (c.pages.empty()) {
        c.pages.assign(alternating ? 10 : 100, Page(2287, Line(216, alternating ? 0xAA : 0xFF)));
        c.file = workdir() + (alternating ? "/alt.tif" : "/white.tif");
        writelibtiff(c.file, c.pages);
    }
    return c;
}

const char* kNames[] = {"text100", "white100", "alternating10"};

// One pass of each decoder over a corpus file: every page into one reused
// page buffer (the engine's set bit white, libtiff's set bit black); the
// lines decoded.
std::size_t engineonce(const std::string& file, std::vector<std::uint8_t>& page,
                       std::vector<std::vector<std::uint8_t>>* keep = nullptr) {
    std::size_t lines = 0;
    int h = -1;
    if (tiffOpenFile(file.c_str(), &h) != 0) return 0;
    tiffpageinfo_s d{};
    for (int r = tiffFindFirstPage(h, &d); r == 0; r = tiffFindNextPage(h, &d)) {
        auto& reader = bxpages::slot(h)->reader;
        int y = 0;
        for (; y < d.length && reader.readline(page.data() + std::size_t(y) * 216, 216); ++y) ++lines;
        benchmark::DoNotOptimize(page.data());
        if (keep) keep->emplace_back(page.begin(), page.begin() + std::ptrdiff_t(y) * 216);
    }
    tiffCloseFile(h);
    return lines;
}

std::size_t libtiffonce(const std::string& file, std::vector<std::uint8_t>& page,
                        std::vector<std::vector<std::uint8_t>>* keep = nullptr) {
    std::size_t lines = 0;
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t) return 0;
    do {
        std::uint32_t h = 0;
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFReadEncodedStrip(t, 0, page.data(), static_cast<tmsize_t>(h) * 216);
        lines += h;
        benchmark::DoNotOptimize(page.data());
        if (keep) keep->emplace_back(page.begin(), page.begin() + std::ptrdiff_t(h) * 216);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return lines;
}

// The corpus, after checking once that both decoders give the same pixels.
const Corpus& corpus(int which) {
    static bool checked[3] = {};
    const Corpus& c = which == 0 ? text() : uniform(which == 2);
    if (!checked[which]) {
        std::vector<std::uint8_t> page(2300 * 216);
        std::vector<std::vector<std::uint8_t>> a, b;
        engineonce(c.file, page, &a);
        libtiffonce(c.file, page, &b);
        for (auto& p : b)
            for (auto& v : p) v = static_cast<std::uint8_t>(~v);
        if (a != b) {
            std::fprintf(stderr, "%s: the engine and libtiff decode different pixels\n", kNames[which]);
            std::abort();
        }
        checked[which] = true;
    }
    return c;
}

double cpums() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Both decoders in one loop, alternating which goes first; each pass timed
// in thread CPU time. Counters: the median pass of each, and the median of
// the per-pair ratios engine / libtiff.
void DecodeRatio(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> page(2300 * 216);
    std::vector<double> engine, lib, ratio;
    bool enginefirst = true;
    for (auto _ : state) {
        double e = 0, l = 0;
        for (int k = 0; k < 2; ++k) {
            const bool run_engine = (k == 0) == enginefirst;
            const double t0 = cpums();
            if (run_engine) engineonce(c.file, page);
            else libtiffonce(c.file, page);
            (run_engine ? e : l) = cpums() - t0;
        }
        enginefirst = !enginefirst;
        engine.push_back(e);
        lib.push_back(l);
        ratio.push_back(e / l);
    }
    state.SetLabel(kNames[state.range(0)]);
    state.counters["engine_ms"] = median(engine);
    state.counters["libtiff_ms"] = median(lib);
    state.counters["ratio"] = median(ratio);
    state.counters["pairs"] = static_cast<double>(ratio.size());
}

// Both decoders fill one reused page buffer from the file, page by page.
void DecodeEngine(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> page(2300 * 216);
    std::size_t lines = 0;
    for (auto _ : state) lines += engineonce(c.file, page);
    state.SetLabel(kNames[state.range(0)]);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// The page reader's whole-page decode (allocating its buffer per page).
void DecodePage(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int h = -1;
        tiffOpenFile(c.file.c_str(), &h);
        tiffpageinfo_s d{};
        for (int r = tiffFindFirstPage(h, &d); r == 0; r = tiffFindNextPage(h, &d)) {
            auto& reader = bxpages::slot(h)->reader;
            reader.decodepage();
            benchmark::DoNotOptimize(reader.page());
        }
        tiffCloseFile(h);
    }
    state.SetLabel(kNames[state.range(0)]);
}

void DecodeLibtiff(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> page(2300 * 216);
    std::size_t lines = 0;
    for (auto _ : state) lines += libtiffonce(c.file, page);
    state.SetLabel(kNames[state.range(0)]);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void EncodeEngine(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<int>(state.range(0)));
    const std::string out = workdir() + "/enc-engine.tif";
    for (auto _ : state) writeengine(out, c.pages);
    state.SetLabel(kNames[state.range(0)]);
}

void EncodeLibtiff(benchmark::State& state) {
    const Corpus& c = corpus(static_cast<int>(state.range(0)));
    const std::string out = workdir() + "/enc-libtiff.tif";
    for (auto _ : state) writelibtiff(out, c.pages);
    state.SetLabel(kNames[state.range(0)]);
}

// A 100-page fine A4 job: the text pages' lines as blocks (set bit black).
void ConvertBxk(benchmark::State& state) {
    static const std::string job = [] {
        const std::string p = workdir() + "/job.bxk";
        std::string s = "<sf><op><a4><fr>";
        for (const auto& page : text().pages) {
            s += "<sp>";
            for (int y = 0; y < 2287 && y < static_cast<int>(page.size()); ++y) {
                s += "<sl216>";
                for (auto b : page[y]) s += static_cast<char>(~b);
            }
            s += "<ep>";
        }
        std::ofstream(p, std::ios::binary) << s << "<ef>";
        return p;
    }();
    const std::string out = workdir() + "/job.tif";
    for (auto _ : state)
        if (tiffConvertBxk(job.c_str(), out.c_str()) != 0) state.SkipWithError("conversion failed");
}

}  // namespace

BENCHMARK(DecodeRatio)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeEngine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeLibtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeEngine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeLibtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertBxk)->Unit(benchmark::kMillisecond);
