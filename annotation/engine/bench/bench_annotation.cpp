// The annotation engine's speed: a hit test among 10,000 mixed objects, a
// full redraw of 1,000 objects on a 1728 x 2200 page against a plain
// QPainter loop filling the same rectangles on the same image, and linking
// 10,000 objects into the object list. Counters are medians in
// milliseconds of thread CPU time.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <ctime>
#include <vector>

#include "model.h"
#include "raster.h"
#include "surface.h"
#include "vad32an.h"

namespace {

using namespace vad32an;

double cpums() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

_ann_env_struct pageEnv(uint32_t window) {
  _ann_env_struct e{};
  e.hWnd = window;
  e.clientWidth = e.imageWidth = e.scaledWidth = 1728;
  e.clientHeight = e.imageHeight = e.scaledHeight = 2200;
  e.aspect = e.scale = 100;
  e.resolution = 204;
  return e;
}

// A deterministic spread of rectangles, highlights, circles and arrows.
WinRect placeOf(int i, int size) {
  const int x = (i * 7919) % (1728 - size), y = (i * 104729) % (2200 - size);
  return {x, y, x + size - 1 - (i % 5) * 3, y + size - 1 - (i % 7) * 3};
}

uint32_t addMixed(int16_t s, uint32_t dc, int i, int size) {
  const WinRect r = placeOf(i, size);
  _ann_base_record_struct b{};
  switch (i % 4) {
    case 0:
    case 1: {
      _ann_rect_record_struct rr{};
      an_GetRectDefaultObj(s, &b, &rr);
      b.type = i % 4 == 0 ? ANN_TYPE_HILITE : ANN_TYPE_RECT;
      rr.filled = i % 4 == 0;
      b.left = r.left, b.top = r.top, b.right = r.right, b.bottom = r.bottom;
      return an_AddRectObj(s, dc, &b, &rr);
    }
    case 2: {
      _ann_circ_record_struct cr{};
      an_GetCircDefaultObj(s, &b, &cr);
      b.left = r.left, b.top = r.top, b.right = r.right, b.bottom = r.bottom;
      return an_AddCircObj(s, dc, &b, &cr);
    }
    default: {
      _ann_arow_record_struct ar{};
      an_GetArowDefaultObj(s, &b, &ar);
      b.left = r.left, b.top = r.top, b.right = r.right, b.bottom = r.bottom;
      return an_AddArowObj(s, dc, &b, &ar);
    }
  }
}

// A point that no object covers makes the test walk every object.
void HitTest10000(benchmark::State& state) {
  _ann_env_struct e = pageEnv(77);
  const int16_t s = an_AnnotationInit(&e);
  for (int i = 0; i < 10000; ++i) addMixed(s, 0, i, 40);
  std::vector<double> t;
  for (auto _ : state) {
    uint32_t object = 0;
    const double t0 = cpums();
    benchmark::DoNotOptimize(an_IsCursorOverAnything(s, 1727, 2199, &object));
    t.push_back(cpums() - t0);
  }
  state.counters["hit_ms"] = median(t);
  an_AnnotationShutdown(s, 0);
}
BENCHMARK(HitTest10000)->Iterations(50)->Unit(benchmark::kMillisecond);

// The paint request over the whole page: every object rendered, its
// background saved and painted (caches cleared first), and the cached paint
// alone; the plain loop fills the same 1,000 rectangles with QPainter.
void Redraw1000(benchmark::State& state) {
  QImage page = gdi::newImage(1728, 2200);
  _ann_env_struct e = pageEnv(77);
  const int16_t s = an_AnnotationInit(&e);
  const uint32_t dc = createSurfaceDC(&page);
  for (int i = 0; i < 1000; ++i) addMixed(s, 0, i, 120);
  const int32_t client[4] = {0, 0, 1728, 2200};
  std::vector<double> full, cached, plain, ratio;
  for (auto _ : state) {
    for (uint32_t h = sessionAt(s).list; h; h = objects().get(h)->next)
      objects().get(h)->cacheValid = objects().get(h)->winRectValid = 0;
    double t0 = cpums();
    an_AnnotationInvalidate(s, dc, client, 0);
    const double f = cpums() - t0;
    t0 = cpums();
    an_AnnotationInvalidate(s, dc, client, 0);
    const double c = cpums() - t0;
    t0 = cpums();
    {
      QPainter p(&page);
      for (int i = 0; i < 1000; ++i) {
        const WinRect r = placeOf(i, 120);
        p.fillRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, QColor(255, 194, 255));
      }
    }
    const double q = cpums() - t0;
    full.push_back(f);
    cached.push_back(c);
    plain.push_back(q);
    ratio.push_back(q > 0 ? f / q : 0);
  }
  state.counters["redraw_ms"] = median(full);
  state.counters["cached_paint_ms"] = median(cached);
  state.counters["qpainter_ms"] = median(plain);
  state.counters["ratio"] = median(ratio);
  deleteSurfaceDC(dc);
  an_AnnotationShutdown(s, 0);
}
BENCHMARK(Redraw1000)->Iterations(15)->Unit(benchmark::kMillisecond);

// Linking 10,000 fresh objects of one page, each after the last.
void AddToList10000(benchmark::State& state) {
  _ann_env_struct e = pageEnv(77);
  const int16_t s = an_AnnotationInit(&e);
  Session& ses = sessionAt(s);
  std::vector<double> t;
  for (auto _ : state) {
    std::vector<uint32_t> made;
    for (int i = 0; i < 10000; ++i) {
      const uint32_t h = createObject(ses);
      objects().get(h)->page = 0;
      made.push_back(h);
    }
    const double t0 = cpums();
    for (uint32_t h : made) addToList(ses, h, ses.list);
    t.push_back(cpums() - t0);
    for (uint32_t h : made) freeObject(h);
    ses.list = 0;
  }
  state.counters["addtolist_ms"] = median(t);
  an_AnnotationShutdown(s, 0);
}
BENCHMARK(AddToList10000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
