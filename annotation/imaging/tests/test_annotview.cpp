// bxannotview's window under the offscreen platform: a rectangle drawn with
// the mouse on the second page of a two-page fax, saved as the .ANO beside it
// and read back, burnt into a fax file; zoom steps; a stamp and a template
// field of the user's libraries placed with a click; the clipboard commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "annotview.h"
#include "faxfiles.h"
#include "qqlibs/binding.h"
#include "qqlibs/libraryfile.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/view.h"

using namespace annotview;

namespace {

// Drives the annotation window as a user would, with commands, mouse and keys sent to its view,
// and checks the outcome through the imaging layer's own calls and through libtiff. The one
// QApplication is made on first use and never deleted, and SetUp asks for it before any test
// creates a Window. Each test gets a fresh sandbox with a white two-page fax. The helpers list a
// document's objects and look for black pixels in burnt lines.
QApplication& app() {
    static int argc = 1;
    static char name[] = "test_bxannotview";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Size of the pages SetUp writes. blackbetween also relies on the width, as a line holds one bit
// for each of these pixels.
constexpr int kWidth = 1728, kHeight = 800;

// Copies the base records of a document's objects in the order the session walks them. The same
// record is refilled at each step, so it is copied out before the next call; an object id of 0
// ends the walk, at once when there are no objects.
std::vector<_ann_base_record_struct> objects(std::int16_t image) {
    std::vector<_ann_base_record_struct> out;
    const std::int16_t s = qq_AnnGetHandle(image);
    _ann_base_record_struct b{};
    for (std::uint32_t o = an_GetFirstBase(s, &b); o; o = an_GetNextBase(s, &b)) out.push_back(b);
    return out;
}

// A white bit is set; true when any pixel of [from, to) on the line is black.
bool blackbetween(const faxtest::Line& line, int from, int to) {
    // The range is cut to the page, so coordinates beyond its sides are not read, and an empty
    // range finds nothing. Pixel 10 is byte 1 with mask 0x20.
    for (int x = std::max(0, from); x < std::min(to, kWidth); ++x)
        if (!(line[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8)))) return true;
    return false;
}

// A page without lines counts as white too, so this alone does not prove that a page was read.
bool allwhite(const faxtest::Page& page) {
    for (const auto& line : page.lines)
        if (blackbetween(line, 0, kWidth)) return false;
    return true;
}

class AnnotView : public testing::Test {
protected:
    void SetUp() override {
        app();
        faxtest::Page page;
        page.width = kWidth;
        page.height = kHeight;
        page.yres = 196;
        page.lines.assign(kHeight, faxtest::whiteline());
        // The same blank page twice: any black found later in a burnt file comes from an
        // annotation.
        ASSERT_TRUE(faxtest::writewithlibtiff(fax, {page, page}));
        // The library components of the program folder, by path.
        ASSERT_EQ(qq_StampRegisterDll(ULV_PROGRAM_DIR "/rizi32.so"), 0);
        ASSERT_EQ(qq_RezeRegisterDll(ULV_PROGRAM_DIR "/reze32.so"), 0);
    }

    // Presses at `from`, drags and releases at `to` in the view.
    static void drag(QWidget* w, QPoint from, QPoint to) {
        // The move to the midpoint gives the view a step on the way, as a real drag does: from
        // 60,40 to 220,140 it passes 140,90.
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }

