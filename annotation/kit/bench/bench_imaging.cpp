// A fine fax page (1728 x 2292, 204 x 196 dpi, one strip) as ghostscript's
// tiffg4 and tiffg3 devices make it, opened, decoded and rendered at 100 %
// and level 1 by the kit (qq_OpenFile, qq_LoadBitmap, qq_DeleteBitmap,
// qq_CloseFile), against libtiff decoding the same page
// (TIFFReadEncodedStrip), alternately in one loop; the counters give the
// median of each (milliseconds of thread CPU time, and of wall time) and the
// median per-pair ratio of the CPU times (goal: 1.5 or less). The Group 4
// page is read by libtiff, the modified Huffman one by the fax TIFF library.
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

// The page as the ghostscript device makes it, in the run's own folder.
std::string page(const std::string& device) {
    const std::string& d = faxtest::runfolder("bench_imaging");
    const std::string ps = d + "/p.ps", tif = d + "/" + device + ".tif";
    faxtest::writefile(ps,
                       "%!\n/Helvetica findfont 10 scalefont setfont\n"
                       "0 1 60 { /i exch def 50 770 i 12 mul sub moveto "
                       "(The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOP) show } for "
                       "showpage\n");
    if (faxtest::run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device +
                     " -r204x196 -sPAPERSIZE=a4 -sOutputFile='" + tif + "' '" + ps + "'") != 0)
        return std::string();
    return tif;
}

// Negative when the page could not be rendered whole.
double kit(const std::string& file) {
    const double t0 = cpums();
    const std::int16_t h = qq_OpenFile(file.c_str());
    qq_SetScalingOptions(h, 100, 100);
    qq_SetCompressionOptions(h, 1);
    const std::uint32_t b = qq_LoadBitmap(h, nullptr);
    const bool whole = b && ulvimaging::bitmapimage(b)->height() == 2292;
    qq_DeleteBitmap(b);
    qq_CloseFile(h);
    return whole ? cpums() - t0 : -1;
}

// Negative when a strip could not be decoded.
double libtiff(const std::string& file) {
    const double t0 = cpums();
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t) return -1;
    std::vector<unsigned char> strip(static_cast<std::size_t>(TIFFStripSize(t)));
    bool ok = true;
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s)
        ok = TIFFReadEncodedStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size())) > 0 && ok;
    TIFFClose(t);
    return ok ? cpums() - t0 : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void loadagainstlibtiff(benchmark::State& state, const char* device) {
    const std::string file = page(device);  // made once, outside the timing
    if (file.empty()) {
        state.SkipWithError("ghostscript could not make the page");
        return;
    }
    std::vector<double> a, b, r, wa, wb;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        const double k = kit(file);
        const auto w1 = std::chrono::steady_clock::now();
        const double l = libtiff(file);
        const auto w2 = std::chrono::steady_clock::now();
        if (k < 0 || l < 0) {
            state.SkipWithError(k < 0 ? "the kit did not render the page" : "libtiff did not decode the page");
            return;
        }
        wa.push_back(std::chrono::duration<double, std::milli>(w1 - w0).count());
        wb.push_back(std::chrono::duration<double, std::milli>(w2 - w1).count());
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

void LoadG4AgainstLibtiff(benchmark::State& state) { loadagainstlibtiff(state, "tiffg4"); }
void LoadG3AgainstLibtiff(benchmark::State& state) { loadagainstlibtiff(state, "tiffg3"); }
BENCHMARK(LoadG4AgainstLibtiff)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadG3AgainstLibtiff)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
