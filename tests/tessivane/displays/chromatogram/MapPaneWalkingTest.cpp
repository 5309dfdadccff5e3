// Tests of walking a run from its map: the Option-Command line that opens an extracted ion
// chromatogram or a spectrum in a linked pane (made below the map once, then reused), the arrow
// keys that move the linked chromatogram's m/z window and scroll the map, and the Option-Command line
// of a chromatogram pane that opens the spectrum of a time range.
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/UndoManager.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/operations/RegisteredRunOperations.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapDisplayNewPanes.h"
#include "tessivane/displays/chromatogram/MapDisplayWalking.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SharedSheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Drives a map pane and the chromatogram and spectrum panes around it with synthetic mouse, key
// and sheet-button events, then checks which panes were added, which links join them and what they
// show. The fixture puts the panes in a stub grid that records each added manager instead of
// laying anything out, and the tests reach a new pane through that record. Gestures are timed by a
// clock that moves only when a test moves it, and delayed tasks are collected here without being
// run. A test that gestures on the map of a run chooses how the run's data is filled before
// showing the map, and waits for the extractions before the first gesture.
class WalkTimers final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds /*delay*/, Task task) override { tasks.push_back(std::move(task)); }
  std::vector<Task> tasks;
};

// A grid that keeps the panes added to it and answers one location for every pane.
class KeepingGrid final : public PaneGridHost {
public:
  DataCollection* representedCollection() const override { return nullptr; }
  // There is no arrangement to hand out by reference, so a code path that asks for one ends the
  // test program at once instead of going on with a made-up object.
  PaneArrangement& arrangement() const override { std::abort(); }
  // The method is const but must hand out a modifiable manager, which is why the undo member is
  // mutable.
  UndoManager& undoManager() const override { return undo; }
  DisplayPane* activeView() const override { return nullptr; }
  void setActiveView(DisplayPane*) override {}
  void activatePaneOfView(QWidget*) override {}
  DisplayPane* paneOfView(QWidget*) const override { return nullptr; }
  Point viewLocation(const DisplayPane&) const override { return location; }
  Managers visibleViewControllersArray() const override { return {}; }
  Managers hiddenViewControllers() const override { return {}; }
  std::vector<DisplayPane*> visibleViews() const override { return {}; }
  void hideView(DisplayPane&) override {}
  void unhideViews(const std::vector<DisplayPane*>&) override {}
  void focusView(DisplayPane&) override {}
  void unfocusView(DisplayPane&) override {}
  void removeView(DisplayPane&) override {}
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                                        std::size_t /*column*/, std::size_t row) override {
    // Only the manager and the row are kept. The tests tell a reused pane from a new one by the
    // length of this list, so both ways of adding a pane must append exactly one entry.
    added.push_back({manager, row});
  }
  void addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager, std::size_t row) override {
    added.push_back({manager, row});
  }
  bool respondsToAction(std::string_view) const override { return false; }
  void performAction(std::string_view, QObject*) override {}

  struct Added {
    // Shared ownership keeps the new pane's manager, and with it the view the tests look at, alive
    // after the call that added it has returned.
    std::shared_ptr<DisplayPane_DisplayManager> manager;
    std::size_t row = 0;

    // The exact type of the added pane's view (made by this call when it was not yet).
    const std::type_info& viewType() const {
      // Applied to a reference to a polymorphic object, typeid gives the type of the object itself
      // and not DisplayPane. Unlike dynamic_cast, the comparison then fails for a class derived
      // from the expected one.
      const DisplayPane& view = *manager->view();
      return typeid(view);
    }
  };
  // The y value is the row of the asking pane: with 2 here, a pane opened below it is expected in
  // row 3. One test replaces this with the not-found location to reach the fallback row.
  Point location{0.0, 2.0};
  std::vector<Added> added;
  mutable UndoManager undo;
};

// On macOS Qt reports the Command key as ControlModifier and the Option key as AltModifier, so
// this pair is Option-Command there.
const Qt::KeyboardModifiers optionCommand = Qt::AltModifier | Qt::ControlModifier;

class MapPaneWalkingTest : public MapViewWorld {
protected:
  // The base class sets up its world first, since the lines after it build on that. The link
  // wiring is registered in a shared object, so what is added here has to be taken out again in
  // TearDown.
  void SetUp() override {
    MapViewWorld::SetUp();
    paneEnvironment.delayedTasks = &timers_;  // the panes' delayed work waits for the test
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerChromatogramLinkWiring(LinkWiring::shared());
  }
  // The managers in the grid, the placed panes and the map are released before the base class
  // takes down the world they were made in. A new member that holds a manager must be cleared here
  // too, ahead of the base call.
  void TearDown() override {
    for (LinkKind kind : {LinkKind::ChromMap, LinkKind::SpectrumMap, LinkKind::ChromSpec, LinkKind::ChromFragSpec})
      LinkWiring::shared().remove(LinkKinds::value(kind));
    grid_.added.clear();
    placed_.clear();
    mapManager_.reset();
    MapViewWorld::TearDown();
  }

  // May be called again within a test to change to another run. The map and its manager are then
  // replaced, while the panes recorded in the grid stay, so later checks must count from the size
  // at that moment. A failed ASSERT in here leaves only this helper, not the test that called it.
  void showMapOf(Chromatogram* run) {
    mapManager_ = makeManager<ChromatogramMap_DisplayManager>(
        paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run);
    // The pixel source and the parent controller are set before the first call of view(), so the
    // view finds both in place from the start.
    mapManager_->setScreenPixelsSource([] { return screen; });
    mapManager_->setParentViewController(&grid_);
    map_ = dynamic_cast<Map_Display*>(mapManager_->view());
    ASSERT_NE(map_, nullptr);
    // A fixed size keeps the positions computed by inMap the same from run to run, and keeps drags
    // of a few dozen pixels well inside the map.
    map_->resize(800, 500);
    map_->show();
    // The lambda reads now_ at each call, so the gesture tracker sees every change the helpers
    // make to the clock without being told.
    map_->gestureTracker().setClock([this] { return now_; });
  }

