// Tests of the mouse actions in the map pane and its exports: selection areas with the 0.3 s rule
// and Shift, zooms with their frame and the history of map data, the double click that goes back,
// measuring with its labels and the intensity sum computed after rest (a sum of the test's own
// that ends when the test says), the exports' alerts and panels, and pictures of the gestures.
#include <QtGui/QMouseEvent>
#include <QtGui/QAction>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "support/TemporaryFolder.h"
#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/chromatogram/MapDataExtraction.h"
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapDisplayExports.h"
#include "tessivane/displays/chromatogram/MapDisplayMeasuring.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/chromatogram/MapMeasuringGesture.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// The gestures' timers, run when the test says.
class GestureTimers final : public DelayedTaskScheduler {
public:
  // The delay is dropped on purpose: a task waits until runWaiting, and how much time has passed
  // is told by the fixture's clock instead.
  void scheduleAfter(std::chrono::nanoseconds /*delay*/, Task task) override { tasks.push_back(std::move(task)); }
  void runWaiting() {
    // The list is moved out before any task runs. A task that schedules itself again then lands in
    // the new list and waits for the next call, where it would otherwise change the vector being
    // walked or keep this loop going.
    std::vector<Task> waiting = std::move(tasks);
    // A moved-from vector is valid but its content is unspecified; clearing it makes sure that
    // what tasks add starts from an empty list.
    tasks.clear();
    for (Task& task : waiting) task();
  }
  // Public so that a test can see whether a gesture left a check waiting after it ended.
  std::vector<Task> tasks;
};

// Progress windows that note what was done to them, in order, into a shared log.
class LoggingProgress final : public ProgressManager {
public:
  // Keeps a reference, so the log has to outlive the window. Sharing one log is what lets a test
  // compare the order of windows and alerts.
  explicit LoggingProgress(std::vector<std::string>& log) : log_(log) {}

protected:
  // Notes showing and closing and ignores the other kinds of update, so the number of progress
  // steps an export reports does not affect the expected log.
  void present(const ProgressUpdate& update, const ProgressState& /*state*/) override {
    if (update.kind == ProgressUpdate::Kind::close) log_.push_back("progress closed");
    if (update.kind == ProgressUpdate::Kind::show) log_.push_back("progress shown");
  }

private:
  std::vector<std::string>& log_;
};

// Stands in for the application's exports: it records the runs handed over for mzML, does nothing
// for the other formats, and supplies progress windows that write to the test's log.
class ProgressOnlyExportActions final : public ExportActions {
public:
  explicit ProgressOnlyExportActions(std::vector<std::string>& log) : log_(log) {}
  void exportChromatogramInMZMLFormat(Chromatogram* chromatogram) override { exportedRuns.push_back(chromatogram); }
  void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult*) override {}
  void exportIonGroupInTextFormat(IonGroup*) override {}
  void exportSpectrumInTextFormat(SpectrumSingle*) override {}
  // A new window for each request, but they write into the same log, so their entries stay in the
  // order in which things happened.
  std::shared_ptr<ProgressManager> makeProgressWindow() override { return std::make_shared<LoggingProgress>(log_); }
  std::vector<Chromatogram*> exportedRuns;

private:
  std::vector<std::string>& log_;
};

// A sum of the test's own: it never runs; the test delivers its result when it chooses.
struct FakeSum {
  MapRect rect;
  // Called by the test in place of a finished calculation. A number is a result; nullopt says that
  // the sum ended without one, as a cancelled sum does.
  MapDisplayMeasuring::SumDelivery deliver;
  // Kept so that a test can ask whether the gesture cancelled it; its block is empty and is never
  // started.
  std::shared_ptr<Operation> operation;
};

// Gives an empty string for null, for a drawable that is not a primitive and for a primitive
// holding something other than text. Tests can therefore pass sumLabel() straight in and compare.
QString textOf(const std::shared_ptr<Drawable>& drawable) {
  const auto primitive = std::dynamic_pointer_cast<DrawPrimitive>(drawable);
  if (primitive == nullptr) return {};
  const QString* text = std::get_if<QString>(&primitive->graphic());
  return text != nullptr ? *text : QString();
}

// Sends real Qt mouse events to a shown pane while time stands still unless the test moves it. Two
// things are steered separately: now_ is what the gestures read as the time, and timers_ holds
// their delayed checks until runWaiting. A rest of the pointer therefore takes both steps, first
// setting now_ and then running the timers. shownPane must come before the other helpers, since
// they work on the pane it stores.
class MapPaneGesturesTest : public MapViewWorld {
protected:
  // The base class sets up first, then the scheduler is replaced. Both happen before a test makes
  // a pane, so panes are built with the waiting scheduler in their environment.
  void SetUp() override {
    MapViewWorld::SetUp();
    paneEnvironment.delayedTasks = &timers_;  // the panes' delayed work waits for the test
  }
  // Stores its pane as the one the mouse helpers act on, so a second call redirects them to the
  // new pane. The tests hold on to the returned manager for as long as they use pane_, which is a
  // plain pointer.
  std::shared_ptr<Map_DisplayManager> shownPane(Chromatogram* run) {
    auto manager = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
    manager->setScreenPixelsSource([] { return screen; });
    pane_ = dynamic_cast<Map_Display*>(manager->view());
    EXPECT_NE(pane_, nullptr);
    // A fixed size keeps the map region, and with it the pixels that inMap returns, the same from
    // run to run.
    pane_->resize(800, 500);
    pane_->show();
    // The lambda reads now_ at every call, so a test changes the time by assigning the field and
    // need not set the clock again.
    pane_->gestureTracker().setClock([this] { return now_; });
    return manager;
  }

