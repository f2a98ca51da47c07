// Sessions, records, geometry updates, dirty table, defaults and the
// checks every export makes on sessions and handles.
#include <cstring>

#include "fixture.h"
#include "records.h"

using namespace vad32an_test;
using vad32an::WinRect;

// Each field gets a value whose bytes can be told apart, so the asserted offsets prove position
// and byte order together: 0x11223344 puts 0x44 at byte 0, and the top byte of the last reserved
// word, 0xAA, lands at byte 75, the end of the 76.
TEST(Records, ExchangeLayoutsAreWrittenFieldByField) {
  _ann_base_record_struct b{};
  b.hObject = 0x11223344;
  b.type = 7;
  b.page = 2;
  b.left = -5;
  b.bottom = 0x01020304;
  b.colour = 0x00FFC2FF;
  b.opaque = 1;
  b.viewMode = 2;
  std::strcpy(b.field.name, "To");
  b.field.number = 9;
  b.reserved[1] = 0xAABBCCDD;
  uint8_t bytes[76];
  vad32an::writeBase(b, bytes);
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[4], 7);
  EXPECT_EQ(bytes[6], 2);
  // -5 is 0xFFFFFFFB, so its low byte 0xFB comes first at offset 8 and the sign fills the field up
  // to 0xFF at offset 11.
  EXPECT_EQ(bytes[8], 0xFB);
  EXPECT_EQ(bytes[11], 0xFF);
  EXPECT_EQ(bytes[20], 0x04);
  EXPECT_EQ(bytes[24], 0xFF);  // blue byte first
  EXPECT_EQ(bytes[25], 0xC2);
  EXPECT_EQ(bytes[28], 1);
  EXPECT_EQ(bytes[30], 2);
  EXPECT_EQ(bytes[32], 'T');
  EXPECT_EQ(bytes[64], 9);
  EXPECT_EQ(bytes[75], 0xAA);
  const auto back = vad32an::readBase(bytes);
  // Compares the whole struct, so a field that is written but not read back, or read from the
  // wrong offset, shows up even without an assertion of its own.
  EXPECT_EQ(std::memcmp(&back, &b, sizeof b), 0);

  _ann_env_struct e = pageEnv(270);
  e.vScroll = -2;
  uint8_t eb[38];
  vad32an::writeEnv(e, eb);
  EXPECT_EQ(eb[14], 0xFE);
  EXPECT_EQ(eb[36], 0x0E);  // 270 = 0x010E, the last word
  EXPECT_EQ(eb[37], 0x01);
  const auto eback = vad32an::readEnv(eb);
  EXPECT_EQ(std::memcmp(&eback, &e, sizeof e), 0);

  vad32an::TypeRecord r;
  r.headType = 5;
  r.width = 7;
  r.direction = -3;
  r.srDirection = 12;
  r.dwRop = ANN_SRCAND;
  uint8_t ab[32];
  vad32an::writeArrowRecord(r, ab);
  EXPECT_EQ(ab[0], 32);
  EXPECT_EQ(ab[2], 5);
  // -3 as a 16-bit word is 0xFFFD, low byte first.
  EXPECT_EQ(ab[6], 0xFD);
  EXPECT_EQ(ab[8], 0);  // srDirection never handed out
  // The raster operation 0x008800C6 is stored low byte first as C6 00 88 00, hence 0xC6 at 12 and
  // 0x88 at 14.
  EXPECT_EQ(ab[12], 0xC6);
  EXPECT_EQ(ab[14], 0x88);
}

// Needs all ten slots free at the start, because the expected numbers count up from 0. A session
// left open by another test would shift them and make the tenth call fail.
TEST(Sessions, TenSlotsThenRefusedAndAFreedSlotIsReused) {
  _ann_env_struct e = pageEnv();
  int16_t slots[10];
  for (int i = 0; i < 10; ++i) slots[i] = an_AnnotationInit(&e);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(slots[i], i);
  EXPECT_EQ(an_AnnotationInit(&e), -1);
  EXPECT_EQ(an_AnnotationShutdown(4, 0), 0);
  // 3 is the failure code here, not a count: slot 4 was shut down on the line before.
  EXPECT_EQ(an_NumSelected(4), 3);
  EXPECT_EQ(an_AnnotationInit(&e), 4);
  // Slot 4 is open again by now, so all ten are closed. The slots outlive the test, and later
  // tests need them.
  for (int i = 0; i < 10; ++i) an_AnnotationShutdown(slots[i], 0);
}