  void mouse(QWidget* pane, QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys) {
    // Qt describes the state after the event: a release reports no buttons held, while a press and
    // a move report the left one. A move also names no button as its cause, which is why the
    // button argument differs from the held ones.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, pane->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, keys);
    // sendEvent delivers directly and returns when the pane has handled the event, so the event
    // can live on the stack and the checks can follow at once.
    QApplication::sendEvent(pane, &event);
  }
  // Sends a whole gesture from press to release. With equal points no move is sent, which makes it
  // a click; otherwise two moves, to the middle and to the end, let the pane follow the line
  // before the button goes up.
  void drag(QWidget* pane, QPointF from, QPointF to, Qt::KeyboardModifiers keys = optionCommand) {
    // Ten seconds of clock time part this gesture from the one before, so two drags in a row are
    // not taken for one double click. The button is then held for half a second.
    now_ += 10.0;
    mouse(pane, QEvent::MouseButtonPress, from, keys);
    if (from != to) {
      mouse(pane, QEvent::MouseMove, (from + to) / 2.0, keys);
      mouse(pane, QEvent::MouseMove, to, keys);
    }
    now_ += 0.5;
    mouse(pane, QEvent::MouseButtonRelease, to, keys);
  }
  // The clock moves 0.1 s between press and release and no repeat events are sent, so the pane
  // sees a single tap. For a held key the tests use holdKey.
  void tapKey(QWidget* pane, int key, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    now_ += 10.0;
    QKeyEvent press(QEvent::KeyPress, key, keys);
    QApplication::sendEvent(pane, &press);
    now_ += 0.1;
    QKeyEvent release(QEvent::KeyRelease, key, keys);
    QApplication::sendEvent(pane, &release);
  }
  // Turns fractions of the map's region into a point in the pane, with fy counted from the top.
  // For a region starting at x 50 and 700 wide, fx 0.2 gives 50 + 140 = 190. Later times lie
  // higher on the map, so a smaller fy means a later time.
  QPointF inMap(double fx, double fy) const {
    const QRect region = map_->mapDisplayRegion();
    return QPointF(region.left() + fx * region.width(), region.top() + fy * region.height());
  }
  // Works out the expected values by the map's own conversions: pane points go to the front layer,
  // are put in order into a rectangle with positive sides, and then pass through map coordinates
  // to m/z and time. The corners may be given in either order, and points of equal height give a
  // rectangle of zero height whose x range is still usable.
  Rect dataRectBetween(QPointF first, QPointF second) const {
    DrawContainer& front = *map_->viewOfFrontSelection();
    const QPointF a = front.viewPointFromWidget(first);
    const QPointF b = front.viewPointFromWidget(second);
    const Rect spanned{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
    return map_->coordinates().dataRectFromMapView(map_->coordinates().mapViewRectFromPaneView(spanned));
  }
  // Gives null when the map has no link of the kind, which is how the tests check that no link was
  // made.
  std::shared_ptr<Link> mapLink(LinkKind kind) const { return firstLinkOfKind(mapManager_->viewLinks(), kind); }

  ParallelFragmentationRun parallelRun() {
    Expected<ParallelFragmentationRun> built =
        buildParallelFragmentationRun(context(), library(), ParallelFragmentationRunSpec::tiny());
    // GoogleTest evaluates the streamed message only when the check fails, so error() is not asked
    // of a successful result. After a failure an empty run is returned, and the callers stop at
    // their own ASSERT on its run pointer.
    EXPECT_TRUE(built.has_value()) << built.error().description();
    return built ? *built : ParallelFragmentationRun{};
  }
  // A shown pane of spectrum (a chromatogram pane for a trace) in the grid, on the test's clock.
  template <class Pane>
  Pane& placedPane(SpectrumSingle* spectrum, std::string_view nib) {
    // The nib name decides which class of view the manager makes, so it must fit the Pane argument
    // or the cast below gives null.
    auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment, std::string(nib), spectrum);
    manager->setParentViewController(&grid_);
    // The fixture has to own the manager, because only a reference to its pane is returned. Panes
    // made here are not entered in grid_.added, so that list still counts only what the panes open
    // by themselves.
    placed_.push_back(manager);
    auto* pane = dynamic_cast<Pane*>(manager->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(600, 300);
    pane->show();
    pane->gestureTracker().setClock([this] { return now_; });
    return *pane;
  }
  // A press of Option-Command (with Shift) in the middle of a chromatogram pane's curve.
  void clickCurve(ChromSpectrum_Display& pane, Qt::KeyboardModifiers keys) {
    // The geometry of the curve layer is in its parent's coordinates, and the click is sent to the
    // pane itself. With the same point for start and end, drag sends a press and a release only.
    const QPointF middle = pane.layers().viewOfSpectrum()->geometry().center();
    drag(&pane, middle, middle, keys);
  }

  WalkTimers timers_;
  KeepingGrid grid_;
  // The test clock in seconds, moved only by the gesture helpers and by tests that hold a key.
  double now_ = 0.0;
  std::shared_ptr<ChromatogramMap_DisplayManager> mapManager_;
  // Obtained from mapManager_, so it is to be used only as long as that manager is kept; showMapOf
  // sets both together.
  Map_Display* map_ = nullptr;
  std::vector<std::shared_ptr<Spectrum_DisplayManager>> placed_;
};

const Qt::KeyboardModifiers shiftOptionCommand = optionCommand | Qt::ShiftModifier;

// Follows the choice between the two kinds of line. The larger distance decides: mostly sideways
// gives a chromatogram, and upright, equal distances or a click give a spectrum. Each kind has its
// own link to the map, and that link is what lets the second line find the pane made by the first.
TEST_F(MapPaneWalkingTest, AnOptionCommandLineOpensLinkedPanesBelowTheMapOnceAndReusesThem) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));

  // Sideways: an extracted ion chromatogram of the line's m/z range, in a new row below the map.
  drag(map_, inMap(0.2, 0.5), inMap(0.4, 0.45));
  // The line rises by 0.05 of the height while it crosses 0.2 of the width, so it is slightly
  // tilted but still counts as sideways.
  ASSERT_EQ(grid_.added.size(), 1U);
  EXPECT_EQ(grid_.added[0].row, 3U);
  const std::shared_ptr<Link> chromatogramLink = mapLink(LinkKind::ChromMap);
  ASSERT_NE(chromatogramLink, nullptr);
  EXPECT_TRUE(chromatogramLink->bilateral());
  auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(chromatogramPane, nullptr);
  EXPECT_EQ(linkedPaneOfClass<ChromSpectrum_Display>(*chromatogramLink), chromatogramPane);
  ASSERT_NE(chromatogramPane->shownTrace(), nullptr);
  // Only the x range is compared, so both points may take the same height here although the line
  // drawn was tilted. The tolerance of 0.05 allows for the line being drawn in whole pixels.
  const Rect expected = dataRectBetween(inMap(0.2, 0.5), inMap(0.4, 0.5));
  EXPECT_NEAR(chromatogramPane->shownTrace()->startX2().value_or(0.0), expected.x, 0.05);
  EXPECT_NEAR(chromatogramPane->shownTrace()->endX2().value_or(0.0), expected.maxX(), 0.05);

  // The next sideways line fills the same pane; a diagonal one with equal distances is upright and
  // opens a spectrum pane; a click then fills that one.
  drag(map_, inMap(0.5, 0.5), inMap(0.7, 0.5));
  EXPECT_EQ(grid_.added.size(), 1U);
  EXPECT_NEAR(chromatogramPane->shownTrace()->startX2().value_or(0.0), dataRectBetween(inMap(0.5, 0.5), inMap(0.7, 0.5)).x, 0.05);
  const QPointF diagonalFrom = inMap(0.3, 0.3);
  // With 40 pixels each way neither distance is larger, which tests the tie itself. The click
  // further down is the same tie with both distances zero.
  drag(map_, diagonalFrom, diagonalFrom + QPointF(40.0, 40.0));
  ASSERT_EQ(grid_.added.size(), 2U);
  EXPECT_NE(dynamic_cast<Spectrum_Display*>(grid_.added[1].manager->view()), nullptr);
  // The cast above would also accept a pane class derived from Spectrum_Display; comparing the
  // exact type rules that out.
  EXPECT_EQ(grid_.added[1].viewType(), typeid(Spectrum_Display));
  ASSERT_NE(mapLink(LinkKind::SpectrumMap), nullptr);
  drag(map_, inMap(0.6, 0.6), inMap(0.6, 0.6));
  EXPECT_EQ(grid_.added.size(), 2U);
  // The line is gone from the front layer once the button is up.
  EXPECT_TRUE(map_->viewOfFrontSelection()->drawElements().empty());
}

