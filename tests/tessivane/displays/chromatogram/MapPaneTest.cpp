// Tests of the map pane: its parts placed around the map for the pane's size, the title strip, the
// wheel that slides the image and draws the map anew once it rests, the action a press in the map
// starts, and a picture of the pane.
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapPaneLayout.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane::testing {
namespace {

// Keeps the tasks; the test runs them when it chooses.
class RecordingScheduler final : public DelayedTaskScheduler {
public:
  // Nothing here runs by itself: the delay is noted and the task waits until the test calls
  // runWaiting. Both lists grow together, so entry i of delays belongs to entry i of tasks until a
  // batch is taken out.
  void scheduleAfter(std::chrono::nanoseconds delay, Task task) override {
    delays.push_back(delay);
    tasks.push_back(std::move(task));
  }
  // Runs the tasks waiting now (not those they schedule); how many ran.
  std::size_t runWaiting() {
    // The batch is taken out first because a running task may call scheduleAfter, which appends to
    // tasks; looping over tasks itself would then walk a vector that reallocates.
    std::vector<Task> waiting = std::move(tasks);
    // Leaves an empty list for what the batch schedules, whatever the move left behind.
    tasks.clear();
    for (Task& task : waiting) task();
    // Counts the batch taken at the start. A task that schedules itself again therefore counts
    // once here and once more in the next call.
    return waiting.size();
  }
  // Keeps growing across runWaiting, which empties tasks alone. A test that counts the delays of
  // one step has to clear this list first.
  std::vector<std::chrono::nanoseconds> delays;
  std::vector<Task> tasks;
};

// A map pane that notes the actions a press in its map starts.
class ActionRecordingMapDisplay : public Map_Display {
public:
  using Map_Display::Map_Display;
  // In the order of the calls, so a test can check both which action ran and that no second one
  // followed.
  std::vector<std::string> actions;

protected:
  // The overrides replace the map's own actions: they note a name and return no gesture, so a
  // press changes nothing in the map and the next case starts from the same view.
  std::unique_ptr<Gesture> actionMouseDownInMapRegion_(const GestureEvent&) override { return noted("select"); }
  // Returns nothing, unlike the other press actions, so the null gesture from noted is dropped.
  void actionMouseDownInMapRegion_DoubleClick(const GestureEvent&) override { noted("former view"); }
  std::unique_ptr<Gesture> actionMouseDownInMapRegion_Alt(const GestureEvent&) override { return noted("zoom"); }
  std::unique_ptr<Gesture> actionMouseDownInMapRegion_AltShift(const GestureEvent&) override {
    return noted("proportional zoom");
  }
  std::unique_ptr<Gesture> actionMouseDownInMapRegion_Cmd(const GestureEvent&) override { return noted("measure"); }
  std::unique_ptr<Gesture> actionMouseDownInMapRegion_AltCmd(const GestureEvent&) override {
    return noted("chromatogram or spectrum");
  }
  // Called for a click on a map that shows markers. As with the double click, there is no gesture
  // to hand back.
  void actionClickInMapRegionWithIonsDisplayed(const GestureEvent&) override { noted("marker click"); }

private:
  // Returns a null gesture so that an override can note its name and return in one statement.
  std::unique_ptr<Gesture> noted(std::string action) {
    actions.push_back(std::move(action));
    return nullptr;
  }
};

// Makes the recording pane in place of the usual one, so that the tests reach it through the
// ordinary path of manager and view.
class ActionRecordingMapManager : public Map_DisplayManager {
public:
  // The scheduler is kept by reference and handed on to the pane, so it has to outlive this
  // manager.
  ActionRecordingMapManager(std::string nib, Chromatogram* run, DelayedTaskScheduler& scheduler)
      : Map_DisplayManager(std::move(nib), run), scheduler_(scheduler) {}

protected:
  // Gives the pane the test's scheduler directly, so that delayed work of a press lands in the
  // same lists the test reads.
  DisplayPane* makeView() override { return new ActionRecordingMapDisplay(*this, scheduler_); }

private:
  DelayedTaskScheduler& scheduler_;
};

// Shows a map pane on a run and sends it events directly. Delayed work goes to scheduler_, so a
// test decides when a waiting period is over instead of sleeping through it.
class MapPaneTest : public MapViewWorld {
protected:
  void SetUp() override {
    MapViewWorld::SetUp();
    // Has to be set before a pane is made, since the tests pass this environment to makeManager.
    paneEnvironment.delayedTasks = &scheduler_;  // the panes' delayed work waits for the test
  }
  // Returns the manager and leaves its view in pane_. Calling it again points pane_ at the new
  // view, so a test that needs the earlier pane must keep its own pointer.
  std::shared_ptr<Map_DisplayManager> shownPane(Chromatogram* run, int width, int height) {
    auto manager = makeManager<Map_DisplayManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run);
    manager->setScreenPixelsSource([] { return screen; });
    pane_ = dynamic_cast<Map_Display*>(manager->view());
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // do not compile in a function that returns one.
    EXPECT_NE(pane_, nullptr);
    pane_->resize(width, height);
    pane_->show();
    return manager;
  }

  // An 800 x 500 pane of a three-peak run whose whole map has been filled.
  std::shared_ptr<Map_DisplayManager> shownThreePeakPane() {
    // The checks in here record a failure but do not stop the caller, which is why tests using
    // this helper ask HasFailure() right after it.
    Chromatogram* run = threePeakRun();
    EXPECT_NE(run, nullptr);
    // Comes before the pane is made, so that the first filling of the map already uses the
    // scripted fills.
    useScriptedFills();
    auto manager = shownPane(run, 800, 500);
    EXPECT_TRUE(extractionsDone(*manager));
    return manager;
  }

  // The position is in the pane's coordinates. The pixels become the pixel delta and four times as
  // much the angle delta, so 10 pixels carry an angle of 40. With no scroll phase the event does
  // not tell when the turning ends. sendEvent delivers before it returns, so effects can be
  // checked on the next line.
  static void sendWheel(Map_Display& pane, QPointF at, QPoint pixels, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(at, pane.mapToGlobal(at), pixels, pixels * 4, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &event);
  }

  static void sendMouse(QWidget& pane, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {}) {
    // Qt reports the buttons held after the event: the left one is down for a press, and none is
    // for a release, though the event's own button is the left one in both.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, pane.mapToGlobal(at), Qt::LeftButton, held, modifiers);
    // Delivered straight to the pane, not to a child widget lying under the point.
    QApplication::sendEvent(&pane, &event);
  }

  RecordingScheduler scheduler_;
  // Null until shownPane runs. The tests with a recording pane make their manager themselves and
  // use a local pointer instead.
  Map_Display* pane_ = nullptr;
};

// The expected margins come from the axes' real label sizes through the layout rules, so this test
// checks where the parts are placed, not the formulas for the margins.
TEST_F(MapPaneTest, ThePartsLieAroundTheMapForThePanesSize) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  run->setChromatogramName("run");
  useScriptedFills();
  auto manager = shownPane(run, 800, 500);
  ASSERT_TRUE(extractionsDone(*manager));

  const Size xLabels = manager->xAxisDisplayManager().maxLabelSize();
  const Size yLabels = manager->yAxisDisplayManager().maxLabelSize();
  // Guards the numbers below: if the axes still reported 35 by 14, the margins would be worked out
  // from label sizes that predate the drawing.
  EXPECT_NE(xLabels, (Size{35.0, 14.0})) << "the axes were drawn before their sizes were used";
  const double yAxisWidth = yAxisWidthForLabels({yLabels.width, yLabels.height});
  const double xAxisHeight = xAxisHeightForLabels({xLabels.width, xLabels.height});
  const QRect map = pane_->mapDisplayRegion();
  EXPECT_EQ(map.left(), yAxisWidth);
  EXPECT_EQ(map.top(), 37);
  // QRect::right() is left + width - 1, the last pixel inside, so 1 is added to get the edge. In a
  // pane 800 wide that edge lies at 760. The bottom edge below is treated the same way.
  EXPECT_EQ(map.right() + 1, 800 - 40);
  EXPECT_EQ(map.bottom() + 1, 500 - xAxisHeight);
  EXPECT_EQ(pane_->viewOfMap()->size(), map.size());
  // The x axis view spans the full 800 pixels, so it also runs below the y axis and past the map's
  // right edge; the map covers just the part between.
  EXPECT_EQ(pane_->xAxisView()->geometry(), QRect(0, 500 - static_cast<int>(xAxisHeight), 800, xAxisHeight));
  // The y axis view starts at the pane's top, above the map's top at 37, and ends 25 pixels above
  // the pane's bottom.
  EXPECT_EQ(pane_->yAxisView()->geometry(), QRect(0, 0, yAxisWidth, 475));
  EXPECT_TRUE(pane_->titleStrip()->isVisible());
  EXPECT_EQ(pane_->titleStrip()->text(), QString::fromUtf8("\u25b8 run"));
  EXPECT_EQ(manager->displayedDataBounds(), manager->wholeRunBounds()) << "a new pane shows the whole run";

  // Only the width changes, from 800 to 60, so it is the width that hides the strip.
  pane_->resize(60, 500);
  EXPECT_FALSE(pane_->titleStrip()->isVisible()) << "a title wider than the pane is hidden";
}

