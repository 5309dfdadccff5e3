// Tests of what a person does in a spectrum pane: selection drags under the 0.3 s rule, Option drag
// zooms walked back by double clicks, axis drags and double clicks, wheel scrolling that slides the
// layers and draws once at rest, measuring, and the commands (selections, the subview and data
// table, cut, the slider, the copy look, the enabling of the context menu and the script commands),
// and the overlays: their colours and opacity, the controls, the movable overlay's drag and fields,
// and removal with undo.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QTransform>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "platform/core/UndoManager.h"
#include "stored/DataPointsObject.h"
#include "stored/Spectrum.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/SpectrumPanelOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/Overlay.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/SpectrumDisplayScripts.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane::testing {
namespace {

// Keeps the tasks; the test runs them when it chooses.
class HeldTasks final : public DelayedTaskScheduler {
public:
  // The delay is dropped, so a task's turn depends on runWaiting alone. Code that asks how much
  // time has passed must read the test's clock instead.
  void scheduleAfter(std::chrono::nanoseconds, Task task) override { tasks.push_back(std::move(task)); }
  // Runs one generation of tasks. The list is moved out first, because a task may schedule another
  // while it runs: the new one lands in tasks and waits for the next call, and the loop's own
  // vector is not touched under it.
  void runWaiting() {
    std::vector<Task> waiting = std::move(tasks);
    // A moved-from vector is valid but its contents are unspecified; clearing it makes sure no
    // task runs twice.
    tasks.clear();
    for (Task& task : waiting) task();
  }
  // Public, so that a test can also check that no work is left scheduled.
  std::vector<Task> tasks;
};

// A grid that notes where panes are added and answers one location for the pane.
class NotingGrid final : public PaneGridHost {
public:
  DataCollection* representedCollection() const override { return nullptr; }
  // A reference cannot answer "none", so a command that asks for the arrangement ends the test run
  // at once instead of going on with a made-up one.
  PaneArrangement& arrangement() const override { std::abort(); }
  UndoManager& undoManager() const override { return undo; }
  DisplayPane* activeView() const override { return nullptr; }
  void setActiveView(DisplayPane*) override {}
  void activatePaneOfView(QWidget*) override {}
  DisplayPane* paneOfView(QWidget*) const override { return nullptr; }
  // Gives the same place for whatever pane is asked about, x being the column and y the row. Tests
  // change location to move the pane or to put it outside the grid.
  Point viewLocation(const DisplayPane&) const override { return location; }
  Managers visibleViewControllersArray() const override { return {}; }
  Managers hiddenViewControllers() const override { return {}; }
  // Only the count matters here: a pane that is not found in the grid gets its subview at row 4,
  // after these four. The entries are null, so code under test may count them but not use them.
  std::vector<DisplayPane*> visibleViews() const override { return std::vector<DisplayPane*>(4, nullptr); }
  void hideView(DisplayPane&) override {}
  void unhideViews(const std::vector<DisplayPane*>&) override {}
  void focusView(DisplayPane&) override {}
  void unfocusView(DisplayPane&) override {}
  // Counts the request and removes nothing, so the pane stays usable after it was "removed".
  void removeView(DisplayPane&) override { ++removals; }
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                                        std::size_t column, std::size_t row) override {
    added.push_back({manager, "column", column, row});
  }
  void addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager, std::size_t row) override {
    // A row has no column; the 0 fills the field and says nothing about the request.
    added.push_back({manager, "row", 0, row});
  }
  bool respondsToAction(std::string_view) const override { return false; }
  void performAction(std::string_view, QObject*) override {}

  // One request to add a pane. It shares ownership of the manager, so a pane made by a command
  // lives long enough for the test to look into it.
  struct Added {
    std::shared_ptr<DisplayPane_DisplayManager> manager;
    std::string as;
    std::size_t column = 0;
    std::size_t row = 0;
  };
  Point location{1.0, 2.0};
  std::vector<Added> added;
  int removals = 0;
  // Mutable because undoManager() is const yet hands out a manager that callers change. The pane's
  // commands register here, so tests undo and redo through it.
  mutable UndoManager undo;
};

// Qt reports the Mac's Option key as Alt and its Command key as Control, hence these names for the
// two modifiers.
const Qt::KeyboardModifiers optionKey = Qt::AltModifier;
const Qt::KeyboardModifiers commandKey = Qt::ControlModifier;

// Drives one pane with made-up events, a clock that moves when told and tasks that run when told,
// so no test has to wait. manager_ is declared last and therefore released first, while the grid
// and the task list that it points to still exist.
class SpectrumPaneInputTest : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    // Has to come after the base class has set up the environment and before shownPane passes that
    // environment to the manager.
    paneEnvironment.delayedTasks = &tasks_;  // the panes' delayed work waits for the test
  }
  // Makes the manager, puts its view on screen and returns it. The fixture keeps the manager, so
  // the reference is good until manager_ is reset or shownPane is called again. With the default
  // points the spectrum runs from 400 to 600 with peaks at 450 and 520.
  Spectrum_Display& shownPane(const std::vector<XYPoint>& points = gaussianProfile(400.0, 600.0, 0.1, {450.0, 520.0})) {
    manager_ = makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::spectrumViewNib), &storedSpectrum("Spectrum", points));
    manager_->setDeviceWidth(800);
    // The pane's requests to add or remove panes, and its undo steps, go to grid_, where the tests
    // read them.
    manager_->setParentViewController(&grid_);
    auto* pane = dynamic_cast<Spectrum_Display*>(manager_->view());
    // A fixed size keeps the regions, and with them the fractions used by inCurve, the same from
    // run to run.
    pane->resize(800, 400);
    pane->show();
    // Work scheduled by making and showing the pane is done here, so that a test which later looks
    // at tasks_ starts without it.
    tasks_.runWaiting();
    // Gesture times come from now_ from here on. The lambda holds the fixture, not a copy of the
    // time, so each change of now_ is seen at once.
    pane->gestureTracker().setClock([this] { return now_; });
    return *pane;
  }

  // A widget point at a fraction of the curve's region (y up from its bottom).
  static QPointF inCurve(const Spectrum_Display& pane, double fx, double fy) {
    // The region is read at each call: a point is right for the layout of that moment and should
    // be asked for again after the view has changed.
    const Rect r = pane.paneLayout().spectrumDisplayRegion();
    // The region counts y from the bottom of the pane, Qt's events from the top. In a pane 400
    // high whose region starts at y 40 and is 300 high, fy 0.5 gives 400 - (40 + 150) = 210.
    return QPointF(r.x + fx * r.width, pane.height() - (r.y + fy * r.height));
  }

  void mouse(Spectrum_Display& pane, QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys) {
    // Qt gives the buttons as they are after the event, so a release carries none of them while a
    // press and a move carry the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The button that caused the event is left empty for a move, as Qt does; the held buttons tell
    // the pane that a drag is going on.
    QMouseEvent event(type, at, pane.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, keys);
    // Delivered at once and to the pane itself, even where a child widget covers the point.
    QApplication::sendEvent(&pane, &event);
  }

  // A press at from, a move to to halfway through, the release at to after seconds. Gestures start
  // 10 s apart, so that no two presses count as a double click.
  void drag(Spectrum_Display& pane, QPointF from, QPointF to, double seconds, Qt::KeyboardModifiers keys = {}) {
    now_ += 10.0;
    mouse(pane, QEvent::MouseButtonPress, from, keys);
    // With seconds 0.5 and the clock at 100, the press comes at 110, the move at 110.25 and the
    // release at 110.5; the pane sees a hold of 0.5 s.
    now_ += seconds / 2.0;
    // With equal ends no move is sent at all, which makes the gesture a click held for the given
    // time.
    if (from != to) mouse(pane, QEvent::MouseMove, to, keys);
    now_ += seconds / 2.0;
    mouse(pane, QEvent::MouseButtonRelease, to, keys);
  }

  // Two complete clicks 0.05 s apart on the test's clock. No double click event of Qt is sent, so
  // the pane has to recognise the pair from its two presses. Each click is held for 0 s, well
  // under the 0.3 s rule.
  void doubleClick(Spectrum_Display& pane, QPointF at, Qt::KeyboardModifiers keys = {}) {
    now_ += 10.0;
    mouse(pane, QEvent::MouseButtonPress, at, keys);
    mouse(pane, QEvent::MouseButtonRelease, at, keys);
    now_ += 0.05;
    mouse(pane, QEvent::MouseButtonPress, at, keys);
    mouse(pane, QEvent::MouseButtonRelease, at, keys);
  }

  // The selection ranges to whole m/z: drags land on whole points of the view.
  static std::vector<Interval> roundedRanges(const Spectrum_Display& pane) {
    std::vector<Interval> ranges = pane.selections().getSelectionRanges();
    // Location and length are rounded separately, so 449.96 with length 50.08 becomes 450 with
    // length 50.
    for (Interval& range : ranges) range = Interval{std::round(range.location), std::round(range.length)};
    return ranges;
  }

  HeldTasks tasks_;
  NotingGrid grid_;
  // Seconds. Nothing but test code moves it, so two events without a change between them happen at
  // the same instant.
  double now_ = 100.0;
  std::shared_ptr<Spectrum_DisplayManager> manager_;
};

TEST_F(SpectrumPaneInputTest, SelectionDragsFollowTheClickOrDragRule) {
  Spectrum_Display& pane = shownPane();
  // With 400 to 600 shown, a fraction of the width is easy to turn into m/z: 0.25 is 450, 0.5 is
  // 500 and 0.75 is 550.
  manager_->drawSpectrumFromXToX(400.0, 600.0);
  const QPointF a = inCurve(pane, 0.25, 0.5), b = inCurve(pane, 0.5, 0.5), c = inCurve(pane, 0.75, 0.6);
  drag(pane, a, b, 0.5);
  ASSERT_EQ(roundedRanges(pane), (std::vector<Interval>{{450.0, 50.0}}));
  // One drag from b and the number of selections there should be after it.
  struct Case {
    const char* what;
    QPointF to;
    double seconds;
    Qt::KeyboardModifiers keys;
    std::size_t selections;
  };
  // The rows build on each other, so their order matters. The first finds 450..500 and leaves it;
  // the second replaces it by 500..550; the third adds 450..500, making two; the next two change
  // nothing; the last, held 0.5 s without moving or Shift, empties the list.
  const Case cases[] = {
      {"a quick drag keeps them", c, 0.2, {}, 1},
      {"a long drag replaces them", c, 0.5, {}, 1},
      {"a long Shift drag adds one", a, 0.5, Qt::ShiftModifier, 2},
      {"a long Shift click leaves them", b, 0.5, Qt::ShiftModifier, 2},
      {"a quick click leaves them", b, 0.1, {}, 2},
      {"a long click clears them", b, 0.5, {}, 0},
  };
  // The loop's c is a row and hides the point c outside it, which the table has already used. Each
  // drag starts at b, m/z 500.
  for (const Case& c : cases) {
    drag(pane, b, c.to, c.seconds, c.keys);
    EXPECT_EQ(pane.selections().getSelectionRanges().size(), c.selections) << c.what;
  }
  // A long drag makes 450..500; a Shift drag puts 500..550 in front of it.
  drag(pane, a, b, 0.5);
  // Drawn from 550 down to 500. The range still comes out with its lower end as location and a
  // positive length.
  drag(pane, c, b, 0.5, Qt::ShiftModifier);
  EXPECT_EQ(roundedRanges(pane), (std::vector<Interval>{{500.0, 50.0}, {450.0, 50.0}}));
  // A drag that leaves the curve keeps the band where it last was inside.
  now_ += 10.0;
  // Put together by hand because drag() sends a single move, and this gesture needs one inside the
  // curve followed by one outside.
  mouse(pane, QEvent::MouseButtonPress, a, {});
  mouse(pane, QEvent::MouseMove, b, {});
  // 2 points above the pane's lower edge lies below the curve's region. Had the band followed the
  // pointer's x, its right end would have gone past 500.
  mouse(pane, QEvent::MouseMove, QPointF(b.x() + 100.0, pane.height() - 2.0), {});  // over the x axis
  // Holding for 0.5 s passes the 0.3 s rule; without it the release would count as quick and leave
  // the two older selections.
  now_ += 0.5;
  mouse(pane, QEvent::MouseButtonRelease, QPointF(b.x() + 100.0, pane.height() - 2.0), {});
  EXPECT_EQ(roundedRanges(pane), (std::vector<Interval>{{450.0, 50.0}}));

  // Bands reach twice the largest intensity above and below.
  const auto& band = dynamic_cast<const DrawElement&>(*pane.layers().viewOfSpectrumSelection()->drawElements()[0]);
  // The cast to a reference and the std::get both throw if the first drawable is of another kind,
  // so a change in how bands are drawn shows up here as an exception.
  const QRectF extent = std::get<BezierPath>(band.graphic()).path.boundingRect();
  // The path is in data units with intensity upwards, while QRectF calls its smaller y the top:
  // top() is the lowest intensity. The peaks are 1000 high, so twice that gives -2000 to 2000.
  EXPECT_NEAR(extent.top(), -2000.0, 1.0);
  EXPECT_NEAR(extent.bottom(), 2000.0, 1.0);
}