TEST(Sessions, AReusedSlotStartsWithoutAnchorGridOrTemplateFlag) {
  _ann_env_struct e = pageEnv();
  const int16_t s = an_AnnotationInit(&e);
  // The reference is kept across the shutdown and the second init. It can be checked afterwards
  // only because the ASSERT below makes sure that the same slot came back.
  auto& ses = vad32an::sessionAt(s);
  an_SetSnapToGrid(s, 20);
  ses.moveAnchor = 5;
  ses.templateField = 1;
  an_AnnotationShutdown(s, 0);
  ASSERT_EQ(an_AnnotationInit(&e), s);
  EXPECT_EQ(an_GetSnapToGrid(s), 0);
  EXPECT_EQ(ses.moveAnchor, 0u);
  EXPECT_EQ(ses.templateField, 0u);
  an_AnnotationShutdown(s, 0);
}

TEST_F(SessionTest, BadSessionsAndStaleHandlesFailWithoutTouchingAnything) {
  const uint32_t h = addRect(10, 10, 50, 50);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(an_DeleteAnnotation(s, kDC, h), 0);
  an_GetLastError(s);
  _ann_rect_record_struct rr{};
  // A handle of a freed object names nothing.
  EXPECT_EQ(an_GetRectObj(s, h, &rr), 3);
  EXPECT_EQ(an_GetLastError(s), 1);
  EXPECT_EQ(an_SetRectObj(s, kDC, h, nullptr, nullptr), 3);
  EXPECT_EQ(an_GetLastError(s), 1);
  EXPECT_EQ(an_DeleteAnnotation(s, kDC, h), 3);
  EXPECT_EQ(an_BringToFront(s, kDC, h), 3);
  // Calls that return a handle report failure as 0, while those that return a status report it as
  // 3.
  EXPECT_EQ(an_GetIndexBase(s, h, nullptr), 0u);
  EXPECT_EQ(an_GetIndexBase(s, 0xDEADBEEF, nullptr), 0u);
  // Its slot, reused, carries a new handle; the old one still names nothing.
  const uint32_t again = addRect(10, 10, 50, 50);
  EXPECT_NE(again, h);
  EXPECT_EQ(an_GetRectObj(s, h, &rr), 3);
  // -1 and 10 lie outside the ten slots, while 9 is a valid slot number with no session open.
  // These calls answer both cases alike.
  for (int16_t bad : {int16_t(-1), int16_t(10), int16_t(9)}) {
    EXPECT_EQ(an_GetRectObj(bad, again, &rr), 3);
    EXPECT_EQ(an_EnterSelectMode(bad, kDC), 3);
    EXPECT_EQ(an_GetSnapToGrid(bad), 3);
    EXPECT_EQ(an_DeleteAnnotation(bad, kDC, again), 3);
    EXPECT_EQ(an_GetFirstBase(bad, nullptr), 0u);
    EXPECT_EQ(an_GetLastError(bad), -1);
  }
  // These two calls do tell the cases apart: -1 for a number outside the table, -2 for a slot that
  // is not open.
  EXPECT_EQ(an_SelectRegion(-1, kDC, nullptr), -1);
  EXPECT_EQ(an_SelectRegion(9, kDC, nullptr), -2);
  EXPECT_EQ(an_MarkPageDirty(12, 0), -1);
  EXPECT_EQ(an_MarkPageDirty(9, 0), -2);
  // Only the second rectangle is listed: the deleted one is gone, and none of the refused calls
  // added or removed anything.
  EXPECT_EQ(listed().size(), 1u);
}

TEST_F(SessionTest, ObjectListIsByPageThenInOrderAdded) {
  const uint32_t a = addRect(0, 0, 10, 10, 2);
  const uint32_t b = addRect(0, 0, 10, 10, 0);
  const uint32_t c = addRect(0, 0, 10, 10, 2);
  // The pages are 2, 0, 2 in order of adding. Page 0 comes first, and a stays ahead of c because
  // it was added earlier.
  EXPECT_EQ(listed(), (std::vector<uint32_t>{b, a, c}));
  _ann_base_record_struct rec{};
  EXPECT_EQ(an_GetLastBase(s, &rec), c);
  EXPECT_EQ(an_GetPrevBase(s, &rec), a);
  EXPECT_EQ(rec.page, 2);
  EXPECT_EQ(an_GetPrevBase(s, &rec), b);
  EXPECT_EQ(an_GetPrevBase(s, &rec), 0u);
  // The walk goes on from the object last returned, so the order of these calls matters. Fetching
  // a by its handle moves the position there, which is why the next object is c and then the end.
  EXPECT_EQ(an_GetIndexBase(s, a, &rec), a);
  EXPECT_EQ(an_GetNextBase(s, &rec), c);
  EXPECT_EQ(an_GetNextBase(s, &rec), 0u);
}

