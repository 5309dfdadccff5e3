// Tests of the application's menus: actions sent by selector, disabled without a handler, and one
// set of menus in every window's menu bar.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {
namespace {

// Looks up the actions of a MainMenu by selector, gives them handlers and takes these away, and
// puts the menus into menu bars. Setting a handler enables the action and a null one disables it
// again. The marks in the Option Key submenu do not depend on handlers: they are taken from
// ModifierMap's shared setting when the submenu is about to show.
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

// View > Option Key names the keys of each mapping and checks the one in use as it opens.
TEST(MainMenu, TheOptionKeyMenuShowsTheMappingInUse) {
  MainMenu menu;
  QAction* super = menu.action(MainMenu::chooseSuperAsOptionKeySelector);
  QAction* alt = menu.action(MainMenu::chooseAltAsOptionKeySelector);
  ASSERT_NE(super, nullptr);
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(super->text(), QStringLiteral("Super as Option (Alt as Control)"));
  EXPECT_EQ(alt->text(), QStringLiteral("Alt as Option (Super as Control)"));
  QMenu* keys = nullptr;
  // The submenu is found by its title, so renaming it in the View menu breaks this search.
  for (QAction* item : menu.viewMenu()->actions())
    if (item->menu() != nullptr && item->text() == QStringLiteral("Option Key")) keys = item->menu();
  ASSERT_NE(keys, nullptr);
  // Alt comes last, so the shared setting is left on Alt for tests that run later in the same
  // process.
  for (const OptionKey key : {OptionKey::super, OptionKey::alt}) {
    ModifierMap::setOptionKey(key);
    // The menu is never opened here, so the signal that refreshes the marks is emitted by hand.
    emit keys->aboutToShow();
    EXPECT_EQ(super->isChecked(), key == OptionKey::super);
    EXPECT_EQ(alt->isChecked(), key == OptionKey::alt);
  }
  int chosen = 0;
  // A disabled action ignores trigger, so the handler has to be set first.
  menu.setHandler(MainMenu::chooseSuperAsOptionKeySelector, [&] { ++chosen; });
  super->trigger();
  EXPECT_EQ(chosen, 1);
}

TEST(MainMenu, EveryMenuBarShowsTheSameMenus) {
  MainMenu menu;
  QMenuBar first;
  QMenuBar second;
  menu.addMenusTo(first);
  menu.addMenusTo(second);
  ASSERT_EQ(first.actions().size(), 5);
  // This compares pointers: both bars hold the same actions, not copies with equal titles.
  EXPECT_EQ(first.actions(), second.actions());
  EXPECT_EQ(first.actions()[1]->menu(), menu.editMenu());
  EXPECT_EQ(first.actions()[2]->menu(), menu.viewMenu());
  EXPECT_EQ(first.actions()[4]->menu(), menu.helpMenu());
  EXPECT_TRUE(menu.helpMenu()->actions().contains(menu.action(MainMenu::showHelpSelector)));
}

}  // namespace
}  // namespace tessivane
