// An A4 fine page (1728 x 2287 gray pixels) dithered by the band renderer in
// the filter's 64-line bands, beside netpbm's `pamditherbw -floyd` on the
// same page (a PGM file, the process's start included) in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bxprint/bandrender.h"

extern char** environ;

namespace {

constexpr int kW = 1728, kH = 2287;

// Built on the first call and kept, so both benchmarks read the same bytes. The fixed seed makes
// the noise repeat from run to run.
const std::vector<std::uint8_t>& page() {
    static std::vector<std::uint8_t> p = [] {
        std::vector<std::uint8_t> v(std::size_t(kW) * kH);
        std::mt19937 rng(1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Text-like strokes on white, a gray ramp and a photo-like noisy area.
                int g = 255;
                // Later conditions override earlier ones, so the ramp and the noise replace
                // strokes in their rows. In row 0, x 0 to 8 is black and 9 to 20 white, repeating
                // every 21 pixels; on the ramp, x = 864 gives 127.
                if (y % 40 < 14 && (x / 3 + y / 5) % 7 < 3) g = 0;
                if (y > 1200 && y < 1600) g = x * 255 / kW;
                if (y > 1700 && y < 2100) g = std::uniform_int_distribution<int>(0, 255)(rng);
                v[std::size_t(y) * kW + x] = static_cast<std::uint8_t>(g);
            }
        return v;
    }();
    return p;
}

void BM_BandRenderA4Fine(benchmark::State& state) {
    const auto& src = page();
    std::vector<std::uint8_t> out(std::size_t(kW / 8) * kH);
    bxprint::BandRenderer r;
    for (auto _ : state) {
        // Without this the error left by the previous iteration's last row would flow into the
        // first row, and iterations would not do identical work.
        r.startPage();
        for (int y = 0; y < kH; y += 64) {
            // The last band is shorter: 2287 = 35 * 64 + 47, so it has 47 rows.
            const int band = kH - y < 64 ? kH - y : 64;
            r.render(src.data() + std::size_t(y) * kW, kW, band, kW, out.data() + std::size_t(y) * (kW / 8), kW / 8);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Items are pixels, 3,951,936 for each page.
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BandRenderA4Fine)->Unit(benchmark::kMillisecond);

void BM_PamDitherBwFloydA4Fine(benchmark::State& state) {
    // The page is written before the timed loop, so creating the file is not measured.
    const std::string pgm = "/tmp/bench_bandrender_page.pgm";
    {
        FILE* f = std::fopen(pgm.c_str(), "wb");
        std::fprintf(f, "P5\n%d %d\n255\n", kW, kH);
        std::fwrite(page().data(), 1, page().size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child's stdout and stderr go to /dev/null, so neither the bitmap nor messages mix
        // with the benchmark's report.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("pamditherbw"), const_cast<char*>("-floyd"), const_cast<char*>(pgm.c_str()),
                        nullptr};
        pid_t pid = -1;
        if (posix_spawnp(&pid, "pamditherbw", &fa, nullptr, argv, environ) != 0) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("pamditherbw is not installed (netpbm)");
            break;
        }
        int st = 0;
        // Waiting inside the loop makes each iteration cover the child's whole life, and lets no
        // two children overlap.
        waitpid(pid, &st, 0);
        posix_spawn_file_actions_destroy(&fa);
    }
    unlink(pgm.c_str());
}
// The work happens in a child process, whose CPU time is not this process's, so wall time is what
// counts.
BENCHMARK(BM_PamDitherBwFloydA4Fine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace


