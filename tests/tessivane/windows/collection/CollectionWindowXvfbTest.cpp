// The window of a stored collection of three panes on a real X server, with the application's store
// stack: its own window over the collection, a second viewer window opened by the windows manager
// (cascaded from the key window, over a proxy), the assistant and the hidden views pane opened
// where the rules put their dividers, and "z" held on a pane showing the zoom window; a grid of five
// with two panes hidden, their thumbnails in the hidden views pane, one clicked back, and the Window
// menu opened. Screenshots go to the build tree.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <set>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/app/MenuController.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"
#include "tessivane/windows/collection/HiddenViewsPaneController.h"
#include "tessivane/windows/collection/HiddenViewsPaneView.h"
#include "tessivane/windows/collection/rules/CollectionSplitRules.h"
#include "tessivane/windows/collection/rules/HiddenViewsColumn.h"
#include "tessivane/windows/collection/rules/ViewerWindowCascade.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane::testing {
namespace {

// The test's kind of pane for a chromatogram group: a plain pane of the group.
class TestGroupPane_DisplayManager : public MemberPane_DisplayManager {
public:
  // The first name is the same tag under which the kind below is registered, so the manager and
  // its registry entry agree on it; change one only together with the other.
  TestGroupPane_DisplayManager() : MemberPane_DisplayManager("ChromatogramGroup_DisplayManager", "ChromatogramGroupView") {}
};

// Both hooks build the same manager: makeEmpty leaves it without an object, while factory sets the
// represented object before handing it over. The dictionary passed to factory is ignored, so saved
// settings have no effect on these panes.
void registerTestGroupPaneKind(PaneKindRegistry& registry) {
  registry.add(PaneKind{
      .tag = "ChromatogramGroup_DisplayManager",
      .version = 1,
      .makeEmpty =
          [](const PaneEnvironment& environment) { return makeManager<TestGroupPane_DisplayManager>(environment); },
      .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                    const Value::Dictionary&) -> PaneKind::Manager {
        auto manager = makeManager<TestGroupPane_DisplayManager>(environment);
        manager->setRepresentedObject(object);
        return manager;
      }});
}

// Widens Qt's integer rectangle to the rules' doubles. It passes width and height rather than
// right() and bottom(), which lie one pixel short: a box at x 10, 100 wide, has right() 109 but
// ends at 110.
Rect rectOf(const QRect& rect) { return Rect{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())}; }

class CollectionWindowOnScreen : public ::testing::Test {
protected:
  // A failed ASSERT here returns at once, and GoogleTest then skips the test body but still runs
  // TearDown, which must therefore cope with members that were never created.
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    registerPaneKinds(PaneKindRegistry::shared());
    registerTestGroupPaneKind(PaneKindRegistry::shared());
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    // context() dereferences container_, so this has to follow the null check above.
    paneEnvironment = testPaneEnvironment(&context());
    environment_.autosave = [] {};
    // Hands out the fixture's own undo manager by reference through the captured this, so the hook
    // can be called only while the fixture lives.
    environment_.applicationUndoManager = [this]() -> UndoManager& { return applicationUndo_; };
    environment_.isScriptInitiatedOperation = [] { return false; };
    environment_.closesScriptInitiatedPanels = [] { return true; };
    // Drops the callback instead of scheduling it: work given to this hook never runs, and a test
    // must not wait for its effect.
    environment_.performAfterDelay = [](double, QObject*, std::function<void()>) {};
    manager_ = std::make_unique<DataCollectionWindowsManager>(environment_, &menu_, nullptr);
    // The panes reach the windows manager through this raw pointer. It is set after manager_
    // exists and before install(), so that the installed environment already carries it.
    paneEnvironment.windowServices = manager_.get();
    panesToken_ = ArrangedCollectionPanes::install(paneEnvironment);
  }
  // Takes things down from the user of the store to the store itself: the test's window, then the
  // manager with its viewer windows, then pending events, and only then the panes' installation
  // and the container whose context holds the objects shown.
  void TearDown() override {
    own_.reset();
    manager_.reset();
    QApplication::processEvents();
    panesToken_.cancel();
    container_.reset();
  }
  ManagedObjectContext& context() { return container_->viewContext(); }

  // Inserts a named group with one chromatogram: "Control" gets "Control / Run 1". Nothing is
  // saved here; the callers save once after making all their groups. The pointer returned refers
  // to an object of the fixture's context, so it must not be used after container_ is reset.
  ChromatogramGroup* groupWithRun(const std::string& name) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->setChromatogramGroupName(name);
    auto* chromatogram = *context().insertNewObject<Chromatogram>(Chromatogram::entityName);
    chromatogram->setChromatogramName(name + " / Run 1");
    group->addChromatogramsObject(chromatogram);
    return group;
  }

  CollectionWindowEnvironment environment_;
  UndoManager applicationUndo_;
  MainMenu menu_;
  std::unique_ptr<DataCollectionWindowsManager> manager_;
  // Declared after the environment, menu and manager, so that it would be destroyed before them
  // even without the explicit reset in TearDown.
  std::unique_ptr<DataCollectionWindowController> own_;

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // Declared before container_ and so destroyed after it: the folder with the store file is still
  // there when the container goes.
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  Subscription panesToken_;
};

