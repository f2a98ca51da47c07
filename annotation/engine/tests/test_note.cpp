// The post-it note: records, default, font height, layout, drawing, creation
// and hit test.
#include <cstring>

#include "metafile.h"
#include "notefixture.h"
#include "records.h"

using namespace vad32an;
using namespace vad32an_test;

namespace {
// Puts a word together from single bytes, low byte first, so odd offsets and the host's byte order
// do not matter: 6C 00 gives 108.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(u16(p)) | (uint32_t(u16(p + 2)) << 16); }

// One recorded text output. It stands for a whole line only while nothing is selected, because a
// selection splits its line into several outputs.
struct Written {
  int32_t x, y;
  std::string bytes;
};
std::vector<Written> writtenLines(const gdi::Metafile& mf) {
  std::vector<Written> out;
  for (const auto& r : mf.records())
    if (const auto* t = std::get_if<gdi::Metafile::TextOut>(&r)) out.push_back({t->x, t->y, t->bytes});
  return out;
}
// Counts the outputs that are spread. Setting zero breaks is how GDI turns justification off
// again, so such records are left out.
int justifications(const gdi::Metafile& mf) {
  int n = 0;
  for (const auto& r : mf.records())
    if (const auto* j = std::get_if<gdi::Metafile::Justification>(&r)) n += j->breaks > 0;
  return n;
}
}  // namespace

TEST_F(NoteTest, TheToolDefaultIsTenPointArialOnYellow) {
  _ann_base_record_struct b{};
  uint8_t r[kPostRecordSize];
  ASSERT_EQ(getPostDefaultObj(s, &b, r), 0);
  EXPECT_EQ(b.type, ANN_TYPE_POSTIT);
  EXPECT_EQ(b.opaque, 1);
  EXPECT_EQ(b.colour, 0u);
  EXPECT_EQ(u16(r + 0), 108);
  EXPECT_EQ(u16(r + 2), 1);  // word 0
  EXPECT_EQ(u16(r + 4), 1);  // width
  EXPECT_EQ(u16(r + 6), 5);  // border
  EXPECT_EQ(u16(r + 8), 0);  // left justified
  // The font takes the 60 bytes of an ANSI LOGFONT, from offset 12 up to the text colour at 72.
  const gdi::LogFont f = gdi::readLogFont(r + 12);
  EXPECT_EQ(f.lfHeight, 10);  // the point size, not pixels
  EXPECT_STREQ(f.lfFaceName, "Arial");
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(f.lfQuality, 2);
  EXPECT_EQ(f.lfPitchAndFamily, 2);
  EXPECT_EQ(u32(r + 72), 0u);           // black text
  EXPECT_EQ(u32(r + 76), 0x00FFFF00u);  // yellow: red 255, green 255, blue 0
  EXPECT_EQ(u32(r + 80), 0x008800C6u);  // SRCAND
  // 10 points at 204 dpi are 10 * 204 / 72 = 28.3 pixels, rounded to 28. The minus sign is the GDI
  // convention for character height without internal leading, which is why the line height below
  // is larger.
  EXPECT_EQ(noteDefault(session()).font.lfHeight, -28);
  EXPECT_GT(noteDefaultLineHeight(session()), 28);
}

TEST_F(NoteTest, RecordsTravelWithTheTextAndItsLength) {
  const uint32_t h = addNote(100, 100, 600, 300, "Seven!!");
  ASSERT_NE(h, 0u);
  uint8_t r[kPostRecordSize];
  ASSERT_EQ(getPostObj(s, h, r), 0);
  // The size word counts the text on top of the fixed 108 bytes, so it differs from note to note.
  EXPECT_EQ(u16(r + 0), 108 + 7);
  EXPECT_EQ(u16(r + 86), 7);
  EXPECT_EQ(gdi::readLogFont(r + 12).lfHeight, 10);
  const uint32_t block = an_GetProperties(s, h);
  ASSERT_NE(block, 0u);
  const std::vector<uint8_t>& bytes = *propertyBlocks().get(block);
  EXPECT_EQ(bytes.size(), 76u + 104 + 7 + 4);
  // The text starts at 76 + 104 = 180, right after the base record and the first 104 bytes of the
  // note's record. Building the string from a pointer relies on a zero byte after the text, which
  // must come from the four bytes counted behind it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 180)), "Seven!!");
  an_FreePropertyList(block);
  char buf[5];
  // A buffer of 5 holds four characters and the terminator, and the result counts the characters
  // only.
  EXPECT_EQ(getPostStringProperty(s, h, buf, 5), 4);
  EXPECT_STREQ(buf, "Seve");
  EXPECT_EQ(getPostStringProperty(s, h, buf, 0), 0);
  EXPECT_EQ(getPostObj(s, addRect(10, 10, 50, 50), r), kFail);  // another type
}