// The texts an axis draws (tick labels, exponent, title) and where their anchors lie along it.
std::vector<std::pair<std::string, double>> axisTexts(const Axis_DisplayManager& axis) {
  std::vector<std::pair<std::string, double>> texts;
  // Keeps the drawing order, which the caller relies on to find the title last. Drawables that are
  // no DrawElement, elements whose graphic is not text, and empty texts are passed over. The
  // position is the data x for an x axis and the data y otherwise.
  for (const auto& drawable : axis.drawObjects())
    if (const auto* element = dynamic_cast<const DrawElement*>(drawable.get()))
      if (const auto* text = std::get_if<AttributedText>(&element->graphic()); text != nullptr && !text->string().empty())
        texts.emplace_back(text->string(), axis.typeOfAxis() == Axis_DisplayManager::xAxis ? element->dataX() : element->dataY());
  return texts;
}

// A zoomed map draws its axes for the range it shows: ticks across it and the title in its middle.
TEST_F(MapPaneTest, AZoomedMapLabelsItsAxesForTheRangeItShows) {
  auto manager = shownThreePeakPane();
  ASSERT_FALSE(HasFailure());
  // Both ranges are 2 wide, 402 to 404 in x and 5 to 7 in y, so the loop below can use from + 2.0
  // as the upper end for either axis.
  manager->drawMapFromXToXFromYToY(402.0, 404.0, 5.0, 7.0);
  ASSERT_TRUE(extractionsDone(*manager));
  for (const Axis_DisplayManager* axis : {&manager->xAxisDisplayManager(), &manager->yAxisDisplayManager()}) {
    const std::vector<std::pair<std::string, double>> texts = axisTexts(*axis);
    const double from = axis == &manager->xAxisDisplayManager() ? 402.0 : 5.0;
    ASSERT_GE(texts.size(), 4u) << axis->axisLabel() << ": three ticks or more and the title";
    for (const auto& [text, at] : texts) {
      // The 1e-9 allows for rounding in a tick at the very end of the range, such as one at 402
      // computed a hair below it.
      EXPECT_GE(at, from - 1e-9) << text;
      EXPECT_LE(at, from + 2.0 + 1e-9) << text;
    }
    // The title is drawn after the ticks, and its text has to be the axis label.
    EXPECT_EQ(texts.back().first, axis->axisLabel());
  }
}