// Tries one line of each kind, a sideways one for the chromatogram and a click for the spectrum,
// because each takes its own path to a new pane.
TEST_F(MapPaneWalkingTest, AMapWithoutRunIgnoresTheOptionCommandLine) {
  showMapOf(nullptr);
  drag(map_, inMap(0.2, 0.5), inMap(0.4, 0.5));
  drag(map_, inMap(0.2, 0.5), inMap(0.2, 0.5));
  EXPECT_TRUE(grid_.added.empty());
  EXPECT_EQ(mapLink(LinkKind::ChromMap), nullptr);
}

TEST_F(MapPaneWalkingTest, TheModifierKeysChooseTheCursorOverTheMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  struct Case {
    const char* what;
    LogicalModifiers keys;
    bool overMap;
    Qt::CursorShape cursor;
  };
  // The cases share one map and run in order, so each starts with the cursor left by the one
  // before. The case without keys therefore shows that the cross cursor of the Option case is
  // taken away again.
  const Case cases[] = {
      {"Option-Command over the map", LogicalModifiers{.command = true, .option = true}, true, Qt::PointingHandCursor},
      {"Option over the map", LogicalModifiers{.option = true}, true, Qt::CrossCursor},
      {"no keys", LogicalModifiers{}, true, Qt::ArrowCursor},
      {"Option-Command beside the map", LogicalModifiers{.command = true, .option = true}, false, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The point (2, 2) lies in the corner of the pane, outside the map's region, and stands for
    // every position beside the map.
    map_->walking().flagsChanged(c.keys, c.overMap ? inMap(0.5, 0.5) : QPointF(2.0, 2.0));
    EXPECT_EQ(map_->cursor().shape(), c.cursor);
  }
  // A map without run leaves the cursor as it was for Option-Command.
  showMapOf(nullptr);
  // The cross is neither the pointing hand nor the default arrow, so both a wrongly set hand and a
  // reset to the arrow would be noticed.
  map_->setCursor(Qt::CrossCursor);
  map_->walking().flagsChanged(LogicalModifiers{.command = true, .option = true}, inMap(0.5, 0.5));
  EXPECT_EQ(map_->cursor().shape(), Qt::CrossCursor);
}

TEST_F(MapPaneWalkingTest, ArrowsMoveTheLinkedWindowAndScrollTheMapWithinTheRun) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));
  // Without a linked chromatogram pane the arrows do nothing.
  tapKey(map_, Qt::Key_Left);
  EXPECT_TRUE(grid_.added.empty());

  drag(map_, inMap(0.2, 0.5), inMap(0.4, 0.5));
  ASSERT_EQ(grid_.added.size(), 1U);
  auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(chromatogramPane, nullptr);
  // Sets a window with exact limits in place of the one from the drag, whose limits depend on
  // pixels. The steps below can then be checked to 1e-4.
  chromatogramPane->displayChromatogramFromXToX(405.0, 406.0, std::nullopt);
  struct Case {
    const char* what;
    int key;
    double from, to;
  };
  // The second case goes on from the window the first one left. From 405.0 to 406.0 the width is
  // 1.0, so Left starts the window at 404.0 and cuts it to 404.5; Right then moves it by its new
  // width of 0.5 to 404.5 to 405.0.
  const Case cases[] = {
      {"a tap of Left moves by the width and narrows to 0.5", Qt::Key_Left, 404.0, 404.5},
      {"a tap of Right then moves by 0.5", Qt::Key_Right, 404.5, 405.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tapKey(map_, c.key);
    ASSERT_NE(chromatogramPane->shownTrace(), nullptr);
    EXPECT_NEAR(chromatogramPane->shownTrace()->startX2().value_or(0.0), c.from, 1e-4);
    EXPECT_NEAR(chromatogramPane->shownTrace()->endX2().value_or(0.0), c.to, 1e-4);
  }
  // Past the map's m/z range nothing is committed.
  chromatogramPane->displayChromatogramFromXToX(409.6, 409.9, std::nullopt);
  tapKey(map_, Qt::Key_Right);
  // The old start is still there, so a step that would leave the run is dropped as a whole and not
  // shortened to fit.
  EXPECT_NEAR(chromatogramPane->shownTrace()->startX2().value_or(0.0), 409.6, 1e-4);

  // Option-Right at the upper m/z limit puts the shown range's end on the run's end.
  const Rect before = mapManager_->displayedDataBounds();
  tapKey(map_, Qt::Key_Right, Qt::AltModifier);
  const Rect after = mapManager_->displayedDataBounds();
  // Scrolling must shift the shown range without zooming, so the width stays equal, and its upper
  // end may not pass the end it had before.
  EXPECT_NEAR(after.width, before.width, 1e-6);
  EXPECT_LE(after.maxX(), before.maxX() + 1e-6);
}