    // Must stay ahead of `fax`: members are initialised in the order of declaration, and the path
    // is taken from the sandbox.
    ulvtest::Sandbox box;
    const std::string fax = box.path("letter.tif");
};

TEST_F(AnnotView, DrawsOnTheSecondPageSavesAndBurns) {
    // Declared outside the block because the file and the burnt page are compared with it after
    // the window is gone.
    std::vector<_ann_base_record_struct> drawn;
    {
        Window w(fax);
        ASSERT_TRUE(w.opened()) << w.failure().toStdString();
        w.show();
        ASSERT_EQ(w.pages(), 2);
        EXPECT_EQ(w.annotationfile(), box.path("letter.ANO"));
        EXPECT_EQ(w.run(cmd_previous_page), 0) << "no page before the first";
        ASSERT_EQ(w.run(cmd_next_page), 1);
        EXPECT_EQ(w.page(), 1);
        EXPECT_EQ(w.run(cmd_next_page), 0) << "no page after the last";

        ASSERT_EQ(w.run(cmd_mode + QQ_MODE_RECT), 1);
        EXPECT_EQ(qq_ViewGetMode(w.view()), QQ_MODE_RECT);
        QWidget* view = w.viewwidget();
        ASSERT_NE(view, nullptr);
        drag(view, {60, 40}, {220, 140});

        drawn = objects(w.document());
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].type, ANN_TYPE_RECT);
        EXPECT_EQ(drawn[0].page, 1) << "drawn on the page shown";
        // The view fits the page's width: window pixels are image pixels x scale.
        const double scale = qq_GetScale(w.document()) / 100.0;
        // The tolerance is four window pixels expressed in image pixels. At scale 0.5 the left
        // edge is expected at 120, give or take 8.
        EXPECT_NEAR(drawn[0].left, 60 / scale, 4 / scale);
        EXPECT_NEAR(drawn[0].bottom, 140 / scale, 4 / scale);

