// The viewer's event road on a shown, active frame: keys go in through the
// window as the window system delivers them (to the focus widget, the menus'
// shortcuts first), not to a chosen widget, and what a placed stamp shows is
// read from the view's pixels after the event loop ran its idle work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <cstring>
#include <string>

#include "bars.h"
#include "framepalette.h"
#include "imgview.h"
#include "vad32an.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewer/libraries.h"
#include "viewerwindows.h"

namespace {

struct EventsTest : ViewerTest {
    viewerui::CImgviewView* view = nullptr;
    QWidget* kit = nullptr;

    void SetUp() override {
        ViewerTest::SetUp();
        start();
        // Wide enough for every bar on one row.
        frame->setWindowState(Qt::WindowNoState);
        frame->resize(1800, 760);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_GT(frame->openDocument(fax3), 0);
        view = frame->activeView();
        ASSERT_NE(view, nullptr);
        kit = vad32qq::windowwidget(qq_ViewGetWindow(view->viewHandle()));
        ASSERT_NE(kit, nullptr);
        frame->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QApplication::processEvents();
    }

    // A key as the window system hands it to the active window.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(frame->windowHandle(), k, modifiers);
        QApplication::processEvents();
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(frame->windowHandle(), *c);
        QApplication::processEvents();
    }

    int annotations() const {
        int n = 0;
        _ann_base_record_struct base{};
        for (std::uint32_t o = qq_ViewAnnGetFirstBase(view->viewHandle(), &base); o;
             o = qq_ViewAnnGetNextBase(view->viewHandle(), &base))
            ++n;
        return n;
    }

    // A rectangle drawn with the palette's tool and the mouse, then the select tool.
    void drawRectangle() {
        frame->OnCommand(35010);
        const QPoint from(60, 60), to(200, 140);
        QTest::mousePress(kit, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, kit->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(kit, &move);
        }
        QTest::mouseRelease(kit, Qt::LeftButton, {}, to);
        frame->OnCommand(35001);
        QApplication::processEvents();
    }
};

// Enter typed into the zoom box's field applies the typed zoom; so does
// Enter in the text bar's font-size box.
TEST_F(EventsTest, EnterInTheZoomAndFontSizeBoxesTakesWhatWasTyped) {
    auto& bars = frame->palette()->bars();
    ASSERT_EQ(view->zoom(), -3);
    bars.zoomBox()->lineEdit()->setFocus(Qt::MouseFocusReason);
    bars.zoomBox()->lineEdit()->selectAll();
    type("137");
    key(Qt::Key_Return);
    EXPECT_EQ(view->zoom(), 137);
    EXPECT_EQ(bars.zoomBox()->currentText(), QStringLiteral("137%"));
    EXPECT_EQ(frame->statusZoomText(), QStringLiteral("137%"));

    // A named mode typed, with the keypad's Enter.
    bars.zoomBox()->lineEdit()->selectAll();
    type("Fit page");
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(view->zoom(), -2);

    // The note tool's size, typed into the font-size box of the text bar.
    frame->OnCommand(35002);
    if (!frame->isCommandChecked(35343)) frame->OnCommand(35343);
    auto* size = bars.fontSizeBox();
    ASSERT_TRUE(size->isVisible() && size->isEnabled());
    size->lineEdit()->setFocus(Qt::MouseFocusReason);
    size->lineEdit()->selectAll();
    type("26");
    key(Qt::Key_Return);
    _ann_base_record_struct base{};
    _ann_post_record_struct note{};
    ASSERT_EQ(qq_ViewGetPostItDefaultProperties(view->viewHandle(), &base, &note), 0);
    EXPECT_EQ(note.font.lfHeight, 26);
}

// Ctrl+X cuts what Edit > Select All selected; Ctrl+V pastes it back, and
// Ctrl+A selects what was drawn.
TEST_F(EventsTest, CtrlXCutsTheSelection) {
    drawRectangle();
    ASSERT_EQ(annotations(), 1);
    view->setFocus(Qt::MouseFocusReason);
    frame->OnCommand(57642);
    ASSERT_EQ(qq_AnnNumSelected(view->viewHandle()), 1);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(annotations(), 0);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(annotations(), 1);
    drawRectangle();
    qq_AnnUnselectAll(view->viewHandle());
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(qq_AnnNumSelected(view->viewHandle()), 2);
}

// A stamp placed by a click is drawn in the view once the event loop has run
// the views' idle work, which loads its image.
TEST_F(EventsTest, APlacedStampShowsInTheView) {
    const std::string image = box.path("stamp.bmp");
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.setDotsPerMeterX(3937);
    picture.setDotsPerMeterY(3937);
    ASSERT_TRUE(picture.save(QString::fromStdString(image), "BMP"));
    _stamp_record_struct stamp{};
    std::strcpy(stamp.description, "Paid");
    stamp.width = 100;
    stamp.height = 50;
    const drop_box_props props = viewer::stampDropBox(stamp, image);
    qq_ViewSetMode(view->viewHandle(), QQ_MODE_STAMP);
    ASSERT_GE(qq_ViewSetDropBoxProps(view->viewHandle(), &props), 0);
    const QPoint at(300, 300);
    QTest::mouseClick(kit, Qt::LeftButton, {}, at);
    frame->OnCommand(35001);
    int placed = 0;
    _ann_base_record_struct base{};
    for (std::uint32_t o = qq_ViewAnnGetFirstBase(view->viewHandle(), &base); o;
         o = qq_ViewAnnGetNextBase(view->viewHandle(), &base))
        placed += base.type == ANN_TYPE_BITMAP;
    ASSERT_EQ(placed, 1);
    // The stamp's black (its corner at the click) covers the blank page there.
    const auto darkBelowTheClick = [&] {
        const QImage shown = view->grab().toImage();
        int dark = 0;
        for (int y = at.y() + 5; y < at.y() + 25; ++y)
            for (int x = at.x() + 5; x < at.x() + 25; ++x) dark += qGray(shown.pixel(x, y)) < 64;
        return dark == 20 * 20;
    };
    EXPECT_TRUE(QTest::qWaitFor(darkBelowTheClick, 5000));

    // Kept in the annotation file beside the fax, and shown again when it is opened.
    ASSERT_EQ(view->document().save([] { return false; }, false), viewerui::CImgviewDoc::SaveResult::Saved);
    frame->closeDocument(0);
    ASSERT_GT(frame->openDocument(fax3), 0);
    view = frame->activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(darkBelowTheClick, 5000));
}

}  // namespace
