// An .ano file of 10,000 objects on 100 blank pages opened into a session
// and saved in place without compaction, each against a plain read (or
// write) of the same bytes in the same loop; the counters give the medians
// in milliseconds and the median ratio. And .ano files over a fine fax of
// 100 and of 300 pages (one rectangle on page 1, the fax linked or
// embedded) opened into a session: the cost of an open should grow with the
// pages, about 3 x from 100 to 300 (ratio_to_100 of the 300-page runs).
// And `bxannotate info` as a user runs it (its CPU time, user and system, as
// the program's run gives it): an .ano whose pages come in turn from ten
// faxes against the same pages from one fax, and an .ano with its fax
// embedded against the bare fax, at 100 and 1,000 pages (ratio goal 1.5 or
// less).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

// The run's own folder (its faxes), removed at exit.
const std::string& folder() { return faxtest::runfolder("bench_anofile"); }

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

// A fine fax of `pages` pages of text-like lines (seed: which fax).
std::string textFax(const std::string& path, int pages, unsigned seed) {
  if (::access(path.c_str(), F_OK) == 0) return path;
  std::vector<faxtest::Page> all;
  for (int p = 0; p < pages; ++p) {
    faxtest::Page page;
    page.width = 1728;
    page.height = 2200;
    page.yres = 196;
    page.lines = faxtest::randompage(2200, seed * 100003u + unsigned(p) + 1);
    all.push_back(std::move(page));
  }
  faxtest::writewithlibtiff(path, all);
  return path;
}

// An .ano of `pages` pages, page i from faxes[i % n] page i / n, a rectangle
// on page 1, the faxes linked or (one fax) embedded.
std::string pagesFrom(const std::string& ano, const std::vector<std::string>& faxes, int pages, bool embedded) {
  if (::access(ano.c_str(), F_OK) == 0) return ano;
  _ann_env_struct e = env();
  const int16_t s = an_AnnotationInit(&e);
  const std::string blank = "&1728x2200x204x196x1x" + std::to_string(pages);
  an_AnnotationOpen(s, 0, blank.c_str(), 0, nullptr);
  const size_t n = faxes.size();
  for (int i = 0; i < pages; ++i)
    an_SetBasePage((faxes[size_t(i) % n] + ";" + std::to_string(i / int(n))).c_str(), s, int16_t(i));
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

// A fine fax of `pages` pages with text-like lines, and an .ano over it with
// one rectangle on page 1, its base image linked or embedded.
std::string faxAno(int pages, bool embedded) {
  const std::string tag = folder() + "/fax" + std::to_string(pages);
  return pagesFrom(tag + (embedded ? "e" : "l") + ".ano", {textFax(tag + ".tif", pages, 0)}, pages, embedded);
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

// CPU seconds (user and system) of one `bxannotate info FILE`, its output
// thrown away; a negative value when it failed.
double infoCpu(const std::string& file) {
  const std::string program = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("info"), const_cast<char*>(file.c_str()),
                  nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  struct rusage ru {};
  if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return sec(ru.ru_utime) + sec(ru.ru_stime);
}

// Runs `bxannotate info` of the file and of its baseline in turn; the
// medians of their CPU times and of the ratio.
void compareInfo(benchmark::State& state, const std::string& file, const std::string& baseline) {
  std::vector<double> runs, base, ratio;
  bool ok = true;
  for (auto _ : state) {
    const double a = infoCpu(file), b = infoCpu(baseline);
    ok = ok && a >= 0 && b >= 0;
    runs.push_back(a * 1000);
    base.push_back(b * 1000);
    ratio.push_back(a / std::max(b, 1e-6));
  }
  if (!ok) state.SkipWithError("bxannotate info failed");
  state.counters["cpu_ms"] = median(runs);
  state.counters["baseline_cpu_ms"] = median(base);
  state.counters["ratio"] = median(ratio);
}

// Arg: pages. Pages in turn from ten faxes of pages / 10 against the same
// number of pages from one fax.
void BM_InfoPagesInTurnFromTenFaxes(benchmark::State& state) {
  const int pages = int(state.range(0));
  const std::string tag = std::to_string(pages);
  std::vector<std::string> ten;
  for (unsigned k = 0; k < 10; ++k)
    ten.push_back(textFax(folder() + "/ten" + tag + "_" + std::to_string(k) + ".tif", pages / 10, k + 1));
  const std::string one = textFax(folder() + "/one" + tag + ".tif", pages, 20);
  compareInfo(state, pagesFrom(folder() + "/ten" + tag + ".ano", ten, pages, false),
              pagesFrom(folder() + "/one" + tag + ".ano", {one}, pages, false));
}
BENCHMARK(BM_InfoPagesInTurnFromTenFaxes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Arg: pages. The fax embedded in the .ano against the bare fax.
void BM_InfoEmbeddedAgainstBareFax(benchmark::State& state) {
  const int pages = int(state.range(0));
  const std::string tag = std::to_string(pages);
  const std::string fax = textFax(folder() + "/one" + tag + ".tif", pages, 20);
  compareInfo(state, pagesFrom(folder() + "/embedded" + tag + ".ano", {fax}, pages, true), fax);
}
BENCHMARK(BM_InfoEmbeddedAgainstBareFax)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