  void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton) {
    // Follows Qt's rule for mouse events: a move names no button as its cause but reports the one
    // held, and a release names its button while none is held any more.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, pane_->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held, keys);
    // sendEvent delivers directly and returns after the pane has handled the event, so tests can
    // check the effect on the next line without an event loop.
    QApplication::sendEvent(pane_, &event);
  }
  // A drag from `from` to `to` over `seconds` (a press without moves where they are the same), a
  // fresh click of its own.
  void drag(QPointF from, QPointF to, Qt::KeyboardModifiers keys, double seconds = 0.5) {
    // Ten seconds since the last gesture keep this press from being taken as the second half of a
    // double click.
    now_ += 10.0;
    mouse(QEvent::MouseButtonPress, from, keys);
    // Half of the time passes before the moves and half after, so press and release lie `seconds`
    // apart. With 0.2 the release comes at 0.2 s, inside the 0.3 s limit; with 0.5 it is past it.
    now_ += seconds / 2.0;
    if (from != to) {
      // A stop halfway makes the gesture handle more than one move, so feedback drawn for the
      // first has to be replaced by the second.
      mouse(QEvent::MouseMove, (from + to) / 2.0, keys);
      mouse(QEvent::MouseMove, to, keys);
    }
    now_ += seconds / 2.0;
    mouse(QEvent::MouseButtonRelease, to, keys);
  }
  // Two ordinary clicks at the same now_, with no time between them. No double click event is
  // sent, so the pane has to recognise the pair by itself.
  void doubleClick(QPointF at) {
    now_ += 10.0;
    for (int click = 0; click < 2; ++click) {
      mouse(QEvent::MouseButtonPress, at);
      mouse(QEvent::MouseButtonRelease, at);
    }
  }
  // Takes fractions of the map region, counted from its top left corner with y running down as in
  // the widget. For a region that starts at 60 and is 700 wide, fx 0.2 gives 60 + 140 = 200. The
  // region is read anew each time, since zooming can change the room the axes take.
  QPointF inMap(double fx, double fy) const {
    const QRect region = pane_->mapDisplayRegion();
    return QPointF(region.left() + fx * region.width(), region.top() + fy * region.height());
  }
  // The data rectangle a drag between two pane points spans.
  Rect dataRectBetween(QPointF first, QPointF second) const {
    // Goes through the same steps as the pane: widget to front layer, front layer to map view, map
    // view to data. The corners are converted before the rectangle is built, as the layer's axes
    // need not run the way the widget's do.
    DrawContainer& front = *pane_->viewOfFrontSelection();
    const QPointF a = front.viewPointFromWidget(first);
    const QPointF b = front.viewPointFromWidget(second);
    // Smallest corner and absolute differences, so a drag to the left or upwards gives the same
    // rectangle as its reverse.
    const Rect spanned{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
    return pane_->coordinates().dataRectFromMapView(pane_->coordinates().mapViewRectFromPaneView(spanned));
  }
  // The sum's text is kept under a key of its own among the managed elements, apart from the list
  // that drawElements returns. Null means there is no entry, or that the entry is not a single
  // primitive.
  std::shared_ptr<DrawPrimitive> sumLabel() const {
    auto& managed = pane_->viewOfFrontSelection()->managedDrawElements();
    const auto found = managed.find(Map_Display::intensitySumKey);
    if (found == managed.end()) return nullptr;
    const auto* single = std::get_if<std::shared_ptr<Drawable>>(&found->second);
    return single != nullptr ? std::dynamic_pointer_cast<DrawPrimitive>(*single) : nullptr;
  }
  // Null when no sheet is open and also when the current sheet is something else, such as a file
  // panel, so a non-null result proves that an alert is showing.
  Alert* shownAlert() const { return dynamic_cast<Alert*>(SheetQueue::forWindow(pane_->window()).currentSheet()); }
  // Replaces the starter on the current pane. A test that calls shownPane again has to call this
  // again, or the new pane would use its own way of summing.
  void useFakeSums() {
    pane_->measuring().setIntensitySumStarter([this](const MapRect& rect, MapDisplayMeasuring::SumDelivery deliver) {
      auto operation = std::make_shared<BlockOperation>([] {});
      sums_.push_back(FakeSum{rect, std::move(deliver), operation});
      // The caller gets the same operation that sums_ keeps, so a cancel by the gesture is visible
      // through the test's copy.
      return operation;
    });
  }

  GestureTimers timers_;
  // Seconds on a clock that starts at zero and moves when a test or a helper moves it.
  double now_ = 0.0;
  Map_Display* pane_ = nullptr;
  // Collects requests for the whole test, across panes too, so expected sizes count the sums
  // started earlier.
  std::vector<FakeSum> sums_;
  // Declared before exportActions_, which takes a reference to it; members are built in this order
  // and destroyed in reverse.
  std::vector<std::string> log_;
  ProgressOnlyExportActions exportActions_{log_};
  TemporaryFolder folder_;
};

