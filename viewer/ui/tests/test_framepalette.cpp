// The frame's palette offscreen over the blank page: tools reach the kit
// view's mode, colours reach the tool defaults and the selected
// annotations, the zoom box refuses bad input, the palette bars follow the
// annotation commands and their visibility is written at close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QToolBar>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "document.h"
#include "framepalette.h"
#include "imgview.h"
#include "mainframe.h"
#include "sandbox.h"
#include "ulvhlps/registry.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewer/settings.h"
#include "viewer/wire.h"
#include "viewerfaxes.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "viewer_palette_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Runs `action`, cancelling (or accepting) every modal dialog it opens; how
// many opened.
template <class Action>
int cancellingDialogs(Action action, bool accept = false) {
    int opened = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (!dialog->property("cancelled").toBool()) ++opened;
            dialog->setProperty("cancelled", true);
            if (accept) dialog->accept();
            else dialog->reject();
        }
    });
    timer.start(5);
    action();
    return opened;
}

struct FramePaletteTest : ::testing::Test {
    ulvtest::Sandbox box;
    std::unique_ptr<viewerui::CMainFrame> frame;
    std::unique_ptr<viewer::CImgviewApp> core;
    viewerui::CImgviewView* view = nullptr;
    std::vector<int> messages;

    void SetUp() override {
        app();
        viewertest::setClientLanguage();
        frame = std::make_unique<viewerui::CMainFrame>();
        core = std::make_unique<viewer::CImgviewApp>(*frame, VIEWER_BIN_DIR);
        ASSERT_TRUE(core->InitInstance("").run);
        frame->attach(core.get());
        ASSERT_NE(frame->palette(), nullptr);
        ASSERT_GT(frame->openDocument(viewerui::kBlankPage), 0);
        view = frame->activeView();
        ASSERT_NE(view, nullptr);
        ASSERT_GE(view->viewHandle(), 0);
        auto& bars = frame->palette()->bars();
        bars.zoomBox()->onMessage = [this](int id) { messages.push_back(id); };
    }
    void TearDown() override {
        frame.reset();
        core.reset();
    }
    std::int16_t handle() const { return view->viewHandle(); }
    // A selected rectangle in the view.
    std::uint32_t addSelectedRectangle() {
        _ann_base_record_struct base{};
        base.type = ANN_TYPE_RECT;
        base.left = 100, base.top = 100, base.right = 300, base.bottom = 200;
        base.colour = viewer::rgbQuad(0, 0, 0);
        _ann_rect_record_struct rect{};
        rect.size = sizeof rect;
        rect.width = 1;
        const std::uint32_t object = qq_ViewAnnAddRectObj(handle(), &base, &rect);
        qq_AnnSelectRegion(handle(), nullptr);
        // The kit view tells its owner the selection count.
        vad32qq::ViewMessage selcount(QQN_SELCOUNT, 0, qq_AnnNumSelected(handle()));
        QApplication::sendEvent(view, &selcount);
        return object;
    }
};

TEST_F(FramePaletteTest, ToolsSetTheKitViewsMode) {
    const std::pair<int, int> tools[] = {{35010, 15}, {35011, 14}, {35004, 11}, {35002, 9},
                                         {35006, 7},  {35012, 16}, {35008, 1},  {35001, 5}};
    for (auto [command, mode] : tools) {
        frame->OnCommand(command);
        EXPECT_EQ(qq_ViewGetMode(handle()), mode) << command;
        EXPECT_EQ(frame->palette()->state().tool, command - 35000) << command;
    }
    // The unavailable tool gives the select tool in the pick mode.
    frame->OnCommand(35010);
    frame->OnCommand(35003);
    EXPECT_EQ(qq_ViewGetMode(handle()), 5);
    EXPECT_EQ(frame->palette()->state().tool, 1);
    // A cancelled library ends in the pick mode with the select tool.
    for (int command : {35005, 35009}) {
        EXPECT_EQ(cancellingDialogs([&] { frame->OnCommand(command); }), 1) << command;
        EXPECT_EQ(qq_ViewGetMode(handle()), 5) << command;
        EXPECT_EQ(frame->palette()->state().tool, 1) << command;
    }
}

