// The frame's tool bars on a 1024 x 768 window with every bar shown: each
// button and box lies on the window, none behind a bar's extension button,
// also the page bar's right after it was filled anew.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <string>
#include <vector>

#include "bars.h"
#include "framepalette.h"
#include "imgview.h"
#include "mainframe.h"
#include "pagebar.h"
#include "viewer/pagebar.h"
#include "viewerwindows.h"

namespace {

// What of a bar the user cannot reach: the buttons and boxes that are
// hidden (behind the extension) or off the window, by their text.
QStringList unreachable(const QToolBar* bar, const QWidget* window) {
    QStringList out;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        const QWidget* w = bar->widgetForAction(a);
        const QString name = a->text().isEmpty() ? (w ? w->objectName() : QStringLiteral("?")) : a->text();
        if (!w || !w->isVisible() || !window->rect().contains(QRect(w->mapTo(window, QPoint()), w->size())))
            out << name;
    }
    return out;
}

bool extensionShown(const QToolBar* bar) {
    const auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    return extension && extension->isVisible();
}

struct BarLayoutTest : ViewerTest {
    // Every bar of the frame shown.
    std::vector<QToolBar*> bars() const {
        auto& b = frame->palette()->bars();
        return {b.mainBar(),
                frame->pageBar(),
                b.bar(viewerui::CFrameBars::kPaletteBar),
                b.bar(viewerui::CFrameBars::kTextBar),
                b.bar(viewerui::CFrameBars::kLineStyleBar),
                b.bar(viewerui::CFrameBars::kColourBar),
                b.bar(viewerui::CFrameBars::kFurtherBar)};
    }
};

// Every bar shown (the palette with its text, line-style and colour bars,
// the selection bar) over a 25-page fax; then Go to Page 25.
TEST_F(BarLayoutTest, EveryButtonIsOnA1024PixelWindow) {
    start();
    const std::string fax = box.path("25pages.tif");
    ASSERT_TRUE(writeFax(fax, 25));
    frame->setWindowState(Qt::WindowNoState);
    frame->setGeometry(0, 0, 1024, 768);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_GT(frame->openDocument(fax), 0);
    for (QToolBar* bar : bars()) bar->show();
    QTest::qWait(50);
    ASSERT_EQ(frame->width(), 1024);
    ASSERT_EQ(frame->pageBar()->commands().size(), 12);
    for (QToolBar* bar : bars()) {
        EXPECT_EQ(unreachable(bar, frame.get()).join(' ').toStdString(), "") << bar->objectName().toStdString();
        EXPECT_FALSE(extensionShown(bar)) << bar->objectName().toStdString();
    }
    // The bar is filled with 16-25 and shows them at once.
    viewerui::setGoToPageDialog([](QWidget*, int, int) { return 25; });
    frame->OnCommand(32781);
    ASSERT_EQ(frame->activeView()->currentPage(), 25);
    QStringList shown;
    for (QAction* a : frame->pageBar()->actions())
        if (QWidget* w = frame->pageBar()->widgetForAction(a); w && w->isVisible()) shown << a->text();
    EXPECT_EQ(shown.join(' ').toStdString(), "<< 16 17 18 19 20 21 22 23 24 25 >>");
    EXPECT_TRUE(frame->isCommandChecked(viewer::commandOfPage(25)));
    for (bool waited : {false, true}) {
        if (waited) QTest::qWait(50);
        EXPECT_EQ(unreachable(frame->pageBar(), frame.get()).join(' ').toStdString(), "") << waited;
        EXPECT_FALSE(extensionShown(frame->pageBar())) << waited;
    }
}

}  // namespace