TEST_F(MapPaneWalkingTest, UpStepsTheLinkedSpectrumAndAWalkOffTheRunChangesNothing) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));
  // A click in the map opens the linked spectrum pane that the arrow keys need. Which spectrum it
  // shows does not matter, as the test chooses its own below.
  drag(map_, inMap(0.5, 0.5), inMap(0.5, 0.5));
  ASSERT_EQ(grid_.added.size(), 1U);
  auto* spectrumPane = dynamic_cast<Spectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(spectrumPane, nullptr);
  // The spectra are compared by their start times, 0.1 min apart.
  const auto shownTime = [&] {
    // A missing spectrum or start time gives -1, which no spectrum of the run has, so the lower
    // bounds asserted below catch it.
    const auto* spectrum = dynamic_cast<Spectrum*>(spectrumPane->spectrumDisplayManager().spectrum());
    return spectrum != nullptr ? spectrum->startX2().value_or(-1.0) : -1.0;
  };
  spectrumPane->displaySpectrum(spectrumAtTimePoint(*run, 10.0));
  const double start = shownTime();
  ASSERT_GT(start, 9.0);
  tapKey(map_, Qt::Key_Up);
  const double up = shownTime();
  EXPECT_GT(up, start);
  // With spectra 0.1 min apart, a start near 10.0 should become about 10.1. Which object is shown
  // is checked by pointer in the test after this one.
  EXPECT_LT(up, start + 0.25) << "one spectrum later";
  const double beforeShift = shownTime();
  tapKey(map_, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(shownTime(), beforeShift) << "Shift arrows are not the walk's";
  spectrumPane->displaySpectrum(spectrumAtTimePoint(*run, 20.0));
  const double last = shownTime();
  // Makes sure that the lookup found a spectrum near the end of the run, since the last check
  // proves something only if there is no later spectrum to step to.
  ASSERT_GT(last, 19.0);
  tapKey(map_, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(shownTime(), last) << "Up on the last spectrum commits nothing";
}

// Each tap moves the shown spectrum one spectrum along the run, whichever arrow came before.
TEST_F(MapPaneWalkingTest, DownAndUpStepTheLinkedSpectrumOneSpectrumEach) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));
  drag(map_, inMap(0.5, 0.5), inMap(0.5, 0.5));
  ASSERT_EQ(grid_.added.size(), 1U);
  auto* spectrumPane = dynamic_cast<Spectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(spectrumPane, nullptr);
  // Compares the stored objects themselves and not their times, so a copy of the right spectrum
  // would not pass.
  const auto shown = [&] { return dynamic_cast<Spectrum*>(spectrumPane->spectrumDisplayManager().spectrum()); };
  Spectrum* atTen = spectrumAtTimePoint(*run, 10.0);
  ASSERT_NE(atTen, nullptr);
  spectrumPane->displaySpectrum(atTen);
  struct Tap {
    int key;
    Spectrum* expected;
  };
  // Counted from the spectrum at 10 min as 0, the taps should lead to -1, -2, -1, -2, -1, 0, 1 and
  // 0. The changes of direction would reveal a walk that goes on from a remembered position
  // instead of from the spectrum shown. The pointers are collected before the first tap.
  const Tap taps[] = {{Qt::Key_Down, atTen->formerSpectrum()},
                      {Qt::Key_Down, atTen->formerSpectrum()->formerSpectrum()},
                      {Qt::Key_Up, atTen->formerSpectrum()},
                      {Qt::Key_Down, atTen->formerSpectrum()->formerSpectrum()},
                      {Qt::Key_Up, atTen->formerSpectrum()},
                      {Qt::Key_Up, atTen},
                      {Qt::Key_Up, atTen->nextSpectrum()},
                      {Qt::Key_Down, atTen}};
  for (std::size_t i = 0; i < std::size(taps); ++i) {
    tapKey(map_, taps[i].key);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown(), taps[i].expected) << "tap " << i << ": shows the spectrum at "
                                         << shown()->startX2().value_or(-1.0) << " min, not "
                                         << taps[i].expected->startX2().value_or(-1.0);
  }
  for (const Tap& tap : taps) EXPECT_FALSE(tap.expected->isDeleted()) << "the run keeps the spectra shown before";
}

TEST_F(MapPaneWalkingTest, AnOptionCommandLineInAChromatogramPaneOpensTheSpectrumOfItsTimeRange) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));
  drag(map_, inMap(0.2, 0.5), inMap(0.4, 0.5));
  ASSERT_EQ(grid_.added.size(), 1U);
  auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(chromatogramPane, nullptr);
  // The stub grid neither sizes nor shows the panes it is given, so the test does both before it
  // reads the curve's geometry. The pane also needs the test's clock before it receives gestures.
  chromatogramPane->resize(600, 300);
  chromatogramPane->show();
  chromatogramPane->gestureTracker().setClock([this] { return now_; });

  const QRect curve = chromatogramPane->layers().viewOfSpectrum()->geometry();
  const QPointF from(curve.left() + 0.3 * curve.width(), curve.center().y());
  // The line starts at 0.3 of the curve's width and runs 60 pixels to the right, which stays
  // inside the curve of a pane 600 pixels wide.
  drag(chromatogramPane, from, from + QPointF(60.0, 0.0));
  ASSERT_EQ(grid_.added.size(), 2U);
  EXPECT_EQ(grid_.added[1].viewType(), typeid(Spectrum_Display));
  // This link belongs to the chromatogram pane's manager and not to the map's, so it is looked up
  // there.
  const std::shared_ptr<Link> link =
      firstLinkOfKind(grid_.added[0].manager->viewLinks(), LinkKind::ChromSpec);
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->bilateral());
  // A second line reuses the linked spectrum pane.
  drag(chromatogramPane, from, from);
  EXPECT_EQ(grid_.added.size(), 2U);
  EXPECT_TRUE(chromatogramPane->layers().viewOfFrontSelection()->drawElements().empty());
}

TEST_F(MapPaneWalkingTest, NewViewsFromTheMapTakeARowOfTheirOwnBelowItAndAreNotLinked) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));

  // The limits are given in falling order, and the checks expect them turned round to 405.8 and
  // 406.3. The tolerance can be as small as 1e-9 because the values are passed as numbers and do
  // not come from pixels.
  ChromSpectrum_Display* single = map_->newPanes().newChromatogramViewWithChromatogramFromTo(406.3, 405.8);
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(grid_.added.size(), 1U);
  EXPECT_EQ(grid_.added[0].row, 3U);
  EXPECT_NEAR(single->shownTrace()->startX2().value_or(0.0), 405.8, 1e-9);
  EXPECT_NEAR(single->shownTrace()->endX2().value_or(0.0), 406.3, 1e-9);
  EXPECT_EQ(mapLink(LinkKind::ChromMap), nullptr) << "new views make no links";

  // The windows are also given in falling order. The start of the trace is that of the lowest
  // window, 402.0, and this second call adds a second pane, since new views do not reuse one.
  ChromSpectrum_Display* several =
      map_->newPanes().newChromatogramViewWithChromatogramFromMZRanges({Interval{408.0, 0.5}, Interval{402.0, 0.5}});
  ASSERT_NE(several, nullptr);
  EXPECT_NEAR(several->shownTrace()->startX2().value_or(0.0), 402.0, 1e-9) << "the windows are sorted";

  // Without parallel fragmentation no fragment chromatogram pane is made.
  EXPECT_EQ(map_->newPanes().newChromatogramViewWithFragmentChromatogramFromToForPrecursor(405.0, 406.0, nullptr), nullptr);
  EXPECT_EQ(map_->newPanes().newChromatogramViewWithFragmentChromatogramFromMZRangesForPrecursor({Interval{405.0, 1.0}}, nullptr), nullptr);
  // Still the two panes from the calls above, so a refused fragment chromatogram leaves no empty
  // pane behind.
  EXPECT_EQ(grid_.added.size(), 2U);

  // A map whose place is unknown puts the new pane in row 1.
  grid_.location = Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
  // The times are given backwards as well, and the summed spectrum must cover 8 to 12 min.
  Spectrum_Display* spectrum = map_->newPanes().newSpectrumViewWithSpectrumFromTo(12.0, 8.0);
  ASSERT_NE(spectrum, nullptr);
  ASSERT_EQ(grid_.added.size(), 3U);
  EXPECT_EQ(grid_.added[2].row, 1U);
  const auto* summed = dynamic_cast<Spectrum*>(spectrum->spectrumDisplayManager().spectrum());
  ASSERT_NE(summed, nullptr);
  EXPECT_NEAR(summed->startX2().value_or(0.0), 8.0, 1e-5);
  EXPECT_NEAR(summed->endX2().value_or(0.0), 12.0, 1e-5);
}

