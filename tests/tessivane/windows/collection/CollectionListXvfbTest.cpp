// The list style of a stored collection on a real X server, with the application's store stack: a
// collection window in list style with a run, a search result and a chromatogram group; the table
// in focus gives the assistant its help; Delete on the group's row removes it from the store for
// good, and "Add View" on the run's row shows the grid with the run's pane. Screenshots go to the
// build tree.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHeaderView>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/library/AssistantViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane::testing {
namespace {

// Sums the absolute differences of the three channels, from 0 for equal colours to 765 for black
// against white; alpha is ignored. For example, (10, 20, 30) and (40, 20, 10) are 30 + 0 + 20 = 50
// apart.
int colourDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The picture of a cell of table, as the screen shows it.
QImage cellPicture(QTableView& table, int row, int column) {
  // visualRect answers in viewport coordinates, so the picture is grabbed from the viewport; the
  // table widget itself would be offset by its headers and frame.
  const QRect rect = table.visualRect(table.model()->index(row, column));
  return table.viewport()->grab(rect).toImage();
}

// The steps build on each other: the row positions found for the pixel checks are used again for
// the click at the end, and the group has to be stored before its deletion can be observed.
TEST(CollectionListOnScreen, DeleteOnAGroupIsSavedAndAddViewOnARunShowsTheGrid) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  // The pixel checks below compare against colours, so the appearance is fixed to light before any
  // window is made.
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
  ScopedPaneKinds kinds;
  registerPaneKinds(kinds.registry());
  registerCollectionPaneKinds(kinds.registry());  // the run's map pane is a test pane
  // Declared before the container, the folder is destroyed after it, so the store is closed before
  // its directory goes.
  TemporaryFolder folder;
  std::unique_ptr<PersistentContainer> container = openStoredModelContainer(folder.path() / "TessivaneStore.tessivane");
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& context = container->viewContext();
  const PaneEnvironment paneEnvironment = testPaneEnvironment(&context);
  Subscription panes = ArrangedCollectionPanes::install(paneEnvironment);

  auto* collection = *context.insertNewObject<DataCollection>("DataCollection");
  collection->setName("Runs of a week");
  auto* run = *context.insertNewObject<Chromatogram>(Chromatogram::entityName);
  run->setChromatogramName("Monday / Run 1");
  auto* search = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  search->setDatabaseSearchResultName("Monday search");
  auto* group = *context.insertNewObject<ChromatogramGroup>("ChromatogramGroup");
  group->setChromatogramGroupName("Week");
  for (ManagedObject* member : std::initializer_list<ManagedObject*>{run, search, group})
    ASSERT_TRUE(collection->addObjectToDataCollection(member));
  // With everything saved here, the later check that the context has no changes speaks about the
  // delete alone.
  ASSERT_TRUE(context.save().has_value());
  // The handle is asked after the delete whether the group still exists; the raw pointer group
  // must not be followed by then.
  const ManagedObjectHandle groupHandle(group);