// The height is points * resolution / 72, rounded to the nearest pixel and negated: 24 points at
// 200 dpi are 66.7, giving -67, and 10 points at 96 dpi are 13.3, giving -13. Resolution 0 counts
// as 204.
TEST_F(NoteTest, FontHeightFollowsPointSizeAndResolution) {
  struct Case {
    int16_t resolution, points;
    int32_t lfHeight;
  } cases[] = {{204, 10, -28}, {0, 10, -28}, {300, 12, -50}, {96, 10, -13}, {200, 24, -67}};
  for (const Case& c : cases) {
    auto e = pageEnv();
    e.resolution = c.resolution;
    // The resolution has to be in the session before the record is set, because the pixel height
    // is worked out from it.
    an_UpdateAnnotationEnv(s, dc, &e);
    const uint32_t h = addNote(100, 100, 600, 400, "text");
    const auto rec = record(0, c.points);
    ASSERT_GT(setPostObj(s, dc, h, nullptr, rec.data(), nullptr), 0);
    EXPECT_EQ(note(h).font.lfHeight, c.lfHeight) << c.resolution << " dpi, " << c.points << " pt";
    EXPECT_EQ(note(h).pointSize, c.points);
    an_DeleteAnnotation(s, dc, h);
  }
}

TEST_F(NoteTest, SettingTheSameTextChangesNothingAndOverlongTextsAreRefused) {
  const uint32_t h = addNote(100, 100, 600, 300, "same");
  markPageDirty(session(), 0);
  // Adding the note and marking its page may have left the view dirty. Clearing the flag here
  // means that only the next call could set it again.
  an_ClearViewDirtyFlag(s);
  EXPECT_EQ(setPostObj(s, dc, h, nullptr, nullptr, "same"), 0);
  EXPECT_EQ(an_IsViewDirty(s), 0);
  // The limit itself is allowed: kMaxNoteText characters are accepted further down, one more is
  // refused, and the note keeps its old text.
  const std::string huge(kMaxNoteText + 1, 'x');
  EXPECT_EQ(setPostObj(s, dc, h, nullptr, nullptr, huge.c_str()), kFail);
  EXPECT_EQ(note(h).text, "same");
  EXPECT_EQ(addNote(100, 100, 600, 300, huge), 0u);
  EXPECT_NE(addNote(100, 100, 600, 300, std::string(kMaxNoteText, 'x')), 0u);
}

// Layout of a record in a box 400 pixels wide at 100 %.
class LayoutTest : public NoteTest {
 protected:
  // Starts from the session's default each time and keeps the record in r, so that a test can read
  // the font and line height that belong to the layout. Equal selection ends, as by default,
  // select nothing.
  NoteLayout lay(const std::string& text, uint16_t just, int16_t selA = 0, int16_t selB = 0) {
    r = noteDefault(session());
    r.text = text;
    r.just = just;
    r.selStart = selA;
    r.selEnd = selB;
    return layoutNote(session(), r, kBox, 300, false);
  }
  // Measures in the font of r, so lay() has to run first.
  int32_t width(const std::string& bytes) {
    gdi::DrawContext m;
    m.selectFont(r.font);
    return m.textExtent(bytes);
  }
  // kBox is the room inside the inset: text starts at x = 6, and a right-justified line ends at 6
  // + 400 = 406.
  static constexpr int32_t kBox = 400, kInset = 6;  // width 1 + border 5
  NoteRecord r;
};

