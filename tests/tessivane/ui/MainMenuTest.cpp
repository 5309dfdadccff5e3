// Tests of the application's menus: actions sent by selector, disabled without a handler, and one
// set of menus in every window's menu bar.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "tessivane/ui/MainMenu.h"

namespace tessivane {
namespace {

TEST(MainMenu, AnActionCallsItsSelectorsHandlerAndIsDisabledWithoutOne) {
  MainMenu menu;
  QAction* viewer = menu.action(MainMenu::showTessivaneViewerSelector);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->property("selector").toByteArray(), QByteArray("showTessivaneViewer:"));
  EXPECT_FALSE(viewer->isEnabled());
  int calls = 0;
  menu.setHandler(MainMenu::showTessivaneViewerSelector, [&] { ++calls; });
  EXPECT_TRUE(viewer->isEnabled());
  viewer->trigger();
  EXPECT_EQ(calls, 1);
  menu.setHandler(MainMenu::showTessivaneViewerSelector, nullptr);
  EXPECT_FALSE(viewer->isEnabled());
  EXPECT_EQ(menu.action("noSuchSelector:"), nullptr);
}

TEST(MainMenu, EveryMenuBarShowsTheSameMenus) {
  MainMenu menu;
  QMenuBar first;
  QMenuBar second;
  menu.addMenusTo(first);
  menu.addMenusTo(second);
  ASSERT_EQ(first.actions().size(), 5);
  EXPECT_EQ(first.actions(), second.actions());
  EXPECT_EQ(first.actions()[1]->menu(), menu.editMenu());
  EXPECT_EQ(first.actions()[2]->menu(), menu.viewMenu());
  EXPECT_EQ(first.actions()[4]->menu(), menu.helpMenu());
  EXPECT_TRUE(menu.helpMenu()->actions().contains(menu.action(MainMenu::showHelpSelector)));
}

}  // namespace
}  // namespace tessivane