TEST_F(FramePaletteTest, TheStampToolOpensItsLibraryEachTime) {
    // The palette's tool stays the stamp while its dialog is open.
    auto* palette = frame->palette();
    int opened = cancellingDialogs([&] {
        palette->state().setTool(5);
        frame->OnCommand(35005);
        palette->state().setTool(5);
        frame->OnCommand(35005);
    });
    EXPECT_EQ(opened, 2);
}

TEST_F(FramePaletteTest, ColoursGoToTheDefaultsByTool) {
    frame->OnCommand(35006);
    frame->OnCommand(35057);
    _ann_base_record_struct base{};
    _ann_rect_record_struct rect{};
    ASSERT_GE(qq_ViewGetHiliteDefaultProperties(handle(), &base, &rect), 0);
    EXPECT_EQ(rect.fillColour & 0xFFFFFF, viewer::rgbQuad(255, 255, 194));
    EXPECT_EQ(frame->palette()->state().colourIndex, 8);

    frame->OnCommand(35004);
    frame->OnCommand(35057);
    _ann_arow_record_struct arrow{};
    ASSERT_GE(qq_ViewGetArowDefaultProperties(handle(), &base, &arrow), 0);
    EXPECT_EQ(base.colour & 0xFFFFFF, viewer::rgbQuad(255, 255, 0));

    // Arrow style and line width into the arrow defaults.
    frame->OnCommand(35153);
    frame->palette()->bars().lineBox()->SelectWidth(11);
    frame->OnCommand(35150);
    ASSERT_GE(qq_ViewGetArowDefaultProperties(handle(), &base, &arrow), 0);
    EXPECT_EQ(arrow.type, 3);
    EXPECT_EQ(arrow.width, 11);
}

TEST_F(FramePaletteTest, AColourChangesTheSelectedRectangle) {
    const std::uint32_t object = addSelectedRectangle();
    ASSERT_NE(object, 0u);
    EXPECT_EQ(frame->palette()->state().selectedKind, 10);
    EXPECT_TRUE(frame->palette()->state().applies());
    frame->OnCommand(35053);
    _ann_base_record_struct base{};
    ASSERT_NE(qq_ViewAnnGetIndexBase(handle(), object, &base), 0u);
    EXPECT_EQ(base.colour & 0xFFFFFF, viewer::rgbQuad(255, 0, 0));
    _ann_rect_record_struct rect{};
    EXPECT_GE(qq_ViewAnnGetRectObj(handle(), object, &rect), 0);
    EXPECT_EQ(frame->palette()->state().colourIndex, 4);
    // The rectangle defaults stay as they were.
    _ann_base_record_struct defaults{};
    ASSERT_GE(qq_ViewGetRectDefaultProperties(handle(), &defaults, &rect), 0);
    EXPECT_NE(defaults.colour & 0xFFFFFF, viewer::rgbQuad(255, 0, 0));
}