// Shift and the time between press and release together decide what becomes of the two areas
// present before. Long with Shift keeps them, 2 + 1 = 3; quick with Shift drops them, leaving 1.
// Without Shift they go in any case, and a click without a move adds nothing.
TEST_F(MapPaneGesturesTest, SelectionAreasFollowShiftAndTheThreeTenthsOfASecondRule) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  struct Case {
    const char* what;
    Qt::KeyboardModifiers keys;
    double seconds;
    bool moves;
    std::size_t areas;  // afterwards; the new one last when it was drawn
    bool hidden;
  };
  const Case cases[] = {
      {"a plain drag replaces the areas", Qt::NoModifier, 0.5, true, 1, false},
      {"a Shift drag held long adds its area", Qt::ShiftModifier, 0.5, true, 3, false},
      {"a Shift drag released within 0.3 s keeps only its area", Qt::ShiftModifier, 0.2, true, 1, false},
      {"a long plain click removes them and hides the layer", Qt::NoModifier, 0.5, false, 0, true},
      {"a quick plain click removes them, the layer stays shown", Qt::NoModifier, 0.2, false, 0, false},
  };
  const QPointF from = inMap(0.2, 0.3);
  const QPointF to = inMap(0.5, 0.6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the same two areas back for each case. Adding them also shows the layer again after the
    // case that hid it.
    pane_->selections().removeAllSelections();
    pane_->selections().addSelectionFromXToXFromYToY(401, 402, 1, 2);
    pane_->selections().addSelectionFromXToXFromYToY(403, 404, 3, 4);
    // A copy, since the drag below changes the container's list. It copies pointers, so the
    // comparison further down checks that the old areas are the same objects and not equal new
    // ones.
    const DrawContainer::Drawables before = pane_->viewOfMapSelection()->drawElements();
    // Equal ends make drag send a press and a release without a move, which is the click of the
    // last two cases.
    drag(from, c.moves ? to : from, c.keys, c.seconds);
    const DrawContainer::Drawables& after = pane_->viewOfMapSelection()->drawElements();
    ASSERT_EQ(after.size(), c.areas);
    EXPECT_EQ(pane_->viewOfMapSelection()->isHidden(), c.hidden);
    if (c.areas == 3) {
      EXPECT_EQ(after[0], before[0]);
      EXPECT_EQ(after[1], before[1]);
    }
    if (c.areas > 0) {
      // The new area is appended, so back() finds it whether the old ones were kept or not.
      const auto area = std::dynamic_pointer_cast<DrawElement>(after.back());
      ASSERT_NE(area, nullptr);
      // The area's path is held in data coordinates, which is why its bounds can be compared with
      // the data rectangle of the drag without converting them back.
      const QRectF drawn = std::get<BezierPath>(area->graphic()).path.boundingRect();
      const Rect expected = dataRectBetween(from, to);
      EXPECT_NEAR(drawn.left(), expected.x, 1e-6);
      EXPECT_NEAR(drawn.top(), expected.y, 1e-6);
      EXPECT_NEAR(drawn.width(), expected.width, 1e-6);
      EXPECT_NEAR(drawn.height(), expected.height, 1e-6);
      EXPECT_TRUE(area->fillBezierPath());
      EXPECT_DOUBLE_EQ(area->color()->components()->alpha, 0.6);
    }
  }
}

TEST_F(MapPaneGesturesTest, AddedSelectionsTakeEitherOrderAndRemovingThemHidesTheLayer) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  EXPECT_TRUE(pane_->viewOfMapSelection()->isHidden()) << "a new pane has no areas";
  // Both ends are given in descending order, yet the rectangle starts at the smaller values: x 403
  // with width 406 - 403 = 3, y 4 with height 12 - 4 = 8.
  pane_->selections().addSelectionFromXToXFromYToY(406, 403, 12, 4);
  pane_->selections().addSelectionFromXToXFromYToY(403, 406, 4, 12);
  const DrawContainer::Drawables& areas = pane_->viewOfMapSelection()->drawElements();
  ASSERT_EQ(areas.size(), 2u) << "overlapping areas are kept, not merged";
  const auto first = std::dynamic_pointer_cast<DrawElement>(areas[0]);
  const auto second = std::dynamic_pointer_cast<DrawElement>(areas[1]);
  EXPECT_EQ(std::get<BezierPath>(first->graphic()).path.boundingRect(), QRectF(403, 4, 3, 8));
  // The second call names the same rectangle in ascending order, so equal paths show that the
  // order of the ends leaves no trace.
  EXPECT_EQ(std::get<BezierPath>(first->graphic()).path, std::get<BezierPath>(second->graphic()).path);
  EXPECT_FALSE(pane_->viewOfMapSelection()->isHidden());

  pane_->selections().removeAllSelections();
  EXPECT_TRUE(pane_->viewOfMapSelection()->drawElements().empty());
  EXPECT_TRUE(pane_->viewOfMapSelection()->isHidden());
  pane_->selections().addSelectionFromXToXFromYToY(401, 402, 1, 2);
  EXPECT_FALSE(pane_->viewOfMapSelection()->isHidden()) << "the next area shows the layer again";
}

// Works through a history of three entries. Four zooms leave left[3], left[2] and left[1] on the
// stack, since left[0] falls out; three double clicks bring those back in that order, and a fourth
// finds the history empty and falls back on the whole map.
TEST_F(MapPaneGesturesTest, ZoomsFillTheHistoryAndDoubleClicksGoBackUntilTheWholeMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  const Rect whole = manager->displayedDataBounds();
  std::vector<Rect> announced;
  // The subscription is held in a local, and it listens to this pane's map view alone, so
  // notifications posted by other maps do not reach the list.
  Subscription termination = NotificationCenter::defaultCenter().addObserver(
      std::string(MapView_DisplayManager::dataExtractionTermination), pane_->viewOfMap(), [&](const Notification& note) {
        const Value* range = note.userInfo.find(std::string(MapView_DisplayManager::dataRangeOfInterestKey));
        announced.push_back(MapDataExtraction::dataRangeOfValue(range));
      });

  // Four zooms, each into the middle of what is shown; each pushes the map data it leaves.
  std::vector<ChromatogramMapDataDictionary> left;
  // Starts with the whole map, so the first zoom too has a former range to be compared with.
  std::vector<Rect> shown{whole};
  for (int zoom = 0; zoom < 4; ++zoom) {
    // Noted before the drag, because the zoom is expected to push exactly this dictionary to the
    // front of the stack.
    left.push_back(manager->mapData());
    // From 0.2 to 0.8 in both directions keeps the middle 60 percent, so the width has to shrink
    // each time.
    drag(inMap(0.2, 0.2), inMap(0.8, 0.8), Qt::AltModifier);
    ASSERT_TRUE(extractionsDone(*manager));
    shown.push_back(manager->displayedDataBounds());
    EXPECT_LT(shown.back().width, shown[shown.size() - 2].width) << "zoom " << zoom;
    EXPECT_EQ(manager->mapDataStack().front(), left.back()) << "zoom " << zoom;
  }
  EXPECT_EQ(manager->mapDataStack()[1], left[2]);
  EXPECT_EQ(manager->mapDataStack()[2], left[1]) << "the fourth zoom dropped the oldest entry";

  for (int step = 0; step < 3; ++step) {
    // Emptied at each step so that front() is the first range announced for this double click and
    // not one from the last.
    announced.clear();
    // Step 0 expects left[3], step 1 left[2] and step 2 left[1]: last pushed, first shown.
    const Rect expected = rectOfMapRect(*left[3 - step].xyRange);
    doubleClick(inMap(0.5, 0.5));
    ASSERT_TRUE(extractionsDone(*manager));
    ASSERT_FALSE(announced.empty()) << "step " << step;
    EXPECT_EQ(announced.front(), expected) << "step " << step << ": the range about to show is announced first";
    EXPECT_EQ(manager->displayedDataBounds(), expected) << "step " << step;
  }
  // Used entries are replaced by empty dictionaries, so an empty front, and not an empty stack,
  // marks a history that is used up.
  EXPECT_TRUE(manager->mapDataStack().front() == ChromatogramMapDataDictionary{});
  doubleClick(inMap(0.5, 0.5));
  ASSERT_TRUE(extractionsDone(*manager));
  EXPECT_EQ(manager->displayedDataBounds(), whole) << "with the history used up the whole map shows";
}

