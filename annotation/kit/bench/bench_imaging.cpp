// A fine fax page (ghostscript's tiffg3 device, 204 x 196 dpi) opened,
// decoded and rendered at 100 % by the kit, against libtiff decoding the
// same page, alternately in one loop; the counters give the median of each
// (milliseconds of thread CPU time) and the median per-pair ratio.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "ulvimaging/imaging.h"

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

double kit() {
    const double t0 = cpums();
    const std::int16_t h = qq_OpenFile(page().c_str());
    const std::uint32_t b = qq_LoadBitmap(h, nullptr);
    qq_DeleteBitmap(b);
    qq_CloseFile(h);
    return cpums() - t0;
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
    std::vector<double> a, b, r;
    for (auto _ : state) {
        const double k = kit(), l = libtiff();
        a.push_back(k);
        b.push_back(l);
        r.push_back(l > 0 ? k / l : 0);
    }
    state.counters["kit_ms"] = median(a);
    state.counters["libtiff_ms"] = median(b);
    state.counters["ratio"] = median(r);
}
BENCHMARK(RenderRatio)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
