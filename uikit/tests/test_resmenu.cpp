// Resource menus as Qt menus: pop-ups taken by position, nested submenus,
// texts cut at the tab, commands as data and object names.
#include <gtest/gtest.h>

#include <QApplication>

#include "sandbox.h"
#include "uikit/resmenu.h"

namespace {

// A QMenu needs a living QApplication, so the test calls this first. The object is made once and
// never deleted, and argc and argv are static because QApplication refers to them for as long as
// it lives.
QApplication& app() {
    static int argc = 1;
    static char name[] = "uikit_resmenu";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Menu 200 has three top-level items: a pop-up at position 0, a plain command at 1 and a pop-up at
// 2. The first holds a tabbed text, a separator and a nested pop-up, one for each branch of
// fillMenu.
constexpr const char* kModule =
    "ulvres 1\n"
    "[menu 200]\n"
    "popup \"&File\"\n"
    "  item 101 \"&New\\tCtrl+N\"\n"
    "  separator\n"
    "  popup \"&Recent\"\n"
    "    item 102 \"(none)\" grayed\n"
    "  end\n"
    "end\n"
    "item 103 \"&Bare\"\n"
    "popup \"&Help\"\n"
    "  item 104 \"&About...\"\n"
    "end\n";

TEST(ResourceMenu, PopupsByPositionAndTheirItems) {
    app();
    ulvtest::Sandbox box;
    const std::string path = box.path("menus.res");
    ASSERT_TRUE(ulvtest::writeFile(path, kModule));
    w32::HMODULE module = ulvhlps::res::loadmodule(path.c_str());
    ASSERT_NE(module, nullptr) << ulvhlps::res::loaderror();

    // Positions count every top-level item; a plain item is no pop-up.
    ASSERT_NE(uikit::subMenu(module, 200, 0), nullptr);
    EXPECT_EQ(uikit::subMenu(module, 200, 1), nullptr);
    ASSERT_NE(uikit::subMenu(module, 200, 2), nullptr);
    EXPECT_EQ(uikit::subMenu(module, 200, 2)->text, u"&Help");
    // In turn: a position just past the last item, a negative position, a menu the module lacks
    // and a negative id.
    for (auto [id, position] : {std::pair{200, 3}, {200, -1}, {201, 0}, {-1, 0}})
        EXPECT_EQ(uikit::subMenu(module, id, position), nullptr) << id << " " << position;
    EXPECT_EQ(uikit::subMenu(nullptr, 200, 0), nullptr);

    QMenu menu;
    // Records the menu that each command was reported with, to show that nested commands come with
    // their own submenu and not with the outermost menu.
    std::vector<std::pair<QMenu*, int>> added;
    uikit::fillMenu(&menu, uikit::subMenu(module, 200, 0)->children,
                    [&](QMenu* in, QAction* action, const ulvhlps::res::menuitem& item) {
                        EXPECT_EQ(action->data().toInt(), item.id);
                        added.emplace_back(in, item.id);
                    });
    const QList<QAction*> top = menu.actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), QStringLiteral("&New"));
    EXPECT_EQ(top[0]->objectName(), QStringLiteral("cmd101"));
    EXPECT_TRUE(top[1]->isSeparator());
    QMenu* recent = top[2]->menu();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->parent(), &menu);
    EXPECT_EQ(recent->title(), QStringLiteral("&Recent"));
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->objectName(), QStringLiteral("cmd102"));
    // Only the two commands are reported, in template order; the separator and the pop-up itself
    // are not.
    EXPECT_EQ(added, (std::vector<std::pair<QMenu*, int>>{{&menu, 101}, {recent, 102}}));
    // Comes last because the item pointers used above lead into the module.
    ulvhlps::res::freemodule(module);
}

}  // namespace