TEST_F(CollectionWindowOnScreen, ThreePanesASecondViewerTheSidePanesAndTheZoomWindow) {
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Groups of runs");
  std::vector<ChromatogramGroup*> groups;
  for (const char* name : {"Control", "Treated", "Pooled"}) groups.push_back(groupWithRun(name));
  ASSERT_TRUE(context().save().has_value());

  own_ = std::make_unique<DataCollectionWindowController>(environment_, DataCollectionWindowController::Kind::viewer, &menu_);
  // A reference into own_'s content, as is the grid taken from it below; neither may be used once
  // own_ is reset.
  DataCollectionViewController& content = own_->windowContentViewController();
  content.setRepresentedObject(collection);
  DataCollectionGraphicsViewController* grid = content.graphicViewController();
  ASSERT_NE(grid, nullptr);
  for (ChromatogramGroup* group : groups)
    ASSERT_NE(grid->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}), nullptr);
  content.setupViewBox();
  QWidget* window = own_->window();
  window->setWindowTitle(QStringLiteral("Groups of runs"));
  window->setGeometry(60, 60, 1000, 600);
  window->show();
  window->activateWindow();
  // An X server activates windows asynchronously, so the request above may not have taken effect
  // yet. The cascade further down starts from the key window and needs this one to be active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_EQ(grid->visibleViewControllersArray().size(), 3u);

  // The side panes open where the rules put their dividers.
  const double assistantAt = CollectionSplitRules::openedAssistantPosition(rectOf(content.dataViewBox()->geometry()));
  // The expected divider position was computed just before this call, because opening the pane
  // narrows the very box whose geometry the rule takes as input.
  content.openDataCollectionAssistantView();
  // QRect::right() is the last pixel inside, so one is added to get the edge: a box at x 0, 700
  // wide, has right() 699 and its edge at 700. The rule's double is rounded to a whole pixel for
  // the comparison.
  EXPECT_EQ(content.dataViewBox()->geometry().right() + 1, static_cast<int>(std::lround(assistantAt)));
  QWidget* utility = content.utilityViewController().view();
  const double hiddenAt = CollectionSplitRules::openedHiddenViewsPosition(rectOf(content.dataViewBox()->geometry()), rectOf(utility->geometry()));
  // As before, hiddenAt comes from the geometries ahead of the opening, but after the assistant's,
  // which had already moved both boxes.
  content.openHiddenViewsPane();
  EXPECT_EQ(utility->geometry().right() + 1, static_cast<int>(std::lround(hiddenAt)));
  EXPECT_TRUE(CollectionSplitRules::isUtilityPaneOpen(utility->width()));
  EXPECT_TRUE(CollectionSplitRules::isHiddenViewsPaneOpen(content.hiddenViewsPane()->width()));
  QTest::qWait(50);  // one paint before the picture
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "collection-window");

  // A second viewer window for the first group, cascaded from the key window.
  const QRect keyFrame = window->frameGeometry();
  PaneWindow* second =
      manager_->addWindowFor(paneEnvironment, collection, RepresentedObject{.storedObject = groups.front()}, {});
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second->window()));
  // The starting rectangle mixes two measures: its position is that of the frame with the window
  // manager's decoration, its size that of the content without it. The available area is the
  // screen less any panels.
  const Rect expected = ViewerWindowCascade::cascadedFrame(
      Rect{double(keyFrame.x()), double(keyFrame.y()), double(window->width()), double(window->height())},
      rectOf(window->screen()->availableGeometry()));
  EXPECT_EQ(second->window()->size(), window->size());
  // Two pixels of tolerance absorb rounding of the rule's doubles and small shifts by the window
  // manager; the size above has to match exactly.
  EXPECT_NEAR(second->window()->frameGeometry().x(), expected.x, 2.0);
  EXPECT_NEAR(second->window()->frameGeometry().y(), expected.y, 2.0);
  EXPECT_EQ(second->window()->windowTitle(), QStringLiteral("Groups of runs"));
  ASSERT_NE(second->graphicsViewController()->activeView(), nullptr);
  EXPECT_EQ(grid->visibleViewControllersArray().size(), 3u) << "the collection's own window keeps its panes";
  QTest::qWait(50);  // one paint before the picture
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "collection-window-second-viewer");

  // "z" held on a pane of the collection's window shows the zoom window; releasing closes it.
  window->activateWindow();
  DisplayPane* pane = grid->activeView();
  ASSERT_NE(pane, nullptr);
  // Sends the press without a release, which is what holding the key means here. The zoom window
  // must exist as soon as the call returns, since the next line checks it without waiting.
  QTest::keyPress(pane, Qt::Key_Z);
  ASSERT_NE(pane->paneZoomWindow().window(), nullptr);
  EXPECT_TRUE(pane->paneZoomWindow().window()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(pane->paneZoomWindow().window()->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pane->paneZoomWindow().window()));
  QTest::qWait(50);  // one paint before the picture
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "collection-window-zoom");
  QTest::keyRelease(pane, Qt::Key_Z);
  // Closing may take some turns of the event loop after the release, so this polls until the
  // window pointer is null.
  EXPECT_TRUE(QTest::qWaitFor([pane] { return pane->paneZoomWindow().window() == nullptr; }, guiWaitLimitMs));

  second->window()->close();
  // The test made own_ directly rather than through the manager, so it is not counted: with the
  // second viewer closed the list is empty although the collection's own window is still open.
  EXPECT_TRUE(manager_->windowControllers().empty());
}

