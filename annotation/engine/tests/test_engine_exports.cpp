// The library as the view layer sees it: the exports by name and nothing
// else, the module texts and their string modules, the display mode, and the
// checks the note and stamp property calls make before they reach a type.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "sandbox.h"
#include "texts.h"

using namespace vad32an_test;

namespace {

TEST(Library, ExportsTheEngineCallsByNameAndNothingElse) {
  const std::string lib = std::string(ULV_PROGRAM_DIR) + "/libvad32an.so";
  // RTLD_NOW resolves the symbols at load time, so an undefined function fails here and not at its
  // first call. RTLD_LOCAL keeps the library's symbols out of the global scope, and the lookups
  // below go through this handle.
  void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  const char* names[] = {
      "an_AnnotationInit", "an_AnnotationShutdown", "an_EnterSelectMode", "an_EnterDrawMode",
      "an_AnnotationHandleEvent", "an_NumSelected", "an_GetFirstSelectedBase", "an_GetNextSelectedBase",
      "an_GetPrevSelectedBase", "an_GetLastSelectedBase", "an_GetFirstBase", "an_GetNextBase", "an_GetPrevBase",
      "an_GetLastBase", "an_GetIndexBase", "an_FreePropertyList", "an_AnnotationInvalidate",
      "an_AnnotationBackground", "an_UpdateAnnotationEnv", "an_SetCreatedAnnProperties", "an_DeleteAnnotation",
      "an_DeleteSelectedAnnotations", "an_BringToFront", "an_SendToBack", "an_IsAnnotationFile",
      "an_AnnotationOpen", "an_AnnotationSave", "an_AnnotationClose", "an_GetBasePage", "an_SetBasePage",
      "an_PageCreate", "an_PageCopy", "an_PageMove", "an_PageDelete", "an_NumberOfPages",
      "an_GetAnnotationFileName", "an_GetRectObj", "an_GetCircObj", "an_GetBmpObj", "an_GetPostObj",
      "an_GetPostStringProperty", "an_GetArowObj", "an_SetCircObj", "an_SetRectObj", "an_SetBmpObj",
      "an_SetPostObj", "an_SetArowObj", "an_AddCircObj", "an_AddRectObj", "an_AddBmpObj", "an_AddPostObj",
      "an_AddArowObj", "an_SetCircDefaultObj", "an_SetRectDefaultObj", "an_SetBmpDefaultObj",
      "an_SetPostDefaultObj", "an_SetArowDefaultObj", "an_GetRectDefaultObj", "an_GetCircDefaultObj",
      "an_GetBmpDefaultObj", "an_GetPostDefaultObj", "an_GetPostDefaultStringProperty", "an_GetArowDefaultObj",
      "an_GetCreatedBase", "an_GetCurrentProcess", "an_IsCursorOverAnything", "an_TranslateRect",
      "an_SelectRegion", "an_UnselectAll", "an_IsViewDirty", "an_IsPageDirty", "an_ClearViewDirtyFlag",
      "an_ClearPageDirtyFlag", "an_IsTempFile", "an_BringSelectedToFront", "an_SendSelectedToBack",
      "an_IsNoteTextSelected", "an_CopySelectedNoteText", "an_CutSelectedNoteText", "an_PasteNoteText",
      "an_GetFileLinkType", "an_ChangeAnnotationViewMode", "an_SetLanguage", "an_SetThumbnailMode",
      "an_AlignSelected", "an_SnapToGrid", "an_SetSnapToGrid", "an_GetSnapToGrid",
  };
  // Pins the length of the list: a name lost from the table would otherwise just go unchecked.
  // Change the number together with the table.
  EXPECT_EQ(std::size(names), 88u);
  // EXPECT and not ASSERT, so one run reports all the missing names.
  for (const char* name : names) EXPECT_NE(dlsym(h, name), nullptr) << name;
  // Blocks handed out are read through the library (global memory is its own).
  EXPECT_NE(dlsym(h, "an_LockBlock"), nullptr);
  // Engine-internal calls and helpers stay inside.
  for (const char* name : {"an_GetLastError", "an_MarkPageDirty", "an_GetProperties", "an_TranslatePoints",
                           "_ZN7vad32an12validSessionEs", "_ZN7vad32an10moduleTextB5cxx11Ei"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  dlclose(h);
}

// String modules in a folder of their own; each test starts from English.
class Texts : public ::testing::Test {
 protected:
  // The folder is still empty here; tests write their modules into it afterwards.
  void SetUp() override { vad32an::setStringModuleFolder(box.dir()); }
  // Neither call takes a session, so a chosen language would outlast the test. A folder that does
  // not exist together with language -1 brings back the English texts.
  void TearDown() override {
    vad32an::setStringModuleFolder("/nonexistent");
    an_SetLanguage(-1);
  }
  void module(const std::string& name, const std::string& body) {
    // ASSERT_TRUE leaves this helper but not the calling test, which goes on after a failed write.
    // The header line is put before any body, so even the body that is no module follows a proper
    // first line.
    ASSERT_TRUE(ulvtest::writeFile(box.path(name + ".res"), "ulvres 1\n" + body));
  }
  // Texts 101, 200 and 202-207 of a language at `base`, tagged with `tag`.
  static std::string texts(int base, const std::string& tag, bool withProbe = true) {
    std::string out = "[strings]\n";
    // Text base + 200 is the probe by which a language counts as present. With base 1000 and tag
    // "seven " the loop writes 1101 = "seven 101" up to 1207 = "seven 207".
    for (int id : {101, 200, 202, 203, 204, 205, 206, 207})
      if (withProbe || id != 200) out += std::to_string(base + id) + " = \"" + tag + std::to_string(id) + "\"\n";
    return out;
  }
  // Each test gets a fixture object of its own and with it a sandbox of its own, so no module file
  // reaches the next test.
  ulvtest::Sandbox box;
};

TEST_F(Texts, EnglishIsBuiltIn) {
  EXPECT_EQ(vad32an::moduleText(101), "Error");
  // Texts come back with their format placeholders unfilled; putting in the values is left to the
  // caller.
  EXPECT_EQ(vad32an::moduleText(203), "Bitmap format not supported for rotation:\nbmBitsPixel == %d\nbmPlanes == %d");
  EXPECT_EQ(vad32an::moduleText(207), "Failed to load base page file:%s");
  // A number without a text gives an empty string, not an error.
  EXPECT_EQ(vad32an::moduleText(201), "");
  EXPECT_EQ(an_SetLanguage(7), -1);  // no string module
  EXPECT_EQ(vad32an::moduleText(205), "File not found:  %s");
}

TEST_F(Texts, LanguagesFromTheTable) {
  // Two languages: 7 at base 1000 (the default), 9 at base 2000; 12 names a
  // base without texts.
  module("VAD32STR", "[data 1]\nword 3 7\nword 7 1000 9 2000 12 3000\n" + texts(1000, "seven ") +
                         texts(2000, "nine ") + "[strings]\n3101 = \"twelve caption\"\n");
  struct Case {
    int16_t language, result;
    const char* caption;
  };
  // The data block starts with the number of entries and the default language, here 3 and 7, then
  // holds pairs of language and base. Language 9 has base 2000, so its text 101 is stored as 2101.
  const Case cases[] = {
      {9, 9, "nine 101"},   {7, 7, "seven 101"}, {5, -1, "Error"},  // not in the table: English
      {12, 0, "seven 101"},                                            // no probe text: the first entry's
      {-1, -1, "Error"},
  };
  // The order of the cases matters: 5 follows 7, which shows that a refused language falls back to
  // English and does not keep the one before. Language 12 has a caption at 3101 but no probe at
  // 3200, so the call returns 0 and uses the first entry's texts.
  for (const Case& c : cases) {
    EXPECT_EQ(an_SetLanguage(c.language), c.result) << c.language;
    EXPECT_EQ(vad32an::moduleText(101), c.caption) << c.language;
  }
  // A valid language can be chosen again after a refused one.
  an_SetLanguage(9);
  EXPECT_EQ(vad32an::moduleText(207), "nine 207");
}

TEST_F(Texts, AttachTakesTheDefaultAndTheFirstModuleWins) {
  module("VAD32STR", "[data 1]\nword 1 9\nword 9 2000\n" + texts(2000, "second "));
  // Naming the folder again makes the engine look for modules anew, since the file did not exist
  // when SetUp named it. The default language 9 then applies without a call of an_SetLanguage.
  vad32an::setStringModuleFolder(box.dir());
  EXPECT_EQ(vad32an::moduleText(101), "second 101");
  // VAD32STR stays in the folder beside this module, so the next check shows which of the two is
  // preferred.
  module("VO32RUD", "[data 1]\nword 1 4\nword 4 500\n" + texts(500, "first "));
  vad32an::setStringModuleFolder(box.dir());
  EXPECT_EQ(vad32an::moduleText(101), "first 101");
  EXPECT_EQ(an_SetLanguage(9), -1);  // VO32RUD's table has no 9
}

TEST_F(Texts, BrokenOrPartialModules) {
  // A text the module lacks stays English; a module without a table or
  // whose first entry has no texts gives English too.
  module("VAD32STR", "[data 1]\nword 1 3\nword 3 100\n[strings]\n300 = \"probe\"\n201 = \"caption\"\n");
  // The probe is found at 100 + 200 = 300, which is enough for the language to be accepted
  // although it has just one other text, 101 at 201.
  EXPECT_EQ(an_SetLanguage(3), 3);
  EXPECT_EQ(vad32an::moduleText(101), "caption");
  // Text 205 would be stored at 305, which the module lacks; the fallback works text by text.
  EXPECT_EQ(vad32an::moduleText(205), "File not found:  %s");

  // The module is rewritten in place, and an_SetLanguage sees the new content without the folder
  // being named again.
  module("VAD32STR", "[strings]\n300 = \"probe\"\n");
  EXPECT_EQ(an_SetLanguage(3), -1);
  // The caption taken from the earlier module must be gone as well.
  EXPECT_EQ(vad32an::moduleText(101), "Error");

  // Language 4 has no probe at 800 and the first entry has none at 300, so both steps fail. The
  // text stored at 101 must not be picked up by its bare number.
  module("VAD32STR", "[data 1]\nword 2 3\nword 3 100 4 600\n[strings]\n101 = \"no probe\"\n");
  EXPECT_EQ(an_SetLanguage(4), -1);
  EXPECT_EQ(vad32an::moduleText(101), "Error");

  // The count claims 9 entries where one pair is present. Reading has to stop at the end of the
  // data, and the entry that is there still works.
  module("VAD32STR", "[data 1]\nword 9 3\nword 3 100\n" + texts(100, "short table "));  // count beyond the data
  EXPECT_EQ(an_SetLanguage(3), 3);
  EXPECT_EQ(vad32an::moduleText(101), "short table 101");

  module("VAD32STR", "this is no module\n");
  EXPECT_EQ(an_SetLanguage(3), -1);
  EXPECT_EQ(vad32an::moduleText(101), "Error");
}

TEST_F(SessionTest, DisplayModeReachesEveryObjectAndRedraws) {
  const uint32_t a = addRect(100, 100, 200, 200);
  const uint32_t b = addRect(300, 100, 400, 200);
  // A null region selects all objects of the page. Selecting makes copies, which are linked
  // through next and start at the session's current object.
  ASSERT_EQ(an_SelectRegion(s, kDC, nullptr), 2);
  const uint32_t copy = session().current;
  // Set by hand to show that the mode change ends text editing and leaves the session idle.
  session().process = ANN_PROCESS_TEXT_EDITING;
  draws.clear();
  EXPECT_EQ(an_ChangeAnnotationViewMode(s, kDC, ANN_VIEW_MONOCHROME, 1), 0);
  EXPECT_EQ(session().process, ANN_PROCESS_IDLE);
  for (uint32_t h : {a, b, copy}) {
    const auto* o = vad32an::objects().get(h);
    EXPECT_EQ(o->viewMode, ANN_VIEW_MONOCHROME);
  }
  std::vector<std::pair<uint32_t, uint16_t>> seen;
  for (const auto& d : draws) seen.push_back({d.object, d.mask});
  const uint32_t copy2 = vad32an::objects().get(copy)->next;
  const std::vector<std::pair<uint32_t, uint16_t>> want = {
      {copy2, 2}, {copy, 2}, {b, 2}, {a, 2}, {a, 13}, {b, 13}, {copy, 13}, {copy2, 13}};
  // The drawing takes two passes over the page objects and the selection copies: mask 2 from the
  // last copy back to the first object, then mask 13 from the first object forward. Both the order
  // and the masks are compared, so a change to either shows here.
  EXPECT_EQ(seen, want);

  draws.clear();
  // Nothing is drawn this time, but the mode is still stored and the object's cached image is
  // marked invalid.
  EXPECT_EQ(an_ChangeAnnotationViewMode(s, kDC, ANN_VIEW_HIDDEN, 0), 0);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(vad32an::objects().get(a)->viewMode, ANN_VIEW_HIDDEN);
  EXPECT_EQ(vad32an::objects().get(a)->cacheValid, 0);
  EXPECT_EQ(an_ChangeAnnotationViewMode(s, kDC, 3, 1), 3);
  EXPECT_EQ(an_ChangeAnnotationViewMode(-1, kDC, 0, 1), 3);
  // The two refused calls, one with a bad mode and one with a bad session, left the mode alone.
  EXPECT_EQ(vad32an::objects().get(a)->viewMode, ANN_VIEW_HIDDEN);
}

TEST_F(SessionTest, CurrentProcessOfGoodAndBadSessions) {
  EXPECT_EQ(an_GetCurrentProcess(s), ANN_PROCESS_IDLE);
  session().process = ANN_PROCESS_NOTE_PRESSED;
  EXPECT_EQ(an_GetCurrentProcess(s), ANN_PROCESS_NOTE_PRESSED);
  // A bad session number gives 3 through the same return value that otherwise carries the process.
  EXPECT_EQ(an_GetCurrentProcess(-1), 3);
  EXPECT_EQ(an_GetCurrentProcess(int16_t(s + 1)), 3);
}

// The note and stamp calls refuse the wrong object or type before any type
// routine runs, and fill their out records completely.
TEST_F(SessionTest, NoteAndStampCallsCheckTheirObject) {
  const uint32_t rect = addRect(100, 100, 200, 200);
  _ann_post_record_struct post;
  _ann_bmp_record_struct bmp;
  // The fill pattern makes a field that was never written stand out from one that was cleared.
  std::memset(&post, 0x5A, sizeof post);
  std::memset(&bmp, 0x5A, sizeof bmp);
  EXPECT_EQ(an_GetPostObj(s, rect, &post), 3);
  EXPECT_EQ(an_GetBmpObj(s, rect, &bmp), 3);
  EXPECT_EQ(post.reserved2[11], 0);
  EXPECT_EQ(bmp.reserved[11], 0);
  // Object 0 is refused in the same way as an object of the wrong type.
  EXPECT_EQ(an_GetBmpObj(s, 0, &bmp), 3);
  EXPECT_EQ(an_GetPostObj(-1, rect, &post), 3);

  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(an_GetPostStringProperty(s, rect, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 'x');  // nothing written
  EXPECT_EQ(an_GetPostStringProperty(s, rect, buffer, 8), 0);  // no note: cleared, empty
  EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
  std::memset(buffer, 'x', sizeof buffer);
  // The session is refused, yet the buffer is cleared all the same, so a caller never reads old
  // bytes from it.
  EXPECT_EQ(an_GetPostStringProperty(-1, rect, buffer, 8), 3);
  EXPECT_EQ(buffer[7], 0);

  const auto note = base(ANN_TYPE_POSTIT, 10, 10, 300, 100);
  const auto stamp = base(ANN_TYPE_BITMAP, 10, 10, 300, 100);
  _ann_post_record_struct p{};
  _ann_bmp_record_struct m{};
  EXPECT_EQ(an_SetPostObj(s, kDC, rect, nullptr, &p, "text"), 3);
  EXPECT_EQ(an_SetBmpObj(s, kDC, rect, nullptr, &m), 3);
  // Here the base record names the other type. The add calls report this with object 0, while the
  // set calls return 3.
  EXPECT_EQ(an_AddPostObj(s, kDC, &stamp, &p, "text"), 0u);
  EXPECT_EQ(an_AddBmpObj(s, kDC, &note, &m), 0u);
  EXPECT_EQ(an_SetPostDefaultObj(s, &stamp, &p, ""), 3);
  EXPECT_EQ(an_SetBmpDefaultObj(s, &note, &m), 3);
  EXPECT_EQ(an_SetPostDefaultObj(-1, &note, &p, ""), 3);
  // 30001 characters are too many both for a new note and for the default note.
  const std::string tooLong(30001, 'a');
  EXPECT_EQ(an_AddPostObj(s, kDC, &note, &p, tooLong.c_str()), 0u);
  EXPECT_EQ(an_SetPostDefaultObj(s, &note, &p, tooLong.c_str()), 3);
  // None of the refused calls may leave a half-made object in the page's list.
  EXPECT_EQ(listed(), std::vector<uint32_t>{rect});
  EXPECT_EQ(an_GetPostDefaultStringProperty(s, buffer, 0), 0);
  EXPECT_EQ(an_GetPostDefaultStringProperty(-1, buffer, 8), 3);
}

TEST_F(SessionTest, NoteTextCallsOnlyWhileEditing) {
  // -1 means that no note is being edited, which differs from 0 for a note without selected text.
  // A bad session gives -1 here too, not 3.
  EXPECT_EQ(an_IsNoteTextSelected(s), -1);
  EXPECT_EQ(an_CopySelectedNoteText(s, kDC), -1);
  EXPECT_EQ(an_CutSelectedNoteText(s, kDC), -1);
  EXPECT_EQ(an_PasteNoteText(s, kDC), -1);
  EXPECT_EQ(an_IsNoteTextSelected(-1), -1);
  session().process = ANN_PROCESS_NOTE_PRESSED;  // a selection being dragged
  EXPECT_EQ(an_CopySelectedNoteText(s, kDC), -1);
  session().process = ANN_PROCESS_TEXT_EDITING;
  EXPECT_EQ(an_PasteNoteText(s, kDC), -1);  // no note to paste into
}

TEST_F(SessionTest, NoteTextsCopiedWithinTheCallersBuffer) {
  const auto b = base(ANN_TYPE_POSTIT, 100, 100, 400, 200);
  _ann_post_record_struct r{};
  r.width = 1;
  r.Border_width = 5;
  r.font.lfHeight = 10;
  const uint32_t note = an_AddPostObj(s, kDC, &b, &r, "seventh");
  ASSERT_NE(note, 0u);
  _ann_post_record_struct got;
  std::memset(&got, 0x5A, sizeof got);
  ASSERT_EQ(an_GetPostObj(s, note, &got), 0);
  // The size counts the fixed 108 bytes plus the 7 characters of "seventh", without a terminating
  // zero.
  EXPECT_EQ(got.size, 108 + 7);
  EXPECT_EQ(got.Border_width, 5);
  struct Case {
    int16_t size, result;
    const char* text;
  };
  // The given size includes the terminating zero: 5 leaves room for "seve" and the result is 4,
  // the characters copied. A size of 1 leaves room for the zero alone.
  const Case cases[] = {{5, 4, "seve"}, {8, 7, "seventh"}, {64, 7, "seventh"}, {1, 0, ""}};
  for (const Case& c : cases) {
    // One byte more than the largest size of 64, so that the byte behind the given size can be
    // checked in each case.
    char buffer[65];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(an_GetPostStringProperty(s, note, buffer, c.size), c.result) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
    // For size 64 the text ends long before this byte, so the rest of the buffer must have been
    // cleared too.
    EXPECT_EQ(buffer[c.size - 1], 0) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << c.size;  // nothing beyond the given size
  }
  // The same text again, with no record: nothing to change.
  EXPECT_EQ(an_SetPostObj(s, kDC, note, nullptr, nullptr, "seventh"), 0);
}

}  // namespace