TEST_F(MapPaneGesturesTest, AZoomPushesTheMapDataOfEveryMapLinkedToThisOne) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  // Made directly and not with shownPane, which would make the partner the target of the mouse
  // helpers. It has a size of its own, so following the zoom does not depend on equal views.
  auto partner = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
  partner->setScreenPixelsSource([] { return screen; });
  partner->view()->resize(400, 300);
  partner->view()->show();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  ASSERT_TRUE(extractionsDone(*partner));
  std::shared_ptr<Link> link = Link::make(manager.get(), partner.get());
  ASSERT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::MapMap), true));
  // Taken after linking and before the zoom, so it is the state the partner is about to leave. The
  // drag touches only the other pane, so finding it on the partner's stack shows that the push
  // crossed the link.
  const ChromatogramMapDataDictionary partnersBefore = partner->mapData();

  drag(inMap(0.2, 0.2), inMap(0.6, 0.6), Qt::AltModifier);
  ASSERT_TRUE(extractionsDone(*manager));
  ASSERT_TRUE(extractionsDone(*partner));
  EXPECT_EQ(partner->mapDataStack().front(), partnersBefore);
  // The link has no shift, so the two ranges must be equal without any correction.
  EXPECT_EQ(partner->displayedDataBounds(), manager->displayedDataBounds()) << "the linked map follows the zoom";
  link->unregister();
}

TEST_F(MapPaneGesturesTest, TheZoomFrameIsTheGesturesOwnAndAClickStillPushesTheHistory) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  DrawContainer& front = *pane_->viewOfFrontSelection();
  // Something already in the front layer that is not the gesture's. It must keep its place while
  // the frame is drawn and still be there when the frame goes.
  auto foreign = std::make_shared<DrawPrimitive>();
  front.setDrawElements({foreign});
  struct Case {
    const char* what;
    Qt::KeyboardModifiers keys;
    bool keepsProportions;  // the frame has the map region's; else as dragged
  };
  const Case cases[] = {{"Option", Qt::AltModifier, false}, {"Option and Shift", Qt::AltModifier | Qt::ShiftModifier, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The region of now: the axes of a zoomed map take the room their labels need.
    const Rect region = pane_->coordinates().mapRegionInPaneView();
    now_ += 10.0;
    const QPointF from = inMap(0.1, 0.2);
    // A wide, flat drag, 0.6 of the width by 0.2 of the height. Its proportions differ from the
    // region's, so a frame that has the region's must have been adjusted.
    const QPointF to = inMap(0.7, 0.4);
    mouse(QEvent::MouseButtonPress, from, c.keys);
    now_ += 0.2;
    mouse(QEvent::MouseMove, to, c.keys);
    // The point (2, 2) lies in the pane but outside the map. It is also where the button is
    // released below, and the zoom must still happen with the last frame drawn inside.
    mouse(QEvent::MouseMove, QPointF(2, 2), c.keys);  // outside the map: the frame stays
    mouse(QEvent::MouseButtonPress, to, c.keys, Qt::RightButton);
    // Three elements are the foreign one, the frame's fill and its outline. A right click that got
    // through, or a move that added a frame instead of replacing it, would change the number.
    ASSERT_EQ(front.drawElements().size(), 3u) << "the right button is swallowed";
    EXPECT_EQ(front.drawElements()[0], foreign);
    const auto fill = std::dynamic_pointer_cast<DrawPrimitive>(front.drawElements()[1]);
    const auto outline = std::dynamic_pointer_cast<DrawPrimitive>(front.drawElements()[2]);
    EXPECT_TRUE(fill->fillBezierPath());
    EXPECT_EQ(fill->color(), Color::sRGB(0.8, 0.8, 0.8, 0.4));
    EXPECT_FALSE(outline->fillBezierPath());
    EXPECT_EQ(outline->color(), Color::sRGB(0.2, 0.2, 0.2, 0.6));
    const QRectF frame = std::get<BezierPath>(outline->graphic()).path.boundingRect();
    if (c.keepsProportions) {
      EXPECT_NEAR(frame.width() / frame.height(), region.width / region.height, 1e-9);
    } else {
      // The drag ran from 0.1 to 0.7 of the region, so the frame is 0.6 of its width; the
      // tolerance of one pixel leaves room for rounding to the pixel grid.
      EXPECT_NEAR(frame.width(), 0.6 * pane_->mapDisplayRegion().width(), 1.0);
    }
    // Read with the button still down: drawing the frame has not changed the map data, and this is
    // what the release has to push.
    const ChromatogramMapDataDictionary before = manager->mapData();
    mouse(QEvent::MouseButtonRelease, QPointF(2, 2), c.keys);
    ASSERT_TRUE(extractionsDone(*manager));
    EXPECT_EQ(front.drawElements(), DrawContainer::Drawables{foreign}) << "only the frame is taken out";
    EXPECT_EQ(manager->mapDataStack().front(), before);
  }

  // A click without a drag zooms on the empty rectangle: the map data is pushed all the same, and
  // the display manager widens the single point into a range it can show.
  const ChromatogramMapDataDictionary before = manager->mapData();
  now_ += 10.0;
  mouse(QEvent::MouseButtonPress, inMap(0.5, 0.5), Qt::AltModifier);
  mouse(QEvent::MouseButtonRelease, inMap(0.5, 0.5), Qt::AltModifier);
  ASSERT_TRUE(extractionsDone(*manager));
  EXPECT_EQ(manager->mapDataStack().front(), before);
  // The click spans no area, so a width and height above zero can only come from the widening.
  const Rect widened = manager->displayedDataBounds();
  EXPECT_GT(widened.width, 0.0);
  EXPECT_GT(widened.height, 0.0);
}