// Follows one pan from the first small turn to the new map. While the wheel turns, just the
// picture's position changes; the displayed bounds change once a whole waiting period has passed
// without a turn.
TEST_F(MapPaneTest, TheWheelSlidesTheImageAndTheMapFollowsOnceItRests) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run, 800, 500);
  ASSERT_TRUE(extractionsDone(*manager));
  const Rect before = manager->displayedDataBounds();
  const QRect map = pane_->mapDisplayRegion();
  const QPointF inMap = QPointF(map.center());

  sendWheel(*pane_, inMap, QPoint(2, 0));
  EXPECT_EQ(pane_->viewOfMap()->pos(), QPoint(0, 0)) << "2 points move nothing yet";
  sendWheel(*pane_, inMap, QPoint(4, 0));
  // The 2 points that moved nothing are not lost: 2 + 4 = 6.
  EXPECT_EQ(pane_->viewOfMap()->pos(), QPoint(6, 0));
  sendWheel(*pane_, inMap, QPoint(0, 3), Qt::ShiftModifier);
  // The vertical 3 is added to the sideways 6, giving 9, and the picture's y stays 0.
  EXPECT_EQ(pane_->viewOfMap()->pos(), QPoint(9, 0)) << "with Shift the vertical wheel pans sideways";
  // Three wheel events share one waiting task; a pan that is already waiting does not schedule
  // another.
  ASSERT_EQ(scheduler_.delays.size(), 1u);
  EXPECT_EQ(scheduler_.delays.front(), std::chrono::milliseconds(250));
  EXPECT_EQ(manager->displayedDataBounds(), before) << "nothing is drawn while the wheel turns";

  // This task finds that the wheel turned after it was scheduled, so it schedules itself again
  // instead of drawing. The next runWaiting finds that second task.
  EXPECT_EQ(scheduler_.runWaiting(), 1u);  // the wheel turned during this period
  EXPECT_EQ(manager->displayedDataBounds(), before);
  EXPECT_EQ(scheduler_.runWaiting(), 1u);  // a full quiet period: the map follows
  ASSERT_TRUE(extractionsDone(*manager));
  // The offset returns to zero because the new map already holds the shift; keeping both would
  // show the pan twice.
  EXPECT_EQ(pane_->viewOfMap()->pos(), QPoint(0, 0));
  const Rect after = manager->displayedDataBounds();
  // Sliding the picture right brings smaller x values into view, hence the minus. Pixels become
  // data units by width over pixels: on a map 720 pixels wide showing 8 units, 9 pixels move the
  // range by 9 * 8 / 720 = 0.1.
  EXPECT_NEAR(after.x, before.x - 9.0 * before.width / map.width(), 1e-9);
  // A pan moves the window without resizing it, and a sideways one leaves y alone.
  EXPECT_DOUBLE_EQ(after.width, before.width);
  EXPECT_DOUBLE_EQ(after.y, before.y);
  EXPECT_TRUE(scheduler_.tasks.empty());
}