TEST_F(FramePaletteTest, FieldPropertiesKeepTheCodeByKind) {
    // A field code 3 shows as F: a text field keeps 3, a bitmap field gets 7.
    for (int kind : {3, 5}) {
        _ann_base_record_struct base{};
        base.type = ANN_TYPE_POSTIT;
        base.left = 50, base.top = 50, base.right = 50 + 212, base.bottom = 50 + 98;
        base.field.kind = std::uint16_t(kind);
        base.field.number = 4;
        std::strcpy(base.field.name, "Recipient");
        _ann_post_record_struct post{};
        post.size = 108 + 4;
        post.Just = 3;
        post.font.lfHeight = 10;
        post.font.lfWeight = 400;
        std::strcpy(post.font.lfFaceName, "Arial");
        post.textLength = 4;
        ASSERT_NE(qq_ViewAnnAddPostObj(handle(), &base, &post, "Name"), 0u);
        qq_AnnSelectRegion(handle(), nullptr);
        ASSERT_EQ(qq_AnnNumSelected(handle()), 1);
        EXPECT_EQ(cancellingDialogs([&] { frame->OnCommand(35285); }, true), 1) << kind;
        _ann_base_record_struct after{};
        const std::uint32_t placed = qq_ViewAnnGetFirstSelectedBase(handle(), &after);
        ASSERT_NE(placed, 0u);
        _ann_post_record_struct read{};
        ASSERT_GE(qq_ViewAnnGetPostObj(handle(), placed, &read), 0);
        EXPECT_EQ(read.Just, kind == 3 ? 3 : 7) << kind;
        EXPECT_STREQ(after.field.name, "Recipient");
        qq_ViewAnnDeleteSelected(handle());
    }
}

TEST_F(FramePaletteTest, ZoomBoxInput) {
    auto* zoomBox = frame->palette()->bars().zoomBox();
    EXPECT_TRUE(zoomBox->isEnabled());
    zoomBox->enterTyped(QStringLiteral("abc"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], 11);
    zoomBox->enterTyped(QStringLiteral("99999999999"));
    EXPECT_EQ(messages.back(), 12);
    zoomBox->enterTyped(QStringLiteral("4294967396"));  // 2^32 + 100: refused, not 100
    EXPECT_EQ(messages.back(), 11);
    EXPECT_NE(view->zoom(), 100);
    zoomBox->enterTyped(QStringLiteral("137"));
    EXPECT_EQ(view->zoom(), 137);
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("137%"));
    // A list choice runs command 35200.
    zoomBox->setCurrentIndex(1);
    frame->OnCommand(35200);
    EXPECT_EQ(view->zoom(), 50);
}

TEST_F(FramePaletteTest, PaletteBarsFollowTheAnnotationCommandsAndAreWrittenAtClose) {
    auto* palette = frame->palette();
    QToolBar* bar = palette->bars().bar(viewerui::CFrameBars::kPaletteBar);
    // The first view turned the palette on.
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(core->settings.toolBarMode, 1);
    frame->OnCommand(35006);
    frame->OnCommand(32794);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(qq_ViewGetMode(handle()), 21);
    frame->OnCommand(32794);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(qq_ViewGetMode(handle()), 7);  // the highlight tool again
    EXPECT_EQ(palette->state().tool, 6);

    frame->OnCommand(35343);  // the text bar
    EXPECT_FALSE(palette->bars().bar(viewerui::CFrameBars::kTextBar)->isHidden());
    frame->OnCommand(35270);  // hand tool
    EXPECT_EQ(qq_ViewGetMode(handle()), 3);
    EXPECT_TRUE(bar->isHidden());

    frame->close();
    const viewer::PaletteBarPos pos = viewer::readPaletteBarPos();
    EXPECT_EQ(pos.visible, 0);
    EXPECT_EQ(pos.showTextBar, 1);
    EXPECT_EQ(pos.showColorBar, 0);
}

TEST_F(FramePaletteTest, MenuCommandsShowTheirButtonsImage) {
    int withIcon = 0, checked = 0;
    for (QAction* a : frame->actions()) {
        if (a->text() == QStringLiteral("Annotation &Palette") || a->text() == QStringLiteral("&Hand Tool")) {
            ++checked;
            if (!a->icon().isNull()) ++withIcon;
        }
    }
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(withIcon, 2);
}

TEST_F(FramePaletteTest, ThumbnailsDisableThePalette) {
    frame->setThumbnailFlag(true);
    frame->OnCommand(35010);
    EXPECT_NE(qq_ViewGetMode(handle()), 15);
    EXPECT_FALSE(frame->palette()->bars().zoomBox()->isEnabled());
    EXPECT_FALSE(frame->palette()->bars().action(35010)->isEnabled());
    frame->setThumbnailFlag(false);
    EXPECT_TRUE(frame->palette()->bars().action(35010)->isEnabled());
}