// Follows one measurement along the clock. A sum starts after the pointer has rested, a move makes
// a started sum stale and cancels it, and the next one waits until the cancelled one has reported
// its end. The rest is counted from the last move, so the times below matter as differences.
TEST_F(MapPaneGesturesTest, MeasuringShowsItsLabelsAndASumOnlyForTheRectangleStillShown) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  useFakeSums();
  DrawContainer& front = *pane_->viewOfFrontSelection();
  auto foreign = std::make_shared<DrawPrimitive>();
  front.setDrawElements({foreign});
  const Qt::KeyboardModifiers command = Qt::ControlModifier;
  const QPointF press = inMap(0.2, 0.7);
  // The time is set before the event, because the gesture reads the clock while it handles the
  // move and counts the rest from there.
  const auto moveTo = [&](double at, double fx) {
    now_ = at;
    mouse(QEvent::MouseMove, inMap(fx, 0.3), command);
  };
  // Moves the clock first and then lets the waiting checks run once; a check that asks to be
  // called again waits for the next checkAt.
  const auto checkAt = [&](double at) {
    now_ = at;
    timers_.runWaiting();
  };
  const QString calculating = QString::fromUtf8("\u2211: calculating");

  now_ = 0.0;
  mouse(QEvent::MouseButtonPress, press, command);
  EXPECT_EQ(front.drawElements().size(), 1u) << "a press alone draws nothing";
  moveTo(0.2, 0.5);
  // The foreign element plus seven of the gesture's own. The line is at 1, the label backgrounds
  // at 2 and 4 with their texts at 3 and 5, the rectangle at 6 and the sum's background at 7. The
  // sum's text is not in this list; sumLabel finds it by its key.
  ASSERT_EQ(front.drawElements().size(), 8u) << "the line, two labels with backgrounds, the rectangle, the sum's background";
  EXPECT_EQ(front.drawElements()[0], foreign);
  // Computed from press and pointer by the fixture, independently of the gesture, to be compared
  // with the rectangle handed to the sum.
  const Rect measured = dataRectBetween(press, inMap(0.5, 0.3));
  EXPECT_TRUE(textOf(front.drawElements()[3]).startsWith(QString::fromUtf8("\u2206x: ")));
  EXPECT_TRUE(textOf(front.drawElements()[5]).startsWith(QString::fromUtf8("\u2206y: ")));
  ASSERT_NE(sumLabel(), nullptr);
  EXPECT_EQ(textOf(sumLabel()), calculating);

  // A sum that takes seconds while the pointer keeps moving: every move makes it stale, and the
  // next starts only once the cancelled one has ended.
  checkAt(1.0);
  ASSERT_EQ(sums_.size(), 1u) << "the pointer rested 0.8 s";
  EXPECT_EQ(sums_[0].rect, (MapRect{measured.x, measured.y, measured.width, measured.height}));
  moveTo(1.3, 0.6);
  EXPECT_TRUE(sums_[0].operation->isCancelled()) << "a move cancels the running sum";
  // The last move was at 1.3, so 1.5 is 0.2 s of rest. At 2.0 it is 0.7 s, and then the unfinished
  // first sum is what holds the next one back.
  checkAt(1.5);
  EXPECT_EQ(sums_.size(), 1u) << "0.2 s of rest is not enough";
  checkAt(2.0);
  EXPECT_EQ(sums_.size(), 1u) << "the cancelled sum has not ended: no second one runs beside it";
  now_ = 2.2;
  sums_[0].deliver(std::nullopt);
  ASSERT_EQ(sums_.size(), 2u) << "the sum due starts once the cancelled one has ended";
  moveTo(2.4, 0.7);
  EXPECT_TRUE(sums_[1].operation->isCancelled());
  // The second sum was cancelled by the move at 2.4 but delivers a number all the same. That
  // number belongs to the former rectangle, so the label has to stay at "calculating".
  now_ = 3.0;
  sums_[1].deliver(111.0);
  EXPECT_EQ(textOf(sumLabel()), calculating) << "a stale sum is not shown";
  checkAt(3.0);
  ASSERT_EQ(sums_.size(), 3u);
  // No move came since this sum started, so its number is shown, rounded to five digits: 12345678
  // becomes 1.2346e7.
  sums_[2].deliver(12345678.0);
  EXPECT_EQ(textOf(sumLabel()), QString::fromUtf8("\u2211: 1.2346e7"));
  // Two more checks long after the last move. The rectangle is already summed, so neither may
  // start a fourth sum.
  checkAt(5.0);
  checkAt(5.5);
  EXPECT_EQ(sums_.size(), 3u) << "a resting pointer sums the same rectangle once";

  now_ = 6.0;
  mouse(QEvent::MouseButtonRelease, inMap(0.7, 0.3), command);
  EXPECT_EQ(front.drawElements(), DrawContainer::Drawables{foreign}) << "other feedback survives the measurement";
  EXPECT_EQ(sumLabel(), nullptr);
  // Either nothing waits any more, or the comma expression runs what is left and then checks that
  // the count is still 3. A late check may exist after the release but may not start a sum.
  EXPECT_TRUE(timers_.tasks.empty() || (timers_.runWaiting(), sums_.size() == 3u));
}

