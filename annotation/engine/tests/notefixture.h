// A session over a page drawn into a real surface, with helpers that make
// notes from the tool default, and fakes of the caret and the clipboard.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "fixture.h"
#include "note.h"
#include "noteedit.h"
#include "surface.h"

namespace vad32an_test {

// Replaces the caret and the clipboard with objects that record what the engine asks of them, and
// runs notes on a white image the size of the client area. SetUp builds on the base session, then
// makes the surface and installs both fakes. Notes start from the default record, and edit must
// run before type or key, since those go to the note being edited.
struct FakeCaret : vad32an::CaretHost {
  std::vector<uint32_t> beeps;
  int x = 0, y = 0, width = -1, height = 0;
  bool shown = false;
  void createCaret(uint32_t, int w, int h) override { width = w, height = h; }
  void setCaretPos(uint32_t, int px, int py) override { x = px, y = py; }
  void showCaret(uint32_t) override { shown = true; }
  void hideCaret(uint32_t) override { shown = false; }
  void messageBeep(uint32_t type) override { beeps.push_back(type); }
  int borderWidth() override { return 1; }
};

// Setting opens to false makes both calls fail and leaves the text alone; has tells an empty text
// from no text.
struct FakeClipboard : vad32an::ClipboardHost {
  std::string text;
  bool has = false, opens = true;
  bool setText(const std::string& t) override {
    if (!opens) return false;
    text = t;
    has = true;
    return true;
  }
  bool getText(std::string& t) override {
    if (!opens || !has) return false;
    t = text;
    return true;
  }
};

class NoteTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    surface = QImage(env.clientWidth, env.clientHeight, QImage::Format_RGB32);
    surface.fill(0xFFFFFFFF);
    dc = vad32an::createSurfaceDC(&surface);
    vad32an::setCaretHost(&caret);
    vad32an::setClipboardHost(&clipboard);
  }
  void TearDown() override {
    // Both hosts are members of this fixture, so the engine lets go of them first. The surface
    // handle is deleted after the session that drew through it.
    vad32an::setCaretHost(nullptr);
    vad32an::setClipboardHost(nullptr);
    SessionTest::TearDown();
    vad32an::deleteSurfaceDC(dc);
  }
  // The default record with a few fields changed.
  std::vector<uint8_t> record(uint16_t just = 0, int16_t points = 10) {
    std::vector<uint8_t> r(vad32an::kPostRecordSize);
    _ann_base_record_struct b{};
    vad32an::getPostDefaultObj(s, &b, r.data());
    // Only the low byte of just is stored here, while the point size goes in as two bytes, low
    // byte first.
    r[8] = uint8_t(just);
    r[12] = uint8_t(points);
    r[13] = uint8_t(points >> 8);
    return r;
  }
  uint32_t addNote(int32_t l, int32_t t, int32_t r, int32_t b, const std::string& text, uint16_t just = 0,
                   uint16_t fieldNumber = 0) {
    auto bs = base(ANN_TYPE_POSTIT, l, t, r, b);
    bs.colour = 0;
    bs.opaque = 1;
    bs.field.number = fieldNumber;
    const auto rec = record(just);
    return vad32an::addPostObj(s, dc, &bs, rec.data(), text.c_str());
  }
  vad32an::NoteRecord& note(uint32_t h) { return *vad32an::objects().get(h)->note; }
  vad32an::AnnObject& object(uint32_t h) { return *vad32an::objects().get(h); }
  // Makes the note the one being edited, caret at the end.
  void edit(uint32_t h) {
    an_EnterDrawMode(s, dc, ANN_TYPE_POSTIT);
    // The note is made current before editing starts, because anStartTextEditing is given only the
    // session.
    session().current = h;
    ASSERT_EQ(vad32an::anStartTextEditing(s), 0);
    note(h).caret = note(h).selStart = note(h).selEnd = note(h).length();
    vad32an::anTextEditor(s, dc, 0, 1);
  }
  void type(const std::string& keys) {
    for (char c : keys) vad32an::anTextEditor(s, dc, uint8_t(c), 0);
  }
  void key(uint32_t vk, bool shift = false) { vad32an::anTextEditor(s, dc, vk, shift ? 1 | vad32an::kEditorShift : 1); }

  QImage surface;
  uint32_t dc = 0;
  FakeCaret caret;
  FakeClipboard clipboard;
};

}  // namespace vad32an_test