TEST_F(SpectrumPaneInputTest, OptionZoomsWalkBackByDoubleClicksAndReleasingOptionCancels) {
  Spectrum_Display& pane = shownPane();
  manager_->drawSpectrumFromXToX(400.0, 600.0);
  // Index 0 is the view before any zoom and index i the view after zoom i, so the views to walk
  // back through are 2, 1 and 0.
  std::vector<Rect> views{manager_->displayedDataBounds()};
  for (int i = 0; i < 3; ++i) {
    // The corners are worked out anew for each view. From 0.2 to 0.8 a drag takes about 60 % of
    // the width: 200 m/z becomes about 120, then 72, then 43.
    drag(pane, inCurve(pane, 0.2, 0.1), inCurve(pane, 0.8, 0.9), 0.4, optionKey);
    EXPECT_TRUE(pane.layers().viewOfFrontSelection()->drawElements().empty()) << "the rubber band goes at the release";
    views.push_back(manager_->displayedDataBounds());
    EXPECT_LT(views.back().width, views[views.size() - 2].width);
  }
  // The stack holds the views that were left, newest first. The current view, views[3], is not in
  // it.
  EXPECT_EQ(manager_->axisIntervalStack(), (std::vector<Rect>{views[2], views[1], views[0]}));
  drag(pane, inCurve(pane, 0.5, 0.5), inCurve(pane, 0.5, 0.5), 0.4, optionKey);  // a click spans nothing
  EXPECT_EQ(manager_->displayedDataBounds(), views[3]);
  // An empty rectangle must not push either, or the next double click would lead back to the view
  // already shown.
  EXPECT_EQ(manager_->axisIntervalStack()[0], views[2]);

  // Releasing Option during the drag removes the rubber band and changes nothing.
  now_ += 10.0;
  mouse(pane, QEvent::MouseButtonPress, inCurve(pane, 0.2, 0.2), optionKey);
  mouse(pane, QEvent::MouseMove, inCurve(pane, 0.6, 0.6), optionKey);
  // The rubber band consists of two drawables, both of which have to go when the drag is given up.
  EXPECT_EQ(pane.layers().viewOfFrontSelection()->drawElements().size(), 2u);
  // Sent straight to the pane, so the test does not depend on which widget has the keyboard focus.
  QKeyEvent released(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  QApplication::sendEvent(&pane, &released);
  EXPECT_TRUE(pane.layers().viewOfFrontSelection()->drawElements().empty());
  // The button comes up after the key, without Option in its modifiers. This release must neither
  // finish the zoom nor change the view in some other way.
  mouse(pane, QEvent::MouseButtonRelease, inCurve(pane, 0.6, 0.6), {});
  EXPECT_EQ(manager_->displayedDataBounds(), views[3]);

  // Three double clicks walk back through the three views; a fourth shows the whole spectrum.
  for (int i = 2; i >= 0; --i) {
    // Each double click shows the newest view on the stack and takes it off, so i counts down from
    // 2 to 0.
    doubleClick(pane, inCurve(pane, 0.5, 0.5));
    EXPECT_EQ(manager_->displayedDataBounds(), views[static_cast<std::size_t>(i)]) << i;
  }
  doubleClick(pane, inCurve(pane, 0.5, 0.5));
  EXPECT_NEAR(manager_->displayedDataBounds().x, 400.0, 1e-9);
  EXPECT_NEAR(manager_->displayedDataBounds().maxX(), 600.0, 1e-9);
  // An empty stack reads as three zero rectangles. The fourth double click found nothing to go
  // back to, and showing the whole spectrum this way pushed nothing.
  EXPECT_EQ(manager_->axisIntervalStack(), (std::vector<Rect>(3, zeroRect)));
}

TEST_F(SpectrumPaneInputTest, AxisDragsZoomOnlyWhenHeldAndAxisDoubleClicksFitOrReset) {
  Spectrum_Display& pane = shownPane(gaussianProfile(400.0, 600.0, 0.1, {450.0, 520.0}));
  // 160 m/z are shown, so the quarter points of the axis used below are 420 + 40 = 460 and 420 +
  // 120 = 540.
  manager_->drawSpectrumFromXToX(420.0, 580.0);
  const Rect shown = manager_->displayedDataBounds();
  const Rect x = pane.paneLayout().xAxisDisplayRegion(), y = pane.paneLayout().yAxisDisplayRegion();
  // Regions count y from the bottom, so it is turned round for Qt. The drag is level, both points
  // having the same y.
  const QPointF x1(x.x + 0.25 * x.width, pane.height() - (x.y + 0.7 * x.height)), x2(x.x + 0.75 * x.width, x1.y());
  drag(pane, x1, x2, 0.2);
  // Exact equality: 0.2 s is under the rule, so the drag may not even cause a redraw with slightly
  // different bounds.
  EXPECT_EQ(manager_->displayedDataBounds(), shown) << "a quick drag neither zooms nor pushes";
  EXPECT_EQ(manager_->axisIntervalStack()[0], zeroRect);
  drag(pane, x1, x2, 0.5);
  // The tolerance allows for whole points: at most 800 points show 160 m/z, so one point is at
  // least 0.2 m/z.
  EXPECT_NEAR(manager_->displayedDataBounds().x, 460.0, 0.5);
  EXPECT_NEAR(manager_->displayedDataBounds().maxX(), 540.0, 0.5);
  EXPECT_EQ(manager_->axisIntervalStack()[0], shown);

  // The y axis: a held drag keeps the m/z range; a double click fits; Option double click from 0.
  const Rect before = manager_->displayedDataBounds();
  // Both points have the same x, so the drag runs straight up the axis from 0.5 to 0.9 of its
  // height.
  const QPointF y1(y.x + 0.8 * y.width, pane.height() - (y.y + 0.5 * y.height)), y2(y1.x(), pane.height() - (y.y + 0.9 * y.height));
  drag(pane, y1, y2, 0.5);
  // Compared without tolerance, because a zoom of the intensities should hand on the m/z start
  // untouched.
  EXPECT_EQ(manager_->displayedDataBounds().x, before.x);
  EXPECT_LT(manager_->displayedDataBounds().height, before.height);
  // Fits the intensities to what is drawn. The m/z range did not change in between, so the top is
  // again that of before.
  doubleClick(pane, y1);
  EXPECT_NEAR(manager_->displayedDataBounds().maxY(), before.maxY(), 1e-6);
  doubleClick(pane, y1, optionKey);
  EXPECT_EQ(manager_->displayedDataBounds().y, 0.0) << "only positive intensities: from 0";

  doubleClick(pane, x1);
  EXPECT_NEAR(manager_->displayedDataBounds().x, 400.0, 1e-9);
  // Unlike a double click in the curve with an empty stack, one on the x axis pushes the view, so
  // a later double click in the curve can return to it.
  EXPECT_NE(manager_->axisIntervalStack()[0], zeroRect) << "the full view pushes the view it leaves";
}

TEST_F(SpectrumPaneInputTest, TheWheelSlidesLayersAndBandsAndDrawsOnceAtRest) {
  Spectrum_Display& pane = shownPane();
  manager_->drawSpectrumFromXToX(450.0, 550.0);
  // Gives the selection layer a band, so that there is something to slide along with the curve.
  pane.selections().addSelectionFromXToX(480.0, 490.0);
  const Rect before = manager_->displayedDataBounds();
  const QTransform curveBefore = pane.layers().viewOfSpectrum()->dataToViewTransformation();
  // The m/z width of one point of the view, needed below to turn the scrolled distance into a
  // shift of the range.
  const double mzPerPoint = before.width / pane.layers().viewOfSpectrum()->width();
  const auto wheel = [&pane](QPoint pixels, Qt::KeyboardModifiers keys) {
    const QPointF at(pane.paneLayout().spectrumDisplayRegion().x + 50.0, 100.0);
    // The distance is given in pixels and the angle left at zero, with no scroll phase. The pane
    // therefore gets no sign of the last event and has to find out by time that the wheel is at
    // rest.
    QWheelEvent event(at, pane.mapToGlobal(at), pixels, QPoint(), Qt::NoButton, keys, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &event);
  };
  wheel(QPoint(1, 0), {});  // at or below 2 points: nothing moves
  EXPECT_EQ(pane.layers().viewOfSpectrum()->dataToViewTransformation(), curveBefore);
  wheel(QPoint(0, 20), Qt::ShiftModifier);  // Shift: the vertical wheel scrolls along m/z
  // 21, not 20: the 1 point of the first event moved nothing by itself but is not lost, and 1 + 20
  // = 21 once the sum is large enough.
  EXPECT_NEAR(pane.layers().viewOfSpectrum()->dataToViewTransformation().dx() - curveBefore.dx(), 21.0, 1e-9);
  EXPECT_EQ(pane.layers().viewOfSpectrumSelection()->dataToViewTransformation(), pane.layers().viewOfSpectrum()->dataToViewTransformation())
      << "the bands slide with the curve";
  // While the wheel turns, only the layers' transformations move; the bounds stay those of the
  // last drawing until the range is really drawn.
  EXPECT_EQ(manager_->displayedDataBounds(), before) << "nothing is drawn while the wheel turns";

  now_ += 0.25;
  // The waiting task runs, finds that the last wheel event is too recent and schedules itself
  // again. runWaiting does not run that new task, which is why it is called once more below.
  tasks_.runWaiting();  // a tick after a wheel event: not yet at rest
  EXPECT_EQ(manager_->displayedDataBounds(), before);
  now_ += 0.25;
  tasks_.runWaiting();
  // The curve slid to the right, so lower m/z come into view. If it were 700 points wide, 21
  // points would be 21 x 100 / 700 = 3 m/z and the range would start at 447 instead of 450.
  EXPECT_NEAR(manager_->displayedDataBounds().x, before.x - 21.0 * mzPerPoint, 1e-6);
  EXPECT_NEAR(manager_->displayedDataBounds().width, before.width, 1e-6);
  // Scrolling is not a zoom: it pushes no view, and double clicks do not walk back through it.
  EXPECT_EQ(manager_->axisIntervalStack()[0], zeroRect);
  // At rest the tick does not schedule itself again; otherwise it would go on for as long as the
  // pane lives.
  EXPECT_TRUE(tasks_.tasks.empty());
  // The largest int checks that neither the sum nor the conversion to m/z ends in infinity or NaN.
  // Where the range comes to lie is left open.
  wheel(QPoint(std::numeric_limits<int>::max(), 0), {});  // a wheel far out still draws a finite range
  now_ += 0.5;
  tasks_.runWaiting();
  tasks_.runWaiting();
  EXPECT_TRUE(std::isfinite(manager_->displayedDataBounds().x));
}

TEST_F(SpectrumPaneInputTest, MeasuringShowsFourLabelsWhileHeldAndLeavesNothing) {
  Spectrum_Display& pane = shownPane({{500.0, 10.0}, {501.0, 30.0}, {502.0, 20.0}, {503.0, 40.0}});
  // Both ranges are set, leaving room around the four points, so the corners of the drag do not
  // depend on an automatic fit.
  manager_->drawSpectrumFromXToXFromYToYConsideringLabels(499.0, 504.0, 0.0, 50.0, false);
  DrawContainer& front = *pane.layers().viewOfFrontSelection();
  // Stands for something else in the front layer. Measuring shares that layer and may remove only
  // its own drawables.
  auto kept = std::make_shared<DrawPrimitive>();
  front.setDrawElements({kept});
  // Drawn from right to left and upwards, so the width is negative at first.
  const QPointF from = inCurve(pane, 0.8, 0.2), to = inCurve(pane, 0.2, 0.6);
  now_ += 10.0;
  mouse(pane, QEvent::MouseButtonPress, from, commandKey);
  // The clock has not moved since the press: measuring appears with the first move and does not
  // wait for the 0.3 s rule.
  mouse(pane, QEvent::MouseMove, to, commandKey);
  // The line, four labels with their backgrounds and the band, after what was there.
  ASSERT_EQ(front.drawElements().size(), 1u + 1u + 8u + 1u);
  EXPECT_EQ(front.drawElements()[0], kept);
  mouse(pane, QEvent::MouseButtonRelease, to, commandKey);
  EXPECT_EQ(front.drawElements(), (DrawContainer::Drawables{kept}));

  // Values: the same positive differences whichever way the rectangle is drawn.
  const double pointsPerMz = pane.layers().viewOfSpectrum()->dataToViewTransformation().m11();
  // The view's x of m/z 500.5, half a unit before 501, so that no stored point lies right on the
  // edge of the rectangle.
  const double x501 = pane.layers().viewOfSpectrum()->dataToViewTransformation().map(QPointF(500.5, 0.0)).x();
  // 2 m/z wide from 500.5, so it ends at 502.5 and holds the points 501 and 502: 30 + 20 = 50. The
  // points at 500 and 503 stay outside.
  const Spectrum_Display::MeasurementValues values = pane.calculateDataValuesFromSelection(Rect{x501, 10.0, 2.0 * pointsPerMz, 40.0});
  EXPECT_NEAR(values.deltaX, 2.0, 1e-4);
  EXPECT_FLOAT_EQ(values.ySum, 50.0F);  // 501 and 502
  EXPECT_GT(values.integral, 0.0F);
  // The same area from its opposite corner: it starts at the right and at 50, and negative sizes
  // lead back to 500.5 and 10.
  const Spectrum_Display::MeasurementValues reversed =
      pane.calculateDataValuesFromSelection(Rect{x501 + 2.0 * pointsPerMz, 50.0, -2.0 * pointsPerMz, -40.0});
  EXPECT_NEAR(reversed.deltaX, values.deltaX, 1e-4);
  EXPECT_NEAR(reversed.deltaY, values.deltaY, 1e-4);
  // A rectangle without width holds no points. Sum and integral are exactly 0, even if its edge
  // should meet a point, and nothing becomes NaN.
  const Spectrum_Display::MeasurementValues vertical = pane.calculateDataValuesFromSelection(Rect{x501, 10.0, 0.0, 40.0});
  EXPECT_EQ(vertical.deltaX, 0.0F);
  EXPECT_EQ(vertical.ySum, 0.0F);
  EXPECT_EQ(vertical.integral, 0.0F);
}

// A measuring move draws again only what changed: what the window shows after the band grew and
// shrank again is what a whole new drawing of the pane shows.
TEST_F(SpectrumPaneInputTest, MeasuringMovesLeaveNothingOfTheirEarlierDrawingOnScreen) {
  Spectrum_Display& pane = shownPane();
  // Lets the first full painting happen now, so that what follows on screen comes from the moves.
  QApplication::processEvents();
  now_ += 10.0;
  mouse(pane, QEvent::MouseButtonPress, inCurve(pane, 0.3, 0.2), commandKey);
  // The rectangle grows to (0.9, 0.9), shrinks to (0.5, 0.4), crosses to the left of its start at
  // 0.3 and comes back, so each side has to withdraw at some time.
  for (const auto& [fx, fy] : {std::pair{0.8, 0.7}, std::pair{0.9, 0.9}, std::pair{0.5, 0.4}, std::pair{0.1, 0.5}, std::pair{0.6, 0.3}}) {
    mouse(pane, QEvent::MouseMove, inCurve(pane, fx, fy), commandKey);
    // Painting after each move is the point of the test. Without this Qt would merge the updates
    // into one, and leftovers of the steps between could not appear.
    QApplication::processEvents();
  }
  // Reads what is on the screen, built up by the partial paintings. pane.grab() below draws
  // everything anew, and the two must agree. Both become RGB32 so that transparency plays no part.
  const QImage shown = pane.screen()->grabWindow(pane.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage drawn = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), drawn.size());
  int differing = 0;
  // Samples 25 heights and 50 widths, 1250 points spread over the curve's region, instead of
  // comparing each pixel.
  for (double fy = 0.02; fy < 1.0; fy += 0.04)
    for (double fx = 0.01; fx < 1.0; fx += 0.02) {
      const QPoint at = inCurve(pane, fx, fy).toPoint();
      const QColor a = shown.pixelColor(at), b = drawn.pixelColor(at);
      // Differences of the three channels are added and up to 6 let through: (200, 200, 200)
      // against (198, 198, 198) still counts as equal.
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 6) ++differing;
    }
  EXPECT_EQ(differing, 0);
  mouse(pane, QEvent::MouseButtonRelease, inCurve(pane, 0.6, 0.3), commandKey);
  QApplication::processEvents();
  const QImage after = pane.screen()->grabWindow(pane.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage plain = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // This point was inside the rectangle when its corner was at (0.9, 0.9) but not in the last one,
  // which spans 0.3 to 0.6 and 0.2 to 0.3. Its colour shows whether the release left anything
  // behind.
  const QPoint inFormerBand = inCurve(pane, 0.45, 0.8).toPoint();
  EXPECT_EQ(after.pixelColor(inFormerBand), plain.pixelColor(inFormerBand));
}