TEST_F(MapPaneGesturesTest, ASumEndingAfterTheReleaseOrWithoutAMapIsNeverShown) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  useFakeSums();
  const Qt::KeyboardModifiers command = Qt::ControlModifier;

  // A click held for seconds: the empty rectangle is summed once, and nothing shows it.
  now_ = 0.0;
  mouse(QEvent::MouseButtonPress, inMap(0.4, 0.4), command);
  // Several checks in a row without a move. The first that finds enough rest starts the sum, and
  // the later ones must not repeat it for the same empty rectangle.
  for (double at : {1.0, 1.5, 2.0, 2.5}) {
    now_ = at;
    timers_.runWaiting();
  }
  ASSERT_EQ(sums_.size(), 1u);
  EXPECT_EQ(sums_[0].rect, MapRect{});
  // A press without a move has drawn no labels, so a valid result finds nothing to write into and
  // must not create a label for itself.
  sums_[0].deliver(5.0);
  EXPECT_EQ(sumLabel(), nullptr);
  EXPECT_TRUE(pane_->viewOfFrontSelection()->drawElements().empty());
  mouse(QEvent::MouseButtonRelease, inMap(0.4, 0.4), command);

  // Released while the sum runs: it is cancelled, and its result, should it come, is dropped.
  now_ = 10.0;
  mouse(QEvent::MouseButtonPress, inMap(0.2, 0.2), command);
  now_ = 10.1;
  mouse(QEvent::MouseMove, inMap(0.6, 0.6), command);
  now_ = 11.0;
  timers_.runWaiting();
  ASSERT_EQ(sums_.size(), 2u);
  // Released with the sum not yet delivered. The gesture ends now, so the delivery that follows
  // arrives with no measurement left to show it.
  mouse(QEvent::MouseButtonRelease, inMap(0.6, 0.6), command);
  EXPECT_TRUE(sums_[1].operation->isCancelled());
  sums_[1].deliver(std::nullopt);
  EXPECT_EQ(sumLabel(), nullptr);
  EXPECT_TRUE(pane_->viewOfFrontSelection()->drawElements().empty());

  // A pane without a stored map measures but never sums.
  auto empty = shownPane(nullptr);
  useFakeSums();
  ASSERT_FALSE(pane_->measuring().canSumIntensities());
  now_ = 20.0;
  mouse(QEvent::MouseButtonPress, inMap(0.2, 0.2), command);
  now_ = 20.1;
  mouse(QEvent::MouseMove, inMap(0.6, 0.6), command);
  for (double at : {21.0, 21.5, 22.0}) {
    now_ = at;
    timers_.runWaiting();
  }
  // The label still appears and stays at "calculating", since the check for a stored map stops the
  // sum and not the drawing.
  ASSERT_NE(sumLabel(), nullptr);
  EXPECT_EQ(textOf(sumLabel()), QString::fromUtf8("\u2211: calculating"));
  // The two sums are those of the first pane; none was added by the checks at 21.0, 21.5 and 22.0.
  EXPECT_EQ(sums_.size(), 2u);
  mouse(QEvent::MouseButtonRelease, inMap(0.6, 0.6), command);
}

// Here the fake starter is not installed, so the pane's own sum runs. Time and timers are still
// the test's, but the result arrives from the background.
TEST_F(MapPaneGesturesTest, TheStoredSumIsComputedInTheBackgroundAndShown) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  const Qt::KeyboardModifiers command = Qt::ControlModifier;
  now_ = 0.0;
  // Nearly the whole map, from the bottom left to the top right, a hundredth inside the edges so
  // that both points lie in the map region.
  mouse(QEvent::MouseButtonPress, inMap(0.01, 0.99), command);
  now_ = 0.1;
  mouse(QEvent::MouseMove, inMap(0.99, 0.01), command);
  now_ = 1.0;
  timers_.runWaiting();
  // Lets the event loop run while it waits, since a result from the background needs it to reach
  // the label.
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(sumLabel()) != QString::fromUtf8("\u2211: calculating"); },
                              guiWaitLimitMs));
  // The same rectangle summed at once on this thread gives the number shown (to its 5 digits).
  const float expected = pane_->measuring().calculateDataValuesFromSelection(
      pane_->coordinates().mapViewRectFromPaneView(pane_->viewOfFrontSelection()->viewRectFromWidget(
          QRectF(inMap(0.01, 0.01), inMap(0.99, 0.99))))).intensitySum;
  EXPECT_GT(expected, 0.0F) << "the three ions lie inside";
  const QString shown = textOf(sumLabel());
  ASSERT_TRUE(shown.startsWith(QString::fromUtf8("\u2211: ")));
  bool isNumber = false;
  // The sum sign, the colon and the space are three QChars, so mid(3) is the bare number.
  const double value = shown.mid(3).toDouble(&isNumber);
  ASSERT_TRUE(isNumber) << shown.toStdString();
  // Five significant digits round by at most half a unit in the last place, a relative error of up
  // to 0.00005, which is why 1e-4 is enough.
  EXPECT_NEAR(value, expected, 1e-4 * expected) << shown.toStdString();
  mouse(QEvent::MouseButtonRelease, inMap(0.99, 0.01), command);
}

