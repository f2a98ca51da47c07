// A session over a 200 x 200 page image at 100 % with a black glyph at
// (40..49, 40..49), drawn through a device context of the engine's own.
#pragma once

#include "fixture.h"
#include "raster.h"
#include "surface.h"

namespace vad32an_test {

// The kit's side: bitmap handles with a nominal depth.
class FakeBitmaps : public vad32an::BitmapHost {
 public:
  bool info(uint32_t bitmap, vad32an::BitmapInfo& out) override {
    if (bitmap != 500 && bitmap != 524) return false;
    out = {200, 200, bitmap == 500 ? 1 : 24, 1};
    return true;
  }
};

class PaintTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    _ann_env_struct e = pageEnv();
    e.imageWidth = e.imageHeight = e.scaledWidth = e.scaledHeight = 200;
    e.clientWidth = e.clientHeight = 200;
    open(e);
    page = vad32an::gdi::newImage(200, 200);
    vad32an::gdi::patBlt(page, 40, 40, 10, 10, vad32an::gdi::BLACKNESS);
    blank = page;
    dc = vad32an::createSurfaceDC(&page);
  }
  void TearDown() override {
    SessionTest::TearDown();
    vad32an::setBitmapHost(nullptr);
    vad32an::deleteSurfaceDC(dc);
  }
  uint32_t addDefault(int32_t l, int32_t t, int32_t r, int32_t b, uint16_t pageNo = 0) {
    _ann_base_record_struct bs{};
    _ann_rect_record_struct rr{};
    an_GetRectDefaultObj(s, &bs, &rr);
    bs.left = l, bs.top = t, bs.right = r, bs.bottom = b, bs.page = pageNo;
    return an_AddRectObj(s, dc, &bs, &rr);
  }
  // The same page as a one-bit target bitmap (monochrome mode).
  void openMonochrome() {
    vad32an::setBitmapHost(&bitmaps);
    _ann_env_struct e = env;
    e.hWnd = 0;
    e.hBitmap = 500;
    open(e);
  }
  FakeBitmaps bitmaps;
  QImage page, blank;
  uint32_t dc = 0;
};

}  // namespace vad32an_test