TEST_F(SpectrumPaneInputTest, SelectionCommandsSubviewsAndDataTables) {
  Spectrum_Display& pane = shownPane();
  // Given backwards, the ends are put in order: location 400, length 100.
  pane.selections().addSelectionFromXToX(500.0, 400.0);
  EXPECT_EQ(pane.selections().getSelectionRanges(), (std::vector<Interval>{{400.0, 100.0}}));
  pane.selections().addSelectionFromXToX(520.0, 530.0);
  // The newest selection comes first. The data table further down depends on this order.
  EXPECT_EQ(pane.selections().getSelectionRanges(), (std::vector<Interval>{{520.0, 10.0}, {400.0, 100.0}}));
  pane.selections().addSelectionFromXToX(std::nan(""), 530.0);  // refused
  EXPECT_EQ(pane.selections().getSelectionRanges().size(), 2u);

  // Two selections: the subview is disabled, and asked anyway it alerts and keeps both.
  QAction* subviewItem = viewMenuItem(pane, "createSubviewFromSelection:");
  ASSERT_NE(subviewItem, nullptr);
  EXPECT_FALSE(subviewItem->isEnabled());
  // Calls the command directly, past the disabled menu item, so the command's own check of the
  // number of selections is tried too.
  pane.selections().createSubviewFromSelection();
  EXPECT_EQ(pane.selections().getSelectionRanges().size(), 2u);
  EXPECT_TRUE(grid_.added.empty());
  EXPECT_NE(pane.findChild<Alert*>(), nullptr);

  // A data table of both, newer points first, left of the pane; the selections stay.
  QAction* tableItem = viewMenuItem(pane, "createDataDisplayFromSelection:");
  ASSERT_NE(tableItem, nullptr);
  ASSERT_TRUE(tableItem->isEnabled());
  tableItem->trigger();
  ASSERT_EQ(grid_.added.size(), 1u);
  EXPECT_EQ(grid_.added[0].as, "column");
  // The grid gives the pane's place as column 1, row 2. Adding before column 1 puts the table in
  // the pane's place and the pane to its right.
  EXPECT_EQ(grid_.added[0].column, 1u);
  EXPECT_EQ(grid_.added[0].row, 2u);
  auto table = std::dynamic_pointer_cast<Data_DisplayManager>(grid_.added[0].manager);
  ASSERT_NE(table, nullptr);
  const auto& points = table->dataPointsObject()->content();
  ASSERT_FALSE(points.empty());
  // The selection 520..530 was added last, so its points lead the table, and those of 400..500 end
  // it, although their m/z is lower.
  EXPECT_GE(points.front()->xValue(), 520.0);
  EXPECT_LT(points.back()->xValue(), 500.0 + 1e-9);
  EXPECT_EQ(pane.selections().getSelectionRanges().size(), 2u);

  // One selection: a pane of that range in the row below; the selections go.
  pane.spectrumPaneAccess().setSelectionFromXToX(450.0, 470.0);
  ASSERT_TRUE(viewMenuItem(pane, "createSubviewFromSelection:")->isEnabled());
  subviewItem->trigger();
  ASSERT_EQ(grid_.added.size(), 2u);
  EXPECT_EQ(grid_.added[1].as, "row");
  // The pane is in row 2, and adding before row 3 places the subview directly below it.
  EXPECT_EQ(grid_.added[1].row, 3u);
  auto subview = std::dynamic_pointer_cast<Spectrum_DisplayManager>(grid_.added[1].manager);
  ASSERT_NE(subview, nullptr);
  // The fallbacks make a subview without points fail: a missing start counts as 0, which is below
  // 449.9, and a missing end as 1e9, which is above 470.1.
  EXPECT_GE(subview->spectrum()->startX().value_or(0.0), 450.0 - 0.1);
  EXPECT_LE(subview->spectrum()->endX().value_or(1e9), 470.0 + 0.1);
  EXPECT_TRUE(pane.selections().getSelectionRanges().empty());
  EXPECT_FALSE(viewMenuItem(pane, "createDataDisplayFromSelection:")->isEnabled());

  // A pane outside the grid: the subview goes below the last row, the table first in the first row.
  grid_.location = Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
  pane.spectrumPaneAccess().setSelectionFromXToX(450.0, 470.0);
  // The table is made before the subview because the subview command clears the selections; the
  // other way round the table would have nothing to show.
  pane.selections().createDataDisplayFromSelection();
  pane.selections().createSubviewFromSelection();
  ASSERT_EQ(grid_.added.size(), 4u);
  EXPECT_EQ(grid_.added[2].column, 0u);
  EXPECT_EQ(grid_.added[2].row, 0u);
  EXPECT_EQ(grid_.added[3].row, 4u);  // as many as the grid has visible panes

  pane.selections().selectAll();
  // The whole spectrum becomes the one selection, and the range 450..470 chosen before is gone.
  EXPECT_EQ(pane.selections().getSelectionRanges(), (std::vector<Interval>{{400.0, 200.0}}));
  pane.scripts().removeSelections();
  EXPECT_TRUE(pane.selections().getSelectionRanges().empty());
}

TEST_F(SpectrumPaneInputTest, TheSliderCentresOnTheOneSelectionAndScriptsAskRanges) {
  Spectrum_Display& pane = shownPane(gaussianProfile(0.0, 2000.0, 0.5, {500.0, 1500.0}));
  // Shows 200 to 400, so the centre is 300. The checks below follow from such centres.
  manager_->drawSpectrumFromXToX(200.0, 400.0);
  // Without a selection the view keeps its centre: 300 - 110 / 2 = 245.
  pane.spectrumPaneAccess().scaleX(110.0, false);
  EXPECT_NEAR(manager_->displayedDataBounds().width, 110.0, 1e-9);
  EXPECT_NEAR(manager_->displayedDataBounds().x, 245.0, 1e-9);
  pane.selections().addSelectionFromXToX(1000.0, 1100.0);
  // The one selection is centred at 1050, so the range starts at 1050 - 55 = 995, although the
  // view was elsewhere.
  pane.spectrumPaneAccess().scaleX(110.0, false);
  EXPECT_NEAR(manager_->displayedDataBounds().x, 995.0, 1e-9);
  // The given m/z becomes the centre: 1500 - 55 = 1445. The width stays, and the selection that is
  // still there does not draw the view back to itself.
  pane.spectrumPaneAccess().shiftX(1500.0, true);
  EXPECT_NEAR(manager_->displayedDataBounds().x, 1445.0, 1e-9);
  EXPECT_NEAR(manager_->displayedDataBounds().width, 110.0, 1e-9);

  // Builds a range as a script passes it. A field without a value is left out of the dictionary,
  // which is not the same as a field of 0.
  const auto record = [](std::optional<double> location, std::optional<double> length) {
    Value::Dictionary fields;
    if (location) fields["location"] = Value(*location);
    if (length) fields["length"] = Value(*length);
    return Value(fields);
  };
  pane.scripts().displayRange({{"xRange", record(700.0, 50.0)}});
  EXPECT_NEAR(manager_->displayedDataBounds().x, 700.0, 1e-9);
  EXPECT_NEAR(manager_->displayedDataBounds().maxX(), 750.0, 1e-9);
  pane.scripts().displayRange({{"xRange", record(700.0, std::nullopt)}});  // a missing field: the full range
  // The location 700 alone is not used in part: the view goes back to the full 2000.
  EXPECT_NEAR(manager_->displayedDataBounds().width, 2000.0, 1e-9);

  pane.scripts().removeSelections();
  // The middle record has no location and is passed over without stopping the list. The others are
  // added in turn, so the last one, at 30, ends up in front.
  pane.scripts().addSelection({{"xRange", Value(Value::Array{record(10.0, 5.0), record(std::nullopt, 5.0), record(30.0, 2.0)})}});
  EXPECT_EQ(pane.selections().getSelectionRanges(), (std::vector<Interval>{{30.0, 2.0}, {10.0, 5.0}}));
  // A single record outside an array is accepted as well.
  pane.scripts().addSelection({{"xRange", record(50.0, 1.0)}});
  EXPECT_EQ(pane.selections().getSelectionRanges().size(), 3u);
  // Without the xRange argument nothing is added and nothing fails.
  pane.scripts().addSelection({});
  EXPECT_EQ(pane.selections().getSelectionRanges().size(), 3u);
  EXPECT_FALSE(pane.scripts().dataObject().empty());
}