// Holds key on pane from now for seconds, with key repeats every 0.05 s, then releases it.
void holdKey(QWidget* pane, double& now, int key, double seconds) {
  // now is a reference to the fixture's clock, so the pane under test sees the time pass while the
  // key is held, and the clock stays advanced afterwards.
  const double pressed = now;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(pane, &press);
  while (now < pressed + seconds) {
    now += 0.05;
    // The last argument marks the event as an automatic repeat. That is how a pane can tell a held
    // key from several taps. Holding for 2.0 s sends about 40 of these, and no release comes
    // between them.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(pane, &repeat);
  }
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(pane, &release);
}

// Runs the whole walk with the registered operations in place of scripted fills, so the results
// arrive later and each picture has to wait for the work behind it. The pictures are saved for
// viewing; the checks between them decide whether the test passes.
TEST_F(MapPaneWalkingTest, PicturesOfWalkingARunFromItsMapThroughAChromatogramToItsSpectra) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  RegisteredRunOperations operations(delegate_.services());
  showMapOf(run);
  ASSERT_TRUE(QTest::qWaitFor([&] { return mapManager_->mapData().mapData != nullptr; }, guiWaitLimitMs));
  ASSERT_TRUE(extractionsDone(*mapManager_));

  // Across the ion at m/z 405 (10 min): the chromatogram pane below and the band on the map.
  const Rect shown = mapManager_->displayedDataBounds();
  // Turns the ion's m/z and time into fractions of the map. If the map showed 400 to 410 and 0 to
  // 20 min, the ion would be at fx 0.5 and fy 1 - 0.5 = 0.5. The time fraction is subtracted from
  // 1 because inMap counts from the top while time runs upwards.
  const QPointF atIon = inMap((405.0 - shown.x) / shown.width, 1.0 - (10.0 - shown.y) / shown.height);
  drag(map_, atIon - QPointF(15.0, 0.0), atIon + QPointF(15.0, 0.0));
  ASSERT_EQ(grid_.added.size(), 1U);
  auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(chromatogramPane, nullptr);
  chromatogramPane->resize(800, 300);
  chromatogramPane->show();
  chromatogramPane->gestureTracker().setClock([this] { return now_; });
  // Without this wait the trace could still be empty in the check and in the picture, as the
  // extraction runs after the gesture has returned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chromatogramPane->isReconstructing(); }, guiWaitLimitMs));
  ASSERT_NE(chromatogramPane->shownTrace(), nullptr);
  EXPECT_FALSE(chromatogramPane->shownTrace()->dataArray().empty());
  const std::shared_ptr<Link> band = mapLink(LinkKind::ChromMap);
  ASSERT_NE(band, nullptr);
  ASSERT_NE(band->drawElements(), nullptr);
  EXPECT_GT(band->drawElements()->count(), 0U) << "the map shows the chromatogram's band";
  // A fixed 32-bit format without transparency makes the two pixel values below comparable as
  // plain numbers.
  const QImage mapPicture = map_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(mapPicture, "walking-1-map-with-band");
  // The band stands over the chosen m/z window, away from the ion, in the link's colour.
  const QPoint onBand = (atIon + QPointF(0.0, -100.0)).toPoint();
  const QRgb bandPixel = mapPicture.pixel(onBand);
  const QRgb besideBand = mapPicture.pixel(onBand + QPoint(60, 0));
  EXPECT_NE(bandPixel, besideBand) << "the band is drawn over the map";
  saveScreenshot(chromatogramPane->grab().toImage(), "walking-2-chromatogram");

  // An Option-Command click on the peak: the spectrum pane below the chromatogram.
  const QRect curve = chromatogramPane->layers().viewOfSpectrum()->geometry();
  DrawContainer& curveView = *chromatogramPane->layers().viewOfSpectrum();
  // Only the x value of the mapped point is used, to find where 10 min lies in the curve. Adding
  // the curve's left edge below turns it into a position in the pane, and the height is simply the
  // middle because a click chooses a time alone.
  const QPointF peakInCurve = curveView.dataToViewTransformation().map(QPointF(10.0, 0.0));
  const QPointF peak(curve.left() + peakInCurve.x(), curve.center().y());
  drag(chromatogramPane, peak, peak);
  ASSERT_EQ(grid_.added.size(), 2U);
  auto* spectrumPane = dynamic_cast<Spectrum_Display*>(grid_.added[1].manager->view());
  ASSERT_NE(spectrumPane, nullptr);
  spectrumPane->resize(800, 300);
  spectrumPane->show();
  auto& spectrumManager = spectrumPane->spectrumDisplayManager();
  // The pane exists as soon as the click returns, but its spectrum may still be being summed, so
  // the checks wait for that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !spectrumPane->sums().isSumming(); }, guiWaitLimitMs));
  ASSERT_NE(spectrumManager.spectrum(), nullptr);
  const auto* first = dynamic_cast<Spectrum*>(spectrumManager.spectrum());
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->startX2().value_or(0.0), 10.0, 0.3) << "the spectrum of the time clicked";
  saveScreenshot(spectrumPane->grab().toImage(), "walking-3-spectrum");
  saveScreenshot(chromatogramPane->grab().toImage(), "walking-4-chromatogram-with-time-band");

  // Holding Right in the chromatogram walks on through later spectra, shown at the release.
  now_ += 10.0;
  holdKey(chromatogramPane, now_, Qt::Key_Right, 2.0);
  const auto* walked = dynamic_cast<Spectrum*>(spectrumManager.spectrum());
  ASSERT_NE(walked, nullptr);
  // With spectra 0.1 min apart, half a minute is five of them, which a single step could not
  // reach. This shows that the repeats moved the walk on.
  EXPECT_GT(walked->startX2().value_or(0.0), first->startX2().value_or(0.0) + 0.5);
  // Lets pending updates of the panes be handled before the picture is taken.
  QApplication::processEvents();
  saveScreenshot(chromatogramPane->grab().toImage(), "walking-5-chromatogram-time-band-moved");
}