TEST_F(MapPaneGesturesTest, ExportsTellWhyTheyCannotRunAndCloseTheirProgressFirst) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  run->setChromatogramName("run A");
  useScriptedFills();
  // Set before the pane is made, so the pane finds the recording exports in its environment.
  paneEnvironment.exportActions = &exportActions_;
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  SheetQueue& sheets = SheetQueue::forWindow(pane_->window());

  // The menu's "Export as mzML..." hands the run to the application's export.
  pane_->generateContextMenu();
  // The entry is taken by its position; the check of its text below tells a changed menu order
  // apart from an export that fails.
  QAction* mzML = pane_->contextMenu()->actions().at(8);
  ASSERT_EQ(mzML->text(), QStringLiteral("Export as mzML..."));
  ASSERT_TRUE(mzML->isEnabled());
  mzML->trigger();
  EXPECT_EQ(exportActions_.exportedRuns, std::vector<Chromatogram*>{run}) << "mzML goes to the application's export";

  // A run without fragment spectra: the alert names it in quotes and no panel opens.
  pane_->exports().exportMascotMGFFile();
  Alert* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alertStyle(), Alert::Style::critical);
  EXPECT_EQ(alert->messageText(), QStringLiteral("The fragment spectrum list can not be exported."));
  EXPECT_EQ(alert->informativeText(), QStringLiteral("No fragment spectra for the chromatogram \"run A\" found."));
  alert->done(1000);
  EXPECT_TRUE(sheets.isEmpty());

  // An export that cannot start: the progress window closes before the warning comes.
  const std::filesystem::path unwritable = folder_.path() / "missing" / "run.mgf";
  // Alerts are noted in the log the progress windows use, which makes the order of the two visible
  // in one list.
  sheets.setSheetShownHandler([this](QDialog*) { log_.push_back("alert"); });
  pane_->exports().exportMascotMGFFileTo(unwritable);
  // The log is compared as a whole and was never emptied, so this also shows that neither the mzML
  // export nor the refused one before opened a progress window.
  EXPECT_EQ(log_, (std::vector<std::string>{"progress shown", "progress closed", "alert"}));
  alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alertStyle(), Alert::Style::warning);
  EXPECT_EQ(alert->messageText(), QStringLiteral("Failure in exporting the Mascot mgf file."));
  EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("Reason: "))) << alert->informativeText().toStdString();
  alert->done(1000);
  // The handler captures the fixture, so it is taken off the queue as soon as the order has been
  // checked.
  sheets.setSheetShownHandler(nullptr);
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(MapPaneGesturesTest, TheSpectrumDescriptionIsWrittenOnOkAndAFailureIsTold) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  SheetQueue& sheets = SheetQueue::forWindow(pane_->window());
  const std::filesystem::path folder = folder_.path();

  // A cancelled panel writes nothing.
  pane_->exports().saveSpectrumModel();
  auto* panel = qobject_cast<QFileDialog*>(sheets.currentSheet());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("dataModel"));
  // Rejecting stands for the Cancel button. The folder is checked right after, while nothing else
  // has been written to it.
  panel->reject();
  EXPECT_TRUE(sheets.isEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  const std::filesystem::path file = folder / "models.dataModel";
  EXPECT_TRUE(pane_->exports().saveSpectrumModelTo(file));
  Expected<SpectrumModelFileContents> read = SpectrumModelFile::read(file);
  ASSERT_TRUE(read.has_value()) << read.error().description();
  // The file holds a spectrum model exactly when the run has one; a run without a model is still
  // written and read back without an error.
  EXPECT_EQ(read->spectrumModel.has_value(), run->spectrumModel() != nullptr);

  // A failure is told in two ways, by the return value for the caller and by an alert for the
  // user.
  EXPECT_FALSE(pane_->exports().saveSpectrumModelTo(folder / "missing" / "models.dataModel"));
  Alert* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alertStyle(), Alert::Style::critical);
  EXPECT_EQ(alert->messageText(), QStringLiteral("Could not save the spectrum description."));
  EXPECT_FALSE(alert->informativeText().isEmpty());
  alert->done(1000);
}

TEST_F(MapPaneGesturesTest, ADoubleClickCancelsTheRunningExtractionBeforeItGoesBack) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run);
  ASSERT_TRUE(extractionsDone(*manager));
  // The whole map's data, which becomes the older of two entries once the second zoom pushes its
  // own.
  const ChromatogramMapDataDictionary first = manager->mapData();
  drag(inMap(0.2, 0.2), inMap(0.8, 0.8), Qt::AltModifier);
  ASSERT_TRUE(extractionsDone(*manager));

  // Holds the fills back so that the second zoom stays unfinished. The test must not wait for
  // extractions until the gate is open again, as they could not end.
  closeGate();
  drag(inMap(0.3, 0.3), inMap(0.6, 0.6), Qt::AltModifier);
  const std::shared_ptr<MapDataFilling> running = manager->currentDataExtractionOperation();
  ASSERT_NE(running, nullptr) << "the second zoom's map is still being read";
  // The second zoom pushed this before its own data was read, so the stack is now former, then
  // first.
  const ChromatogramMapDataDictionary former = manager->mapDataStack().front();
  doubleClick(inMap(0.5, 0.5));
  EXPECT_TRUE(running->isCancelled());
  // True while the gate is still closed: the data comes from the history and needs no new reading.
  // The double click takes former off the stack, and first moves to the front.
  EXPECT_EQ(manager->mapData(), former);
  EXPECT_EQ(manager->mapDataStack().front(), first) << "the history moved up by one";
  openGate();
  ASSERT_TRUE(extractionsDone(*manager));
  EXPECT_EQ(manager->displayedDataBounds(), rectOfMapRect(*former.xyRange));
}

TEST_F(MapPaneGesturesTest, TheMGFPanelProposesTheRunsNameAndACancelExportsNothing) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(20, 0.1, 0.1);
  spec.grid = MzGrid{400.0, 0.01, 200};
  spec.ions = {SyntheticIon{.mz = 401.0, .apexTime = 1.0, .timeSigma = 0.3, .fragments = {{150.0, 0.5}}}};
  // This is what sets the run apart from threePeakRun, which has no fragment spectra and gets the
  // alert instead of the panel.
  spec.fragmentSpectra = true;
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  built->run->setChromatogramName("run B");
  save();
  useScriptedFills();
  paneEnvironment.exportActions = &exportActions_;
  auto manager = shownPane(built->run);
  ASSERT_TRUE(extractionsDone(*manager));
  SheetQueue& sheets = SheetQueue::forWindow(pane_->window());

  pane_->exports().exportMascotMGFFile();
  auto* panel = dynamic_cast<QFileDialog*>(sheets.currentSheet());
  ASSERT_NE(panel, nullptr) << "a run with fragment spectra gets the panel";
  EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("mgf"));
  ASSERT_FALSE(panel->selectedFiles().isEmpty());
  EXPECT_TRUE(panel->selectedFiles().first().contains(QStringLiteral("run B"))) << panel->selectedFiles().first().toStdString();
  panel->reject();
  EXPECT_TRUE(sheets.isEmpty());
  // An empty log shows that the progress window belongs to the export itself and not to the panel
  // that asks for the file.
  EXPECT_TRUE(log_.empty()) << "no progress window for a cancelled panel";
}

