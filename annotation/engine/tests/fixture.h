// A session over a 1728 x 2200 page at 100 % in a fake window, with every
// draw call that reaches a type routine recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "model.h"
#include "vad32an.h"

namespace vad32an_test {

// Sets up a page environment and keeps one engine session open on it for a test. pageEnv fills the
// environment, open replaces the running session with one on a given environment, and SetUp adds
// an observer that appends to draws. The add helpers make objects on session s and hand back their
// handles, which rectOf and listed read again through the base records. TearDown removes the
// observer before the session is shut down.
inline _ann_env_struct pageEnv(int16_t rotation = 0, int16_t scale = 100) {
  _ann_env_struct e{};
  e.hWnd = 77;
  e.curPage = 0;
  e.clientWidth = 2000;
  e.clientHeight = 2000;
  e.imageWidth = 1728;
  e.imageHeight = 2200;
  const bool turned = rotation == 90 || rotation == 270;
  // A quarter turn swaps the sides before scaling: at 90 degrees and 50 % the width is 2200 * 50 /
  // 100 = 1100 and the height 1728 * 50 / 100 = 864.
  e.scaledWidth = int16_t((turned ? 2200 : 1728) * scale / 100);
  e.scaledHeight = int16_t((turned ? 1728 : 2200) * scale / 100);
  e.aspect = 100;
  e.scale = scale;
  e.resolution = 204;
  e.rotation = rotation;
  return e;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = pageEnv();
    open(env);
    vad32an::setDrawObserver([this](const vad32an::DrawCall& c) { draws.push_back(c); });
  }
  void TearDown() override {
    vad32an::setDrawObserver(nullptr);
    if (s >= 0) an_AnnotationShutdown(s, 0);
  }
  void open(const _ann_env_struct& e) {
    // Ends the session before it, so a derived fixture can call open again with another page; s is
    // -1 until the first call.
    if (s >= 0) an_AnnotationShutdown(s, 0);
    env = e;
    s = an_AnnotationInit(&env);
    ASSERT_GE(s, 0);
    session().filePages = 3;
  }
  vad32an::Session& session() { return vad32an::sessionAt(s); }

  static _ann_base_record_struct base(uint16_t type, int32_t l, int32_t t, int32_t r, int32_t b,
                                      uint16_t page = 0) {
    _ann_base_record_struct rec{};
    rec.type = type;
    rec.page = page;
    rec.left = l;
    rec.top = t;
    rec.right = r;
    rec.bottom = b;
    return rec;
  }
  static _ann_rect_record_struct rectRec(uint16_t filled, uint16_t width = 1, uint32_t fill = 0x00FFC2FF) {
    _ann_rect_record_struct r{};
    r.size = 32;
    r.width = width;
    r.filled = filled;
    r.fillColour = fill;
    r.dwRop = ANN_SRCAND;
    return r;
  }
  uint32_t addRect(int32_t l, int32_t t, int32_t r, int32_t b, uint16_t page = 0, uint16_t filled = 1) {
    const auto bs = base(ANN_TYPE_RECT, l, t, r, b, page);
    const auto rr = rectRec(filled);
    return an_AddRectObj(s, kDC, &bs, &rr);
  }
  uint32_t addCircle(int32_t l, int32_t t, int32_t r, int32_t b, uint16_t filled) {
    const auto bs = base(ANN_TYPE_CIRCLE, l, t, r, b);
    _ann_circ_record_struct c{};
    c.size = 32;
    c.width = 1;
    c.filled = filled;
    return an_AddCircObj(s, kDC, &bs, &c);
  }
  uint32_t addArrow(int32_t l, int32_t t, int32_t r, int32_t b, int16_t direction = -12) {
    const auto bs = base(ANN_TYPE_ARROW, l, t, r, b);
    _ann_arow_record_struct a{};
    a.size = 32;
    a.type = 4;
    a.width = 1;
    a.direction = direction;
    return an_AddArowObj(s, kDC, &bs, &a);
  }
  std::vector<uint32_t> listed() {
    std::vector<uint32_t> out;
    _ann_base_record_struct b{};
    // Handle 0 ends the walk, so a session without objects gives an empty list.
    for (uint32_t h = an_GetFirstBase(s, &b); h; h = an_GetNextBase(s, &b)) out.push_back(h);
    return out;
  }
  vad32an::WinRect rectOf(uint32_t h) {
    _ann_base_record_struct b{};
    an_GetIndexBase(s, h, &b);
    return {b.left, b.top, b.right, b.bottom};
  }

  static constexpr uint32_t kDC = 1;
  _ann_env_struct env{};
  int16_t s = -1;
  std::vector<vad32an::DrawCall> draws;
};

}  // namespace vad32an_test
