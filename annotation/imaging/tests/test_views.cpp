// The annotated views over the real engine and kit, with their widgets
// under the offscreen platform: opening a view on a fax, drawing with the
// mouse, the tool modes on two views, key routing and the order of the
// notifications the owner receives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addresslimit.h"
#include "anofile_fixture.h"
#include "burnrender.h"
#include "faxfiles.h"
#include "finepages.h"
#include "noteroom.h"
#include "objects.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "test_vad32qq_views";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

struct message {
    std::uint32_t id;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    bool operator==(const message&) const = default;
};

// The owner window: keeps the notifications in the order they arrive.
class Owner : public QWidget {
public:
    std::vector<message> got;
    std::vector<message> take() {
        // Twice: a message handled by a view may post a notification.
        QApplication::processEvents();
        QApplication::processEvents();
        return std::exchange(got, {});
    }
    // Only the given notifications, in order.
    std::vector<message> take(std::initializer_list<std::uint32_t> ids) {
        std::vector<message> out;
        for (const message& m : take())
            for (std::uint32_t id : ids)
                if (m.id == id) out.push_back(m);
        return out;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == vad32qq::ViewMessage::eventType()) {
            const auto* m = static_cast<vad32qq::ViewMessage*>(e);
            got.push_back({m->message, m->wparam, m->lparam});
            return true;
        }
        return QWidget::event(e);
    }
};

// What the views hand to the engine.
std::vector<message> g_engine;
void tap(std::uint32_t, std::uint32_t m, std::uint32_t w, std::uint32_t l) {
    g_engine.push_back({m, w, static_cast<std::intptr_t>(l)});
}

// A one-page fine fax of 1728 x 400 pixels.
std::string writefax(const ulvtest::Sandbox& box, const std::string& name) {
    faxtest::Page page;
    page.width = 1728;
    page.height = 400;
    page.yres = 196;
    page.lines.assign(400, faxtest::whiteline());
    const std::string path = box.path(name);
    EXPECT_TRUE(faxtest::writewithlibtiff(path, {page}));
    return path;
}

std::int16_t openfax(const std::string& path) {
    char name[QQ_NAME_BUFFER] = {};
    std::strncpy(name, path.c_str(), sizeof name - 1);
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 1);
    EXPECT_GE(h, 0) << qq_GetLastError();
    return h;
}

// A view of 600 x 300 on the owner showing an image at 100 %.
struct viewfixture {
    bool started = (app(), true);  // before the first widget
    Owner owner;
    std::int16_t view = -1;
    QWidget* widget = nullptr;
    viewfixture(std::int16_t image, int w = 600, int h = 300) {
        owner.resize(800, 600);
        owner.show();
        view = qq_ViewOpen(vad32qq::windowid(&owner), 0, 0, 0, w, h, 0);
        EXPECT_GE(view, 0);
        EXPECT_EQ(qq_ViewSetScrollBars(view, 1, 1), 0);
        EXPECT_EQ(qq_ViewSetIdx(view, image, 0), 0);
        widget = vad32qq::windowwidget(qq_ViewGetWindow(view));
        EXPECT_NE(widget, nullptr);
        QApplication::processEvents();
        owner.take();
    }
    ~viewfixture() { qq_ViewClose(view); }
};

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
}

std::vector<std::uint32_t> keydowns() {
    std::vector<std::uint32_t> out;
    for (const message& m : g_engine)
        if (m.id == 0x0100) out.push_back(static_cast<std::uint32_t>(m.lparam));
    return out;
}

}  // namespace