// The pinch (here the wheel turned with Ctrl, a notch a step of 0.1) scales the picture about the
// pointer while it lasts, and once the wheel rests draws the map for the window it scaled.
TEST_F(MapPaneTest, AWheelPinchZoomsTheMapAboutThePointerOnceItRests) {
  auto manager = shownThreePeakPane();
  ASSERT_FALSE(HasFailure());
  const Rect before = manager->displayedDataBounds();
  const QRect map = pane_->mapDisplayRegion();
  // A quarter across and half way down. A point off the centre in x tells zooming about the
  // pointer from zooming about the middle.
  const QPointF at(map.left() + map.width() / 4.0, map.top() + map.height() / 2.0);
  // The steps add up rather than multiply: 1 + 5 * 0.1 = 1.5, where multiplying would give about
  // 1.61.
  for (int notch = 0; notch < 5; ++notch) sendWheel(*pane_, at, QPoint(0, 10), Qt::ControlModifier);
  EXPECT_EQ(manager->displayedDataBounds(), before) << "nothing is drawn while the wheel turns";
  EXPECT_NEAR(pane_->viewOfMap()->width(), 1.5 * map.width(), 1.0) << "the picture is scaled";
  // Unlike the pan, each notch schedules a task of its own, so five are waiting. One run of them
  // is enough for the map to be drawn.
  EXPECT_EQ(scheduler_.runWaiting(), 5u);
  ASSERT_TRUE(extractionsDone(*manager));
  // The picture is back at the region's size, since the zoom now lies in the data window.
  EXPECT_EQ(pane_->viewOfMap()->size(), pane_->mapDisplayRegion().size());
  const Rect after = manager->displayedDataBounds();
  EXPECT_NEAR(after.width, before.width / 1.5, before.width * 1e-3);
  EXPECT_NEAR(after.height, before.height / 1.5, before.height * 1e-3);
  // The data value under the pointer stays put. With a window from 400 of width 12 the pointer is
  // at 403; after the zoom the width is 8, the start 401, and 401 + 8 / 4 is 403 again.
  EXPECT_NEAR(after.x + after.width / 4.0, before.x + before.width / 4.0, before.width * 1e-3) << "about the pointer";
  // Zooming by the wheel leaves an entry with a range at the front of the map data stack.
  EXPECT_TRUE(manager->mapDataStack().front().xyRange.has_value()) << "the former view is the history's";
}