TEST_F(MapPaneWalkingTest, ANewFragmentSpectrumViewShowsTheSpectrumNearestInTimeThenInPrecursor) {
  SyntheticRunSpec spec;
  // The times start at 0.1 min and rise by 0.1, so index i lies at 0.1 * (i + 1): the indices 50
  // to 53 used below are 5.1, 5.2, 5.3 and 5.4 min.
  spec.startTimes = evenStartTimes(100, 0.1, 0.1);
  spec.fragmentSpectra = true;
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  const std::vector<FragmentSpectrum*>& fragments = built->fragmentSpectra;
  for (FragmentSpectrum* fragment : fragments) fragment->setTime(fragment->startX2());
  const auto precursorAt = [this](double mz) {
    Expected<PrecursorSelection*> made = context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    EXPECT_TRUE(made.has_value());
    (*made)->setMz(mz);
    return *made;
  };
  // Near 5.1 to 5.4 min: precursors at 500.0, 502.0, none and 501.1.
  const double precursorMzs[] = {500.0, 502.0, 0.0, 501.1};
  for (std::size_t i = 0; i < 4; ++i) {
    // Here 0.0 marks the spectrum that is to stay without a precursor, at index 52 or 5.3 min.
    if (precursorMzs[i] == 0.0) continue;
    ASSERT_TRUE(fragments[50 + i]->mutablePrecursorSelections().insert(precursorAt(precursorMzs[i])).has_value());
  }
  useScriptedFills();
  showMapOf(built->run);
  ASSERT_TRUE(extractionsDone(*mapManager_));
  // An object of its own that belongs to none of the spectra, so a match can come only from
  // comparing m/z values.
  PrecursorSelection* asked = precursorAt(501.0);

  struct Case {
    const char* what;
    double from, to;
    FragmentSpectrum* shown;
  };
  // With 501.0 asked, the first range is turned round and holds all four spectra; 501.1 is 0.1
  // away and the others 1.0, so index 53 wins. From 5.12 the spectrum at 5.1 is 0.02 away and the
  // one at 5.2 is 0.08, so index 50 is taken. From 5.19 the one at 5.2 is nearer, hence index 51.
  // A null pointer stands for the placeholder, which carries the asked precursor.
  const Case cases[] = {
      {"of those in the range the nearest precursor", 5.45, 5.05, fragments[53]},
      {"in a range without spectra the nearest to its start, before it", 5.12, 5.15, fragments[50]},
      {"or after it", 5.19, 5.195, fragments[51]},
      {"a spectrum without precursor never", 5.30, 5.31, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = grid_.added.size();
    FragSpectrum_Display* pane = map_->newPanes().newFragmentSpectrumViewFromToForPrecursor(c.from, c.to, asked);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(grid_.added.size(), before + 1);
    EXPECT_EQ(grid_.added.back().row, 3U);
    auto* shown = dynamic_cast<FragmentSpectrum*>(pane->spectrumDisplayManager().spectrum());
    ASSERT_NE(shown, nullptr);
    if (c.shown != nullptr)
      EXPECT_EQ(shown, c.shown);
    else
      EXPECT_EQ(shown->precursorSelections(), std::vector<PrecursorSelection*>{asked}) << "the placeholder stays";
  }
  EXPECT_EQ(mapLink(LinkKind::SpectrumMap), nullptr) << "new views make no links";

  // A run without fragment spectra answers no pane but keeps the one placed.
  showMapOf(threePeakRun());
  ASSERT_TRUE(extractionsDone(*mapManager_));
  const std::size_t before = grid_.added.size();
  EXPECT_EQ(map_->newPanes().newFragmentSpectrumViewFromToForPrecursor(5.0, 6.0, asked), nullptr);
  ASSERT_EQ(grid_.added.size(), before + 1);
  EXPECT_EQ(grid_.added.back().viewType(), typeid(FragSpectrum_Display));
  // The fragment ion chromatograms of a marker fragment group open in a chromatogram pane below.
  EXPECT_NE(map_->newPanes().displayFragmentIonsChromatogramForMarkerFragmentGroup(nullptr), nullptr);
  EXPECT_EQ(grid_.added.back().viewType(), typeid(ChromSpectrum_Display));
}

TEST_F(MapPaneWalkingTest, ShiftOptionCommandInAChromatogramPaneOpensTheParallelSpectrumOnlyForParallelFragmentation) {
  const ParallelFragmentationRun parallel = parallelRun();
  ASSERT_NE(parallel.run, nullptr);
  ChromatogramSpectrum* fragmentTrace = nullFragmentChromatogram(*parallel.run);
  ASSERT_NE(fragmentTrace, nullptr);
  // Ties the trace to the first precursor window, the one whose fragment spectra the pane should
  // open.
  fragmentTrace->setPrecursorSelection(parallel.windows[0]);
  auto& ms1Pane = placedPane<ChromSpectrum_Display>(totalIonChromatogram(*parallel.run), Spectrum_DisplayManager::chromSpectrumViewNib);
  auto& fragmentPane = placedPane<ChromSpectrum_Display>(fragmentTrace, Spectrum_DisplayManager::chromSpectrumViewNib);
  struct Case {
    const char* what;
    ChromSpectrum_Display* pane;
    Qt::KeyboardModifiers keys;
    LinkKind kind;
    const std::type_info& opened;
  };
  // Each pair of pane and link kind occurs once, so the first click of every case must add exactly
  // one pane. The fragment pane takes part twice and ends with two links, which shows that an
  // existing link of the other kind is not mistaken for the one wanted.
  const Case cases[] = {
      {"an MS1 trace's parallel spectrum is a fragment spectrum", &ms1Pane, shiftOptionCommand, LinkKind::ChromFragSpec,
       typeid(FragSpectrum_Display)},
      {"a fragment trace's parallel spectrum is an MS1 spectrum", &fragmentPane, shiftOptionCommand, LinkKind::ChromSpec,
       typeid(Spectrum_Display)},
      {"a fragment trace's own spectrum is a fragment spectrum", &fragmentPane, optionCommand, LinkKind::ChromFragSpec,
       typeid(FragSpectrum_Display)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = grid_.added.size();
    clickCurve(*c.pane, c.keys);
    ASSERT_EQ(grid_.added.size(), before + 1);
    EXPECT_EQ(grid_.added.back().viewType(), c.opened);
    const std::shared_ptr<Link> link = firstLinkOfKind(c.pane->spectrumDisplayManager().viewLinks(), c.kind);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->bilateral());
    clickCurve(*c.pane, c.keys);
    EXPECT_EQ(grid_.added.size(), before + 1) << "the linked pane is reused";
    EXPECT_TRUE(c.pane->layers().viewOfFrontSelection()->drawElements().empty());
  }

  // Without parallel fragmentation Shift-Option-Command does nothing.
  auto& selectedIonPane = placedPane<ChromSpectrum_Display>(totalIonChromatogram(*threePeakRun()), Spectrum_DisplayManager::chromSpectrumViewNib);
  // Counted after the pane was placed, though placing does not add to the list; panes opened by
  // the cases above are still in it.
  const std::size_t before = grid_.added.size();
  clickCurve(selectedIonPane, shiftOptionCommand);
  EXPECT_EQ(grid_.added.size(), before);
  EXPECT_TRUE(selectedIonPane.spectrumDisplayManager().viewLinks().empty());
}

// The centre in time of the band a link draws in the chromatogram pane.
double bandTime(const Link& link) {
  // A link without a drawn band answers -1, which is no time of a run, so the comparison with an
  // expected start time fails clearly.
  if (link.drawElements() == nullptr || link.drawElements()->count() == 0) return -1.0;
  // Looks at the first element only. Its path is in the units of the curve's data, which is why
  // the middle of its bounding box can be compared with a start time in minutes.
  const auto* element = dynamic_cast<const DrawElement*>(link.drawElements()->drawElements().front().get());
  return element != nullptr ? std::get<BezierPath>(element->graphic()).path.boundingRect().center().x() : -1.0;
}

TEST_F(MapPaneWalkingTest, ArrowsInAFragmentTraceWalkTheLinkedFragmentPaneThroughItsPrecursorsSpectra) {
  const ParallelFragmentationRun parallel = parallelRun();
  ASSERT_NE(parallel.run, nullptr);
  const std::vector<FragmentSpectrum*>& spectra = parallel.fragmentSpectra[0];
  ChromatogramSpectrum* trace = nullFragmentChromatogram(*parallel.run);
  ASSERT_NE(trace, nullptr);
  trace->setPrecursorSelection(parallel.windows[0]);
  auto& chromatogramPane = placedPane<ChromSpectrum_Display>(trace, Spectrum_DisplayManager::chromSpectrumViewNib);
  auto& fragmentPane = placedPane<FragSpectrum_Display>(spectra[10], Spectrum_DisplayManager::fragSpectrumViewNib);
  // Without a linked fragment spectrum pane the arrows do nothing.
  tapKey(&chromatogramPane, Qt::Key_Right);
  EXPECT_EQ(fragmentPane.spectrumDisplayManager().spectrum(), spectra[10]);

  // The two panes were placed separately, so the link that a click would have made is made by
  // hand. Until then the arrow key had no partner to act on, as the check above shows.
  const std::shared_ptr<Link> link = Link::make(&fragmentPane.spectrumDisplayManager(), &chromatogramPane.spectrumDisplayManager());
  ASSERT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::ChromFragSpec), true));
  const auto shown = [&] { return fragmentPane.spectrumDisplayManager().spectrum(); };
  struct Case {
    const char* what;
    FragmentSpectrum* from;
    int key;
    FragmentSpectrum* expected;
  };
  const std::size_t last = spectra.size() - 1;
  const Case cases[] = {
      {"right: the next spectrum of the precursor", spectra[10], Qt::Key_Right, spectra[11]},
      {"left: the one before", spectra[10], Qt::Key_Left, spectra[9]},
      {"right on the last: nothing", spectra[last], Qt::Key_Right, spectra[last]},
      {"left on the first: nothing", spectra[0], Qt::Key_Left, spectra[0]},
  };
  for (const Case& c : cases) {
    // Every case puts the pane and its marker back on its own starting spectrum, so a case does
    // not depend on where the one before ended. At either end of the run the expected spectrum is
    // the starting one.
    fragmentPane.displaySpectrum(c.from);
    chromatogramPane.redrawLinkMarkers();
    tapKey(&chromatogramPane, c.key);
    EXPECT_EQ(shown(), c.expected) << c.what;
    EXPECT_NEAR(bandTime(*link), c.expected->startX2().value_or(0.0), 1e-3) << c.what << ": the time marker follows";
  }

  // Held until the walk runs off the end: the pane keeps its spectrum, the marker stays on the last.
  fragmentPane.displaySpectrum(spectra[last - 3]);
  now_ += 10.0;
  // Three steps lead from the start to the last spectrum, and 1.5 s gives about 30 repeats, so the
  // walk surely passes the end. The marker moves along during the hold, while the pane is filled
  // only at the release, and then only if the walk still stands on a spectrum.
  holdKey(&chromatogramPane, now_, Qt::Key_Right, 1.5);
  EXPECT_EQ(shown(), spectra[last - 3]);
  EXPECT_NEAR(bandTime(*link), spectra[last]->startX2().value_or(0.0), 1e-3);
}