TEST(Views, SlotsAndBadViews) {
    app();
    std::vector<std::int16_t> opened;
    for (int i = 0; i < 30; ++i) opened.push_back(qq_ViewOpen(0, 0, 0, 0, 100, 100, 0));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(opened[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(qq_ViewOpen(0, 0, 0, 0, 100, 100, 0), -1) << "slot 30 is never taken";
    EXPECT_NE(qq_ViewGetWindow(3), qq_ViewGetWindow(4)) << "each view has its own window";
    EXPECT_EQ(qq_ViewClose(3), 0);
    EXPECT_EQ(qq_ViewOpen(0, 0, 0, 0, 100, 100, 0), 3) << "the first free slot";
    for (std::int16_t v : opened) qq_ViewClose(v);

    // Every call refuses a view that is out of range or not open.
    for (std::int16_t bad : {std::int16_t(-1), std::int16_t(5), std::int16_t(30), std::int16_t(31)}) {
        std::int32_t x = 0, y = 0;
        EXPECT_EQ(qq_ViewGetMode(bad), -1) << bad;
        EXPECT_EQ(qq_ViewSetMode(bad, 1), -1) << bad;
        EXPECT_EQ(qq_ViewGetIdx(bad), -1) << bad;
        EXPECT_EQ(qq_ViewGetWindow(bad), 0u) << bad;
        EXPECT_EQ(qq_ViewGetScrollPos(bad, &x, &y), -1) << bad;
        EXPECT_EQ(qq_ViewSetIdx(bad, 0, 0), -1) << bad;
        EXPECT_EQ(qq_ViewClose(bad), -1) << bad;
        EXPECT_EQ(qq_ViewAnythingSelected(bad, nullptr), -1) << bad;
    }
}

TEST(Views, ShowsAFaxPageAndScrollsWithinIt) {
    ulvtest::Sandbox box;
    const std::int16_t img = openfax(writefax(box, "fax.tif"));
    {
        viewfixture f(img);
        EXPECT_EQ(qq_ViewGetIdx(f.view), img);
        EXPECT_EQ(qq_ViewGetMode(f.view), QQ_MODE_NONE) << "a view opens in no mode";
        std::int32_t x = -1, y = -1;
        EXPECT_EQ(qq_ViewSetScrollPos(f.view, 5000, 5000), 0);
        EXPECT_EQ(qq_ViewGetScrollPos(f.view, &x, &y), 0);
        // 1728 x 400 in 600 x 300 with both bars (15 each): 1728 - 585, 400 - 285.
        EXPECT_EQ(x, 1728 - 585);
        EXPECT_EQ(y, 400 - 285);
        EXPECT_EQ(qq_ViewSetScrollPos(f.view, -20, 10), 0);
        EXPECT_EQ(qq_ViewGetScrollPos(f.view, &x, &y), 0);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 10);
        EXPECT_EQ(qq_ViewReload(f.view), 0);

        // Fitting the whole page makes it fit the client area.
        EXPECT_EQ(qq_ViewSetIdx(f.view, img, 2), 0);
        EXPECT_LE(qq_GetScale(img), 600 * 100 / 1728);
        EXPECT_EQ(qq_ViewGetScrollPos(f.view, &x, &y), 0);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    qq_AnnCloseFile(img, 0);
}

TEST(Views, AFitAfterMovingAHiddenViewUsesItsNewSize) {
    // A window builds its view before it is shown; the fit that follows the
    // first placement must take the placed size, not the opening one.
    ulvtest::Sandbox box;
    const std::int16_t img = openfax(writefax(box, "fax.tif"));
    app();
    {
        Owner owner;  // never shown
        const std::int16_t view = qq_ViewOpen(vad32qq::windowid(&owner), 0, 0, 0, 100, 100, 0);
        ASSERT_GE(view, 0);
        EXPECT_EQ(qq_ViewSetIdx(view, img, 0), 0);
        EXPECT_EQ(qq_ViewSetPosition(view, 0, 0, 0, 1200, 900, 28), 0);
        EXPECT_EQ(qq_ViewSetIdx(view, img, 1), 0);
        EXPECT_GE(qq_GetScale(img), (1200 - 15) * 100 / 1728 - 1) << "fitted to the width placed";
        qq_ViewClose(view);
    }
    qq_AnnCloseFile(img, 0);
}

TEST(Views, RectangleDrawnWithTheMouseReachesTheSession) {
    ulvtest::Sandbox box;
    const std::int16_t img = openfax(writefax(box, "fax.tif"));
    {
        viewfixture f(img);
        EXPECT_EQ(qq_ViewSetMode(f.view, QQ_MODE_RECT), QQ_MODE_NONE);
        EXPECT_EQ(qq_ViewGetMode(f.view), QQ_MODE_RECT);
        mouse(f.widget, QEvent::MouseButtonPress, {40, 30}, Qt::LeftButton, Qt::LeftButton);
        mouse(f.widget, QEvent::MouseMove, {120, 80}, Qt::NoButton, Qt::LeftButton);
        mouse(f.widget, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
        mouse(f.widget, QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);

        const std::int16_t session = qq_AnnGetHandle(img);
        _ann_base_record_struct base{};
        ASSERT_NE(an_GetFirstBase(session, &base), 0u) << "one object made";
        EXPECT_EQ(base.type, ANN_TYPE_RECT);
        EXPECT_NEAR(base.left, 40, 2);
        EXPECT_NEAR(base.top, 30, 2);
        EXPECT_NEAR(base.right, 200, 2);
        EXPECT_NEAR(base.bottom, 150, 2);
        EXPECT_EQ(an_GetNextBase(session, &base), 0u);

        // The owner heard of the press and the release, in order.
        const auto got = f.owner.take({QQN_LBUTTONDOWN, QQN_LBUTTONUP});
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], (message{QQN_LBUTTONDOWN, static_cast<std::uintptr_t>(f.view), 30 << 16 | 40}));
        EXPECT_EQ(got[1], (message{QQN_LBUTTONUP, static_cast<std::uintptr_t>(f.view), 150 << 16 | 200}));

        // The painted view shows the black frame over the white page.
        f.widget->repaint();
        const QImage shot = f.widget->grab().toImage();
        EXPECT_EQ(shot.pixelColor(120, 30).lightness(), 0) << "top edge";
        EXPECT_EQ(shot.pixelColor(120, 90).lightness(), 255) << "inside, unfilled";
    }
    qq_AnnCloseFile(img, 0);
}

TEST(Views, ModesSwitchEveryViewAndKeepDefaultsPerImage) {
    ulvtest::Sandbox box;
    const std::int16_t a = openfax(writefax(box, "a.tif"));
    const std::int16_t b = openfax(writefax(box, "b.tif"));
    {
        viewfixture fa(a), fb(b);
        const std::int16_t sa = qq_AnnGetHandle(a), sb = qq_AnnGetHandle(b);

        struct Case {
            std::int16_t given, becomes;
        } cases[] = {{1, 1}, {23, 22}, {-1, 22}, {9, 9}, {0, 0}, {200, 22}, {3, 3}};
        std::int16_t previous = qq_ViewGetMode(fa.view);
        for (const Case& c : cases) {
            EXPECT_EQ(qq_ViewSetMode(fa.view, c.given), previous) << c.given;
            EXPECT_EQ(qq_ViewGetMode(fa.view), c.becomes) << c.given;
            EXPECT_EQ(qq_ViewGetMode(fb.view), c.becomes) << "every view takes the mode";
            previous = c.becomes;
        }

        // Each image has a rectangle default of its own; entering the tool pushes it.
        _ann_base_record_struct base{};
        _ann_rect_record_struct rect{};
        ASSERT_EQ(qq_ViewGetRectDefaultProperties(fa.view, &base, &rect), 0);
        EXPECT_EQ(base.type, ANN_TYPE_RECT);
        EXPECT_EQ(rect.dwRop, ANN_SRCAND);
        base.colour = 0x000000FF;  // red (bytes blue, green, red)
        rect.width = 5;
        rect.dwRop = ANN_SRCCOPY;
        ASSERT_EQ(qq_ViewSetRectDefaultProperties(fa.view, &base, &rect), 0);
        qq_ViewSetMode(fa.view, QQ_MODE_RECT);
        _ann_base_record_struct eb{};
        _ann_rect_record_struct er{};
        an_GetRectDefaultObj(sa, &eb, &er);
        EXPECT_EQ(er.width, 5);
        EXPECT_EQ(eb.colour & 0xFFFFFF, 0x0000FFu);
        an_GetRectDefaultObj(sb, &eb, &er);
        EXPECT_EQ(er.width, 1) << "the other image keeps its own";

        // White-out derives from the rectangle default: white, filled, its raster operation.
        qq_ViewSetMode(fa.view, QQ_MODE_WHITEOUT);
        an_GetRectDefaultObj(sa, &eb, &er);
        EXPECT_EQ(eb.type, ANN_TYPE_WHITEOUT);
        EXPECT_EQ(eb.colour & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(er.filled, 1);
        EXPECT_EQ(er.fillColour & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(er.width, 1);
        EXPECT_EQ(er.dwRop, ANN_SRCCOPY);

        // In the highlight tool a new rectangle default is only stored ...
        qq_ViewSetMode(fa.view, QQ_MODE_HIGHLITE);
        _ann_base_record_struct hb{};
        _ann_rect_record_struct hr{};
        an_GetRectDefaultObj(sa, &hb, &hr);
        EXPECT_EQ(hb.type, ANN_TYPE_HILITE);
        rect.width = 7;
        EXPECT_EQ(qq_ViewSetRectDefaultProperties(fa.view, &base, &rect), 0);
        an_GetRectDefaultObj(sa, &eb, &er);
        EXPECT_EQ(eb.type, ANN_TYPE_HILITE) << "the engine still draws highlights";
        // ... and a change made in the engine is kept for the highlight when it is left.
        hr.width = 9;
        an_SetRectDefaultObj(sa, &hb, &hr);
        qq_ViewSetMode(fa.view, QQ_MODE_RECT);
        an_GetRectDefaultObj(sa, &eb, &er);
        EXPECT_EQ(er.width, 7) << "the stored rectangle default";
        ASSERT_EQ(qq_ViewGetHiliteDefaultProperties(fa.view, &hb, &hr), 0);
        EXPECT_EQ(hr.width, 9);

        // Entering the pick tool reports the selection count once, for the named view.
        fa.owner.take();
        fb.owner.take();
        qq_ViewSetMode(fb.view, QQ_MODE_PICK);
        EXPECT_EQ(fb.owner.take({QQN_SELCOUNT}), (std::vector<message>{{QQN_SELCOUNT, std::uintptr_t(fb.view), 0}}));
        EXPECT_TRUE(fa.owner.take({QQN_SELCOUNT}).empty());
    }
    qq_AnnCloseFile(a, 0);
    qq_AnnCloseFile(b, 0);
}

// The click mode leaves the other views' sessions as they were: a press on
// an object still selects it in a view whose session stayed in select mode,
// and selects nothing in the named view, whose session has no tool.
TEST(Views, ClickModeChangesOnlyTheNamedViewsSession) {
    ulvtest::Sandbox box;
    const std::int16_t a = openfax(writefax(box, "a.tif"));
    const std::int16_t b = openfax(writefax(box, "b.tif"));
    {
        viewfixture fa(a), fb(b);
        const std::int16_t sa = qq_AnnGetHandle(a), sb = qq_AnnGetHandle(b);
        for (std::int16_t s : {sa, sb}) {
            _ann_base_record_struct base{};
            base.type = ANN_TYPE_RECT;
            base.opaque = 1;
            base.left = 40, base.top = 40, base.right = 200, base.bottom = 160;
            _ann_rect_record_struct r{};
            r.size = sizeof r;
            r.width = 3;
            r.filled = 1;
            r.dwRop = ANN_SRCAND;
            ASSERT_NE(an_AddRectObj(s, 0, &base, &r), 0u);
        }
        const auto press = [](viewfixture& f) {
            mouse(f.widget, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
            mouse(f.widget, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
        };

        qq_ViewSetMode(fa.view, QQ_MODE_PICK);  // both sessions in select mode
        EXPECT_EQ(qq_ViewSetMode(fa.view, QQ_MODE_CLICK), QQ_MODE_PICK);
        EXPECT_EQ(qq_ViewGetMode(fa.view), QQ_MODE_CLICK);
        EXPECT_EQ(qq_ViewGetMode(fb.view), QQ_MODE_CLICK) << "every view takes the mode";
        press(fb);
        EXPECT_EQ(an_NumSelected(sb), 1) << "the other session still selects";
        press(fa);
        EXPECT_EQ(an_NumSelected(sa), 0) << "the named session has no tool";

        // Named from the other view, the click mode takes that session's tool away instead.
        an_UnselectAll(sb, 0, 0);
        qq_ViewSetMode(fa.view, QQ_MODE_PICK);
        qq_ViewSetMode(fb.view, QQ_MODE_CLICK);
        press(fa);
        EXPECT_EQ(an_NumSelected(sa), 1);
        press(fb);
        EXPECT_EQ(an_NumSelected(sb), 0);
    }
    qq_AnnCloseFile(a, 0);
    qq_AnnCloseFile(b, 0);
}

TEST(Views, KeysReachTheEngineAndTheOwnerInOrder) {
    ulvtest::Sandbox box;
    const std::int16_t img = openfax(writefax(box, "fax.tif"));
    vad32qq::setenginetap(tap);
    {
        viewfixture f(img);
        const auto n = static_cast<std::uintptr_t>(f.view);
        qq_ViewSetMode(f.view, QQ_MODE_TEXT);
        f.owner.take();

        // The keypad's Insert goes on as an extended key.
        g_engine.clear();
        key(f.widget, Qt::Key_Insert, Qt::KeypadModifier);
        ASSERT_EQ(keydowns().size(), 1u);
        EXPECT_NE(keydowns()[0] & (1u << 24), 0u);
        f.owner.take();

        // A letter: no key-down for the engine, its character does reach it.
        g_engine.clear();
        key(f.widget, Qt::Key_A, Qt::NoModifier, "a");
        EXPECT_TRUE(keydowns().empty());
        ASSERT_EQ(g_engine.size(), 1u);
        EXPECT_EQ(g_engine[0], (message{0x0102, 'a', 0}));
        EXPECT_EQ(f.owner.take({QQN_KEYDOWN, QQN_CHAR}),
                  (std::vector<message>{{QQN_KEYDOWN, n, 'A'}, {QQN_CHAR, n, 'a'}}));

        // Shift travels in the high word of the key.
        g_engine.clear();
        key(f.widget, Qt::Key_Left, Qt::ShiftModifier);
        ASSERT_EQ(g_engine.size(), 1u);
        EXPECT_EQ(g_engine[0].wparam, 0x25u | ANN_KEY_SHIFT);

        // Delete in the text tool is the engine's only.
        f.owner.take();
        key(f.widget, Qt::Key_Delete);
        EXPECT_TRUE(f.owner.take({QQN_SELCOUNT}).empty());

        // Delete in the pick tool deletes the selection, then reports 0 before the key.
        const std::int16_t session = qq_AnnGetHandle(img);
        _ann_base_record_struct b{};
        b.type = ANN_TYPE_RECT;
        b.opaque = 1;
        _ann_rect_record_struct r{};
        r.size = sizeof r;
        r.width = 1;
        r.dwRop = ANN_SRCAND;
        for (int i = 0; i < 2; ++i) {
            b.left = 20 + 60 * i, b.top = 20, b.right = 60 + 60 * i, b.bottom = 60;
            ASSERT_NE(an_AddRectObj(session, 0, &b, &r), 0u);
        }
        const std::int32_t all[4] = {0, 0, 500, 200};
        ASSERT_NE(qq_AnnSelectRegion(f.view, all), 0);
        EXPECT_EQ(qq_ViewGetMode(f.view), QQ_MODE_PICK);
        EXPECT_EQ(an_NumSelected(session), 2);
        f.owner.take();
        key(f.widget, Qt::Key_Delete);
        EXPECT_EQ(f.owner.take({QQN_SELCOUNT, QQN_KEYDOWN}),
                  (std::vector<message>{{QQN_SELCOUNT, n, 0}, {QQN_KEYDOWN, n, 0x2E}}));
        EXPECT_EQ(an_GetFirstBase(session, &b), 0u) << "both deleted";

        // Alt with a letter is the engine's, not a menu's.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F, Qt::AltModifier, "f");
        override.ignore();
        QApplication::sendEvent(f.widget, &override);
        EXPECT_TRUE(override.isAccepted());
        g_engine.clear();
        key(f.widget, Qt::Key_F, Qt::AltModifier, "f");
        ASSERT_EQ(g_engine.size(), 1u);
        EXPECT_EQ(g_engine[0].id, 0x0104u);

        // Keys a host sends on to the view window take the same road.
        g_engine.clear();
        EXPECT_TRUE(vad32qq::sendmessage(qq_ViewGetWindow(f.view), 0x0100, 0x25, 0));
        ASSERT_EQ(keydowns().size(), 1u);
        EXPECT_NE(keydowns()[0] & (1u << 24), 0u);

        // Focus is handed to the engine and reported.
        f.owner.take();
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(f.widget, &in);
        EXPECT_EQ(f.owner.take({QQN_SETFOCUS}).size(), 1u);
    }
    vad32qq::setenginetap(nullptr);
    qq_AnnCloseFile(img, 0);
}

TEST(Views, ThumbnailPickOnlyWhileThumbnailsShow) {
    ulvtest::Sandbox box;
    const std::int16_t img = openfax(writefax(box, "fax.tif"));
    {
        viewfixture f(img);
        QApplication::postEvent(f.widget, new vad32qq::ViewMessage(QQM_THUMBPICK, 0, 0));
        EXPECT_TRUE(f.owner.take({QQN_THUMBPAGE}).empty());
        EXPECT_EQ(qq_ViewSetThumbnailMode(f.view, 1), 0);
        EXPECT_EQ(qq_ViewGetThumbnailMode(f.view), 1);
        QApplication::postEvent(f.widget, new vad32qq::ViewMessage(QQM_THUMBPICK, 0, 0));
        EXPECT_EQ(f.owner.take({QQN_THUMBPAGE}), (std::vector<message>{{QQN_THUMBPAGE, 0, 0}}));
        EXPECT_EQ(qq_ViewGetThumbnailMode(f.view), 0) << "the pick leaves the thumbnails";
    }
    qq_AnnCloseFile(img, 0);
}

// The grid on screen: the pictures painted in their boxes over the grey
// ground, and a click on the third picking its page for the owner.
TEST(Views, ThumbnailGridPaintsPagesAndAClickPicksOne) {
    ulvtest::Sandbox box;
    const std::string path = box.path("three.tif");
    ASSERT_TRUE(faxtest::writewithlibtiff(path, viewtest::finepages(3, 1)));
    const std::int16_t img = openfax(path);
    {
        viewfixture f(img);
        ASSERT_EQ(qq_ViewSetThumbnailMode(f.view, 1), 0);
        f.widget->repaint();
        const QImage shot = f.widget->grab().toImage();
        // Boxes of 128 x 164 from (12, 12), 140 apart; pictures centred in them.
        EXPECT_EQ(shot.pixelColor(12 + 64, 12 + 82).lightness(), 255) << "page 1 white";
        EXPECT_EQ(shot.pixelColor(152 + 64, 12 + 82).lightness(), 0) << "page 2 black";
        EXPECT_EQ(shot.pixelColor(146, 100), QColor(0xC0, 0xC0, 0xC0)) << "the ground between";
        EXPECT_EQ(shot.pixelColor(12 + 560 + 10, 100), QColor(0xC0, 0xC0, 0xC0)) << "no fourth page";

        f.owner.take();
        QTest::mouseClick(f.widget, Qt::LeftButton, Qt::NoModifier, QPoint(292 + 64, 100));
        EXPECT_EQ(f.owner.take({QQN_THUMBPAGE}), (std::vector<message>{{QQN_THUMBPAGE, 2, 0}}));
        EXPECT_EQ(qq_ViewGetThumbnailMode(f.view), 0);
        EXPECT_EQ(qq_SetPage(img, 0), 2) << "the picked page is the image's";
    }
    qq_AnnCloseFile(img, 0);
}

// The pages of one annotated handle: a two-page fax with an .ANO holding a
// frame on each page; selecting page 2 through the handle, directly or by a
// thumbnail pick, shows page 2's frame, and a frame drawn then is saved on
// page 2.
TEST(Views, PageSelectedThroughTheHandleBringsItsAnnotations) {
    const QRect first(300, 30, 200, 120), second(40, 30, 160, 120), drawn(60, 180, 200, 80);
    enum class how { setpage, thumbpick };
    for (const how way : {how::setpage, how::thumbpick}) {
        SCOPED_TRACE(way == how::setpage ? "qq_SetPage and reload" : "thumbnail pick");
        ulvtest::Sandbox box;
        const std::string fax = box.path("fax.tif"), ano = box.path("fax.ANO");
        ASSERT_TRUE(faxtest::writewithlibtiff(fax, {viewtest::finepages(1, 9)[0], viewtest::finepages(1, 9)[0]}));
        {
            const std::int16_t h = openfax(fax);
            const std::int16_t s = qq_AnnGetHandle(h);
            ASSERT_TRUE(qqtest::addrect(s, ANN_TYPE_RECT, second.left(), second.top(), second.right(), second.bottom(), 1));
            ASSERT_TRUE(qqtest::addrect(s, ANN_TYPE_RECT, first.left(), first.top(), first.right(), first.bottom(), 0));
            ASSERT_EQ(qq_AnnSaveImage(h, ano.c_str(), 0), 0) << qq_GetLastError();
            qq_AnnCloseFile(h, 0);
        }
        char name[QQ_NAME_BUFFER] = {};
        std::strncpy(name, fax.c_str(), sizeof name - 1);
        std::int16_t h = qq_AnnOpenFile(0, name, 0, 2);
        ASSERT_GE(h, 0) << qq_GetLastError();
        {
            viewfixture f(h);
            auto topedge = [&](const QRect& r) {
                f.widget->repaint();
                return f.widget->grab().toImage().pixelColor(r.center().x(), r.top()).lightness() == 0;
            };
            EXPECT_TRUE(topedge(first));
            EXPECT_FALSE(topedge(second));

            if (way == how::setpage) {
                EXPECT_EQ(qq_SetPage(h, 1), 0);
                EXPECT_EQ(qq_ViewReload(f.view), 0);
            } else {
                ASSERT_EQ(qq_ViewSetThumbnailMode(f.view, 1), 0);
                QApplication::postEvent(f.widget, new vad32qq::ViewMessage(QQM_THUMBPICK, 1, 0));
                EXPECT_EQ(f.owner.take({QQN_THUMBPAGE}), (std::vector<message>{{QQN_THUMBPAGE, 1, 0}}));
                ASSERT_EQ(qq_ViewGetThumbnailMode(f.view), 0);
            }
            EXPECT_TRUE(topedge(second)) << "page 2's frame shows";
            EXPECT_FALSE(topedge(first)) << "page 1's frame does not";

            qq_ViewSetMode(f.view, QQ_MODE_RECT);
            mouse(f.widget, QEvent::MouseButtonPress, drawn.topLeft(), Qt::LeftButton, Qt::LeftButton);
            mouse(f.widget, QEvent::MouseMove, drawn.center(), Qt::NoButton, Qt::LeftButton);
            mouse(f.widget, QEvent::MouseMove, drawn.bottomRight(), Qt::NoButton, Qt::LeftButton);
            mouse(f.widget, QEvent::MouseButtonRelease, drawn.bottomRight(), Qt::LeftButton, Qt::NoButton);
            EXPECT_TRUE(topedge(drawn));
            ASSERT_EQ(qq_AnnSaveImage(h, ano.c_str(), 0), 0) << qq_GetLastError();
            EXPECT_EQ(qq_SetPage(h, 1), 1) << "the save keeps the page shown";
        }
        qq_AnnCloseFile(h, 0);

        std::strncpy(name, fax.c_str(), sizeof name - 1);
        h = qq_AnnOpenFile(0, name, 0, 2);
        ASSERT_GE(h, 0) << qq_GetLastError();
        std::vector<std::pair<int, int>> saved;  // (page, left) in the file's order
        _ann_base_record_struct b{};
        for (std::uint32_t o = an_GetFirstBase(qq_AnnGetHandle(h), &b); o; o = an_GetNextBase(qq_AnnGetHandle(h), &b))
            saved.emplace_back(b.page, b.left);
        std::sort(saved.begin(), saved.end());
        ASSERT_EQ(saved.size(), 3u);
        EXPECT_EQ(saved[0], std::make_pair(0, first.left()));
        EXPECT_EQ(saved[1].first, 1);
        EXPECT_EQ(saved[2].first, 1) << "the drawn frame is on page 2";
        EXPECT_NEAR(saved[2].second, drawn.left(), 2);
        qq_AnnCloseFile(h, 0);
    }
}

// A note typed into a view at any zoom is as tall as its text needs at the
// page's own resolution (what a burn lays out at 100 %), grown down from
// where it was made; saved while it is typed (as Ctrl+S does), read again,
// burnt in and rendered it stands there.
TEST(Views, ANoteTypedAtAnyZoomIsAsTallAsItsTextNeedsOnThePage) {
    ulvtest::Sandbox box;
    const std::string fax = writefax(box, "fax.tif"), tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    for (const int zoom : {12, 25, 33, 50, 100, 200}) {
        SCOPED_TRACE(std::to_string(zoom) + " %");
        const std::string ano = box.path("typed" + std::to_string(zoom) + ".ano");
        const std::int16_t img = openfax(fax);
        ASSERT_GE(img, 0);
        ASSERT_EQ(qq_SetScalingOptions(img, static_cast<std::int16_t>(zoom), 100), 0);
        const std::int16_t session = qq_AnnGetHandle(img);
        _ann_base_record_struct made{}, typed{};
        {
            viewfixture f(img);
            qq_ViewSetMode(f.view, QQ_MODE_TEXT);
            mouse(f.widget, QEvent::MouseButtonPress, {40, 30}, Qt::LeftButton, Qt::LeftButton);
            mouse(f.widget, QEvent::MouseMove, {44, 33}, Qt::NoButton, Qt::LeftButton);
            mouse(f.widget, QEvent::MouseButtonRelease, {44, 33}, Qt::LeftButton, Qt::NoButton);
            ASSERT_NE(an_GetFirstBase(session, &made), 0u) << "a note made";
            ASSERT_EQ(made.type, ANN_TYPE_POSTIT);
            QTest::keyClicks(f.widget, QStringLiteral("Ulvfax sender line, 16 December 2026, page 1 of 3"));
            ASSERT_NE(an_GetFirstBase(session, &typed), 0u);
            EXPECT_EQ(typed.top, made.top) << "grown down from where it was made";
            const int room = notetest::roomAt100(session, typed.hObject, qq_GetHzDPI(img));
            ASSERT_GT(room, made.bottom - made.top) << "the text needs more room than the note was made with";
            EXPECT_EQ(typed.bottom - typed.top, room) << "as tall as its text needs at 100 %";
            ASSERT_EQ(qq_AnnSaveImage(img, ano.c_str(), 0), 0) << qq_GetLastError();
        }
        qq_AnnCloseFile(img, 0);

        char name[QQ_NAME_BUFFER] = {};
        std::strncpy(name, ano.c_str(), sizeof name - 1);
        const std::int16_t again = qq_AnnOpenFile(0, name, 0, 1);
        ASSERT_GE(again, 0) << qq_GetLastError();
        _ann_base_record_struct read{};
        ASSERT_NE(an_GetFirstBase(qq_AnnGetHandle(again), &read), 0u);
        EXPECT_EQ(std::vector<int>({read.left, read.top, read.right, read.bottom}),
                  std::vector<int>({typed.left, typed.top, typed.right, typed.bottom}))
            << "read again where it was typed";
        const std::string burnt = box.path("burnt.tif"), png = box.path("mono.png");
        ASSERT_EQ(qq_AnnMergeFile(again, burnt.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        qq_AnnCloseFile(again, 0);
        const auto pages = faxtest::readwithlibtiff(burnt);
        ASSERT_EQ(pages.size(), 1u);
        const faxtest::Page& page = pages[0];
        int first = -1, last = -1;
        for (int y = 0; y < page.height; ++y)
            if (burntest::blackat(page, typed.left, y)) {
                if (first < 0) first = y;
                last = y;
            }
        EXPECT_EQ(first, typed.top) << "the frame's left edge burnt in from the note's top";
        EXPECT_EQ(last, typed.bottom - 1) << "to its bottom";
        ASSERT_EQ(faxtest::run(tool + " render " + ano + " -o " + png + " --mono"), 0);
        EXPECT_EQ(burntest::differences(page, png), 0);
    }
}

TEST(Views, SelectionBand) {
    app();
    const std::int16_t v = qq_ViewOpen(0, 0, 0, 0, 300, 200, 0);
    std::int32_t r[4] = {};
    EXPECT_EQ(qq_ViewAnythingSelected(v, r), -1);
    const std::int32_t box[4] = {10, 20, 110, 80};
    EXPECT_EQ(qq_ViewSetSelection(v, box), 0);
    EXPECT_EQ(qq_ViewAnythingSelected(v, r), v);
    EXPECT_EQ(r[2], 110);
    EXPECT_EQ(qq_ViewRemoveSelectionBox(-1), 0);
    EXPECT_EQ(qq_ViewAnythingSelected(v, nullptr), -1);
    qq_ViewClose(v);
}

TEST(Views, EveryModeSetsItsClassCursor) {
    ulvtest::Sandbox box;
    const std::int16_t img = openfax(writefax(box, "fax.tif"));
    {
        viewfixture f(img), g(img);
        const Qt::CursorShape expected[QQ_MODE_COUNT] = {
            Qt::ArrowCursor,     Qt::BitmapCursor,    Qt::BitmapCursor, Qt::BitmapCursor, Qt::BitmapCursor,
            Qt::BitmapCursor,    Qt::ArrowCursor,     Qt::BitmapCursor, Qt::BitmapCursor, Qt::BitmapCursor,
            Qt::ArrowCursor,     Qt::BitmapCursor,    Qt::BitmapCursor, Qt::BitmapCursor, Qt::BitmapCursor,
            Qt::BitmapCursor,    Qt::BitmapCursor,    Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
            Qt::SizeHorCursor,   Qt::ArrowCursor,     Qt::BitmapCursor};
        QWidget* other = vad32qq::windowwidget(qq_ViewGetWindow(g.view));
        for (std::int16_t m = 0; m < QQ_MODE_COUNT; ++m) {
            qq_ViewSetMode(f.view, m);
            EXPECT_EQ(f.widget->cursor().shape(), expected[m]) << "mode " << m;
            EXPECT_EQ(other->cursor().shape(), expected[m]) << "shared by every view, mode " << m;
            if (expected[m] == Qt::BitmapCursor) {
                EXPECT_EQ(f.widget->cursor().pixmap().size(), QSize(32, 32)) << "the module's picture, mode " << m;
                EXPECT_EQ(f.widget->cursor().hotSpot(), QPoint(7, 7));
            }
        }
    }
    qq_AnnCloseFile(img, 0);
}

namespace {
// Each tiny file opened as a document and shown in a view at 100 %, its
// deferred stamp image loaded, the view painted; 0 when each shows what lies
// on the page, else 10 + the file's number. In an address space of 1 GB more
// than the process has before its application starts (ample for a page of
// drawing, far too small for one of these objects drawn whole), stopped by a
// hang guard after 120 seconds.
int showoversize(const anotest::OversizeFiles& files) {
    ulvtest::limitAddressSpace(1ull << 30);
    alarm(120);
    const struct {
        std::string file;
        QColor middle;
    } cases[] = {{files.far, Qt::white}, {files.huge, QColor(0, 255, 255)}, {files.stamp, Qt::black}};
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        const std::int16_t img = openfax(c.file);
        if (img < 0) return 10 + n;
        {
            viewfixture f(img);
            for (int i = 0; i < 10 && qq_ViewDoBackground(); ++i) QApplication::processEvents();
            QApplication::processEvents();
            if (f.widget->grab().toImage().pixelColor(300, 150) != c.middle) return 10 + n;
        }
        qq_AnnCloseFile(img, 0);
    }
    return 0;
}
}  // namespace

// The viewer's road to files whose objects lie far off the page or are far
// larger than it: opened and painted at the cost of the page.
TEST(ViewsDeathTest, FarOffAndHugeObjectsOpenAndPaintAtThePagesCost) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ulvtest::Sandbox box;
    const anotest::OversizeFiles files = anotest::oversizeFiles(box.dir());
    EXPECT_EXIT(std::exit(showoversize(files)), ::testing::ExitedWithCode(0), "");
}