TEST_F(SpectrumPaneInputTest, CutTakesTheTopOverlayFirstAndTheCopyLookIsUndoneWhole) {
  Spectrum_Display& pane = shownPane();
  // Three overlays with peaks at 470, 471 and 472. The last one laid is the top one, at the end of
  // the list.
  for (int i = 0; i < 3; ++i)
    manager_->overlayCurves().addOverlayWithSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.5, {470.0 + i})), std::nullopt);
  // A copy of the list, so that the overlays from before can be compared after the manager's own
  // list has changed.
  const std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> overlays = manager_->overlays();
  pane.performAction("cut:", nullptr);
  EXPECT_EQ(manager_->overlays(), (std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>>{overlays[0], overlays[1]}));
  grid_.undo.undo();
  EXPECT_EQ(manager_->overlays().size(), 3u);
  // Each cut takes one overlay and spares the pane. The fourth finds none and asks the grid to
  // remove the pane.
  pane.cutPane();
  pane.cutPane();
  pane.cutPane();
  EXPECT_TRUE(manager_->overlays().empty());
  EXPECT_EQ(grid_.removals, 0);
  pane.cutPane();
  EXPECT_EQ(grid_.removals, 1) << "without overlays the pane goes";

  pane.selections().addSelectionFromXToX(450.0, 460.0);
  pane.labels().addTextLabel("A note", 455.0);
  ASSERT_EQ(pane.labels().all().size(), 1u);
  // Kept to prove that undo returns the former background and not some default.
  const QColor labelBackground = pane.labels().all().front()->backgroundColor();
  // An undo manager of its own, as the pane's look is changed only for the time of the copy and
  // should leave no step in the window's undo list.
  UndoManager undo;
  // One group around the changes lets a single undo() bring back the layers and the label
  // backgrounds together.
  undo.beginUndoGrouping();
  pane.prepareViewForCopyWithUndo(undo);
  undo.endUndoGrouping();
  EXPECT_TRUE(pane.layers().viewOfSpectrumSelection()->isHidden());
  EXPECT_TRUE(pane.layers().viewOfFrontSelection()->isHidden());
  EXPECT_EQ(pane.labels().all().front()->backgroundColor().alpha(), 0) << "labels lose their background";
  undo.undo();
  EXPECT_FALSE(pane.layers().viewOfSpectrumSelection()->isHidden());
  EXPECT_FALSE(pane.layers().viewOfFrontSelection()->isHidden());
  EXPECT_EQ(pane.labels().all().front()->backgroundColor(), labelBackground);
}

TEST_F(SpectrumPaneInputTest, TheContextMenuListsTheCommandsAndEnablesThemByTheTable) {
  Spectrum_Display& pane = shownPane();
  QMenu* menu = pane.contextMenu();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) titles << action->text();
  // Compares the whole list, so a new, lost or moved command fails here. Separators were left out
  // above.
  EXPECT_EQ(titles, (QStringList{"Full Range", "Label Peaks", "Remove Labels", "Actual Frag. Spec.", "Chromatogram...",
                                 "Export as ruvXML...", "Export as ruvTxt...", "Export in txt Format...", "Hide", "Focus",
                                 "Unfocus", "New Collection Window", "Delete"}));
  // The signal Qt sends before a menu opens, emitted by hand, so that enabling can be checked
  // without showing the menu.
  Q_EMIT menu->aboutToShow();
  EXPECT_TRUE(menu->actions()[0]->isEnabled());
  EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "labels come with their own feature";
  // Without a chromatogram the mzML export is off; calibration waits for its work flow.
  EXPECT_FALSE(pane.validateAction("exportChromatogramMZMLFile:"));
  EXPECT_FALSE(pane.validateAction(Spectrum_Display::calibrateSpectrumSelector));
  EXPECT_TRUE(pane.validateAction("selectAll:"));
  manager_->drawSpectrumFromXToX(450.0, 460.0);
  sendAction("drawSpectrum", &pane, nullptr);
  // The full range is 400 to 600, hence 200. It shows that the command reaches the pane through
  // the general sending of actions, not just by a direct call.
  EXPECT_NEAR(manager_->displayedDataBounds().width, 200.0, 1e-9);
}


// Window services that only hand out the panels of spectrum panes.
class PanelsOnlyServices final : public WindowServices {
public:
  PaneWindow* paneWindowOf(const QWidget*) const override { return nullptr; }
  PaneWindow* addWindowFor(const PaneEnvironment&, DataCollection*, const RepresentedObject&,
                           const Value::Dictionary&) override {
    return nullptr;
  }
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection*, const std::shared_ptr<DisplayPane_DisplayManager>&) override {
    return nullptr;
  }
};

// Opens no panel and keeps the resolvers it is given. A resolver is asked for the pane when it is
// needed, so the test can ask the same one before and after the pane is gone.
class RecordingPanels final : public SpectrumPanelOpener {
public:
  void startCalibrationWorkFlow(PaneResolver pane) override { calibrated.push_back(std::move(pane)); }
  void beginSelectAndScaleSheet(PaneResolver pane) override { scaled.push_back(std::move(pane)); }
  std::vector<PaneResolver> calibrated;
  std::vector<PaneResolver> scaled;
};

TEST_F(SpectrumPaneInputTest, CalibrationAndSelectAndScaleOpenOverThePaneWhileThePanelsAreRegistered) {
  PanelsOnlyServices services;
  RecordingPanels panels;
  // Set before the pane is made. No panels are registered yet, so the pane begins with services
  // that cannot open one.
  paneEnvironment.windowServices = &services;
  Spectrum_Display& pane = shownPane();
  QAction* calibrate = viewMenuItem(pane, Spectrum_Display::calibrateSpectrumSelector);
  ASSERT_NE(calibrate, nullptr);
  EXPECT_FALSE(calibrate->isEnabled()) << "no panels registered yet";
  EXPECT_FALSE(viewMenuItem(pane, "selectScalePanel:")->isEnabled());
  // Registered after the pane and its menu exist, so enabling must be worked out from the present
  // state rather than once when the menu is made.
  services.setSpectrumPanels(&panels);
  ASSERT_TRUE(viewMenuItem(pane, Spectrum_Display::calibrateSpectrumSelector)->isEnabled());
  calibrate->trigger();
  ASSERT_EQ(panels.calibrated.size(), 1u);
  // Calling the resolver gives this very pane's access object while the pane lives.
  EXPECT_EQ(panels.calibrated.front()(), &pane.spectrumPaneAccess());
  QAction* selectAndScale = viewMenuItem(pane, "selectScalePanel:");
  ASSERT_TRUE(selectAndScale->isEnabled());
  selectAndScale->trigger();
  ASSERT_EQ(panels.scaled.size(), 1u);
  EXPECT_EQ(panels.scaled.front()(), &pane.spectrumPaneAccess());

  // The pane gone, the work flow's resolver answers nothing.
  manager_.reset();
  // Qt objects given to deleteLater go when the event loop handles their deletion. No loop runs
  // here, so the deletions are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(panels.calibrated.front()(), nullptr);
}