TEST_F(MapPaneTest, TheWheelOutsideTheMapOrInAMagnifiedPaneDoesNotPanTheMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  struct Case {
    const char* what;
    bool overYAxis;
    bool magnified;
  };
  // Each case breaks one condition for a pan: the pointer is off the map, or the pane is magnified
  // while the pointer is on it.
  const Case cases[] = {{"over the y axis", true, false}, {"in a magnified pane", false, true}};
  for (const Case& c : cases) {
    // A new pane for each case, so the magnification of one cannot reach another. The scheduler is
    // shared, and the check for no tasks would also catch leftovers.
    auto manager = shownPane(run, 800, 500);
    ASSERT_TRUE(extractionsDone(*manager)) << c.what;
    if (c.magnified) pane_->paneMagnification().setCenteredAtPoint(2.0, Point{400, 250});
    const Rect before = manager->displayedDataBounds();
    const QPointF at = c.overYAxis ? QPointF(10, 200) : QPointF(pane_->mapDisplayRegion().center());
    // 30 points are well past the 6 that already move the picture in the pan test, so a missing
    // pan is not due to too small a turn.
    sendWheel(*pane_, at, QPoint(30, 30));
    // With no task waiting, no later redraw can shift the map either.
    EXPECT_TRUE(scheduler_.tasks.empty()) << c.what;
    EXPECT_EQ(pane_->viewOfMap()->pos(), QPoint(0, 0)) << c.what;
    EXPECT_EQ(manager->displayedDataBounds(), before) << c.what;
  }
}

TEST_F(MapPaneTest, APressInTheMapStartsTheActionOfItsKeysAndClicks) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager =
      makeManager<ActionRecordingMapManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run, scheduler_);
  manager->setScreenPixelsSource([] { return screen; });
  auto* pane = dynamic_cast<ActionRecordingMapDisplay*>(manager->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(800, 500);
  pane->show();
  ASSERT_TRUE(extractionsDone(*manager));
  double now = 0.0;
  // The clock reads now by reference, so the test sets the time between clicks by changing the
  // variable, which must live as long as the tracker may ask.
  pane->gestureTracker().setClock([&now] { return now; });
  const QPointF inMap = QPointF(pane->mapDisplayRegion().center());

  // Option is Alt and Command is Ctrl as the modifier map stands by default.
  struct Case {
    Qt::KeyboardModifiers keys;
    const char* action;
  };
  // Shift or Meta alone does not change the plain action. Alt with Shift wins over Alt with Ctrl
  // when all three are down, and Shift added to Ctrl still measures.
  const Case cases[] = {{Qt::NoModifier, "select"},
                        {Qt::ShiftModifier, "select"},
                        {Qt::MetaModifier, "select"},
                        {Qt::AltModifier, "zoom"},
                        {Qt::AltModifier | Qt::ShiftModifier, "proportional zoom"},
                        {Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, "proportional zoom"},
                        {Qt::AltModifier | Qt::ControlModifier, "chromatogram or spectrum"},
                        {Qt::ControlModifier | Qt::ShiftModifier, "measure"}};
  for (const Case& c : cases) {
    pane->actions.clear();
    now += 10.0;  // each press a click of its own
    sendMouse(*pane, QEvent::MouseButtonPress, inMap, c.keys);
    // Ends the press, so that the next case begins a new one.
    sendMouse(*pane, QEvent::MouseButtonRelease, inMap, c.keys);
    // Compares the whole list, so an extra action fails the case as much as a wrong one.
    EXPECT_EQ(pane->actions, std::vector<std::string>{c.action}) << c.action;
  }

  pane->actions.clear();
  now += 10.0;
  // The clock stands still between the two clicks, so the second counts as a double click,
  // although Alt is held as in the zoom case above.
  for (int click = 0; click < 2; ++click) {
    sendMouse(*pane, QEvent::MouseButtonPress, inMap, Qt::AltModifier);
    sendMouse(*pane, QEvent::MouseButtonRelease, inMap, Qt::AltModifier);
  }
  EXPECT_EQ(pane->actions, (std::vector<std::string>{"zoom", "former view"})) << "a second click restores, whatever the keys";

  pane->actions.clear();
  now += 10.0;
  // Five pixels left of the map at the same height as the presses above, so just the x position
  // takes it off the map.
  const QPointF onYAxis(pane->mapDisplayRegion().left() - 5.0, inMap.y());
  sendMouse(*pane, QEvent::MouseButtonPress, onYAxis);
  sendMouse(*pane, QEvent::MouseButtonRelease, onYAxis);
  EXPECT_TRUE(pane->actions.empty()) << "a press beside the map starts no map action";
}

