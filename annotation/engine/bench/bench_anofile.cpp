// An .ano file of 10,000 objects on 100 blank pages opened into a session
// and saved in place without compaction, each against a plain read (or
// write) of the same bytes in the same loop; the counters give the medians
// in milliseconds and the median ratio. And .ano files over a fine fax of
// 100 and of 300 pages (one rectangle on page 1, the fax linked or
// embedded) opened into a session: the cost of an open should grow with the
// pages, about 3 x from 100 to 300 (ratio_to_100 of the 300-page runs).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "vad32an.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

const std::string& folder() {
  static const std::string d = [] {
    char t[] = "/tmp/bench_anofile.XXXXXX";
    return std::string(mkdtemp(t) ? t : "/tmp");
  }();
  return d;
}

_ann_env_struct env() {
  _ann_env_struct e{};
  e.hBitmap = 1;
  e.imageWidth = e.scaledWidth = 1728;
  e.imageHeight = e.scaledHeight = 2200;
  e.aspect = e.scale = 100;
  e.resolution = 204;
  return e;
}

// The file, written once through the engine: 100 pages of 100 shapes.
const std::string& anoFile() {
  static const std::string path = [] {
    const std::string p = folder() + "/big.ano";
    _ann_env_struct e = env();
    const int16_t s = an_AnnotationInit(&e);
    an_AnnotationOpen(s, 0, "&1728x2200x204x196x1x100", 0, nullptr);
    for (uint16_t page = 0; page < 100; ++page)
      for (int i = 0; i < 100; ++i) {
        _ann_base_record_struct b{};
        b.type = i % 3 == 0 ? ANN_TYPE_CIRCLE : i % 3 == 1 ? ANN_TYPE_RECT : ANN_TYPE_ARROW;
        b.page = page;
        b.left = 10 + i * 10;
        b.top = 20 + i * 15;
        b.right = b.left + 200;
        b.bottom = b.top + 100;
        b.colour = 0x00FF0000;
        if (b.type == ANN_TYPE_ARROW) {
          _ann_arow_record_struct r{};
          r.size = 32;
          r.type = 4;
          r.width = 7;
          r.direction = -12;
          r.dwRop = ANN_SRCAND;
          an_AddArowObj(s, 0, &b, &r);
        } else {
          _ann_rect_record_struct r{};
          r.size = 32;
          r.width = 2;
          r.filled = 1;
          r.fillColour = 0x00FFC2FF;
          r.dwRop = ANN_SRCAND;
          if (b.type == ANN_TYPE_CIRCLE)
            an_AddCircObj(s, 0, &b, reinterpret_cast<_ann_circ_record_struct*>(&r));
          else
            an_AddRectObj(s, 0, &b, &r);
        }
      }
    an_AnnotationSave(s, 0, p.c_str(), ANO_SAVE_LINK_BASE | ANO_SAVE_LINK_STAMPS);
    an_AnnotationClose(s);
    an_AnnotationShutdown(s, 0);
    return p;
  }();
  return path;
}