  CollectionWindowEnvironment environment;
  UndoManager applicationUndo;
  environment.autosave = [] {};
  // The callback holds a reference to applicationUndo, which therefore has to outlive the window
  // controller. Since own is declared later, it is destroyed first, even when an ASSERT leaves the
  // test early.
  environment.applicationUndoManager = [&applicationUndo]() -> UndoManager& { return applicationUndo; };
  environment.isScriptInitiatedOperation = [] { return false; };
  environment.closesScriptInitiatedPanels = [] { return true; };
  // Delayed work is dropped, not run later, so nothing checked below may depend on it.
  environment.performAfterDelay = [](double, QObject*, std::function<void()>) {};
  MainMenu menu;
  auto own = std::make_unique<DataCollectionWindowController>(environment, DataCollectionWindowController::Kind::viewer,
                                                              &menu);
  DataCollectionViewController& content = own->windowContentViewController();
  content.setRepresentedObject(collection);
  content.view();
  // The list style is chosen after view() has been called and before setupViewBox(), and the list
  // controller is fetched only after both.
  content.dataViewStyleButton()->button(static_cast<int>(DataCollectionViewController::Style::list))->setChecked(true);
  content.setupViewBox();
  DataCollectionListViewController& list = content.listViewController();
  // Only displayInfoMessages is on; every other key reads as false.
  list.services().boolDefault = [](std::string_view key) { return key == "displayInfoMessages"; };
  QWidget* window = own->window();
  window->setWindowTitle(QStringLiteral("Runs of a week"));
  window->setGeometry(60, 60, 1000, 600);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  DataCollectionTableView& library = *list.libraryDataCollectionTable();
  DataCollectionTableView& created = *list.dataCollectionTable();
  // The three members are split over two tables: the run and the search result in the library
  // table, the group in the other. The counts are polled while events are served, since the rows
  // need not be there as soon as the window is active.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return list.libraryDataCollectionTableController().count() == 2 &&
               list.dataCollectionTableController().count() == 1;
      },
      guiWaitLimitMs));
  QTest::qWait(50);  // one paint before the picture
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "collection-list");

  // "Add View" in the link colour; the search result's acquisition cell drawn empty.
  auto& libraryModel = dynamic_cast<ArrayControllerModel&>(*library.model());
  const QImage button = cellPicture(library, 0, libraryModel.columnIndex("displayButton"));
  const QColor link = NamedColors::color(NamedColor::linkColor);
  // Text edges are blended with the background, so pixels within a distance of 60 count as link
  // coloured, and more than three of them are required.
  int linkPixels = 0;
  for (int y = 0; y < button.height(); ++y)
    for (int x = 0; x < button.width(); ++x) linkPixels += colourDistance(button.pixelColor(x, y), link) < 60 ? 1 : 0;
  EXPECT_GT(linkPixels, 3) << "the title is drawn in the link colour";
  const int acquisition = libraryModel.columnIndex("dataIndependentAcquisition");
  // The order of the two library rows is not assumed. If the search result is not in row 0 it is
  // in row 1, and the run is in the other one: searchRow 0 gives the run's row as 1 - 0 = 1.
  const std::size_t searchRow =
      list.libraryDataCollectionTableController().objectAtArrangedIndex(0).get() == search ? 0 : 1;
  const QImage empty = cellPicture(library, static_cast<int>(searchRow), acquisition);
  // The reference colour is taken from the middle of the cell, one pixel below its top edge,
  // outside the area scanned next.
  const QColor background = empty.pixelColor(empty.width() / 2, 1);
  int marked = 0;
  // A margin of two pixels on each side keeps cell borders out of the count. A pixel counts as
  // drawn when it is more than 30 away from the background.
  for (int y = 2; y < empty.height() - 2; ++y)
    for (int x = 2; x < empty.width() - 2; ++x)
      marked += colourDistance(empty.pixelColor(x, y), background) > 30 ? 1 : 0;
  EXPECT_EQ(marked, 0) << "nothing is drawn where the selector is hidden";
  const QImage runMode = cellPicture(library, static_cast<int>(1 - searchRow), acquisition);
  int drawn = 0;
  for (int y = 2; y < runMode.height() - 2; ++y)
    for (int x = 2; x < runMode.width() - 2; ++x)
      drawn += colourDistance(runMode.pixelColor(x, y), background) > 30 ? 1 : 0;
  EXPECT_GT(drawn, 0) << "the run's selector is drawn";

  // Delete on the group's row: the row goes, and the group is gone from the store after the save.
  created.setFocus();
  // On a real X server focus may arrive only after further events, so the test waits for it before
  // looking at the assistant.
  ASSERT_TRUE(QTest::qWaitFor([&] { return created.hasFocus(); }, guiWaitLimitMs));
  // The cast converts the table to the interface type the assistant holds, so that pointers of the
  // same type are compared.
  EXPECT_EQ(content.utilityViewController().assistantViewController().representedObject(),
            static_cast<AssistantInfoSource*>(&created))
      << "the assistant shows the help of the table in focus";
  list.dataCollectionTableController().setSelectionIndexes({0});
  // The delete is sent as the table's cut action, not as a key press, and works on the selection
  // made just before. The checks that follow don't wait, so removal and save must both be finished
  // when the action returns.
  ASSERT_TRUE(sendAction(DataCollectionTableView::cutSelector, nullptr, nullptr, &created));
  EXPECT_EQ(list.dataCollectionTableController().count(), 0u);
  EXPECT_FALSE(context.hasChanges()) << "the delete is saved";
  EXPECT_EQ(groupHandle.get(), nullptr);
  EXPECT_TRUE(collection->chromatogramGroups().empty());

  // "Add View" on the run's row shows the grid with the run's pane.
  const std::size_t runRow = 1 - searchRow;
  // The group was listed in the other table, so deleting it moved no library row and 1 - searchRow
  // still finds the run.
  const QRect runButton =
      library.visualRect(libraryModel.index(static_cast<int>(runRow), libraryModel.columnIndex("displayButton")));
  // The click goes to the viewport because the button's rectangle is in viewport coordinates. The
  // style is checked right after it, so the switch to the grid has to happen within the click.
  QTest::mouseClick(library.viewport(), Qt::LeftButton, Qt::NoModifier, runButton.center());
  EXPECT_EQ(content.style(), DataCollectionViewController::Style::graphics);
  DataCollectionGraphicsViewController* grid = content.graphicViewController();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(content.dataViewBox()->presentedViewController(), static_cast<PresentedViewController*>(grid));
  ASSERT_EQ(grid->visibleViewControllersArray().size(), 1u);
  EXPECT_NE(grid->activeView(), nullptr);
  QTest::qWait(50);  // one paint before the picture
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "collection-list-after-add-view");

  // The window is destroyed first, while the context, the menu and the pane subscription still
  // exist. Events left over from that are then served, and only after them is the subscription
  // cancelled.
  own.reset();
  QApplication::processEvents();
  panes.cancel();
}

}  // namespace
}  // namespace tessivane::testing