// A press on a map with markers can mean a click on a marker or the start of a selection. The
// choice falls after 0.2 s, or at the release if that comes first, and the cases cover both orders
// of timer and release.
TEST_F(MapPaneTest, WithMarkersOnTheMapAPlainPressWaitsForItsReleaseToClickAMarker) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager =
      makeManager<ActionRecordingMapManager>(paneEnvironment, std::string(Map_DisplayManager::mapNib), run, scheduler_);
  manager->setScreenPixelsSource([] { return screen; });
  auto* pane = dynamic_cast<ActionRecordingMapDisplay*>(manager->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(800, 500);
  pane->show();
  ASSERT_TRUE(extractionsDone(*manager));
  double now = 0.0;
  pane->gestureTracker().setClock([&now] { return now; });
  const QPointF inMap = QPointF(pane->mapDisplayRegion().center());
  EXPECT_FALSE(pane->mapShowsMarkers());

  // A second pane to serve as the other end of the link; registering the marker link is what makes
  // the map count as showing markers.
  auto markers = makeManager<DisplayPane_DisplayManager>(paneEnvironment);
  std::shared_ptr<Link> link = Link::make(manager.get(), markers.get());
  ASSERT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::MarkerMap), false));
  EXPECT_TRUE(pane->mapShowsMarkers());

  struct Case {
    const char* what;
    double releaseAfter;
    bool timerFirst;
    const char* action;
  };
  // 0.15 s is under the limit, so the release clicks the marker. At 0.4 s the timer has run and
  // started the selection. At 0.25 s the timer is still waiting, and the release has to see from
  // the clock that the limit is past.
  const Case cases[] = {{"released within 0.2 s", 0.15, false, "marker click"},
                        {"held past 0.2 s", 0.4, true, "select"},
                        {"released late before the timer came", 0.25, false, "select"}};
  for (const Case& c : cases) {
    pane->actions.clear();
    // Drops what is left from the case before, so that the single delay checked below belongs to
    // this press.
    scheduler_.tasks.clear();
    scheduler_.delays.clear();
    now += 10.0;
    sendMouse(*pane, QEvent::MouseButtonPress, inMap);
    EXPECT_TRUE(pane->actions.empty()) << c.what << ": the press waits";
    ASSERT_EQ(scheduler_.delays.size(), 1u) << c.what;
    EXPECT_NEAR(std::chrono::duration<double>(scheduler_.delays.front()).count(), 0.2, 1e-6) << c.what;
    now += c.releaseAfter;
    // Runs the timer between press and release, as an event loop would while the button is held.
    if (c.timerFirst) scheduler_.runWaiting();
    sendMouse(*pane, QEvent::MouseButtonRelease, inMap);
    // Runs a timer that comes after the release. It must add nothing, or the list would hold two
    // actions.
    scheduler_.runWaiting();
    EXPECT_EQ(pane->actions, std::vector<std::string>{c.action}) << c.what;
  }
  // Ends the link while both managers still exist.
  link->unregister();
}

TEST_F(MapPaneTest, TheContextMenuListsTheMapsNineItemsBeforeThePanesAndFullRangeShowsTheWholeRun) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run, 800, 500);
  ASSERT_TRUE(extractionsDone(*manager));
  // Zooms in first, as Full Range would otherwise have nothing to change and the last check would
  // pass without it.
  manager->drawMapFromXToXFromYToY(403, 406, 5, 10);
  ASSERT_TRUE(extractionsDone(*manager));
  ASSERT_NE(manager->displayedDataBounds(), manager->wholeRunBounds());

  // Builds the menu that contextMenu() then returns, without opening it on the screen.
  pane_->generateContextMenu();
  QMenu* menu = pane_->contextMenu();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  // Separators are written as "-" so that the comparison also covers where the map's items end and
  // the pane's begin.
  for (QAction* action : menu->actions()) titles.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
  const QStringList expected{"Zoom...", "Full Range", "Label Peaks", "Remove Labels", "Chromatogram...",
                             "Spectrum...", "Show Normalization", "Reset Norm-Protein", "Export as mzML...", "-", "Hide", "Focus",
                             "Unfocus", "New Collection Window", "Delete"};
  EXPECT_EQ(titles, expected);
  QAction* fullRange = menu->actions().at(1);
  EXPECT_TRUE(fullRange->isEnabled());
  // The item is listed but disabled, so its place in the menu is kept.
  EXPECT_FALSE(menu->actions().at(2)->isEnabled()) << "labelling is not offered yet";
  fullRange->trigger();
  ASSERT_TRUE(extractionsDone(*manager));
  EXPECT_EQ(manager->displayedDataBounds(), manager->wholeRunBounds());
}

