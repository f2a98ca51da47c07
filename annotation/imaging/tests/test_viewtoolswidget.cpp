// The tools in a real view under the offscreen platform: a stamp placed by a
// press and release, the band's zoom request reaching the owner, and the
// template field dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstring>

#include "qqlibs/dropbox.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "selmenudlg.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"

namespace {

// An owner that applies the zoom it is asked for and records the messages.
class owner : public QWidget {
public:
    std::vector<std::uint32_t> messages;
    // Scales asked for, in order of arrival, taken from lparam.
    std::vector<std::intptr_t> zooms;
    // Set by the fixture once the image is open; the zoom handler below scales this image.
    std::int16_t image = -1;

protected:
    bool event(QEvent* e) override {
        // The type check makes the cast below valid, since other events reach this handler too.
        if (e->type() == vad32qq::ViewMessage::eventType()) {
            const auto* m = static_cast<vad32qq::ViewMessage*>(e);
            messages.push_back(m->message);
            if (m->message == QQN_ZOOM) {
                zooms.push_back(m->lparam);
                // The scale is set before the reload so that the view is laid out again with the
                // new value. Both happen inside the event, so a sender using sendEvent finds the
                // scale already changed when it returns.
                qq_SetScalingOptions(image, static_cast<std::int16_t>(m->lparam), 100);
                qq_ViewReload(static_cast<std::int16_t>(m->wparam));
            }
            return true;
        }
        return QWidget::event(e);
    }
};

struct viewfixture {
    ulvtest::Sandbox box;
    // Declared after the sandbox, so it is destroyed before it. It owns the window the view is
    // opened in.
    owner parent;
    std::int16_t image = -1, view = -1;
    QWidget* widget = nullptr;

    viewfixture() {
        parent.resize(600, 400);
        parent.show();
        char name[256] = "&1728x2200x204x196x1x1x";
        image = qq_AnnOpenFile(0, name, 0, 1);
        // Set before the view exists, so a zoom request from the view finds the right image.
        parent.image = image;
        view = qq_ViewOpen(vad32qq::windowid(&parent), 0, 0, 0, 600, 400, 0);
        if (view >= 0) qq_ViewSetIdx(view, image, 0);
        widget = vad32qq::windowwidget(qq_ViewGetWindow(view));
    }
    ~viewfixture() {
        // The view goes first because it still shows the image. A negative handle means that the
        // open failed and there is nothing to close.
        if (view >= 0) qq_ViewClose(view);
        if (image >= 0) qq_AnnCloseFile(image, 0);
    }
    int objects(std::uint16_t type) const {
        int n = 0;
        _ann_base_record_struct base{};
        const std::int16_t s = qq_AnnGetHandle(image);
        // The walk ends at handle 0. The same record is refilled at every step, and each match
        // adds 1.
        for (std::uint32_t o = an_GetFirstBase(s, &base); o; o = an_GetNextBase(s, &base)) n += base.type == type;
        return n;
    }
};

}  // namespace

