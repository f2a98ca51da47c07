// A fine fax page (ghostscript's tiffg3 device, 204 x 196 dpi) opened,
// decoded and rendered at 100 % by the kit, against libtiff decoding the
// same page, alternately in one loop; the counters give the median of each
// (milliseconds of thread CPU time, and of wall time) and the median
// per-pair ratio of the CPU times.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"

#include <QImage>

namespace {

double cpums() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

const std::string& page() {
    static const std::string path = [] {
        char dir[] = "/tmp/bench_imaging.XXXXXX";
        std::string d = mkdtemp(dir) ? dir : "/tmp";
        const std::string ps = d + "/p.ps", tif = d + "/fine.tif";
        faxtest::writefile(ps,
                           "%!\n/Helvetica findfont 10 scalefont setfont\n"
                           "0 1 60 { /i exch def 50 770 i 12 mul sub moveto "
                           "(The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOP) show } for "
                           "showpage\n");
        faxtest::run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg3 -r204x196 -sPAPERSIZE=a4 -sOutputFile='" + tif +
                     "' '" + ps + "'");
        return tif;
    }();
    return path;
}

// Negative when the page could not be rendered whole.
double kit() {
    const double t0 = cpums();
    const std::int16_t h = qq_OpenFile(page().c_str());
    const std::uint32_t b = qq_LoadBitmap(h, nullptr);
    const bool whole = b && ulvimaging::bitmapimage(b)->height() == 2292;
    qq_DeleteBitmap(b);
    qq_CloseFile(h);
    return whole ? cpums() - t0 : -1;
}

double libtiff() {
    const double t0 = cpums();
    TIFF* t = TIFFOpen(page().c_str(), "r");
    std::uint32_t h = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<unsigned char> line(TIFFScanlineSize(t));
    for (std::uint32_t y = 0; y < h; ++y) TIFFReadScanline(t, line.data(), y, 0);
    TIFFClose(t);
    return cpums() - t0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void RenderRatio(benchmark::State& state) {
    page();  // made once, outside the timing
    std::vector<double> a, b, r, wa, wb;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        const double k = kit();
        const auto w1 = std::chrono::steady_clock::now();
        const double l = libtiff();
        const auto w2 = std::chrono::steady_clock::now();
        wa.push_back(std::chrono::duration<double, std::milli>(w1 - w0).count());
        wb.push_back(std::chrono::duration<double, std::milli>(w2 - w1).count());
        if (k < 0) {
            state.SkipWithError("the kit did not render the page");
            return;
        }
        a.push_back(k);
        b.push_back(l);
        r.push_back(l > 0 ? k / l : 0);
    }
    state.counters["kit_ms"] = median(a);
    state.counters["libtiff_ms"] = median(b);
    state.counters["ratio"] = median(r);
    state.counters["kit_wall_ms"] = median(wa);
    state.counters["libtiff_wall_ms"] = median(wb);
}
BENCHMARK(RenderRatio)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