TEST_F(SessionTest, TheListStaysInPageOrderWhenItsEndChanges) {
  // The end of the list deleted, sent back and brought forward between
  // additions: every new object still lands after the last of its page.
  const uint32_t a = addRect(0, 0, 10, 10, 1);
  const uint32_t b = addRect(0, 0, 10, 10, 1);
  an_DeleteAnnotation(s, kDC, b);
  const uint32_t c = addRect(0, 0, 10, 10, 1);
  EXPECT_EQ(listed(), (std::vector<uint32_t>{a, c}));
  an_SendToBack(s, kDC, c);
  const uint32_t d = addRect(0, 0, 10, 10, 1);
  const uint32_t e = addRect(0, 0, 10, 10, 0);
  // Sending c to the back put it ahead of a within page 1. d then goes after a, the last of page
  // 1, and e on page 0 goes before them all.
  EXPECT_EQ(listed(), (std::vector<uint32_t>{e, c, a, d}));
  an_BringToFront(s, kDC, a);
  const uint32_t f = addRect(0, 0, 10, 10, 2);
  const uint32_t g = addRect(0, 0, 10, 10, 1);
  // a moves to the end of page 1, behind d. f starts page 2, so g, added last but on page 1, has
  // to be placed between a and f.
  EXPECT_EQ(listed(), (std::vector<uint32_t>{e, c, d, a, g, f}));
}

TEST_F(SessionTest, BaseFillLeavesTheReservedWords) {
  const uint32_t h = addRect(1, 2, 30, 40);
  _ann_base_record_struct rec{};
  // Values other than zero tell words that were left alone from words that were cleared.
  rec.reserved[0] = 0x1234;
  rec.reserved[1] = 0x5678;
  ASSERT_EQ(an_GetIndexBase(s, h, &rec), h);
  EXPECT_EQ(rec.hObject, h);
  EXPECT_EQ(rec.right, 30);
  EXPECT_EQ(rec.reserved[0], 0x1234u);
  EXPECT_EQ(rec.reserved[1], 0x5678u);
}

TEST_F(SessionTest, GeometryUpdates) {
  const uint32_t h = addRect(10, 10, 50, 50);
  auto& o = *vad32an::objects().get(h);
  // Both flags are forced on, so a flag found at 0 later can only have been cleared by an update.
  o.cacheValid = o.winRectValid = 1;
  // Scrolling alone keeps every cache.
  _ann_env_struct e = env;
  e.vScroll = 100;
  e.hScroll = 40;
  EXPECT_EQ(an_UpdateAnnotationEnv(s, kDC, &e), 0);
  EXPECT_EQ(o.cacheValid, 1);
  EXPECT_EQ(o.winRectValid, 1);
  EXPECT_EQ(session().vScroll, 100);
  // Both or neither of window and bitmap: refused, nothing changes.
  _ann_env_struct both = e, neither = e;
  both.hBitmap = 5;
  // The changed scale would give away an update that stored some values before refusing the rest.
  both.scale = 50;
  neither.hWnd = 0;
  neither.scale = 50;
  EXPECT_EQ(an_UpdateAnnotationEnv(s, kDC, &both), 3);
  EXPECT_EQ(an_UpdateAnnotationEnv(s, kDC, &neither), 3);
  EXPECT_EQ(session().scale, 100);
  EXPECT_EQ(o.winRectValid, 1);
  // A new scale makes window rectangles stale, not the device cache.
  e.scale = 50;
  EXPECT_EQ(an_UpdateAnnotationEnv(s, kDC, &e), 0);
  EXPECT_EQ(o.winRectValid, 0);
  EXPECT_EQ(o.cacheValid, 1);
  // Resolution 0 is stored as 204 and stales both caches, every time.
  o.cacheValid = o.winRectValid = 1;
  // e still holds scale 50 from the step before, so the resolution is the only change that can
  // make the window rectangle stale here.
  e.resolution = 0;
  EXPECT_EQ(an_UpdateAnnotationEnv(s, kDC, &e), 0);
  EXPECT_EQ(session().resolution, 204);
  EXPECT_EQ(o.cacheValid, 0);
  EXPECT_EQ(o.winRectValid, 0);
}