TEST(ViewToolsWidget, StampPlacedByPressAndRelease) {
    viewfixture f;
    ASSERT_GE(f.image, 0);
    ASSERT_GE(f.view, 0);
    ASSERT_NE(f.widget, nullptr);
    qq_ViewSetMode(f.view, QQ_MODE_STAMP);
    drop_box_props p{};
    p.stamp.size = 344, p.stamp.kind = 1, p.stamp.width = 50, p.stamp.height = 50;
    std::strcpy(p.stamp.path, "&40x40x204x196x1x1x");
    std::vector<std::uint8_t> block(344);
    ASSERT_EQ(qqlibs::writeDropBox(p, block.data(), block.size()), 344u);
    const std::uint8_t bad[4] = {100, 0, 1, 0};
    // The refused block comes before the good one, which shows that a refusal does not keep a
    // later block from being accepted.
    EXPECT_EQ(qq_ViewSetDropBoxProps(f.view, bad), -1);
    ASSERT_EQ(qq_ViewSetDropBoxProps(f.view, block.data()), 0);

    QTest::mouseMove(f.widget, QPoint(40, 40));
    QTest::mousePress(f.widget, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(f.widget, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(f.objects(ANN_TYPE_BITMAP), 1);
    // Placing the stamp also ends the stamp mode, so the test has to set that mode again before
    // its second click.
    EXPECT_EQ(qq_ViewGetMode(f.view), QQ_MODE_PICK);
    // The item is gone: another click in the stamp mode places nothing.
    qq_ViewSetMode(f.view, QQ_MODE_STAMP);
    QTest::mouseClick(f.widget, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(f.objects(ANN_TYPE_BITMAP), 1);
}

TEST(ViewToolsWidget, BandZoomAndBlackOut) {
    viewfixture f;
    ASSERT_NE(f.widget, nullptr);
    qq_ViewSetMode(f.view, QQ_MODE_SELECT);
    QTest::mousePress(f.widget, Qt::LeftButton, {}, QPoint(10, 10));
    // A move changes no button, so the button is NoButton, while the held buttons must include the
    // left one for the move to count as a drag. The event lives on the stack and is sent again for
    // the second band, which sendEvent allows because it takes no ownership.
    QMouseEvent move(QEvent::MouseMove, QPointF(109, 59), f.widget->mapToGlobal(QPointF(109, 59)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.widget, &move);
    QTest::mouseRelease(f.widget, Qt::LeftButton, {}, QPoint(109, 59));
    // -1 means that there is no band; the checks after the command rely on the same value.
    ASSERT_NE(qq_ViewAnythingSelected(f.view, nullptr), -1);

    // The command id travels in wparam, as a choice from the selection menu would. 1730 blacks
    // out, yet the object counted below is of the whiteout type, because the two commands share
    // it.
    vad32qq::ViewMessage black(0x0111, 1730, 0);
    QApplication::sendEvent(f.widget, &black);
    EXPECT_EQ(f.objects(ANN_TYPE_WHITEOUT), 1);
    EXPECT_EQ(qq_ViewAnythingSelected(f.view, nullptr), -1);

    // Zooming into the band asks the owner for the new scale at once.
    QTest::mousePress(f.widget, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::sendEvent(f.widget, &move);
    QTest::mouseRelease(f.widget, Qt::LeftButton, {}, QPoint(109, 59));
    const std::int16_t before = qq_GetScale(f.image);
    vad32qq::ViewMessage zoom(0x0111, 1724, 0);
    QApplication::sendEvent(f.widget, &zoom);
    // Stops the test here if no request came, since the lines below read the first entry.
    ASSERT_EQ(f.parent.zooms.size(), 1u);
    EXPECT_GT(f.parent.zooms[0], before);
    EXPECT_EQ(qq_GetScale(f.image), f.parent.zooms[0]);
}

TEST(ViewToolsWidget, TemplateFieldDialog) {
    QWidget parent;
    const struct {
        const char* button;
        bool bitmap;
        int result;
    } rows[] = {{"button2", false, 0}, {"button3", false, 1}, {"button2000", true, 2}};
    for (const auto& r : rows) {
        vad32qq::tools::templatedialog d(&parent);
        vad32qq::tools::pickentry e{"old", "1", 'T'};
        // Queued before run(), which blocks in the dialog's own event loop; the timer fires inside
        // that loop and works the dialog from there. The captured references stay valid because
        // run() returns after the click.
        QTimer::singleShot(0, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(dlg->findChild<QRadioButton*>("radio2013")->isChecked());
            dlg->findChild<QLineEdit*>("edit2005")->setText("Signature");
            if (r.bitmap) dlg->findChild<QRadioButton*>("radio2014")->setChecked(true);
            dlg->findChild<QPushButton*>(r.button)->click();
        });
        EXPECT_EQ(d.run({}, e), r.result) << r.button;
        // The name was typed in every row, so the row with result 0 shows that cancelling drops
        // the edit and keeps the old name.
        EXPECT_EQ(e.name, r.result ? "Signature" : "old");
        EXPECT_EQ(e.type, r.bitmap ? 'B' : 'T');
    }
}

int main(int argc, char** argv) {
    // Also when the test list is read without the test's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need the application object, so it is created before the tests run and outlives
    // them. It also comes after the platform is chosen, which Qt reads on construction.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
