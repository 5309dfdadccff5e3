// The touch strip of a collection window on a real X server: the viewer group and the active
// pane's three items in a band at the window's bottom edge, with ink in every drawn icon, light and
// dark; ten clicks on Zoom In in the pane group's pop-up strip; the zoom-view button opening and
// ending the zoom window, pressed while the window is open. Screenshots go to the build tree.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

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
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/TouchStripIcons.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"

namespace tessivane::testing {
namespace {

namespace ids = TouchBarIdentifiers;

// The stand-in kind of pane for a chromatogram group: a plain pane of the group.
class StandInGroupPane_DisplayManager : public MemberPane_DisplayManager {
public:
  // The first string has to equal the tag under which the kind is registered below.
  StandInGroupPane_DisplayManager() : MemberPane_DisplayManager("ChromatogramGroup_DisplayManager", "ChromatogramGroupView") {}
};

// Registers two ways to make the pane: makeEmpty leaves it without an object, while factory sets
// the represented object before handing the manager out. The factory's dictionary is ignored.
void registerStandInGroupPaneKind(PaneKindRegistry& registry) {
  registry.add(PaneKind{
      .tag = "ChromatogramGroup_DisplayManager",
      .version = 1,
      .makeEmpty =
          [](const PaneEnvironment& environment) { return makeManager<StandInGroupPane_DisplayManager>(environment); },
      .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                    const Value::Dictionary&) -> PaneKind::Manager {
        auto manager = makeManager<StandInGroupPane_DisplayManager>(environment);
        manager->setRepresentedObject(object);
        return manager;
      }});
}

// Sums the differences of red, green and blue and ignores alpha. The result runs from 0 for equal
// colours to 765 for black against white.
int colourDistance(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)); }