TEST_F(SessionTest, DirtyTable) {
  EXPECT_EQ(an_IsPageDirty(s, 1), 0);
  EXPECT_EQ(an_IsViewDirty(s), 0);
  EXPECT_EQ(an_MarkPageDirty(s, 5), -4);
  EXPECT_EQ(an_IsViewDirty(s), 0);
  EXPECT_EQ(an_MarkPageDirty(s, 1), 0);
  // 1 means that the page was dirty already; failures are negative.
  EXPECT_EQ(an_MarkPageDirty(s, 1), 1);
  EXPECT_EQ(an_IsPageDirty(s, 1), 1);
  EXPECT_EQ(an_IsPageDirty(s, 0), 0);
  EXPECT_EQ(an_ClearPageDirtyFlag(s, 1), 0);
  EXPECT_EQ(an_IsViewDirty(s), 0);
  // With no pages in the file, page 0 is out of range as well, yet the answer is -3 and not the -4
  // of page 5.
  session().filePages = 0;
  EXPECT_EQ(an_MarkPageDirty(s, 0), -3);
}

TEST_F(SessionTest, FactoryDefaults) {
  _ann_base_record_struct b{};
  _ann_rect_record_struct r{};
  ASSERT_EQ(an_GetRectDefaultObj(s, &b, &r), 0);
  EXPECT_EQ(b.type, ANN_TYPE_HILITE);
  EXPECT_EQ(r.size, 32);
  EXPECT_EQ(r.width, 1);
  EXPECT_EQ(r.filled, 1);
  EXPECT_EQ(r.fillColour, 0x00FFC2FFu);
  EXPECT_EQ(r.dwRop, 0x008800C6u);
  _ann_circ_record_struct c{};
  ASSERT_EQ(an_GetCircDefaultObj(s, &b, &c), 0);
  EXPECT_EQ(b.opaque, 1);
  EXPECT_EQ(c.width, 1);
  EXPECT_EQ(c.filled, 0);
  // Colours are 0x00RRGGBB, so this is blue and the arrow's 0x00FF0000 is red. A Win32 COLORREF
  // has red and blue the other way round.
  EXPECT_EQ(c.fillColour, 0x000000FFu);
  _ann_arow_record_struct a{};
  ASSERT_EQ(an_GetArowDefaultObj(s, &b, &a), 0);
  EXPECT_EQ(b.colour, 0x00FF0000u);
  EXPECT_EQ(a.type, 4);
  EXPECT_EQ(a.width, 7);
  EXPECT_EQ(a.direction, -12);
  EXPECT_EQ(a.dwRop, 0x008800C6u);
}

TEST_F(SessionTest, DefaultSetters) {
  auto wb = base(ANN_TYPE_WHITEOUT, 0, 0, 0, 0);
  auto wr = rectRec(1, 1, 0x00FFFFFF);
  ASSERT_EQ(an_SetRectDefaultObj(s, &wb, &wr), 0);
  _ann_base_record_struct b{};
  _ann_rect_record_struct r{};
  an_GetRectDefaultObj(s, &b, &r);
  EXPECT_EQ(b.type, ANN_TYPE_WHITEOUT);
  EXPECT_EQ(b.opaque, 1);
  auto cb = base(ANN_TYPE_CIRCLE, 0, 0, 0, 0);
  // The rectangle default accepts a whiteout, but not a type from outside the rectangle family.
  EXPECT_EQ(an_SetRectDefaultObj(s, &cb, &wr), 3);
  auto ab = base(ANN_TYPE_ARROW, 0, 0, 0, 0);
  // An arrow has no fill colour, so the colour in its base record decides whether it is opaque.
  ab.colour = 0x00FFFFFF;
  _ann_arow_record_struct ar{};
  ASSERT_EQ(an_SetArowDefaultObj(s, &ab, &ar), 0);
  an_GetArowDefaultObj(s, &b, &ar);
  EXPECT_EQ(b.opaque, 1);
}