std::vector<char> plainRead(const std::string& p) {
  std::vector<char> bytes;
  const int fd = ::open(p.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  bytes.resize(size_t(::lseek(fd, 0, SEEK_END)));
  ::pread(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  return bytes;
}

void BM_Load(benchmark::State& state) {
  const std::string& p = anoFile();
  std::vector<double> engine, plain, ratio;
  for (auto _ : state) {
    _ann_env_struct e = env();
    const int16_t s = an_AnnotationInit(&e);
    const auto t0 = clock_type::now();
    const int16_t rc = an_AnnotationOpen(s, 0, p.c_str(), 0, nullptr);
    const auto t1 = clock_type::now();
    const std::vector<char> bytes = plainRead(p);
    const auto t2 = clock_type::now();
    benchmark::DoNotOptimize(bytes.data());
    if (rc != 0) state.SkipWithError("open failed");
    an_AnnotationClose(s);
    an_AnnotationShutdown(s, 0);
    engine.push_back(ms(t0, t1));
    plain.push_back(ms(t1, t2));
    ratio.push_back(ms(t0, t1) / std::max(ms(t1, t2), 1e-6));
  }
  state.counters["engine_ms"] = median(engine);
  state.counters["read_ms"] = median(plain);
  state.counters["ratio"] = median(ratio);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_Save(benchmark::State& state) {
  const std::string& p = anoFile();
  const std::vector<char> bytes = plainRead(p);
  const std::string copy = folder() + "/plain.bin";
  _ann_env_struct e = env();
  const int16_t s = an_AnnotationInit(&e);
  an_AnnotationOpen(s, 0, p.c_str(), 0, nullptr);
  std::vector<double> engine, plain, ratio;
  for (auto _ : state) {
    const auto t0 = clock_type::now();
    const int16_t rc = an_AnnotationSave(s, 0, p.c_str(), ANO_SAVE_LINK_BASE | ANO_SAVE_LINK_STAMPS);
    const auto t1 = clock_type::now();
    {
      std::ofstream f(copy, std::ios::binary | std::ios::trunc);
      f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    const auto t2 = clock_type::now();
    if (rc != 0) state.SkipWithError("save failed");
    engine.push_back(ms(t0, t1));
    plain.push_back(ms(t1, t2));
    ratio.push_back(ms(t0, t1) / std::max(ms(t1, t2), 1e-6));
  }
  an_AnnotationClose(s);
  an_AnnotationShutdown(s, 0);
  state.counters["engine_ms"] = median(engine);
  state.counters["write_ms"] = median(plain);
  state.counters["ratio"] = median(ratio);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(15);

// A fine fax of `pages` pages with text-like lines, and an .ano over it with
// one rectangle on page 1, its base image linked or embedded.
std::string faxAno(int pages, bool embedded) {
  const std::string fax = folder() + "/fax" + std::to_string(pages) + ".tif";
  const std::string ano = folder() + "/fax" + std::to_string(pages) + (embedded ? "e" : "l") + ".ano";
  if (::access(fax.c_str(), F_OK) != 0) {
    std::vector<faxtest::Page> all;
    for (int p = 0; p < pages; ++p) {
      faxtest::Page page;
      page.width = 1728;
      page.height = 2200;
      page.yres = 196;
      page.lines = faxtest::randompage(2200, unsigned(p + 1));
      all.push_back(std::move(page));
    }
    faxtest::writewithlibtiff(fax, all);
  }
  _ann_env_struct e = env();
  const int16_t s = an_AnnotationInit(&e);
  an_AnnotationOpen(s, 0, fax.c_str(), 0, nullptr);
  _ann_base_record_struct b{};
  b.type = ANN_TYPE_RECT;
  b.left = 100, b.top = 100, b.right = 400, b.bottom = 300;
  _ann_rect_record_struct r{};
  r.size = 32;
  r.width = 2;
  r.dwRop = ANN_SRCAND;
  an_AddRectObj(s, 0, &b, &r);
  an_AnnotationSave(s, 0, ano.c_str(), embedded ? ANO_SAVE_EMBED_BASE | ANO_SAVE_EMBED_STAMPS
                                                 : ANO_SAVE_LINK_BASE | ANO_SAVE_LINK_STAMPS);
  an_AnnotationClose(s);
  an_AnnotationShutdown(s, 0);
  return ano;
}

// Median milliseconds of opening the file into a session and closing it.
double openMs(const std::string& ano, int runs, bool& ok) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    _ann_env_struct e = env();
    const int16_t s = an_AnnotationInit(&e);
    const auto t0 = clock_type::now();
    ok = an_AnnotationOpen(s, 0, ano.c_str(), 0, nullptr) == 0 && ok;
    an_AnnotationClose(s);
    t.push_back(ms(t0, clock_type::now()));
    an_AnnotationShutdown(s, 0);
  }
  return median(t);
}

// Arg 0: pages (100 or 300); arg 1: 1 embedded, 0 linked. The 100-page file
// of the same kind is opened in the same run for the ratio.
void BM_OpenFaxAno(benchmark::State& state) {
  const int pages = int(state.range(0));
  const bool embedded = state.range(1) != 0;
  const std::string ano = faxAno(pages, embedded), hundred = faxAno(100, embedded);
  bool ok = true;
  std::vector<double> runs, base;
  for (auto _ : state) {
    runs.push_back(openMs(ano, 1, ok));
    base.push_back(openMs(hundred, 1, ok));
  }
  if (!ok) state.SkipWithError("open failed");
  state.counters["open_ms"] = median(runs);
  state.counters["open_100_ms"] = median(base);
  state.counters["ratio_to_100"] = median(runs) / std::max(median(base), 1e-6);
}
BENCHMARK(BM_OpenFaxAno)->Args({100, 0})->Args({300, 0})->Args({100, 1})->Args({300, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