TEST_F(SpectrumPaneInputTest, ThePanelsReadTheSelectionsPointsAndModelAndChangeRangeMagnifiersAndModel) {
  Spectrum_Display& pane = shownPane();
  SpectrumPaneAccess& access = pane.spectrumPaneAccess();
  pane.selections().addSelectionFromXToX(449.8, 450.2);
  pane.selections().addSelectionFromXToX(519.8, 520.2);
  const std::vector<Rect> bounds = access.selectionDataBounds();
  ASSERT_EQ(bounds.size(), 2u);
  // The reverse of getSelectionRanges, which puts the newest first. Panels that pair selections
  // with other values have to keep the two orders apart.
  EXPECT_NEAR(bounds[0].x, 449.8, 1e-9) << "the oldest selection first";
  EXPECT_NEAR(bounds[1].x + bounds[1].width, 520.2, 1e-9);
  // The bounds are those of the bands, which reach below zero and above the highest peak of 1000,
  // not those of the points inside.
  EXPECT_LT(bounds[0].y, 0.0);
  EXPECT_GT(bounds[0].y + bounds[0].height, 1000.0);
  access.setSelectionFromXToX(470.0, 480.0);
  EXPECT_EQ(access.selectionDataBounds().size(), 1u);

  // A symmetric peak's weighted mean is its apex; the extrema come lowest first.
  EXPECT_NEAR(access.weightedAverageBetween(450.3, 449.7), 450.0, 1e-4);
  const std::vector<XYPoint> extrema = access.yExtremaBetween(449.5, 450.5);
  ASSERT_EQ(extrema.size(), 2u);
  EXPECT_LT(extrema[0].y, extrema[1].y);
  EXPECT_NEAR(extrema[1].x, 450.0, 1e-4);  // points are stored in single precision
  // Outside the spectrum there is no lowest and no highest point, and the answer is an empty list
  // instead of two made-up ones.
  EXPECT_TRUE(access.yExtremaBetween(700.0, 710.0).empty());

  access.drawSpectrumFromXToX(440.0, 460.0, false);
  EXPECT_NEAR(access.displayedDataBounds().x, 440.0, 1e-9);
  EXPECT_NEAR(access.displayedDataBounds().width, 20.0, 1e-9);
  access.drawSpectrumFromXToX(std::nan(""), 470.0, false);
  // The view of 20 m/z from the call before is still there; a NaN that got through would make the
  // bounds useless for later drawing.
  EXPECT_NEAR(access.displayedDataBounds().width, 20.0, 1e-9) << "a range that is not a number is refused";
  EXPECT_NEAR(access.highestDrawnPointBetween(449.0, 451.0).y, 1000.0, 1.0);

  const std::vector<Rect> magnifiers{Rect{448.0, 0.0, 4.0, 5.0}};
  access.setMagnifiers(magnifiers);
  EXPECT_EQ(access.magnifiers(), magnifiers);
  EXPECT_EQ(access.windowUndoManager(), &grid_.undo);
  EXPECT_EQ(access.paneWindow(), pane.window());

  // A changed copy of the model is stored with the spectrum that had it.
  SpectrumSingle* shown = manager_->spectrum();
  ASSERT_NE(access.spectrumModel(), nullptr);
  // Compares the pointers: the panels get the stored model itself, so they must copy it before
  // changing anything.
  EXPECT_EQ(access.spectrumModel(), shown->mySpectrumModel());
  // Works on a copy, so the model in the spectrum stays as it is until the changed one is saved.
  auto changed = std::make_shared<SpectrumModel>(*access.spectrumModel());
  access.saveChangedSpectrumModel(changed);
  EXPECT_EQ(shown->mySpectrumModel(), changed);
  EXPECT_EQ(access.spectrumModel(), changed);
}


// ---- Overlays

using Overlays = std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>>;

// Finds an overlay's entry in the pull-down by its text and gives null when there is none. Of two
// entries with the same text the first is taken, so a test that chooses by name needs a name of
// its own.
QAction* menuItemTitled(const Spectrum_Display& pane, const QString& title) {
  for (QAction* item : pane.overlays().overlayPopUpButton()->menu()->actions())
    if (item->text() == title) return item;
  return nullptr;
}

TEST_F(SpectrumPaneInputTest, OverlaysTakeStackColoursFromTheEndWithTheirOpacityKeptWithinRange) {
  Spectrum_Display& pane = shownPane();
  const std::vector<QColor> stack = ColorManager(UserDefaults::standard()).colorStack();
  // The first four overlays below count back from the end of the stack without starting again,
  // which needs four colours.
  ASSERT_GE(stack.size(), 4u);
  struct Case {
    double asked;
    double alpha;
  };
  // Opacity is kept within 0.1 and 1: -0.5 is raised to 0.1 and 1.7 lowered to 1, while 0.75 and
  // 0.3 pass as they are.
  const Case cases[] = {{0.75, 0.75}, {-0.5, 0.1}, {1.7, 1.0}, {0.3, 0.3}};
  Overlays added;
  for (const Case& c : cases) {
    added.push_back(makeManager<SpectrumGraph_DisplayManager>(paneEnvironment));
    manager_->overlayCurves().addOverlay(added.back(), c.asked);
    EXPECT_DOUBLE_EQ(added.back()->alpha(), c.alpha) << c.asked;
  }
  // Overlay 0 takes the last colour, overlay 1 the one before it. rgb() leaves the opacity out, so
  // the different alphas above do not matter.
  for (std::size_t k = 0; k < added.size(); ++k)
    EXPECT_EQ(NamedColors::resolve(added[k]->lineColor()).rgb(), stack[stack.size() - 1 - k].rgb()) << "overlay " << k;
  manager_->overlayCurves().addOverlay(added.front(), 0.5);
  manager_->overlayCurves().addOverlay(nullptr, 0.5);
  EXPECT_EQ(manager_->overlays(), added) << "an overlay already laid over, or none, changes nothing";
  // Still 0.75: the second call with 0.5 was ignored as a whole, not just for the list.
  EXPECT_DOUBLE_EQ(added.front()->alpha(), 0.75);

  // Fifty overlays: the colours cycle through the stack and every one has its menu item.
  for (int i = 0; i < 46; ++i) manager_->overlayCurves().addOverlay(makeManager<SpectrumGraph_DisplayManager>(paneEnvironment));
  ASSERT_EQ(manager_->overlays().size(), 50u);
  const std::size_t n = stack.size();
  // The position wraps round. With a stack of 10 colours, overlay 49 has 49 % 10 = 9 and takes
  // stack[0].
  EXPECT_EQ(NamedColors::resolve(manager_->overlays()[49]->lineColor()).rgb(), stack[n - 1 - (49 % n)].rgb());
  EXPECT_EQ(pane.overlays().overlayPopUpButton()->menu()->actions().size(), 52) << "\"Set Top Overlay\" title, \"None\" and fifty";
  EXPECT_DOUBLE_EQ(manager_->overlays()[49]->alpha(), 0.75) << "the default opacity";
}

TEST_F(SpectrumPaneInputTest, ThePullDownChoosesTheMovableOverlayAndTheSliderFollowsIt) {
  Spectrum_Display& pane = shownPane();
  SpectrumSingle& first = storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.5, {480.0}));
  // A name of its own lets its menu item be told from the other overlay's.
  first.setSpectrumName("First");
  manager_->overlayCurves().addOverlayWithSpectrum(&first, std::nullopt);
  manager_->overlayCurves().addOverlayWithSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.5, {500.0})), std::nullopt);
  ASSERT_NE(pane.overlays().overlayPopUpButton(), nullptr);
  ASSERT_NE(pane.overlays().overlayTransparencySlider(), nullptr);
  EXPECT_FALSE(pane.overlays().overlayTransparencySlider()->isEnabled()) << "no movable overlay yet";
  // Held by pointer and not by position, since being chosen moves the overlay from the front of
  // the list to the end.
  const std::shared_ptr<SpectrumGraph_DisplayManager> chosen = manager_->overlays().front();

  QAction* item = menuItemTitled(pane, QString::fromStdString(first.descriptiveName()));
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(manager_->movableOverlay(), chosen);
  EXPECT_EQ(manager_->overlays().back(), chosen) << "moved to the top";
  // The movable overlay is drawn by an Overlay, which can be dragged; the cast tells this from the
  // plain container of the others.
  auto* draggable = dynamic_cast<Overlay*>(chosen->curveViewIfLoaded());
  ASSERT_NE(draggable, nullptr);
  EXPECT_EQ(draggable->parent(), &pane);
  // The new view takes exactly the curve's place; otherwise overlay and curve would not line up.
  EXPECT_EQ(draggable->geometry(), pane.layers().viewOfSpectrum()->geometry());
  EXPECT_TRUE(pane.overlays().overlayTransparencySlider()->isEnabled());
  // The slider counts in thousandths: 0.75 x 1000 = 750, and 400 set below gives 0.4.
  EXPECT_EQ(pane.overlays().overlayTransparencySlider()->value(), 750);
  pane.overlays().overlayTransparencySlider()->setValue(400);
  EXPECT_DOUBLE_EQ(chosen->alpha(), 0.4);

  menuItemTitled(pane, "None")->trigger();
  EXPECT_EQ(manager_->movableOverlay(), nullptr);
  EXPECT_EQ(dynamic_cast<Overlay*>(chosen->curveViewIfLoaded()), nullptr) << "a plain container again";
  EXPECT_EQ(chosen->curveViewIfLoaded()->parent(), &pane);
  EXPECT_FALSE(pane.overlays().overlayTransparencySlider()->isEnabled());
  // Setting a value in code works on a disabled slider too, so this really shows that the slider
  // no longer acts on the overlay.
  pane.overlays().overlayTransparencySlider()->setValue(900);
  EXPECT_DOUBLE_EQ(chosen->alpha(), 0.4) << "the slider is unbound";
}