TEST_F(LayoutTest, LinesArePlacedByJustification) {
  const std::string text = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
  for (uint16_t just : {0, 1, 2, 3, 7}) {
    const NoteLayout l = lay(text, just);
    const auto lines = writtenLines(*l.metafile);
    // Without a second line the checks on wrapping and spreading would pass without testing
    // anything.
    ASSERT_GE(lines.size(), 2u) << "the text wraps";
    for (size_t i = 0; i < lines.size(); ++i) {
      const Written& w = lines[i];
      EXPECT_EQ(w.bytes.back() == ' ', false) << "trailing blanks dropped";
      EXPECT_NE(w.bytes.front(), ' ') << "leading blanks after a wrap skipped";
      const int32_t lw = width(w.bytes);
      EXPECT_LT(lw, kBox);
      switch (just) {
        case 1: EXPECT_EQ(w.x, kInset + (kBox - lw) / 2) << just; break;
        case 2: EXPECT_EQ(w.x, kInset + kBox - lw) << just; break;
        default: EXPECT_EQ(w.x, kInset) << just;  // 0, 3 and unknown values
      }
      EXPECT_EQ(w.y, kInset + int32_t(i) * r.lineHeight);
    }
    // Full justification spreads every wrapped line, not the paragraph's last.
    EXPECT_EQ(justifications(*l.metafile), just == 3 ? int(lines.size()) - 1 : 0) << just;
  }
}

TEST_F(LayoutTest, LineFeedsBreakAndTheNeededHeightCountsEveryLine) {
  const NoteLayout one = lay("one", 0);
  EXPECT_EQ(one.neededHeight, kInset + r.lineHeight + kInset);
  const NoteLayout two = lay("one\ntwo", 0);
  EXPECT_EQ(writtenLines(*two.metafile).size(), 2u);
  EXPECT_EQ(two.neededHeight, kInset + 2 * r.lineHeight + kInset);
  // A text ending with a line feed needs its empty last line too.
  EXPECT_EQ(lay("one\ntwo\n", 0).neededHeight, kInset + 3 * r.lineHeight + kInset);
  // Paragraph ends are not spread by full justification.
  EXPECT_EQ(justifications(*lay("a b c\nd e f", 3).metafile), 0);
  // Lines below the box are laid out (they count) but not written.
  std::string many;
  // Thirty line feeds end thirty lines and leave an empty one after them, hence the 31 line
  // heights below. The box of 300 has room for about a third of them.
  for (int i = 0; i < 30; ++i) many += "line\n";
  const NoteLayout tall = lay(many, 0);
  EXPECT_LT(writtenLines(*tall.metafile).size(), 30u);
  EXPECT_EQ(tall.neededHeight, kInset + 31 * r.lineHeight + kInset);
}

// At every zoom the lines are as far apart as at the page's own resolution
// and the room the text needs is the page's: a box sized in a view holds
// the text burnt in, and the view shows it within that box.
TEST_F(LayoutTest, AtEveryZoomLinesAreSpacedAndMeasuredAsOnThePage) {
  // Each part is a line of its own, so the three lines expected at every scale come from the line
  // feeds and not from wrapping.
  const std::string text = "Sender line\nDate 16 December 2026\nPage 1 of 3";
  const NoteLayout page = lay(text, 0);
  const int16_t pageLine = r.lineHeight;
  const int32_t pageNeeds = noteNeededHeight(r, kBox);
  ASSERT_EQ(pageNeeds, page.neededHeight) << "at 100 % the layout is the page's";
  for (int16_t scale : {12, 25, 33, 50, 200}) {
    SCOPED_TRACE(std::to_string(scale) + " %");
    open(vad32an_test::pageEnv(0, scale));
    // The box is passed in view pixels, 100 by 75 at 25 %, yet the line positions expected below
    // are those of the page. The metafile is therefore recorded in page units, whatever the zoom.
    const NoteLayout view = layoutNote(session(), r, kBox * scale / 100, 300 * scale / 100, false);
    EXPECT_EQ(r.lineHeight, pageLine);
    const auto lines = writtenLines(*view.metafile);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].y, kInset + int32_t(i) * pageLine) << i;
    EXPECT_EQ(view.neededHeight, pageNeeds);
    EXPECT_EQ(noteNeededHeight(r, kBox), pageNeeds);
  }
}