QDialog* currentSheetOf(QWidget* pane) { return SheetQueue::forWindow(pane).currentSheet(); }

void clickTagged(QDialog* sheet, int tag) {
  // A failed ASSERT leaves only this helper. The calling test goes on, and its next check of the
  // panes or links then fails as well.
  ASSERT_NE(sheet, nullptr);
  auto* button = qobject_cast<QPushButton*>(findByTag(sheet, tag));
  ASSERT_NE(button, nullptr) << tag;
  button->click();
}

TEST_F(MapPaneWalkingTest, TheMapsSheetsFillTheLinkedPanesBelowItAndZoomToTypedRanges) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));

  // The total ion button: a new chromatogram pane below the map, linked to it; the base peak
  // button then fills the same pane.
  map_->performAction("displayChromatogramPanel:", nullptr);
  // performAction returns with the sheet still open, so the test can press its buttons directly.
  // The click is handled before click() returns, and the pane can be checked on the next line.
  clickTagged(currentSheetOf(map_), SharedSheets::totalIonTag);
  ASSERT_EQ(grid_.added.size(), 1U);
  EXPECT_EQ(grid_.added[0].row, 3U);
  auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(chromatogramPane, nullptr);
  ASSERT_NE(mapLink(LinkKind::ChromMap), nullptr);
  ASSERT_NE(chromatogramPane->shownTrace(), nullptr);
  // The trace is remembered by its address. After the base peak button the pane must show a
  // different one although no pane was added.
  const ChromatogramSpectrum* totalIon = chromatogramPane->shownTrace();
  map_->performAction("displayChromatogramPanel:", nullptr);
  clickTagged(currentSheetOf(map_), SharedSheets::basePeakTag);
  EXPECT_EQ(grid_.added.size(), 1U);
  EXPECT_NE(chromatogramPane->shownTrace(), totalIon);
  // Cancel changes nothing.
  map_->performAction("displayChromatogramPanel:", nullptr);
  clickTagged(currentSheetOf(map_), SharedSheets::cancelChromatogramTag);
  EXPECT_EQ(grid_.added.size(), 1U);

  // The spectrum sheet's OK: a new spectrum pane linked to the map.
  map_->performAction("displaySpectrumPanel:", nullptr);
  clickTagged(currentSheetOf(map_), SharedSheets::executeSpectrumTag);
  ASSERT_EQ(grid_.added.size(), 2U);
  EXPECT_EQ(grid_.added[1].viewType(), typeid(Spectrum_Display));
  EXPECT_NE(mapLink(LinkKind::SpectrumMap), nullptr);

  // The zoom sheet: x typed backwards is turned round, blank time fields keep the shown times.
  const Rect shown = mapManager_->displayedDataBounds();
  const double lower = shown.x + 0.2 * shown.width;
  const double upper = shown.x + 0.6 * shown.width;
  map_->performAction("zoomPanel:", nullptr);
  QDialog* zoom = currentSheetOf(map_);
  ASSERT_NE(zoom, nullptr);
  // The upper limit goes into the first field and the lower one into the second. With 400 to 410
  // shown, 406 and 402 would be typed and the map should then show 402 to 406. Three decimals are
  // typed, well within the allowed 1% of the shown width.
  qobject_cast<QLineEdit*>(findByTag(zoom, SharedSheets::fromXTag))->setText(QString::number(upper, 'f', 3));
  qobject_cast<QLineEdit*>(findByTag(zoom, SharedSheets::toXTag))->setText(QString::number(lower, 'f', 3));
  clickTagged(zoom, SharedSheets::executeZoomTag);
  const Rect zoomed = mapManager_->displayedDataBounds();
  EXPECT_NEAR(zoomed.x, lower, 0.01 * shown.width);
  EXPECT_NEAR(zoomed.maxX(), upper, 0.01 * shown.width);
  EXPECT_NEAR(zoomed.y, shown.y, 0.01 * shown.height);
  EXPECT_NEAR(zoomed.maxY(), shown.maxY(), 0.01 * shown.height);
  // The field texts live in the shared sheets and would still be there when the zoom sheet is next
  // opened, so they are emptied for the tests that follow.
  for (int tag : {SharedSheets::fromXTag, SharedSheets::toXTag})
    SharedSheets::shared().setFieldText(SharedSheets::Sheet::zoom, tag, {});
}

