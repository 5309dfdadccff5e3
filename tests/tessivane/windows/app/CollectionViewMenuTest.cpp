// The View menu of an empty collection window, and of the viewer with the new store's empty
// collection: with no pane to be the first responder, its "New ... View" items still reach the
// window's grid, enabled as the grid allows, and make the first pane.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/windows/app/RunningApplication.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/LibraryWindowViewController.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/collection/PaneCreateActions.h"

namespace tessivane {
namespace {

using CollectionViewMenu = testing::RunningApplication;

// Matches on the selector an action carries, through sentAction, not on its shown text. The first
// match wins; a selector that the View menu lacks gives null, so a caller checks the answer before
// using it.
QAction* viewMenuItem(const MainMenu& menu, std::string_view selector) {
  for (QAction* item : menu.viewMenu()->actions())
    if (sentAction(*item) == selector) return item;
  return nullptr;
}

TEST_F(CollectionViewMenu, AnEmptyCollectionMakesItsFirstPaneFromTheViewMenu) {
  startUp();
  // An ASSERT inside startUp leaves startUp alone, not the test body; this check stops the test
  // before gui is used after a failed start.
  ASSERT_FALSE(HasFatalFailure());
  collection = insert<DataCollection>("DataCollection", "Empty");
  window =
      gui->dataCollectionWindowsManager()->addWindowForController(gui->paneEnvironment(), collection, RepresentedObject{}, {});
  ASSERT_NE(window, nullptr);
  // The window is made active before the menu is opened, since the items are meant to reach this
  // window's grid although no pane can take them.
  window->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
  ASSERT_TRUE(window->graphicsViewController()->visibleViews().empty());

  QMenu* menu = gui->mainMenu().viewMenu();
  // Emitted by hand, so whatever is connected to the menu's opening runs without a popup on the
  // screen. The enabled states are read after it, not before.
  Q_EMIT menu->aboutToShow();
  // Enabled as the grid's own table says: always, but for those that need a pane or hidden panes.
  const std::pair<std::string_view, bool> expected[] = {
      {PaneCreateActions::createSequenceView, true},         {PaneCreateActions::createProteinGroupView, true},
      {PaneCreateActions::createDataGraphView, true},        {PaneCreateActions::createTextView, true},
      {PaneCreateActions::createChromatogramMapView, false}, {PaneCreateActions::showAllViews, false},
  };
  for (const auto& [selector, enabled] : expected) {
    // The null check is fatal because the next line dereferences the item; a wrong enabled state
    // is merely recorded, so the loop still reports the other selectors.
    QAction* item = viewMenuItem(gui->mainMenu(), selector);
    ASSERT_NE(item, nullptr) << selector;
    EXPECT_EQ(item->isEnabled(), enabled) << selector;
  }
  Q_EMIT menu->aboutToHide();

  // QAction::trigger does nothing on a disabled action, so this step also rests on the enabled
  // state checked above.
  viewMenuItem(gui->mainMenu(), PaneCreateActions::createProteinGroupView)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->graphicsViewController()->visibleViews().size() == 1; },
                              testing::guiWaitLimitMs));
  EXPECT_EQ(collection->proteinGroups().size(), 1u) << "the new group joins the collection";
  EXPECT_EQ(window->windowContentViewController().style(), DataCollectionViewController::Style::graphics) << "the pane is shown";
}

TEST_F(CollectionViewMenu, TheViewersEmptyCollectionMakesItsFirstPaneFromTheViewMenu) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  LibraryWindowController* viewer = gui->libraryWindowController();
  ASSERT_TRUE(QTest::qWaitFor([viewer] { return viewer->currentDataCollection() != nullptr; }, testing::guiWaitLimitMs))
      << "a new store gets a collection, selected";
  // Remembered before the item is triggered, so the last check counts the sequences of the
  // collection that was shown at that moment.
  DataCollection* shown = viewer->currentDataCollection();
  viewer->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(viewer->window()));

  QMenu* menu = gui->mainMenu().viewMenu();
  Q_EMIT menu->aboutToShow();
  QAction* item = viewMenuItem(gui->mainMenu(), PaneCreateActions::createSequenceView);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  Q_EMIT menu->aboutToHide();
  item->trigger();
  DataCollectionViewController& content = viewer->windowContentViewController();
  // The graphic view controller may still be null while the test polls, so the null test comes
  // first in each round.
  ASSERT_TRUE(QTest::qWaitFor(
      [&content] { return content.graphicViewController() != nullptr && content.graphicViewController()->visibleViews().size() == 1; },
      testing::guiWaitLimitMs));
  EXPECT_EQ(content.style(), DataCollectionViewController::Style::graphics) << "the pane is shown";
  EXPECT_EQ(shown->sequences().size(), 1u) << "the new sequence joins the collection";
}

}  // namespace
}  // namespace tessivane