TEST_F(LayoutTest, AWordWiderThanTheBoxStaysAloneAndIsShortenedForDisplay) {
  const std::string word(80, 'W');
  for (uint16_t just : {0, 1, 2}) {
    const auto lines = writtenLines(*lay("ab " + word + " cd", just).metafile);
    ASSERT_EQ(lines.size(), 3u) << just;
    EXPECT_EQ(lines[0].bytes, "ab");
    EXPECT_EQ(lines[2].bytes, "cd");
    EXPECT_LE(width(lines[1].bytes), kBox);
    // Together with the check above this pins the cut down: as many letters as fit are kept, and
    // one more would be too wide.
    EXPECT_GT(width(lines[1].bytes + "W"), kBox);
    EXPECT_EQ(lines[1].bytes.find_first_not_of('W'), std::string::npos);
  }
  // Which end goes shows with distinct letters.
  const std::string mixed = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string left = writtenLines(*lay(mixed, 0).metafile)[0].bytes;
  const std::string right = writtenLines(*lay(mixed, 2).metafile)[0].bytes;
  EXPECT_EQ(mixed.substr(0, left.size()), left) << "left-justified keeps the start";
  EXPECT_EQ(mixed.substr(mixed.size() - right.size()), right) << "right-justified keeps the end";
}

TEST_F(LayoutTest, TheSelectionIsWrittenInInverseVideo) {
  const NoteLayout l = lay("abcdef", 0, 2, 4);
  EXPECT_EQ(l.metafile->texts(), (std::vector<std::string>{"ab", "cd", "ef"}));
  // Before the selected run the colours are exchanged, after it restored.
  QRgb bk = 0, fg = 0;
  std::vector<std::pair<QRgb, QRgb>> colours;
  for (const auto& rec : l.metafile->records()) {
    if (const auto* b = std::get_if<gdi::Metafile::BkColor>(&rec)) bk = b->c;
    if (const auto* t = std::get_if<gdi::Metafile::TextColor>(&rec)) fg = t->c;
    if (std::holds_alternative<gdi::Metafile::TextOut>(rec)) colours.push_back({bk, fg});
  }
  ASSERT_EQ(colours.size(), 3u);
  // The top byte is QRgb's alpha, so this is black text on opaque yellow. The selected run swaps
  // the two.
  EXPECT_EQ(colours[0], std::make_pair(QRgb(0xFFFFFF00), QRgb(0xFF000000)));
  EXPECT_EQ(colours[1], std::make_pair(QRgb(0xFF000000), QRgb(0xFFFFFF00)));
  EXPECT_EQ(colours[2], colours[0]);
}

// The minimum is 250 by 50 pixels with both edges counted: from 300 to 549 and from 400 to 449.
// Near the right and bottom edges the click becomes the far corner instead: 1700 - 249 = 1451 and
// 2190 - 49 = 2141.
TEST_F(NoteTest, AClickWithoutDraggingMakesAMinimumNoteInTextEditing) {
  an_EnterDrawMode(s, dc, ANN_TYPE_POSTIT);
  struct Case {
    int32_t x, y;
    WinRect want;
  } cases[] = {
      {300, 400, {300, 400, 549, 449}},
      {1700, 2190, {1451, 2141, 1700, 2190}},  // near the right and bottom edges: grows left and up
  };
  for (const Case& c : cases) {
    const uint32_t h = createObject(session());
    session().current = h;
    ASSERT_EQ(an_StartCreatingPostIt(s, c.x, c.y, h, dc), 0);
    EXPECT_EQ(session().process, ANN_PROCESS_CREATING);
    // The object joins the list only after its creation has started successfully, and before it is
    // finished.
    addToList(session(), h, session().list);
    ASSERT_EQ(an_FinishCreatingPostIt(s, dc, c.x, c.y), 0);
    EXPECT_EQ(object(h).rect, c.want);
    EXPECT_EQ(object(h).selected, OBJ_EDITING);
    EXPECT_EQ(session().process, ANN_PROCESS_TEXT_EDITING);
    EXPECT_TRUE(caret.shown);
    type("x");
    EXPECT_EQ(note(h).text, "x");
    // Takes the session out of text editing, so that the next case can start creating again.
    anFinishTextEditing(s, dc, nullptr);
  }
}