TEST_F(MapPaneWalkingTest, TheMSMSMenusFragmentFormOpensTheChromatogramSheetForFragments) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));
  map_->performAction("displayFragmentChromatogramPanel:", nullptr);
  auto* refused = dynamic_cast<Alert*>(currentSheetOf(map_));
  ASSERT_NE(refused, nullptr) << "a run without parallel fragmentation has no fragment traces";
  // The alert has to be closed first, because the sheet asked for next is read as the window's
  // current one.
  refused->reject();

  // The same map is used on after the run is changed, which shows that the menu and the sheet ask
  // the run at the time of the action and not when the map was shown.
  run->setParallelFragmentation(true);
  ASSERT_TRUE(mapManager_->hasMSMSChromatogramMenu());
  map_->performAction("displayFragmentChromatogramPanel:", nullptr);
  QDialog* sheet = currentSheetOf(map_);
  ASSERT_NE(sheet, nullptr);
  // An alert is a dialog too, so finding some sheet is not enough to show that the request was
  // accepted.
  EXPECT_EQ(dynamic_cast<Alert*>(sheet), nullptr);
  clickTagged(sheet, SharedSheets::cancelChromatogramTag);
  EXPECT_TRUE(grid_.added.empty()) << "Cancel makes no pane";
  map_->performAction("displayFragmentChromatogramPanel:", nullptr);
  clickTagged(currentSheetOf(map_), SharedSheets::totalIonTag);
  ASSERT_EQ(grid_.added.size(), 1U);
  EXPECT_NE(dynamic_cast<ChromSpectrum_Display*>(grid_.added[0].manager->view()), nullptr);
  EXPECT_NE(mapLink(LinkKind::ChromMap), nullptr);
}

TEST_F(MapPaneWalkingTest, AMapWithoutRunOrFragmentsGetsTheAlertsInsteadOfTheSheets) {
  showMapOf(nullptr);
  struct Case {
    const char* selector;
    const char* message;
  };
  const Case cases[] = {{"displayChromatogramPanel:", "Can not display the underlying chromatogram."},
                        {"displayFragmentChromatogramPanel:", "Can not display the underlying chromatogram."},
                        {"displaySpectrumPanel:", "Can not display underlying spectra."}};
  for (const Case& c : cases) {
    map_->performAction(c.selector, nullptr);
    auto* alert = dynamic_cast<Alert*>(currentSheetOf(map_));
    ASSERT_NE(alert, nullptr) << c.selector;
    EXPECT_EQ(alert->messageText(), QString::fromUtf8(c.message));
    // Each alert is closed before the next case; otherwise currentSheetOf would still give the old
    // one and its message would be compared.
    alert->reject();
  }
  EXPECT_TRUE(grid_.added.empty());
}

TEST_F(MapPaneWalkingTest, ThePanesSheetsFindTheirPartnerPaneOrMakeOneBelow) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  showMapOf(run);
  ASSERT_TRUE(extractionsDone(*mapManager_));
  map_->performAction("displayChromatogramPanel:", nullptr);
  clickTagged(currentSheetOf(map_), SharedSheets::totalIonTag);
  ASSERT_EQ(grid_.added.size(), 1U);
  auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(grid_.added[0].manager->view());
  ASSERT_NE(chromatogramPane, nullptr);
  chromatogramPane->show();

  // The chromatogram pane's spectrum sheet: a new spectrum pane linked to it; the next one reuses it.
  for (std::size_t round = 0; round < 2; ++round) {
    chromatogramPane->performAction("displaySpectrumPanel:", nullptr);
    clickTagged(currentSheetOf(chromatogramPane), SharedSheets::executeSpectrumTag);
    ASSERT_EQ(grid_.added.size(), 2U) << round;
  }
  auto* spectrumPane = dynamic_cast<Spectrum_Display*>(grid_.added[1].manager->view());
  ASSERT_NE(spectrumPane, nullptr);
  const std::shared_ptr<Link> link = firstLinkOfKind(grid_.added[0].manager->viewLinks(), LinkKind::ChromSpec);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(linkedPaneOfClass<Spectrum_Display>(*link), spectrumPane);

  // The spectrum pane's chromatogram sheet fills its partner over that link.
  spectrumPane->show();
  // At this point the pane shows the total ion trace from the map's sheet, so the base peak button
  // pressed in the spectrum pane must replace it.
  const ChromatogramSpectrum* before = chromatogramPane->shownTrace();
  spectrumPane->performAction("displayChromatogramPanel:", nullptr);
  clickTagged(currentSheetOf(spectrumPane), SharedSheets::basePeakTag);
  EXPECT_EQ(grid_.added.size(), 2U);
  EXPECT_NE(chromatogramPane->shownTrace(), before);

  // The chromatogram pane's own chromatogram sheet fills itself.
  before = chromatogramPane->shownTrace();
  chromatogramPane->performAction("displayChromatogramPanel:", nullptr);
  clickTagged(currentSheetOf(chromatogramPane), SharedSheets::totalIonTag);
  EXPECT_EQ(grid_.added.size(), 2U);
  EXPECT_NE(chromatogramPane->shownTrace(), before);
}

}  // namespace
}  // namespace tessivane::testing