// What the bars show: each button's state and each bar's place.
struct BarsFacts {
    std::map<QString, std::tuple<bool, bool, bool, bool>> buttons;  // enabled, checkable, checked, has an image
    std::map<QString, QRect> places;
    std::map<QString, std::tuple<int, int, bool>> boxes;  // items, current, enabled
    bool operator==(const BarsFacts&) const = default;
};

BarsFacts barsFacts(viewerui::CMainFrame& frame) {
    BarsFacts f;
    auto& bars = frame.palette()->bars();
    for (auto& [command, action] : bars.actions())
        f.buttons[action->objectName()] = {action->isEnabled(), action->isCheckable(), action->isChecked(),
                                           !action->icon().isNull()};
    for (QToolBar* bar : frame.findChildren<QToolBar*>()) f.places[bar->objectName()] = bar->isHidden() ? QRect() : bar->geometry();
    for (QComboBox* box : {static_cast<QComboBox*>(bars.fontNameBox()), static_cast<QComboBox*>(bars.fontSizeBox()),
                           static_cast<QComboBox*>(bars.lineBox())})
        if (box) f.boxes[box->objectName() + QString::number(f.boxes.size())] = {box->count(), box->currentIndex(), box->isEnabled()};
    return f;
}

// A start shows its window before it fills the bars that wait hidden for a
// tool; filled then, or when first asked for, they end as bars filled at once.
// A frame started as the viewer starts one: the core, then the frame
// (`beforeAttach` first) shown with a document.
struct Started {
    std::unique_ptr<viewer::CImgviewApp> core;
    std::unique_ptr<viewerui::CMainFrame> frame;  // goes first
};
Started startFrame(const std::string& document, const std::function<void(viewerui::CMainFrame&)>& beforeAttach) {
    Started s;
    s.frame = std::make_unique<viewerui::CMainFrame>();
    s.core = std::make_unique<viewer::CImgviewApp>(*s.frame, VIEWER_BIN_DIR);
    EXPECT_TRUE(s.core->InitInstance("").run);
    beforeAttach(*s.frame);
    s.frame->attach(s.core.get());
    s.frame->show();
    EXPECT_GT(s.frame->openDocument(document), 0);
    return s;
}