// Gives a test a stored collection model in a temporary folder, a windows manager and the pane
// kinds. The tests' window controller is held in own_, so that TearDown can end it before the
// manager and the store.
class TouchStripOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed assertion here ends SetUp and skips the test body, yet TearDown still runs,
    // possibly with members that were never filled.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    registerPaneKinds(PaneKindRegistry::shared());
    registerStandInGroupPaneKind(PaneKindRegistry::shared());
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
    // The pane environment takes the address of the store's context, so the container has to be
    // open by now.
    paneEnvironment = testPaneEnvironment(&context());
    environment_.autosave = [] {};
    environment_.applicationUndoManager = [this]() -> UndoManager& { return applicationUndo_; };
    environment_.isScriptInitiatedOperation = [] { return false; };
    environment_.closesScriptInitiatedPanels = [] { return true; };
    // Drops the function it is given: work that a window puts off through this hook does not run
    // in these tests.
    environment_.performAfterDelay = [](double, QObject*, std::function<void()>) {};
    manager_ = std::make_unique<DataCollectionWindowsManager>(environment_, &menu_, nullptr);
    // The manager must exist before its address is taken, and the services are set before install
    // receives the environment.
    paneEnvironment.windowServices = manager_.get();
    panesToken_ = ArrangedCollectionPanes::install(paneEnvironment);
  }
  void TearDown() override {
    // The appearance is shared by the whole process, so a test that ended in the dark is put back
    // to light for the next one.
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
    own_.reset();
    manager_.reset();
    // Events still queued by the closed windows run while the store is open; the container goes
    // last because panes represent its objects.
    QApplication::processEvents();
    panesToken_.cancel();
    container_.reset();
  }
  ManagedObjectContext& context() { return container_->viewContext(); }

  // Makes a group with a single chromatogram, named for example "Control / Run 1". Both are
  // inserted into the context, and saving is left to the caller.
  ChromatogramGroup* groupWithRun(const std::string& name) {
    auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    group->setChromatogramGroupName(name);
    auto* chromatogram = *context().insertNewObject<Chromatogram>(Chromatogram::entityName);
    chromatogram->setChromatogramName(name + " / Run 1");
    group->addChromatogramsObject(chromatogram);
    return group;
  }

  // Lets queued rebuilds and paints run.
  static void settle() {
    // The first call handles what is queued now; the wait keeps the event loop running for 50 ms,
    // so that work queued in turn by a rebuild gets its time too.
    QApplication::processEvents();
    QTest::qWait(50);
  }

  // The strip lies at the window's bottom edge, and every image button shows ink at its probe point.
  void expectBandAndInkedIcons(TouchStrip& strip, QWidget& window) {
    const QImage picture = window.grab().toImage();
    const QRect band = strip.geometry();
    // QRect::bottom() is the last row inside the rectangle: in a window 500 high the band must end
    // at row 499.
    EXPECT_EQ(band.bottom(), window.height() - 1) << "the strip's band ends at the window's bottom edge";
    EXPECT_GT(band.height(), 20);
    EXPECT_LT(band.height(), 80);
    const QRgb stripColour = strip.palette().color(QPalette::Window).rgb();
    // Six pixels in from the right edge, at half the band's height, the picture should show bare
    // strip. The limit of 30 is for the three channels together.
    EXPECT_LT(colourDistance(picture.pixel(window.width() - 6, band.center().y()), stripColour), 30) << "the band's own colour";
    const QRgb ink = strip.palette().color(QPalette::ButtonText).rgb();
    // The three toggle buttons are not top-level items of the strip, which is why their entries
    // are looked up through the nested children.
    for (std::string_view identifier : {ids::cutView, ids::zoomView, ids::toggleListView, ids::toggleAssistant, ids::toggleHiddenViews}) {
      auto* button = qobject_cast<QToolButton*>(strip.itemWidget(identifier));
      ASSERT_NE(button, nullptr) << identifier;
      const ShownTouchBarItem* shown = findShown(strip.layout().items, identifier);
      ASSERT_NE(shown, nullptr);
      // The icon is taken as a square centred in the button. The ink point counts from the
      // square's top left corner and is then mapped into the window, whose coordinates the picture
      // shares.
      QRect icon(QPoint(0, 0), QSize(TouchStripIcons::side, TouchStripIcons::side));
      icon.moveCenter(button->rect().center());
      const QPoint probe = button->mapTo(&window, icon.topLeft() + TouchStripIcons::inkPoint(shown->item.image).toPoint());
      // Starts at the largest possible distance. The loops then search the 25 pixels around the
      // probe for the one closest to the ink, so an edge that is smoothed or off by a pixel still
      // counts.
      int nearest = 3 * 255;
      for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) nearest = std::min(nearest, colourDistance(picture.pixel(probe + QPoint(dx, dy)), ink));
      EXPECT_LT(nearest, 120) << identifier << ": no ink near " << probe.x() << ", " << probe.y();
    }
  }

  // Searches depth first, an item before its children, and gives null if nothing matches. The
  // pointer leads into the given vector, so it lasts no longer than that vector's items.
  static const ShownTouchBarItem* findShown(const std::vector<ShownTouchBarItem>& items, std::string_view identifier) {
    for (const ShownTouchBarItem& item : items) {
      if (item.item.identifier == identifier) return &item;
      if (const ShownTouchBarItem* inner = findShown(item.children, identifier)) return inner;
    }
    return nullptr;
  }

  CollectionWindowEnvironment environment_;
  UndoManager applicationUndo_;
  // The manager and the window controller are given this menu's address. Members are destroyed in
  // reverse order, so it stands before both and outlives them.
  MainMenu menu_;
  std::unique_ptr<DataCollectionWindowsManager> manager_;
  std::unique_ptr<DataCollectionWindowController> own_;

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // Declared before the container, so that the folder outlives the store opened in it.
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  Subscription panesToken_;
};