// Draws with real map data where the other tests use scripted fills, and checks a few pixels of
// the grabbed picture. The sum is still the test's own, so the label's text is known.
TEST_F(MapPaneGesturesTest, PicturesOfSelectionAreasAZoomFrameAndAMeasurementWithItsSum) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  RegisteredRunOperations operations(delegate_.services());
  auto manager = shownPane(run);
  // Waits for the map data itself before the extraction check, because a picture taken without it
  // would show no map under the areas.
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager->mapData().mapData != nullptr; }, guiWaitLimitMs));
  ASSERT_TRUE(extractionsDone(*manager));
  useFakeSums();
  pane_->selections().addSelectionFromXToXFromYToY(401.0, 403.0, 3.0, 7.0);
  pane_->selections().addSelectionFromXToXFromYToY(407.0, 409.5, 13.0, 18.0);
  // Finds the pixel for a data point. The map view counts y from the bottom and the picture from
  // the top, so the height minus y is used: in a view 400 high, y 100 lies in row 300 below the
  // region's top.
  const auto pixelOf = [this](const QImage& picture, double mz, double minutes) {
    const QPointF inView = pane_->viewOfMap()->dataToViewTransformation().map(QPointF(mz, minutes));
    const QPoint at = pane_->mapDisplayRegion().topLeft() +
                      QPoint(static_cast<int>(inView.x()), static_cast<int>(pane_->viewOfMap()->height() - inView.y()));
    return picture.pixel(at);
  };
  const QColor selected = NamedColors::color(NamedColor::selectedTextBackgroundColor);

  // A zoom frame in the middle of its drag.
  now_ += 10.0;
  const QPointF from = inMap(0.3, 0.3);
  const QPointF to = inMap(0.6, 0.5);
  mouse(QEvent::MouseButtonPress, from, Qt::AltModifier);
  now_ += 0.2;
  mouse(QEvent::MouseMove, to, Qt::AltModifier);
  QImage picture = pane_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(picture, "map-gestures-zoom");
  // The point (402, 4) lies inside the first area, which spans 401 to 403 by 3 to 7.
  const QRgb area = pixelOf(picture, 402.0, 4.0);
  EXPECT_GT(qBlue(area), qRed(area) + 20) << "an area is tinted in the selection colour";
  EXPECT_NEAR(qBlue(area), selected.blue(), 80);
  // Halfway through the drag, at (0.45, 0.4) of the region, against a point at (0.8, 0.8) beyond
  // the frame. The + 1 in the check lets equal greys pass.
  const QRgb insideFrame = picture.pixel(((from + to) / 2.0).toPoint());
  const QRgb outsideFrame = picture.pixel(inMap(0.8, 0.8).toPoint());
  EXPECT_LT(qGray(insideFrame), qGray(outsideFrame) + 1) << "the frame's fill is a light grey veil";
  // Samples the frame's left edge at half its height, away from the corners.
  EXPECT_LT(qGray(picture.pixel(QPoint(static_cast<int>(from.x()), static_cast<int>((from.y() + to.y()) / 2)))), 200)
      << "the frame's outline is dark";
  mouse(QEvent::MouseButtonRelease, to, Qt::AltModifier);
  // The release zooms, so the new map has to be in place before the measurement starts on it.
  ASSERT_TRUE(extractionsDone(*manager));

  // A measurement with its sum shown.
  now_ += 10.0;
  mouse(QEvent::MouseButtonPress, inMap(0.2, 0.8), Qt::ControlModifier);
  now_ += 0.1;
  mouse(QEvent::MouseMove, inMap(0.6, 0.35), Qt::ControlModifier);
  // One second after the last move is longer than the rest a sum needs, so the single run of the
  // timers starts it.
  now_ += 1.0;
  timers_.runWaiting();
  ASSERT_EQ(sums_.size(), 1u);
  sums_[0].deliver(2.5e6);
  ASSERT_NE(sumLabel(), nullptr);
  picture = pane_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(picture, "map-gestures-measure");
  // The label boxes: the background just inside each box's corner is the text background.
  const QColor background = NamedColors::color(NamedColor::textBackgroundColor);
  DrawContainer& front = *pane_->viewOfFrontSelection();
  // No foreign element is in the layer here, so the positions are one lower than in the measuring
  // test: the backgrounds of the two labels at 1 and 3, the sum's at 6.
  for (std::size_t index : {1u, 3u, 6u}) {
    const auto box = std::dynamic_pointer_cast<DrawPrimitive>(front.drawElements()[index]);
    ASSERT_NE(box, nullptr);
    const QRectF inWidget = front.widgetRectFromView(box->bounds());
    // Two pixels in from the corner, clear of the box's edge and before the text begins; the
    // tolerance of 8 allows for what shows through or is blended.
    const QRgb corner = picture.pixel(inWidget.topLeft().toPoint() + QPoint(2, 2));
    EXPECT_NEAR(qRed(corner), background.red(), 8) << "box " << index;
    EXPECT_NEAR(qGreen(corner), background.green(), 8) << "box " << index;
  }
  EXPECT_TRUE(textOf(sumLabel()).startsWith(QString::fromUtf8("\u2211: 2.5e6")));
  mouse(QEvent::MouseButtonRelease, inMap(0.6, 0.35), Qt::ControlModifier);
}

}  // namespace
}  // namespace tessivane::testing