TEST(FramePaletteHeld, BarsHeldBackEndAsBarsMadeAtOnce) {
    ulvtest::Sandbox box;
    app();
    viewertest::setClientLanguage();
    auto start = [](bool hold) {
        return startFrame(viewerui::kBlankPage, [hold](viewerui::CMainFrame& f) {
            if (hold) f.holdHiddenBars();
        });
    };
    BarsFacts atOnce;
    {
        auto [core, frame] = start(false);
        QApplication::processEvents();
        atOnce = barsFacts(*frame);
        ASSERT_NE(frame->palette()->bars().fontNameBox(), nullptr);
    }
    {
        auto [core, frame] = start(true);
        auto& bars = frame->palette()->bars();
        EXPECT_TRUE(bars.held());
        EXPECT_EQ(bars.fontSizeBox(), nullptr);
        EXPECT_EQ(bars.actions().count(35152), 0u) << "a held bar's button was made";
        // The first paint's turn fills them.
        for (int i = 0; i < 100 && bars.held(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(bars.held());
        EXPECT_TRUE(barsFacts(*frame) == atOnce) << "the bars filled late differ from the bars made at once";
    }
    {
        // Asked for before the first paint: the text bar shown by its command.
        auto [core, frame] = start(true);
        frame->OnCommand(35343);
        EXPECT_FALSE(frame->palette()->bars().held());
        QToolBar* text = frame->palette()->bars().bar(viewerui::CFrameBars::kTextBar);
        EXPECT_FALSE(text->isHidden());
        EXPECT_NE(frame->palette()->bars().fontNameBox(), nullptr);
        EXPECT_GT(frame->palette()->bars().fontNameBox()->count(), 0);
    }
}

// What the commands show: each action's state, the frame's (menus) and the bars'.
std::map<QString, std::tuple<bool, bool, bool>> commandFacts(viewerui::CMainFrame& frame) {
    std::map<QString, std::tuple<bool, bool, bool>> f;
    for (QAction* a : frame.actions()) f[QStringLiteral("menu ") + a->text()] = {a->isEnabled(), a->isCheckable(), a->isChecked()};
    for (auto& [command, a] : frame.palette()->bars().actions())
        f[QStringLiteral("bar ") + QString::number(command)] = {a->isEnabled(), a->isCheckable(), a->isChecked()};
    return f;
}

// A start works out its commands' states once, when the window and its
// document are made: they end as states worked out at every step, and a
// modal window over the frame before then shows them already.
TEST(FramePaletteHeld, CommandStatesHeldEndAsStatesWorkedOutAtEveryStep) {
    ulvtest::Sandbox box;
    app();
    viewertest::setClientLanguage();
    const std::string fax = box.path("three.tif");
    ASSERT_TRUE(viewertest::writeFax(fax, 3));
    auto start = [&](bool hold) {
        return startFrame(fax, [hold](viewerui::CMainFrame& f) {
            if (hold) f.holdCommandStates();
        });
    };
    std::map<QString, std::tuple<bool, bool, bool>> everyStep;
    {
        auto [core, frame] = start(false);
        everyStep = commandFacts(*frame);
        ASSERT_FALSE(everyStep.empty());
    }
    {
        auto [core, frame] = start(true);
        EXPECT_NE(commandFacts(*frame), everyStep) << "nothing was held";
        frame->releaseCommandStates();
        EXPECT_EQ(commandFacts(*frame), everyStep);
    }
    {
        auto [core, frame] = start(true);
        QDialog modal(frame.get());
        modal.setModal(true);
        std::map<QString, std::tuple<bool, bool, bool>> underModal;
        QTimer::singleShot(0, &modal, [&] {
            underModal = commandFacts(*frame);
            modal.reject();
        });
        modal.exec();
        EXPECT_EQ(underModal, everyStep) << "a modal window came over states not yet worked out";
        frame->releaseCommandStates();
        EXPECT_EQ(commandFacts(*frame), everyStep);
    }
}

}  // namespace

// The line-style bar's pictures show what the engine draws for the styles
// 1 to 5 (the drag from left to right): the heads at the end and the
// start, open or filled.
TEST_F(FramePaletteTest, ArrowStylePicturesShowTheHeadsTheEngineDraws) {
    struct Case {
        int command;
        bool atEnd, atStart, filled;
    } cases[] = {{35151, false, false, false}, {35152, true, false, false}, {35153, true, true, false},
                 {35154, true, false, true},   {35155, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QAction* button = frame->palette()->bars().action(c.command);
        ASSERT_NE(button, nullptr);
        const QImage picture = button->icon().pixmap(QSize(16, 15)).toImage();
        ASSERT_EQ(picture.size(), QSize(16, 15));
        const auto inked = [&](int x, int y) { return qAlpha(picture.pixel(x, y)) > 0; };
        // The shaft runs along row 7 from x 2 to 13; a head leaves it near its end.
        const auto head = [&](int tip, int back) {
            bool any = false;
            for (int x = tip; x != tip + 4 * back; x += back)
                for (int y = 0; y < 15; ++y) any = any || (y != 7 && inked(x, y));
            return any;
        };
        EXPECT_EQ(head(13, -1), c.atEnd);
        EXPECT_EQ(head(2, 1), c.atStart);
        // Filled: the head covers the pixels beside the shaft behind its tip.
        EXPECT_EQ(inked(11, 6) && inked(11, 8), c.filled);
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
}