TEST_F(SpectrumPaneInputTest, RemovingTheLastOverlayTakesTheControlsAndUndoAndRedoFollow) {
  Spectrum_Display& pane = shownPane();
  SpectrumSingle& laid = storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.5, {480.0}));
  // The scale of 2.5 is unlike a default, so it shows whether undo restores the overlay's own
  // settings.
  manager_->overlayCurves().addOverlayWithSpectrum(&laid, 2.5);
  // Shared ownership keeps the overlay's manager alive after its removal, which the second removal
  // below needs.
  const std::shared_ptr<SpectrumGraph_DisplayManager> overlay = manager_->overlays().front();
  // Made movable so that the cut also has to give up the movable overlay, not just the entry in
  // the list.
  manager_->overlayCurves().setMovableOverlay(overlay);
  ASSERT_NE(pane.overlays().overlayPopUpButton(), nullptr);

  pane.cutPane();
  EXPECT_TRUE(manager_->overlays().empty());
  EXPECT_EQ(manager_->movableOverlay(), nullptr);
  EXPECT_EQ(pane.overlays().overlayPopUpButton(), nullptr);
  EXPECT_EQ(pane.overlays().overlayTransparencySlider(), nullptr);
  EXPECT_EQ(grid_.undo.undoActionName(), "Remove Overlay");
  // It must not register an undo step either: the very next undo has to bring the overlay back.
  manager_->overlayCurves().removeOverlay(overlay, &grid_.undo);
  EXPECT_TRUE(manager_->overlays().empty()) << "removing it twice does nothing";

  grid_.undo.undo();
  ASSERT_EQ(manager_->overlays().size(), 1u);
  EXPECT_EQ(manager_->overlays().front()->spectrum(), &laid);
  EXPECT_DOUBLE_EQ(manager_->overlays().front()->dynamicScaleValue(), 2.5);
  EXPECT_NE(pane.overlays().overlayPopUpButton(), nullptr) << "the controls come back";
  grid_.undo.redo();
  EXPECT_TRUE(manager_->overlays().empty());

  // An undo after the overlaid spectrum was deleted lays a new spectrum with its attributes and
  // points over the pane.
  const std::vector<XYPoint> points = laid.dataArray();
  const std::string name = laid.descriptiveName();
  ASSERT_TRUE(context().deleteObject(&laid).has_value());
  ASSERT_TRUE(context().processPendingChanges().has_value());
  // The redo above left the removal as the step to undo, but the spectrum it refers to is gone by
  // now.
  grid_.undo.undo();
  ASSERT_EQ(manager_->overlays().size(), 1u);
  SpectrumSingle* rebuilt = manager_->overlays().front()->spectrum();
  ASSERT_NE(rebuilt, nullptr);
  // Only the address is compared; the deleted spectrum is not read.
  EXPECT_NE(rebuilt, &laid);
  EXPECT_FALSE(rebuilt->isDeleted());
  EXPECT_EQ(rebuilt->descriptiveName(), name);
  // Stored again, the points lose their runs of zeros, as every stored spectrum's do.
  const auto highest = [](const std::vector<XYPoint>& some) {
    // Dereferences the result, so the list must not be empty; the rebuilt spectrum is checked for
    // that before it is passed in.
    return *std::ranges::max_element(some, {}, &XYPoint::y);
  };
  ASSERT_FALSE(rebuilt->dataArray().empty());
  // The highest point is compared instead of the whole list, as the numbers of points may differ.
  // It is no zero and must survive unchanged.
  EXPECT_EQ(highest(rebuilt->dataArray()), highest(points));
  EXPECT_DOUBLE_EQ(manager_->overlays().front()->dynamicScaleValue(), 2.5);
  EXPECT_NE(pane.overlays().overlayPopUpButton(), nullptr);
}

TEST_F(SpectrumPaneInputTest, OverlaysOfSpectraAboutToBeDeletedGoAndTheMovableOnesTakesAllWithIt) {
  shownPane();
  std::vector<SpectrumSingle*> laid;
  for (int i = 0; i < 3; ++i) {
    laid.push_back(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.5, {470.0 + 10.0 * i})));
    manager_->overlayCurves().addOverlayWithSpectrum(laid.back(), std::nullopt);
  }
  // This moves the first overlay to the top, so the order becomes laid[1], laid[2], laid[0]. The
  // checks below rest on it.
  manager_->overlayCurves().setMovableOverlay(manager_->overlays().front());
  // The message comes before the deletion. The overlay has to let go of its spectrum now, while
  // the spectrum still exists.
  manager_->dataLibraryObjectsWillBeDeleted({laid[1]});
  ASSERT_EQ(manager_->overlays().size(), 2u) << "the other overlay goes alone";
  EXPECT_EQ(manager_->overlays().front()->spectrum(), laid[2]);
  EXPECT_EQ(manager_->movableOverlay()->spectrum(), laid[0]);
  // An undo step would lead back to a spectrum that is about to go, so none may be registered.
  EXPECT_FALSE(grid_.undo.canUndo()) << "no undo for what is deleted";
  manager_->dataLibraryObjectsWillBeDeleted({laid[0]});
  EXPECT_TRUE(manager_->overlays().empty()) << "the movable overlay's spectrum takes every overlay";
  EXPECT_EQ(manager_->movableOverlay(), nullptr);
}

TEST_F(SpectrumPaneInputTest, ASpectrumWithoutPointsIsLaidOverWithNothingToDragOrDraw) {
  Spectrum_Display& pane = shownPane();
  // Inserted directly and given an empty model, because the spectrum must have no points at all.
  Expected<Spectrum*> empty = context().insertNewObject<Spectrum>("Spectrum");
  ASSERT_TRUE(empty.has_value());
  (*empty)->setMySpectrumModel(std::make_shared<SpectrumModel>());
  const std::shared_ptr<SpectrumGraph_DisplayManager> overlay = manager_->overlayCurves().addOverlayWithSpectrum(*empty, std::nullopt);
  ASSERT_NE(overlay, nullptr);
  manager_->overlayCurves().setMovableOverlay(overlay);
  auto* view = dynamic_cast<Overlay*>(overlay->curveViewIfLoaded());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(overlay->pointsOfDrawnSpectrum().empty());
  // In the middle and 10 points below the upper edge, well above where a zero line would run.
  const QPointF above(view->width() / 2.0, 10.0);
  QMouseEvent press(QEvent::MouseButtonPress, above, view->mapToGlobal(above), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(view, &press);
  EXPECT_FALSE(view->isDragging()) << "no curve to grab above the zero line";
  QImage image(pane.size(), QImage::Format_ARGB32);
  pane.render(&image);  // paints without points
  pane.cutPane();
  EXPECT_TRUE(manager_->overlays().empty());
}

// Adds an overlay that can be dragged, and events for any widget, since these go to the overlay's
// view and not to the pane.
class SpectrumOverlayDragTest : public SpectrumPaneInputTest {
protected:
  // A pane with one overlay of a known peak made movable.
  Overlay& movableOverlay(Spectrum_Display& pane) {
    // Intensities from 0 to 1200 leave room above the peak of 1000, so a press above the curve is
    // possible and the scale does not depend on a fit.
    manager_->drawSpectrumFromXToXFromYToYConsideringLabels(400.0, 600.0, 0.0, 1200.0, false);
    manager_->overlayCurves().addOverlayWithSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.1, {500.0}, 5.0)), std::nullopt);
    overlay_ = manager_->overlays().back();
    manager_->overlayCurves().setMovableOverlay(overlay_);
    auto* view = dynamic_cast<Overlay*>(overlay_->curveViewIfLoaded());
    // EXPECT and not ASSERT, since GoogleTest allows ASSERT only in functions that return nothing.
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), &pane);
    return *view;
  }

  // The widget point of a data point in the overlay.
  static QPointF at(const Overlay& view, double x, double y) {
    const QPointF inView = view.dataToViewTransformation().map(QPointF(x, y));
    // The transformation gives y upwards from the bottom of the view; the widget counts it from
    // the top.
    return QPointF(inView.x(), view.height() - inView.y());
  }

  void send(QWidget& target, QEvent::Type type, QPointF where, Qt::KeyboardModifiers keys = {}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, where, target.mapToGlobal(where), Qt::LeftButton, held, keys);
    QApplication::sendEvent(&target, &event);
  }

  std::shared_ptr<SpectrumGraph_DisplayManager> overlay_;
};

TEST_F(SpectrumOverlayDragTest, APressOnOrBelowTheCurveDragsItAndTheShiftIsTheDataMovement) {
  Spectrum_Display& pane = shownPane();
  Overlay& view = movableOverlay(pane);
  // The place to which the view must return after each drag.
  const QRect frame = view.geometry();
  // Its scales m11 and m22 say how much m/z and intensity one point is worth, so the expected
  // shifts can be written in points.
  const QTransform toData = view.viewToDataTransformation();
  const double mzPerPoint = toData.m11();
  const double intensityPerPoint = toData.m22();

  // Above the curve the press goes to the pane: nothing is dragged.
  send(view, QEvent::MouseButtonPress, at(view, 450.0, 800.0));
  EXPECT_FALSE(view.isDragging());
  send(view, QEvent::MouseButtonRelease, at(view, 450.0, 800.0));

  // Movements are given as Qt sees them, with y downwards, and the shifts with intensity upwards;
  // hence -20 becomes 20.
  struct Case {
    const char* what;
    QPointF movement;  // widget points, y down
    Qt::KeyboardModifiers keys;
    double xShift;  // in points of the view
    double yShift;
  };
  const Case cases[] = {
      {"free", {40.0, -20.0}, {}, 40.0, 20.0},
      {"Shift keeps the larger component", {40.0, -20.0}, Qt::ShiftModifier, 40.0, 0.0},
      {"equal ones keep the vertical", {-15.0, 15.0}, Qt::ShiftModifier, 0.0, -15.0},
  };
  for (const Case& c : cases) {
    // Both shifts go back to 0 and the curve is drawn again, so the peak is at 500 when the next
    // press comes. Otherwise the cases would add up.
    overlay_->setXShift(0.0);
    overlay_->setYShift(0.0);
    overlay_->redrawSpectrum();
    const QPointF start = at(view, 500.0, 500.0);  // below the apex of 1000
    send(view, QEvent::MouseButtonPress, start);
    ASSERT_TRUE(view.isDragging()) << c.what;
    send(view, QEvent::MouseMove, start + c.movement, c.keys);
    // During the drag the whole view is moved; its frame tells how far. A movement of (40, -20)
    // with Shift moves it by (40, 0), because 40 is the larger component.
    EXPECT_EQ(view.geometry().topLeft(), frame.topLeft() + QPoint(static_cast<int>(c.xShift), static_cast<int>(-c.yShift)))
        << c.what << ": the view moves with the pointer";
    send(view, QEvent::MouseButtonRelease, start + c.movement, c.keys);
    EXPECT_FALSE(view.isDragging());
    // At the release the movement passes from the frame to the data: the view returns and the
    // curve is drawn with the shift. Keeping both would show it twice as far away.
    EXPECT_EQ(view.geometry(), frame) << c.what << ": the frame comes back";
    // The shift is that of the last move; the release adds nothing to it.
    EXPECT_NEAR(overlay_->xShift(), c.xShift * mzPerPoint, 1e-9) << c.what;
    EXPECT_NEAR(overlay_->yShift(), c.yShift * intensityPerPoint, 1e-6) << c.what;
  }
  // The last case moved the curve straight down, so its highest point is still at m/z 500.
  EXPECT_NEAR(overlay_->highestDrawnPointBetweenXAndX(400.0, 600.0).x, 500.0, 0.2) << "the peak is drawn where it was dragged";
}