TEST_F(NoteTest, HitTestKeepsTheFrameForHandlesAndProbesTextEditingWithModeThree) {
  const uint32_t h = addNote(100, 100, 600, 300, "hit");
  // Window rectangle (90, 90)-(610, 310) at 100 %.
  struct Case {
    int32_t x, y;
    int mode;
    uint16_t want;
  } cases[] = {
      {300, 200, 0, 1},   // body
      {95, 200, 0, 0},    // within 10 pixels of the edge
      {300, 200, 3, 1},   // the text-editing probe
      {95, 95, 3, 0},     // the probe near the frame
      {700, 200, 0, 0},   // outside
  };
  for (const Case& c : cases)
    EXPECT_EQ(an_IsPostItSelected(s, c.x, c.y, h, c.mode, false, false), c.want) << c.x << "," << c.y << " mode " << c.mode;
  // With the last argument true, a hit on the body also puts the note into the editing state.
  an_IsPostItSelected(s, 300, 200, h, 3, false, true);
  EXPECT_EQ(object(h).selected, OBJ_EDITING);
  // A note made in another view rotation is not edited in this one.
  note(h).rotation = 90;
  EXPECT_EQ(an_IsPostItSelected(s, 300, 200, h, 3, false, true), 0);
  // The refusal also takes away the editing state that the probe before had set.
  EXPECT_EQ(object(h).selected, 0);
  // Selection copies find the frame's handles.
  an_EnterSelectMode(s, dc);
  const uint32_t copy = makeCopy(session(), h, OBJ_COPY);
  // (92, 92) is in the top left corner of the window rectangle and (608, 308) in the bottom right,
  // and each corner has its own code. With the first flag true the second point finds no handle.
  EXPECT_EQ(an_IsPostItSelected(s, 92, 92, copy, 0, false, false), 0x20);
  EXPECT_EQ(an_IsPostItSelected(s, 608, 308, copy, 0, false, false), 0x100);
  EXPECT_EQ(an_IsPostItSelected(s, 608, 308, copy, 0, true, false), 0);
  EXPECT_EQ(an_IsPostItSelected(s, 300, 200, copy, 0, false, false), 1);
  // The copy was made by the test itself, so the test has to free it.
  freeObject(copy);
}

TEST_F(NoteTest, TheNotePaintsAYellowBoxWithTextAndPrintsBlackOnWhite) {
  const uint32_t h = addNote(100, 100, 600, 300, "Hello note");
  const QImage* img = bitmapOf(object(h).devObjects[1]);
  ASSERT_TRUE(img);
  // The alpha bits are forced on, so the comparison is about colour only.
  EXPECT_EQ(img->pixel(300, 150) | 0xFF000000, 0xFFFFFF00u) << "filled yellow";
  // ANDing yellow with the white page gives yellow. On a coloured page the result would be a
  // mixture.
  EXPECT_EQ(surface.pixel(400, 260) | 0xFF000000, 0xFFFFFF00u) << "painted with SRCAND on white";
  bool dark = false;
  // Looks through the start of the first line and stops at the first black pixel, so the test does
  // not depend on exact glyph shapes.
  for (int y = 110; y < 160 && !dark; ++y)
    for (int x = 110; x < 300 && !dark; ++x) dark = (surface.pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_TRUE(dark) << "the text is written";
  // Black and white (view mode 2): white box, black text, no colour left.
  object(h).viewMode = 2;
  // Without this the bitmap made in colour would still count as valid and the new view mode would
  // not show.
  object(h).cacheValid = 0;
  an_DrawPostIt(s, dc, h, 4, object(h).winRect, 0);
  const QImage* mono = bitmapOf(object(h).devObjects[1]);
  ASSERT_TRUE(mono);
  int black = 0, other = 0;
  for (int y = 0; y < mono->height(); ++y)
    for (int x = 0; x < mono->width(); ++x) {
      const QRgb p = mono->pixel(x, y) & 0xFFFFFF;
      if (p == 0) ++black;
      else if (p != 0xFFFFFF && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) continue;  // glyph edges
      else if (p != 0xFFFFFF) ++other;
    }
  EXPECT_GT(black, 0);
  // Grey pixels with equal red, green and blue are passed over above, so anything counted here is
  // a real tint.
  EXPECT_EQ(other, 0);
}

TEST_F(NoteTest, ANoteMadeInAnotherRotationIsDrawnTurned) {
  const uint32_t h = addNote(100, 100, 600, 200, "turned");
  note(h).rotation = 90;
  // The rotation was changed behind the drawing code's back, so both caches are marked stale by
  // hand to have the note drawn afresh.
  object(h).cacheValid = object(h).winRectValid = 0;
  an_DrawPostIt(s, dc, h, 4, object(h).winRect, 0);
  const QImage* img = bitmapOf(object(h).devObjects[1]);
  ASSERT_TRUE(img);
  // The window keeps its shape; inside the frame the note is yellow.
  EXPECT_EQ(img->width(), 521);
  EXPECT_EQ(img->height(), 121);
  EXPECT_EQ(img->pixel(260, 100) | 0xFF000000, 0xFFFFFF00u);
}