TEST_F(SessionTest, PropertyCalls) {
  const uint32_t c = addCircle(100, 100, 200, 200, 0);
  _ann_rect_record_struct rr;
  // Filled with a pattern to show that a call refused for the wrong type still clears the caller's
  // record.
  std::memset(&rr, 0x55, sizeof rr);
  EXPECT_EQ(an_GetRectObj(s, c, &rr), 3);
  const _ann_rect_record_struct zero{};
  EXPECT_EQ(std::memcmp(&rr, &zero, sizeof rr), 0);

  const uint32_t h = addRect(10, 10, 50, 50);
  auto rec = rectRec(1, 3, 0x00123456);
  rec.reservedWord = 0xCAFE;
  ASSERT_EQ(an_SetRectObj(s, kDC, h, nullptr, &rec), 0);
  ASSERT_EQ(an_GetRectObj(s, h, &rr), 0);
  EXPECT_EQ(rr.size, 32);
  EXPECT_EQ(rr.width, 3);
  EXPECT_EQ(rr.fillColour, 0x00123456u);
  EXPECT_EQ(rr.reservedWord, 0xCAFEu);
  // Opaque follows the fill colour, whatever the caller says.
  auto b = base(ANN_TYPE_RECT, 10, 10, 50, 50);
  b.hObject = h;
  b.opaque = 1;
  // Either record may be null. Here only the base record is passed, so the fill stays 0x00123456,
  // and the requested opaque flag is dropped because that colour is neither black nor white.
  ASSERT_EQ(an_SetRectObj(s, kDC, h, &b, nullptr), 0);
  EXPECT_EQ(vad32an::objects().get(h)->opaque, 0);
  rec.fillColour = 0;
  ASSERT_EQ(an_SetRectObj(s, kDC, h, nullptr, &rec), 0);
  EXPECT_EQ(vad32an::objects().get(h)->opaque, 1);
  // A base record naming another object is refused with 16.
  b.hObject = c;
  EXPECT_EQ(an_SetRectObj(s, kDC, h, &b, nullptr), 3);
  EXPECT_EQ(an_GetLastError(s), 16);
  // A white arrow is opaque.
  const uint32_t a = addArrow(300, 300, 400, 400);
  auto ab = base(ANN_TYPE_ARROW, 300, 300, 400, 400);
  ab.hObject = a;
  ab.colour = 0x00FFFFFF;
  ASSERT_EQ(an_SetArowObj(s, kDC, a, &ab, nullptr), 0);
  EXPECT_EQ(vad32an::objects().get(a)->opaque, 1);
  _ann_arow_record_struct ar{};
  ASSERT_EQ(an_GetArowObj(s, a, &ar), 0);
  EXPECT_EQ(ar.type, 4);
  EXPECT_EQ(ar.srDirection, 0);
  EXPECT_EQ(an_GetLastError(s), 0);
  const uint32_t block = an_GetProperties(s, a);
  EXPECT_EQ(an_FreePropertyList(block), 1);
  // The first call ended the block's life, so its handle is no longer accepted.
  EXPECT_EQ(an_FreePropertyList(block), 0);
}

TEST_F(SessionTest, CoordinatesOutside16BitsAreRefused) {
  const auto rr = rectRec(1);
  struct Case {
    int32_t l, t, r, b;
    // The limits are those of a signed 16-bit number: -32768 and 32767 pass, one step beyond
    // either is refused.
    bool ok;
  } cases[] = {{-32768, 0, 32767, 10, true}, {-32769, 0, 10, 10, false}, {0, 0, 10, 32768, false},
               {0, 70000, 10, 70010, false}};
  for (const Case& c : cases) {
    const auto b = base(ANN_TYPE_RECT, c.l, c.t, c.r, c.b);
    EXPECT_EQ(an_AddRectObj(s, kDC, &b, &rr) != 0, c.ok) << c.l << "," << c.t << "," << c.r << "," << c.b;
  }
  const uint32_t h = addRect(0, 0, 10, 10);
  auto b = base(ANN_TYPE_RECT, 0, 0, 10, 40000);
  b.hObject = h;
  EXPECT_EQ(an_SetRectObj(s, kDC, h, &b, nullptr), 3);
  // The refused update has changed no edge, not even the three that were in range.
  EXPECT_EQ(rectOf(h), (WinRect{0, 0, 10, 10}));
}

TEST_F(SessionTest, AddingATemplateFieldSetsTheFlagAndMarksThePage) {
  auto b = base(ANN_TYPE_RECT, 0, 0, 10, 10, 1);
  // The field number makes this rectangle a template field.
  b.field.number = 3;
  const auto rr = rectRec(1);
  ASSERT_NE(an_AddRectObj(s, kDC, &b, &rr), 0u);
  EXPECT_EQ(session().templateField, 1u);
  EXPECT_EQ(an_IsPageDirty(s, 1), 1);
  auto wrong = base(ANN_TYPE_CIRCLE, 0, 0, 10, 10);
  EXPECT_EQ(an_AddRectObj(s, kDC, &wrong, &rr), 0u);
}