TEST_F(SpectrumOverlayDragTest, MovesOutsideTheCurveAreaAreIgnoredAndDoubleClicksGoToThePane) {
  Spectrum_Display& pane = shownPane();
  Overlay& view = movableOverlay(pane);
  // Pointer places in the pane, sent in the coordinates of the view where it is at that moment.
  const QPointF start = view.mapToParent(at(view, 500.0, 300.0));
  // The view moves under the pointer during the drag, so the same place in the pane has a
  // different local position each time and is converted just before sending.
  const auto sendInPane = [&](QEvent::Type type, QPointF inPane) { send(view, type, view.mapFromParent(inPane)); };
  sendInPane(QEvent::MouseButtonPress, start);
  ASSERT_TRUE(view.isDragging());
  sendInPane(QEvent::MouseMove, start + QPointF(10.0, 0.0));
  // The shift after 10 points, the last valid position of the pointer.
  const double inside = overlay_->xShift();
  sendInPane(QEvent::MouseMove, QPointF(-5.0, start.y()));  // left of the curve, over the y axis
  EXPECT_DOUBLE_EQ(overlay_->xShift(), inside) << "outside the curve nothing moves";
  sendInPane(QEvent::MouseMove, start + QPointF(20.0, 0.0));
  // 20 points, not 10 + 20: each move counts from the press, so an ignored move leaves no error in
  // those that follow.
  EXPECT_NEAR(overlay_->xShift(), 20.0 * view.viewToDataTransformation().m11(), 1e-9) << "measured from the press";
  sendInPane(QEvent::MouseButtonRelease, start + QPointF(20.0, 0.0));
  // Converted after the release, when the view is back in its frame.
  const QPointF startInView = view.mapFromParent(start);

  const double afterDrag = overlay_->xShift();
  // Here Qt's own double click event is sent, which takes the place of the second press.
  QMouseEvent second(QEvent::MouseButtonDblClick, startInView, view.mapToGlobal(startInView), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(&view, &second);
  EXPECT_FALSE(view.isDragging()) << "a double click is the pane's";
  EXPECT_DOUBLE_EQ(overlay_->xShift(), afterDrag);
}

TEST_F(SpectrumOverlayDragTest, TheOverlayKeepsItsTransparentBackgroundAndGivesItToItsDrawables) {
  Spectrum_Display& pane = shownPane();
  Overlay& view = movableOverlay(pane);
  // Sets the colour through the base type, as code does that knows it just as a container.
  DrawContainer& container = view;
  container.setBackgroundColor(Color::sRGB(1.0, 0.0, 0.0, 1.0));
  auto boxed = std::make_shared<DrawElement>();
  boxed->setGraphic(QStringLiteral("label"));
  boxed->setViewX(20.0);
  boxed->setViewY(20.0);
  boxed->setBackgroundColor(Color::sRGB(0.0, 0.0, 1.0, 1.0));
  auto plain = std::make_shared<DrawElement>();
  plain->setGraphic(QStringLiteral("plain"));
  plain->setViewX(80.0);
  plain->setViewY(20.0);
  view.setDrawElements({boxed, plain});
  QImage image(view.size(), QImage::Format_ARGB32);
  // The image starts without any colour, so an alpha above 0 at the tested pixel must come from
  // the drawing.
  image.fill(Qt::transparent);
  // The flags leave out the window background, which Qt would otherwise paint itself and which
  // would hide the answer.
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // 3 points from the right edge and at half height, away from the two texts at x 20 and 80.
  EXPECT_EQ(qAlpha(image.pixel(view.width() - 3, view.height() / 2)), 0) << "no background is filled";
  // The drawables themselves are changed, not only how they are painted: the blue is gone and the
  // overlay's shadow set.
  EXPECT_EQ(boxed->backgroundColor(), Overlay::transparentBackground());
  EXPECT_EQ(plain->backgroundColor(), std::nullopt) << "a drawable without background gets none";
  EXPECT_EQ(boxed->shadow(), Overlay::overlayShadow());
}

TEST_F(SpectrumOverlayDragTest, TheShiftFieldsTakeNumbersAndRefuseTextNotANumberAndHugeValues) {
  Spectrum_Display& pane = shownPane();
  Overlay& view = movableOverlay(pane);
  // A text typed into one of the two fields and the shift expected after it.
  struct Case {
    QLineEdit* field;
    const char* typed;
    double expected;
  };
  // The order matters: a refused text must leave the value accepted before it. After 1.5 the
  // words, nan and 1e308, finite but far too large, keep 1.5; the empty text keeps -200.
  const Case cases[] = {
      {view.xShiftField(), "1.5", 1.5},   {view.xShiftField(), "text", 1.5}, {view.xShiftField(), "nan", 1.5},
      {view.xShiftField(), "1e308", 1.5}, {view.yShiftField(), "-200", -200.0}, {view.yShiftField(), "", -200.0},
  };
  for (const Case& c : cases) {
    c.field->setText(QString::fromUtf8(c.typed));
    // setText does not send this signal, which the field normally sends at Return or when it loses
    // the focus, so it is emitted by hand.
    emit c.field->editingFinished();
    const double shift = c.field == view.xShiftField() ? overlay_->xShift() : overlay_->yShift();
    EXPECT_DOUBLE_EQ(shift, c.expected) << c.typed;
  }
  EXPECT_EQ(view.xShiftField()->text().toStdString(), "1.5") << "refused text is put back";
  // The peak at 500 moved by the typed 1.5 gives 501.5.
  EXPECT_NEAR(overlay_->highestDrawnPointBetweenXAndX(400.0, 600.0).x, 501.5, 0.2) << "redrawn with the typed shift";
  EXPECT_EQ(view.yShiftField()->property("tag").toInt(), Overlay::shiftFieldTag);

  overlay_->setXShift(-3.0);
  // The binding works both ways: a shift set in code reaches the field, written with one decimal.
  EXPECT_EQ(view.xShiftField()->text().toStdString(), "-3.0") << "the field shows the manager's shift";
  view.setOverlayManager(overlay_.get());
  EXPECT_EQ(view.overlayManager(), overlay_.get()) << "the same manager keeps its bindings";
}

TEST_F(SpectrumPaneInputTest, ARestoredPaneShowsItsOverlaysWithoutAMovableOne) {
  shownPane();
  manager_->overlayCurves().addOverlayWithSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.5, {480.0})), std::nullopt);
  manager_->overlayCurves().addOverlayWithSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.5, {520.0})), std::nullopt);
  // Made movable before encoding, so that the check below shows the choice is not restored.
  manager_->overlayCurves().setMovableOverlay(manager_->overlays().front());
  ASSERT_TRUE(context().save().has_value());

  // Encodes the pane and makes a second manager from the result, with overlays and a view of its
  // own, while the first one still exists.
  auto decoded = std::dynamic_pointer_cast<Spectrum_DisplayManager>(
      paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*manager_)));
  ASSERT_NE(decoded, nullptr);
  ASSERT_EQ(decoded->overlays().size(), 2u);
  EXPECT_EQ(decoded->movableOverlay(), nullptr);
  auto* restored = dynamic_cast<Spectrum_Display*>(decoded->view());
  ASSERT_NE(restored, nullptr);
  for (const auto& overlay : decoded->overlays()) {
    ASSERT_NE(overlay->curveViewIfLoaded(), nullptr);
    EXPECT_EQ(overlay->curveViewIfLoaded()->parent(), restored);
    // The views are plain containers, as with any overlay that is not movable.
    EXPECT_EQ(dynamic_cast<Overlay*>(overlay->curveViewIfLoaded()), nullptr);
  }
  ASSERT_NE(restored->overlays().overlayPopUpButton(), nullptr);
  // The title, "None" and one item for each of the two overlays.
  EXPECT_EQ(restored->overlays().overlayPopUpButton()->menu()->actions().size(), 4);

  // The end of a zoom lays the overlays' views anew: the same overlays, views and items.
  const Overlays before = decoded->overlays();
  decoded->zoomOfViewDidEnd();
  EXPECT_EQ(decoded->overlays(), before);
  for (const auto& overlay : decoded->overlays()) EXPECT_EQ(overlay->curveViewIfLoaded()->parent(), restored);
  // Still four: laying the views anew must not add the items a second time.
  EXPECT_EQ(restored->overlays().overlayPopUpButton()->menu()->actions().size(), 4);
}
}  // namespace
}  // namespace tessivane::testing