TEST_F(MapPaneTest, APictureOfThePaneWithAxesTitleAndMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  run->setChromatogramName("run");
  // This test uses registered run operations instead of the scripted fills, so the picture shows a
  // map filled from the run. The object is held until the test ends.
  RegisteredRunOperations operations(delegate_.services());
  auto manager = shownPane(run, 800, 500);
  // Waits for the map's data to arrive before asking about the extractions, while the event loop
  // keeps running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager->mapData().mapData != nullptr; }, guiWaitLimitMs));
  ASSERT_TRUE(extractionsDone(*manager));
  const QImage picture = pane_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(picture, "map-pane");

  // The ion at m/z 405, 10 minutes, in the map region (view coordinates y up).
  MapView& view = *pane_->viewOfMap();
  // The view's y grows upwards and the image's downwards, so the row is the view height minus y:
  // in a view 400 high, y = 100 lies 300 rows below the map's top.
  const QPointF inView = view.dataToViewTransformation().map(QPointF(405.0, 10.0));
  const QPoint at = pane_->mapDisplayRegion().topLeft() +
                    QPoint(static_cast<int>(inView.x()), static_cast<int>(view.height() - inView.y()));
  const QRgb ion = picture.pixel(at);
  // Grey or white has equal red and blue, so a gap of more than 100 cannot come from an empty
  // background.
  EXPECT_GT(qBlue(ion), qRed(ion) + 100) << "the ion is coloured";
  // The axes drew their ticks: dark pixels along the x axis's line.
  const QRect xAxis = pane_->xAxisView()->geometry();
  // Counts dark pixels in the top six rows of the x axis view, across the map's width. One is
  // enough, so the check does not depend on where exactly the ticks fall.
  int dark = 0;
  for (int x = pane_->mapDisplayRegion().left(); x < pane_->mapDisplayRegion().right(); ++x) {
    for (int y = xAxis.top(); y < xAxis.top() + 6; ++y) dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
  }
  EXPECT_GT(dark, 0) << "the x axis is drawn";
}

TEST_F(MapPaneTest, TheAssistantListsTheMapsActionsWithTheKeysAsPressed) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = shownPane(run, 800, 500);
  ASSERT_TRUE(extractionsDone(*manager));
  const std::vector<AssistantEntry>& entries = pane_->assistantInfo();
  // Row 0 is the pane's and rows 1 to 21 are the map's, so the numbers in the table below are
  // indexes into this list.
  ASSERT_EQ(entries.size(), 22u) << "the pane's own row, then the map's";
  EXPECT_EQ(entries.front().region, "View");
  // The key names are asked for rather than written out, so the expected texts follow the names
  // the modifier map gives.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string control = ModifierMap::keyNameOfControl().toStdString();
  struct Row {
    std::size_t number;
    AssistantEntry entry;
  };
  // A sample of the rows, with the last one, 21, among them; a row inserted or removed ahead of a
  // sampled one shows up as a shifted text.
  const Row rows[] = {
      {1, {"Map", "Click and drag mouse", "Generates a selection area for peak labeling"}},
      {4, {"Map", option + "+Shift Click and drag mouse", "Zooms the map while keeping the x/y ratio constant"}},
      {6,
       {"Map", option + "+" + ModifierMap::keyNameOfCommand().toStdString() + " Click and drag mouse",
        "Generates a chromatogram from the chosen x-axis interval or\na spectrum from the chosen y-axis interval"}},
      {12,
       {"Map", control + "+\u2191, " + control + "+\u2193, " + control + "+\u2192, " + control + "+\u2190",
        "Shifts a zoomed map into the chosen direction"}},
      {13, {"Map", "Scroll wheel", "Shifts a zoomed map into the chosen direction"}},
      {14, {"Map", ModifierMap::keyNameOfCommand().toStdString() + " Scroll wheel", "Zooms the map about the pointer"}},
      {20,
       {"Staining Slider Fields", "Fill in an ion intensity in the form 1e6 (= 1 000 000)",
        "Sets the range of the staining slider"}},
      {21, {"Label", option + " click and drag", "Allows to drop the label into an ion group"}},
  };
  for (const Row& row : rows) EXPECT_EQ(entries[row.number], row.entry) << "row " << row.number;
}

}  // namespace
}  // namespace tessivane::testing