        ASSERT_EQ(w.run(cmd_save), 1);
        // Only the low 16 bits of the answer are tested.
        EXPECT_FALSE(qq_AnnIsViewDirty(w.document()) & 0xFFFF);
        ASSERT_TRUE(w.burn(box.path("burnt.tif")));
    }

    // The .ANO read back through the layer holds the one rectangle of page 2.
    char name[QQ_NAME_BUFFER] = {};
    std::strcpy(name, box.path("letter.ANO").c_str());
    const std::int16_t back = qq_AnnOpenFile(0, name, 0, 1);
    ASSERT_GE(back, 0) << qq_GetLastError();
    // Copied out before the document is closed, as the session is walked to get them.
    const auto read = objects(back);
    qq_AnnCloseFile(back, 0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].type, ANN_TYPE_RECT);
    EXPECT_EQ(read[0].page, 1);
    EXPECT_EQ(read[0].left, drawn[0].left);
    EXPECT_EQ(read[0].bottom, drawn[0].bottom);

    // Opening the fax again takes its .ANO.
    {
        Window again(fax);
        ASSERT_TRUE(again.opened());
        EXPECT_EQ(objects(again.document()).size(), 1u);
    }

    // The burnt file has both pages; only the second shows the frame.
    const auto pages = faxtest::readwithlibtiff(box.path("burnt.tif"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(allwhite(pages[0]));
    const auto& r = drawn[0];
    // Guards the line lookup below, which reads one line under the rectangle's top.
    ASSERT_LT(r.top + 1, static_cast<int>(pages[1].lines.size()));
    EXPECT_TRUE(blackbetween(pages[1].lines[static_cast<std::size_t>(r.top + 1)], r.left, r.right)) << "top edge";
    // The middle line is searched 10 pixels in from either side, so that the vertical edges of the
    // frame are not taken for a filling.
    EXPECT_FALSE(blackbetween(pages[1].lines[static_cast<std::size_t>((r.top + r.bottom) / 2)], r.left + 10,
                              r.right - 10))
        << "inside, unfilled";
}

TEST_F(AnnotView, ZoomStepsAndFits) {
    // The rows cover a scale on a step (100), between two steps (40), at the ends (400 and 12
    // stay) and outside them: 600 zoomed out lands on 400, 5 zoomed in on 12.
    const struct {
        int scale;
        bool in;
        int becomes;
    } rows[] = {{100, true, 150}, {100, false, 75}, {40, true, 50}, {40, false, 25},
                {400, true, 400}, {12, false, 12},  {600, false, 400}, {5, true, 12}};
    for (const auto& r : rows) EXPECT_EQ(zoomstep(r.scale, r.in), r.becomes) << r.scale << (r.in ? " in" : " out");

    Window w(fax);
    ASSERT_TRUE(w.opened());
    w.show();
    const std::int16_t fitted = qq_GetScale(w.document());
    EXPECT_LT(fitted, 100) << "opens fitted to the width";
    w.run(cmd_zoom_in);
    EXPECT_EQ(qq_GetScale(w.document()), zoomstep(fitted, true));
    w.run(cmd_zoom_in);
    w.run(cmd_zoom_out);
    // The first zoom in moves from the fitted scale to a regular step, so one more step in and one
    // out come back to it, not to the fitted scale.
    EXPECT_EQ(qq_GetScale(w.document()), zoomstep(fitted, true));
    // The zoom stays when the page changes.
    w.run(cmd_next_page);
    EXPECT_EQ(qq_GetScale(w.document()), zoomstep(fitted, true));
    w.run(cmd_fit_page);
    // Fitting the page has to satisfy the height as well as the width, so it can only be as large
    // as the width's scale or smaller.
    EXPECT_LE(qq_GetScale(w.document()), fitted);
    w.run(cmd_fit_width);
    EXPECT_EQ(qq_GetScale(w.document()), fitted);
}

TEST_F(AnnotView, PlacesItemsOfTheUserLibraries) {
    EXPECT_TRUE(Window::stamps().empty()) << "no library yet";
    const std::string stamps = qqlibs::defaultStampLibraryPath(), fields = qqlibs::defaultTemplateFieldLibraryPath();
    // Stops the test before it creates anything if the library path lies outside the sandbox,
    // where it could touch the user's own library.
    ASSERT_EQ(stamps.rfind(box.dir(), 0), 0u) << "the sandbox's data folder";
    const std::int16_t sl = qq_StampCreateLibrary(stamps.c_str());
    ASSERT_GT(sl, 0);
    QImage black(80, 40, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(black.save(QString::fromStdString(box.path("black.png"))));
    _stamp_record_struct stamp{};
    std::strcpy(stamp.path, box.path("black.png").c_str());
    stamp.width = 100;
    stamp.height = 50;
    std::strcpy(stamp.description, "APPROVED");
    ASSERT_GT(qq_StampAdd(sl, &stamp), 0);
    // Closed before Window::stamps() reads the library from its default path.
    qq_StampCloseLibrary(sl);
    const std::int16_t fl = qq_RezeCreateLibrary(fields.c_str());
    ASSERT_GT(fl, 0);
    _reze_record_struct field{};
    field.width = 200;
    field.height = 40;
    field.number = 7;
    std::strcpy(field.name, "Recipient");
    std::strcpy(field.textField.text, "To:");
    std::strcpy(field.textField.faceName, "Arial");
    field.textField.pointSize = 12;
    field.letter = 'C';
    ASSERT_GT(qq_RezeAdd(fl, &field), 0);
    qq_RezeCloseLibrary(fl);

    ASSERT_EQ(Window::stamps().size(), 1u);
    EXPECT_EQ(Window::stamps()[0].text, QStringLiteral("APPROVED"));
    ASSERT_EQ(Window::fields().size(), 1u);
    EXPECT_EQ(Window::fields()[0].text, QStringLiteral("Recipient (7)"));

    Window w(fax);
    ASSERT_TRUE(w.opened());
    w.show();
    QWidget* view = w.viewwidget();
    // The item's position is added to the command id, so with one stamp in the library only
    // cmd_stamp itself has something to place.
    EXPECT_EQ(w.run(cmd_stamp + 1), 0) << "no second stamp";
    ASSERT_EQ(w.run(cmd_stamp), 1);
    EXPECT_EQ(qq_ViewGetMode(w.view()), QQ_MODE_STAMP);
    QTest::mouseMove(view, {80, 80});
    QTest::mouseClick(view, Qt::LeftButton, {}, {80, 80});
    EXPECT_EQ(qq_ViewGetMode(w.view()), QQ_MODE_PICK) << "placed";
    // The stamp's picture is drawn by the views' idle work, which the window runs.
    bool shown = false;
    // Waits up to 60 s but leaves at the first dark pixel. qWait keeps the event loop running
    // meanwhile, without which the idle work would never get its turn. Every second pixel of every
    // second line is enough to hit a stamp, and the last 20 columns are left out.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !shown && std::chrono::steady_clock::now() < until;) {
        QTest::qWait(20);
        const QImage shot = view->grab().toImage();
        for (int y = 0; y < shot.height() && !shown; y += 2)
            for (int x = 0; x < shot.width() - 20 && !shown; x += 2) shown = shot.pixelColor(x, y).lightness() < 40;
    }
    EXPECT_TRUE(shown) << "the stamp is painted";

    ASSERT_EQ(w.run(cmd_field), 1);
    EXPECT_EQ(qq_ViewGetMode(w.view()), QQ_MODE_COVERPG);
    QTest::mouseMove(view, {300, 200});
    QTest::mouseClick(view, Qt::LeftButton, {}, {300, 200});

    const auto all = objects(w.document());
    // The stamp was placed first and comes first; the field is stored as a note that carries the
    // library item's number and name.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, ANN_TYPE_BITMAP);
    EXPECT_EQ(all[1].type, ANN_TYPE_POSTIT);
    EXPECT_EQ(all[1].field.number, 7);
    EXPECT_STREQ(all[1].field.name, "Recipient");
}

TEST_F(AnnotView, CopyCutAndPaste) {
    Window w(fax);
    ASSERT_TRUE(w.opened());
    w.show();
    // Run before anything is drawn, so 0 here means that no object was copied.
    EXPECT_EQ(w.run(cmd_copy), 0) << "nothing selected";
    w.run(cmd_mode + QQ_MODE_RECT);
    drag(w.viewwidget(), {40, 40}, {140, 100});
    ASSERT_EQ(objects(w.document()).size(), 1u);

    ASSERT_EQ(w.run(cmd_select_all), 1);
    EXPECT_EQ(qq_ViewGetMode(w.view()), QQ_MODE_PICK);
    ASSERT_EQ(w.run(cmd_copy), 1);
    EXPECT_EQ(w.run(cmd_paste), 1);
    auto all = objects(w.document());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].left, all[0].left + 10) << "the paste cascades";

    // Selects both objects, the original and its copy, so the cut and the paste after it each
    // count 2.
    ASSERT_EQ(w.run(cmd_select_all), 1);
    ASSERT_EQ(w.run(cmd_cut), 2);
    EXPECT_TRUE(objects(w.document()).empty());
    EXPECT_EQ(w.run(cmd_paste), 2);
    EXPECT_EQ(objects(w.document()).size(), 2u);
}

TEST_F(AnnotView, EditCommandsWorkOnTheTextOfANoteBeingTyped) {
    Window w(fax);
    ASSERT_TRUE(w.opened());
    w.show();
    QWidget* view = w.viewwidget();
    w.run(cmd_mode + QQ_MODE_TEXT);
    drag(view, {40, 40}, {300, 160});
    ASSERT_EQ(objects(w.document()).size(), 1u);
    QTest::keyClicks(view, "Hello");
    // Typing leaves the caret behind the text; five steps left with Shift select the whole of
    // "Hello".
    for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);

    EXPECT_EQ(w.run(cmd_copy), 5) << "the selected characters";
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hello"));
    // Drops the selection and puts the caret at the end, so the paste appends to the note and the
    // text becomes "HelloHello".
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(w.run(cmd_paste), 1);
    ASSERT_EQ(objects(w.document()).size(), 1u) << "no annotation pasted";
    char text[64] = {};
    ASSERT_GE(qq_ViewAnnGetPostStringProperty(w.view(), objects(w.document())[0].hObject, text, sizeof text), 0);
    EXPECT_STREQ(text, "HelloHello");
}

}  // namespace