TEST_F(TouchStripOnScreen, TheViewerGroupAndThePanesItemsZoomStepsAndTheZoomWindowLightAndDark) {
  auto* collection = *context().insertNewObject<DataCollection>("DataCollection");
  collection->setName("Two groups");
  std::vector<ChromatogramGroup*> groups;
  for (const char* name : {"Control", "Treated"}) groups.push_back(groupWithRun(name));
  ASSERT_TRUE(context().save().has_value());

  own_ = std::make_unique<DataCollectionWindowController>(environment_, DataCollectionWindowController::Kind::viewer, &menu_);
  DataCollectionViewController& content = own_->windowContentViewController();
  content.setRepresentedObject(collection);
  DataCollectionGraphicsViewController* grid = content.graphicViewController();
  ASSERT_NE(grid, nullptr);
  for (ChromatogramGroup* group : groups)
    ASSERT_NE(grid->addViewControllerForDataObject(RepresentedObject{.storedObject = group}, {}), nullptr);
  content.setupViewBox();
  QWidget* window = own_->window();
  window->setWindowTitle(QStringLiteral("Two groups"));
  window->setGeometry(60, 60, 900, 500);
  window->show();
  window->activateWindow();
  // An X server activates windows asynchronously, and a widget gets the keyboard focus only in an
  // active window, so the pane's setFocus has to wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  DisplayPane* pane = grid->activeView();
  ASSERT_NE(pane, nullptr);
  pane->setFocus();
  settle();

  TouchStrip* strip = own_->touchStrip();
  ASSERT_NE(strip, nullptr);
  std::vector<std::string> top;
  for (const ShownTouchBarItem& item : strip->layout().items) top.emplace_back(ids::shortName(item.item.identifier));
  // Only the outermost items are listed; the toggles lie inside a group and Zoom In inside the
  // pop-up.
  EXPECT_EQ(top, (std::vector<std::string>{"mainWindowGroup", "cutView", "zoomView", "displayPanePopover"}));
  expectBandAndInkedIcons(*strip, *window);
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "touch-strip-light");

  // Ten clicks on Zoom In in the pop-up strip of "View": 1.15^10 passes 4, which holds.
  for (int click = 0; click < 10; ++click) {
    // The buttons are fetched anew in each pass, since a rebuild of the strip may have replaced
    // them.
    auto* popover = qobject_cast<QToolButton*>(strip->itemWidget(ids::displayPanePopover));
    ASSERT_NE(popover, nullptr);
    QWidget* popup = strip->popupStrip(ids::displayPanePopover);
    ASSERT_NE(popup, nullptr);
    // A press without a release is enough to open the pop-up; the click on Zoom In then closes it,
    // which the second wait checks.
    QTest::mousePress(popover, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, guiWaitLimitMs)) << "a press opens the group";
    auto* zoomIn = qobject_cast<QToolButton*>(strip->itemWidget(ids::zoomIn));
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_EQ(zoomIn->text(), QStringLiteral("Zoom In"));
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }, guiWaitLimitMs));
    settle();
  }
  // From a factor of 1, nine steps give about 3.52, and the tenth would give about 4.05, so the
  // upper limit of 4 takes hold.
  EXPECT_DOUBLE_EQ(pane->paneMagnification().factor(), 4.0);

  // The zoom-view button opens the zoom window and then ends it; pressed while the window is open.
  auto* zoomView = qobject_cast<QToolButton*>(strip->itemWidget(ids::zoomView));
  ASSERT_NE(zoomView, nullptr);
  EXPECT_FALSE(zoomView->isChecked());
  QTest::mouseClick(zoomView, Qt::LeftButton);
  // Checked without waiting: the zoom counts as open as soon as the click returns, though its
  // window still has to appear and finish its animation.
  ASSERT_TRUE(pane->paneZoomWindow().isOpen());
  ASSERT_NE(pane->paneZoomWindow().window(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pane->paneZoomWindow().window()));
  QTest::qWait(int(PaneZoomWindow::animationSeconds * 1000) + 100);
  settle();
  zoomView = qobject_cast<QToolButton*>(strip->itemWidget(ids::zoomView));
  ASSERT_NE(zoomView, nullptr);
  EXPECT_TRUE(zoomView->isChecked()) << "the button follows the zoom";
  // While the zoom is open, the same item carries the action that ends it, so the next click
  // closes the window instead of opening another.
  EXPECT_EQ(findShown(strip->layout().items, ids::zoomView)->item.action, "endZoom:");
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "touch-strip-zoom");
  QTest::mouseClick(zoomView, Qt::LeftButton);
  EXPECT_FALSE(pane->paneZoomWindow().isOpen());
  EXPECT_EQ(pane->paneZoomWindow().window(), nullptr);
  settle();
  zoomView = qobject_cast<QToolButton*>(strip->itemWidget(ids::zoomView));
  ASSERT_NE(zoomView, nullptr);
  EXPECT_FALSE(zoomView->isChecked());

  // Dark: the strip draws its icons again in the dark ink.
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = false});
  settle();
  // The second round gives time to rebuilds and paints that the first one queued, before the
  // picture is taken.
  settle();
  // The check reads the band and ink colours from the strip's palette afresh, so the same limits
  // hold in the dark.
  expectBandAndInkedIcons(*strip, *window);
  saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "touch-strip-dark");
}

}  // namespace
}  // namespace tessivane::testing