// The number of different colours in rect of image.
std::size_t coloursIn(const QImage& image, const QRect& rect) {
  std::set<QRgb> colours;
  // Reads every second pixel both ways, enough to tell drawn content from a flat ground: a 100 x
  // 100 rectangle costs 2500 reads instead of 10000. The rectangle must lie inside the image, as
  // pixel() is only meaningful there.
  for (int y = rect.top(); y <= rect.bottom(); y += 2)
    for (int x = rect.left(); x <= rect.right(); x += 2) colours.insert(image.pixel(x, y));
  return colours.size();
}

TEST_F(CollectionWindowOnScreen, TwoHiddenPanesOfFiveAreThumbnailsAndOneClickedComesBack) {
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Five groups");
  std::vector<ChromatogramGroup*> groups;
  for (const char* name : {"Control", "Treated", "Pooled", "Blank", "Spiked"}) groups.push_back(groupWithRun(name));
  ASSERT_TRUE(context().save().has_value());

  MenuController menuController(menu_, &MenuController::activeCollectionWindowContent);
  // Set before the window controller is built from environment_. The controller is a local of this
  // test, which is why the pointer is cleared again at the end.
  environment_.mainMenuController = &menuController;
  own_ = std::make_unique<DataCollectionWindowController>(environment_, DataCollectionWindowController::Kind::viewer, &menu_);
  DataCollectionViewController& content = own_->windowContentViewController();
  content.setRepresentedObject(collection);
  DataCollectionGraphicsViewController* grid = content.graphicViewController();
  ASSERT_NE(grid, nullptr);
  for (ChromatogramGroup* group : groups)
    ASSERT_NE(grid->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}), nullptr);
  content.setupViewBox();
  // The cast is unchecked and relies on the window being a QMainWindow; menuBar() is needed from
  // it further down.
  auto* window = static_cast<QMainWindow*>(own_->window());
  window->setWindowTitle(QStringLiteral("Five groups"));
  window->setGeometry(60, 60, 1000, 600);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::qWait(50);  // one paint, so that the pictures of the panes show them drawn

  std::vector<DisplayPane*> hiddenPanes;
  // Collects both panes before hiding either, since hiding shifts the indexes: once pane 1 is
  // gone, the former pane 3 stands at index 2.
  for (std::size_t index : {1u, 3u}) hiddenPanes.push_back(grid->visibleViews()[index]);
  for (DisplayPane* pane : hiddenPanes) pane->hideView();
  ASSERT_EQ(grid->visibleViewControllersArray().size(), 3u);
  content.openHiddenViewsPane();
  EXPECT_TRUE(CollectionSplitRules::isHiddenViewsPaneOpen(content.hiddenViewsPane()->width()));
  QTest::qWait(50);  // one paint before the picture

  HiddenViewsPaneView* column = content.hiddenViewsPaneController().paneView();
  // A copy of the list as it stands with two boxes. After the click below the column is asked
  // again, because this copy would still hold two.
  const std::vector<QFrame*> boxes = column->boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // One grab serves both the saved screenshot and the pixel probes, so a failing probe can be
  // looked up in the very picture it read. The probes use global positions directly as image
  // pixels, which fits a device pixel ratio of 1.
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  saveScreenshot(screen, "hidden-views-pane");
  for (std::size_t index = 0; index < boxes.size(); ++index) {
    const Rect square = HiddenViewsColumn::boxFrame(column->width(), index);
    EXPECT_EQ(boxes[index]->geometry(), QRect(int(square.x), int(square.y), int(square.width), int(square.height)));
    // The boxes follow the order of hiding: box 0 stands for the pane hidden first.
    EXPECT_EQ(HiddenViewsPaneController::imageViewOf(*boxes[index])->target(), hiddenPanes[index]);
    // The frame's line differs from the pane's ground just left of it; the picture has content.
    const QPoint onFrame = boxes[index]->mapToGlobal(QPoint(0, boxes[index]->height() / 2));
    EXPECT_NE(screen.pixel(onFrame), screen.pixel(onFrame - QPoint(4, 0))) << "box " << index;
    const ClickableImageView* image = HiddenViewsPaneController::imageViewOf(*boxes[index]);
    const QRect picture(image->mapToGlobal(QPoint(0, 0)), image->size());
    // A blank picture would give a single colour and a plain fill with a border two, so three is
    // the least that shows something drawn.
    EXPECT_GE(coloursIn(screen, picture), 3u) << "box " << index;
  }

  // A click on the first thumbnail brings its pane back once the second-click wait is over.
  ClickableImageView* first = HiddenViewsPaneController::imageViewOf(*boxes[0]);
  QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
  // The pane does not return within the click itself, as a second click might still follow; the
  // three visible panes become four only later, hence the polling.
  EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->visibleViewControllersArray().size() == 4u; }, guiWaitLimitMs));
  EXPECT_EQ(column->boxes().size(), 1u);
  // The very pane object that was hidden is back under this top-level window, not a newly made
  // one.
  EXPECT_EQ(hiddenPanes[0]->window(), window);

  // The Window menu names the open hidden views pane.
  QMenuBar* bar = window->menuBar();
  // actionGeometry() answers in the bar's own coordinates, which are also those mouseClick
  // expects, so no mapping is needed.
  const QRect windowItem = bar->actionGeometry(menu_.windowMenu()->menuAction());
  QTest::mouseClick(bar, Qt::LeftButton, {}, windowItem.center());
  ASSERT_TRUE(QTest::qWaitFor([this] { return menu_.windowMenu()->isVisible(); }, guiWaitLimitMs));
  QTest::qWait(50);  // one paint before the picture
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "window-menu-open");
  QAction* hiddenViewsItem = nullptr;
  // Looks the item up by tag because its text changes with the pane's state. Items without the
  // property read as 0.
  for (QAction* item : menu_.windowMenu()->actions())
    if (item->property("tag").toInt() == MainMenu::hiddenViewsItemTag) hiddenViewsItem = item;
  ASSERT_NE(hiddenViewsItem, nullptr);
  EXPECT_EQ(hiddenViewsItem->text(), QStringLiteral("Close Hidden Views"));
  menu_.windowMenu()->close();

  // menuController is destroyed when this body ends, before TearDown runs. The window built with a
  // pointer to it therefore goes first, and then the environment's pointer is cleared.
  own_.reset();
  environment_.mainMenuController = nullptr;
}

}  // namespace
}  // namespace tessivane::testing
