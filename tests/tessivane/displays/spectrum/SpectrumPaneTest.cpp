// Tests of the spectrum pane view: its layers stacked and placed for its size, a collapsed pane
// keeping its range, resizes that draw the labels once they rest, the deferred data collection,
// the title line, the assistant rows, the selections in the window's state, the routing of presses
// and keys, the arrow walk with the marker in a linked pane, the summed spectrum under its tint
// (an acquired spectrum is never overwritten, late results are dropped) and smoothing with undo.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/core/ReportSink.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/DisplayPaneExports.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/SharedSheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplayInput.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayPinch.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneLayout.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

namespace Layout = SpectrumPaneLayout;

// Keeps the tasks; the test runs them when it chooses.
class RecordingScheduler final : public DelayedTaskScheduler {
public:
  // Keeps the delay and the task instead of starting a timer. The two lists match index by index
  // only until runWaiting() empties the tasks; the delays stay, so delays.back() is still the
  // latest request after the tasks have run.
  void scheduleAfter(std::chrono::nanoseconds delay, Task task) override {
    delays.push_back(delay);
    tasks.push_back(std::move(task));
  }
  // Runs the tasks waiting at the time of the call and returns how many there were. The list is
  // moved out first, so a task that schedules more work while it runs adds to a fresh list, not to
  // the one being walked; that new work waits for the next call.
  std::size_t runWaiting() {
    std::vector<Task> waiting = std::move(tasks);
    // A moved-from vector is valid but has no promised content, so it is emptied explicitly.
    tasks.clear();
    for (Task& task : waiting) task();
    return waiting.size();
  }
  // Grows for the life of the scheduler; runWaiting() does not clear it.
  std::vector<std::chrono::nanoseconds> delays;
  std::vector<Task> tasks;
};

class RecordingSink final : public ReportSink {
public:
  // Stores a copy, so a test can read the message and the error after the reporting call has
  // returned.
  void report(const Report& report) override { reports.push_back(report); }
  std::vector<Report> reports;
};

// A pane that notes the actions its input reaches.
class ActionRecordingSpectrumDisplay : public Spectrum_Display {
public:
  // Replaces the entries of the pane's action table with ones that write down a name. The helpers
  // differ in their result: a drag entry must return a gesture, so it passes on the null of
  // noted(), while a click entry returns nothing. The name is captured by value because the
  // helper's parameter is gone once the helper returns.
  ActionRecordingSpectrumDisplay(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler) : Spectrum_Display(manager, scheduler) {
    const auto drag = [this](std::string action) { return [this, action](const GestureEvent&) { return noted(action); }; };
    const auto click = [this](std::string action) { return [this, action](const GestureEvent&) { noted(action); }; };
    SpectrumDisplayInput::Actions& table = input().actions();
    table.xAxisDrag = drag("x drag");
    table.xAxisDoubleClick = click("x double");
    table.yAxisDrag = drag("y drag");
    table.yAxisDoubleClick = click("y double");
    table.yAxisOptionDoubleClick = click("y option double");
    table.selectionDrag = drag("select");
    table.spectrumDoubleClick = click("former view");
    table.optionDrag = drag("zoom");
    table.commandDrag = drag("measure");
    table.optionCommandDrag = drag("chromatogram");
    table.optionCommandShiftClick = click("fragment spectrum");
    // The wheel's entry takes a position and modifiers instead of a gesture event, so neither
    // helper fits it.
    table.wheel = [this](QPointF, LogicalModifiers) { noted("wheel"); };
  }
  // Names in the order the actions were reached; a test clears the list before the input it wants
  // to check.
  std::vector<std::string> actions;

private:
  // Returns null, so the press is noted but no gesture object takes over the movements after it.
  std::unique_ptr<Gesture> noted(std::string action) {
    actions.push_back(std::move(action));
    return nullptr;
  }
};

// Puts the recording pane in place of the usual one by overriding makeView(); the test then gets
// it through view() like an ordinary pane.
class ActionRecordingSpectrumManager : public Spectrum_DisplayManager {
public:
  ActionRecordingSpectrumManager(SpectrumSingle* spectrum, DelayedTaskScheduler& scheduler)
      : Spectrum_DisplayManager(std::string(spectrumViewNib), spectrum), scheduler_(scheduler) {}

protected:
  DisplayPane* makeView() override { return new ActionRecordingSpectrumDisplay(*this, scheduler_); }

private:
  // Held by reference: the scheduler must live longer than the manager and the panes it makes.
  DelayedTaskScheduler& scheduler_;
};

// A pane at the other end of a link that notes the markers it is asked to draw.
class MarkerPane : public DisplayPane_DisplayManager, public LinkedMarkerDrawer {
public:
  void redrawLinkMarkers() override { ++redraws; }
  // Keeps addresses in the order of the calls, so marked.front() is the first marker drawn. The
  // spectra belong to the run and must still exist when a test compares them.
  void drawLinkMarkerForSpectrum(SpectrumSingle& spectrum, Link&) override { marked.push_back(&spectrum); }
  int redraws = 0;
  std::vector<SpectrumSingle*> marked;
};

// A sum that is started but left to the test: it keeps the blocks and runs them when told.
struct HeldSum {
  // Hands the summed points to the pane. Tests call it before complete(), the order in which a sum
  // delivers its points and then ends.
  SpectrumDisplayBlock display;
  std::shared_ptr<Operation> completion;
  double t1 = 0.0;
  double t2 = 0.0;
  // Runs the completion on the main queue, as the summing does after its work.
  void complete() const {
    // Queues the operation and then turns the main queue until it has finished, so its effects on
    // the pane can be checked on return. The limit of ten seconds turns a completion that never
    // runs into a failure instead of a hang.
    mustSucceed(MainQueue::shared().addOperation(completion));
    EXPECT_TRUE(MainQueue::shared().runUntil([this] { return completion->isFinished(); }, std::chrono::seconds(10)));
  }
};

class SpectrumPaneTest : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    // Set after the base set-up, so nothing the base puts into the environment can replace it.
    paneEnvironment.delayedTasks = &scheduler_;  // the panes' delayed work waits for the test
  }
  // A shown pane of spectrum at width x height whose delayed work waits for the test.
  Spectrum_Display& shownPane(SpectrumSingle& spectrum, int width = 800, int height = 400) {
    // Replaces the manager held by the fixture, so a test that calls this twice must be done with
    // the first pane by then.
    manager_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                    std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
    return show(*manager_, width, height);
  }

  // Brings a pane to a settled state: the manager learns the width before the view is asked for,
  // then the pane is sized and shown, and the work this delayed is run at once. The summing is
  // replaced last.
  Spectrum_Display& show(Spectrum_DisplayManager& manager, int width, int height) {
    manager.setDeviceWidth(width);
    auto* pane = dynamic_cast<Spectrum_Display*>(manager.view());
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_NE(pane, nullptr);
    pane->resize(width, height);
    pane->show();
    // Without this the checks left by the sizing and showing would still wait, and a test that
    // counts tasks, such as the one with two resizes, would find more than its own.
    scheduler_.runWaiting();
    // Stands in for the summing: it stores the request and returns null in place of a running sum.
    // Points and completion arrive when the test calls them, so it can deliver them late, out of
    // order or after the pane is gone.
    pane->sums().setSpectrumSummer([this](Chromatogram&, double t1, double t2, SpectrumDisplayBlock display,
                                   std::shared_ptr<Operation> completion) -> std::shared_ptr<SpectrumAdding> {
      sums_.push_back(HeldSum{std::move(display), std::move(completion), t1, t2});
      return nullptr;
    });
    return *pane;
  }

  // Frames in widget coordinates (y down) of a pane rectangle (y up).
  static QRect widgetRect(const Spectrum_Display& pane, const Rect& rect) {
    // The top in widget coordinates is the pane's height less the upper edge of the rectangle. In
    // a pane 400 high, a rectangle at y 30 with height 333 has its upper edge at 363, so its top
    // lies at 37. Position and size are rounded separately.
    return QRect(static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(pane.height() - rect.maxY())),
                 static_cast<int>(std::lround(rect.width)), static_cast<int>(std::lround(rect.height)));
  }

  // Turns a height measured from the bottom into one from the top: in a pane 400 high, y 390
  // becomes 10.
  static QPointF widgetPoint(const Spectrum_Display& pane, double x, double y) { return QPointF(x, pane.height() - y); }

  testing::SyntheticRun acquiredRun(std::size_t spectra = 6) {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(spectra, 1.0, 0.5);
    // The message after the check is built only when the check fails, so error() is not asked of a
    // run that was built.
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    // The permanent mark is what makes these count as acquired spectra; the tests of summing and
    // smoothing rely on it to show that such spectra get a separate container and are not
    // overwritten.
    for (Spectrum* spectrum : built->spectra) spectrum->setIsPermanent(true);
    return *built;
  }

  // Declared before manager_, so it is destroyed after it; the managers and panes refer to it.
  RecordingScheduler scheduler_;
  std::shared_ptr<Spectrum_DisplayManager> manager_;
  // Requests in the order they were made: back() is the newest, and its index tells an older sum
  // from a newer one.
  std::vector<HeldSum> sums_;
};

TEST_F(SpectrumPaneTest, TheLayersAreStackedAndPlacedForThePanesSize) {
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.1, {500.0, 700.0})));
  // The expected frames depend on how large the labels were drawn, so the sizes are taken from the
  // axes instead of being written down as numbers for one font.
  const Size yLabels = manager_->yAxisDisplayManager().maxLabelSize();
  const Size xLabels = manager_->xAxisDisplayManager().maxLabelSize();
  EXPECT_FALSE(Layout::isUndrawnAxisLabelSize(yLabels));  // both axes were drawn before they were measured
  // The same layout rules the pane should follow are applied here by hand; the checks below
  // compare the pane's widgets with the result.
  const Layout::Frames frames = Layout::framesForPane({800.0, 400.0}, Layout::yAxisWidth(yLabels), Layout::xAxisHeight(xLabels.height));
  EXPECT_EQ(pane.layers().viewOfSpectrum()->geometry(), widgetRect(pane, frames.curve));
  EXPECT_EQ(pane.layers().viewOfSpectrumSelection()->geometry(), widgetRect(pane, frames.curve));
  EXPECT_EQ(pane.layers().viewOfSpectrumInfo()->geometry(), widgetRect(pane, frames.infoLayer));
  EXPECT_EQ(pane.layers().viewOfXAxis()->geometry(), widgetRect(pane, frames.xAxis));
  EXPECT_EQ(pane.layers().viewOfYAxis()->geometry(), widgetRect(pane, frames.yAxis));
  // Unlike the other layers, this one covers the entire pane, the axes included.
  EXPECT_EQ(pane.layers().viewOfFrontSelection()->geometry(), pane.rect());
  // The regions are kept in pane coordinates with y up, so they are compared directly, without
  // widgetRect().
  EXPECT_EQ(pane.paneLayout().spectrumDisplayRegion(), frames.curve);
  // The axis region starts at the lower edge of the pane and is exactly as wide as the curve above
  // it, so a press below the curve falls on the x axis.
  EXPECT_EQ(pane.paneLayout().xAxisDisplayRegion(), (Rect{frames.curve.x, 0.0, frames.curve.width, frames.xAxis.height}));
  EXPECT_EQ(pane.paneLayout().yAxisDisplayRegion(), (Rect{0.0, frames.curve.y, frames.yAxis.width, frames.curve.height}));
  // The title line hangs 10 points below the top, 5 points right of the y axis.
  EXPECT_EQ(pane.layers().viewOfInfoText()->geometry().bottom() + 1, 22);
  EXPECT_EQ(pane.layers().viewOfInfoText()->x(), static_cast<int>(std::lround(frames.titleLine.x)));

  // Bottom to top: selection, curve, x axis, y axis, info, title, front; none takes the mouse.
  const std::vector<QWidget*> order{pane.layers().viewOfSpectrumSelection(), pane.layers().viewOfSpectrum(), pane.layers().viewOfXAxis(), pane.layers().viewOfYAxis(),
                                    pane.layers().viewOfSpectrumInfo(),      pane.layers().viewOfInfoText(), pane.layers().viewOfFrontSelection()};
  // Qt keeps the child widgets in stacking order, the rearmost first, so a smaller index means
  // that a layer lies further back. Other children may stand between the layers; only the order of
  // the pairs counts.
  const QObjectList children = pane.children();
  for (std::size_t i = 0; i + 1 < order.size(); ++i)
    EXPECT_LT(children.indexOf(order[i]), children.indexOf(order[i + 1])) << i;
  // With this attribute a press goes through the layer to the pane, which chooses the action by
  // region itself. A layer without it would swallow the press.
  for (QWidget* layer : order) EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
  // The curve fills its layer with the displayed range.
  EXPECT_DOUBLE_EQ(manager_->displayedDataBounds().x, 400.0);

  // A narrow range has its tick labels too: the axis measures them against the range shown (the
  // axis's elements are its line, the labels, the exponent and the title).
  shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 403.0, 0.01, {401.0})));
  // The first 3 counts the line, the exponent and the title; the second asks for at least three
  // labels over a range just 3 wide.
  EXPECT_GE(manager_->xAxisDisplayManager().drawObjects().size(), 3u + 3u);
  EXPECT_GT(manager_->xAxisDisplayManager().maxLabelSize().height, 0.0);
}

TEST_F(SpectrumPaneTest, ACollapsedPaneKeepsItsRangeAndRegion) {
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.1, {500.0})));
  // Zoomed in first, so a range that was reset to the full spectrum by the collapse would differ
  // from 450 to 550.
  manager_->drawSpectrumFromXToX(450.0, 550.0);
  pane.resize(800, 300);
  const Rect region = pane.paneLayout().spectrumDisplayRegion();
  const Rect shown = manager_->displayedDataBounds();
  // The height at which the pane collapses depends on the drawn labels, so it is worked out. For
  // an axis 30 points high, the heights tried below are 71, which collapses the curve, and 72,
  // which does not.
  const double xAxis = Layout::xAxisHeight(manager_->xAxisDisplayManager().maxLabelSize().height);
  // Title 10 + 12, gap 15, then a curve of 4 points on the x axis.
  pane.resize(800, static_cast<int>(xAxis) + 37 + 4);
  // The region is still that of the 300 point pane: with 4 points left for the curve, neither
  // region nor range is recalculated.
  EXPECT_EQ(pane.paneLayout().spectrumDisplayRegion(), region);
  EXPECT_EQ(manager_->displayedDataBounds(), shown);
  pane.resize(800, static_cast<int>(xAxis) + 37 + 5);  // 5 points: fitted again
  // The axis height, 37 points and 5 points make up the pane, so exactly 5 are left for the curve.
  EXPECT_DOUBLE_EQ(pane.paneLayout().spectrumDisplayRegion().height, 5.0);
}

TEST_F(SpectrumPaneTest, AResizeHidesTheLabelsUntilItHasRested) {
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.1, {500.0, 700.0})));
  DrawContainer* info = pane.layers().viewOfSpectrumInfo();
  // The labels must be visible at the start, otherwise the hiding below would prove nothing.
  ASSERT_FALSE(info->isHidden());
  pane.resize(700, 400);
  pane.resize(600, 400);
  EXPECT_TRUE(pane.paneLayout().isResizing());
  EXPECT_TRUE(info->isHidden());
  // Each of the two resizes schedules its own check; the first is not taken back when the second
  // comes.
  ASSERT_EQ(scheduler_.tasks.size(), 2u);
  EXPECT_EQ(scheduler_.delays.back(), std::chrono::milliseconds(200));
  // The first check is stale: a later resize came; the second draws once.
  scheduler_.tasks.front()();
  EXPECT_TRUE(pane.paneLayout().isResizing());
  // The tasks are called one at a time here instead of through runWaiting(), so the state between
  // the stale check and the valid one can be seen.
  scheduler_.tasks.back()();
  EXPECT_FALSE(pane.paneLayout().isResizing());
  EXPECT_FALSE(info->isHidden());
  EXPECT_FALSE(manager_->infoDisplayManager().drawObjects().empty());
  // The curve runs from the right of the y axis to 40 points before the pane's right edge. With a
  // region starting at 60, a pane 600 wide leaves 500. The width belongs to the second resize, not
  // to the first one of 700.
  EXPECT_EQ(pane.layers().viewOfSpectrum()->width(), 600 - static_cast<int>(std::lround(pane.paneLayout().spectrumDisplayRegion().x)) - 40);
}

TEST_F(SpectrumPaneTest, EnteringAWindowGivesTheViewItsCollectionHalfASecondLater) {
  Expected<DataCollection*> collection = context().insertNewObject<DataCollection>(DataCollection::entityName);
  ASSERT_TRUE(collection.has_value());
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 500.0, 0.1, {450.0}));
  // The manager is made directly, because shownPane() would run the waiting work that this test
  // wants to see still waiting.
  manager_ = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                  std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
  manager_->setDataCollection(*collection);
  SpectrumView* view = manager_->spectrumView();
  // Cleared, so a collection found in the view later can have come from the delayed task alone.
  view->setDataCollection(nullptr);
  QWidget window;
  // Getting a parent is how the pane enters a window, and this is what schedules the task.
  manager_->view()->setParent(&window);
  ASSERT_FALSE(scheduler_.tasks.empty());
  EXPECT_EQ(scheduler_.delays.back(), std::chrono::milliseconds(500));
  EXPECT_EQ(view->dataCollection(), nullptr);  // not yet
  scheduler_.runWaiting();
  EXPECT_EQ(view->dataCollection(), *collection);

  // A pane gone before its time leaves the task nothing to do.
  manager_->view()->setParent(nullptr);
  // The pane was taken out of the first window above, so that window does not delete it as a child
  // when the test ends, and so that entering this one counts as a new entry and schedules a second
  // task.
  QWidget other;
  manager_->view()->setParent(&other);
  // Deleted while its task still waits; the task is then run to show that it copes with a pane
  // that no longer exists.
  delete manager_->view();
  EXPECT_GT(scheduler_.runWaiting(), 0u);
}

TEST_F(SpectrumPaneTest, TheTitleLineAndTheAssistantRows) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 500.0, 0.1, {450.0}));
  Spectrum_Display& pane = shownPane(spectrum);
  // Reads the text from the layer again at each call, since showing the title anew may replace the
  // element. The title must be the first element and hold attributed text; std::get throws on
  // another kind of graphic.
  const auto titleText = [&pane] {
    const auto* element = dynamic_cast<const DrawElement*>(pane.layers().viewOfInfoText()->drawElements().front().get());
    return std::get<AttributedText>(element->graphic()).string();
  };
  ASSERT_EQ(pane.layers().viewOfInfoText()->drawElements().size(), 1u);
  // The title is a small triangle, a space and the content's title.
  EXPECT_EQ(titleText(), "\u25b8 " + manager_->titleOfContent());
  EXPECT_EQ(pane.info(), "Displayed:" + spectrum.kindOfObject() + ", name: " + *spectrum.spectrumName());
  // An empty name is treated like a missing one: the info below then ends after the kind, without
  // the part for the name.
  spectrum.setSpectrumName("");
  pane.displayTitleOfContent();
  // Four bytes, not two: the triangle takes three bytes in UTF-8 and the space one. This holds
  // whatever title follows.
  EXPECT_EQ(titleText().substr(0, 4), "\u25b8 ");
  EXPECT_EQ(pane.info(), "Displayed:" + spectrum.kindOfObject());

  // Option and Command over the curve of a spectrum of no run: the crosshair; elsewhere the cursor stays.
  const QPointF overCurvePoint = QPointF(pane.layers().viewOfSpectrum()->geometry().center());
  // Gives the cursor a known shape, so a change by the pane can be told from one that was already
  // there.
  pane.setCursor(Qt::ArrowCursor);
  // The point is in widget coordinates, close to the upper left corner and outside the curve.
  pane.input().flagsChanged(LogicalModifiers{.command = true, .option = true}, QPointF(2.0, 2.0));
  EXPECT_EQ(pane.cursor().shape(), Qt::ArrowCursor);
  pane.input().flagsChanged(LogicalModifiers{.command = true, .option = true}, overCurvePoint);
  EXPECT_EQ(pane.cursor().shape(), Qt::CrossCursor);
  // Releasing the keys over the same point must take the crosshair away again, without a movement
  // of the mouse.
  pane.input().flagsChanged(LogicalModifiers{}, overCurvePoint);
  EXPECT_EQ(pane.cursor().shape(), Qt::ArrowCursor);

  const std::vector<AssistantEntry>& rows = pane.assistantInfo();
  // The checks by index below depend on the number and order of the rows: adding a row before the
  // twelfth moves the one read as rows[11].
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows.front().region, "View");
  // The key's name is taken from the modifier map, so the check holds on platforms that label the
  // key differently.
  EXPECT_EQ(rows[11].action, ModifierMap::keyNameOfCommand().toStdString() + " Mouse scroll") << "the pinch, for a mouse";
  EXPECT_EQ(rows[1].infoText, "Defines a selection");
  EXPECT_EQ(rows.back().region, "Label");
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const AssistantEntry& row) { return row.region == "y-Axis"; }), 3);

  // Tool tips name the region under the pointer while "displayInfoMessages" is on.
  const QPointF overCurve = QPointF(pane.layers().viewOfSpectrum()->geometry().center());
  // Five points above the lower edge, turned into widget coordinates, which puts it on the x axis
  // under the middle of the curve.
  const QPointF overXAxis(overCurve.x(), pane.height() - 5.0);
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", true));
  EXPECT_EQ(pane.toolTipAt(overCurve).toStdString(), pane.composeInfoTextForRegion("Spectrum"));
  EXPECT_EQ(pane.toolTipAt(overXAxis).toStdString(), pane.composeInfoTextForRegion("x-Axis"));
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", false));
  EXPECT_TRUE(pane.toolTipAt(overCurve).isEmpty());
  // The defaults are shared by the tests in this process, so the key is removed rather than left
  // at false.
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("displayInfoMessages"));
}

TEST_F(SpectrumPaneTest, TheSelectionsComeBackWithTheWindowStateAndBadStateIsRefused) {
  // The archive has to know the drawing types before the state is written and read back.
  registerDrawingArchiveTypes();
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 500.0, 0.1, {450.0})));
  // A selection as a rectangle path: x from one value to the other, y from 0 to 1000. For 440 and
  // 445 the rectangle is 5 wide, which is what the restored one is compared with.
  const auto band = [](double from, double to) {
    auto element = std::make_shared<DrawElement>();
    QPainterPath path;
    path.addRect(QRectF(from, 0.0, to - from, 1000.0));
    element->setGraphic(BezierPath{.path = path});
    return element;
  };
  pane.layers().viewOfSpectrumSelection()->setDrawElements({band(410.0, 420.0), band(440.0, 445.0)});
  const Value::Dictionary state = pane.encodeRestorableState();

  // Emptied between writing and reading, so the two bands found afterwards must have come from the
  // state.
  pane.layers().viewOfSpectrumSelection()->setDrawElements({});
  pane.restoreState(state);
  ASSERT_EQ(pane.layers().viewOfSpectrumSelection()->drawElements().size(), 2u);
  // The second band is checked, which shows that the order is kept as well as the shape.
  const auto* restored = dynamic_cast<const DrawElement*>(pane.layers().viewOfSpectrumSelection()->drawElements()[1].get());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(std::get<BezierPath>(restored->graphic()).path.boundingRect(), QRectF(440.0, 0.0, 5.0, 1000.0));

  struct Case {
    const char* what;
    Value::Dictionary state;
  };
  // Each case gets one step further into the reading than the one before: no entry, an entry of
  // the wrong type, bytes that cannot be unpacked, and a sound archive whose list holds something
  // other than drawing elements.
  const Case refused[] = {
      {"no key", {}},
      {"not an archive", {{"selectionViewDrawElements", Value(std::string("bands"))}}},
      {"damaged bytes", {{"selectionViewDrawElements", Value(Data{0xff, 0x00, 0x13})}}},
      {"a list of strings", {{"selectionViewDrawElements",
                              Value(KeyedArchiver::archivedData(ArchiveValue(ArchiveValue::Array{ArchiveValue("x")})))}}},
  };
  for (const Case& c : refused) {
    // The layer starts empty for each case, so an empty layer afterwards means the state added
    // nothing.
    pane.layers().viewOfSpectrumSelection()->setDrawElements({});
    pane.restoreState(c.state);
    EXPECT_TRUE(pane.layers().viewOfSpectrumSelection()->drawElements().empty()) << c.what;
  }
}

TEST_F(SpectrumPaneTest, PressesReachTheActionOfTheirRegionKeysAndClickCount) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.1, {500.0}));
  auto manager = makeManager<ActionRecordingSpectrumManager>(paneEnvironment, &spectrum, scheduler_);
  // The fixture holds the manager as well, so it lives as long as in the tests that use
  // shownPane().
  manager_ = manager;
  // The cast to a reference throws if the manager made another kind of pane, so the test stops
  // before it reads a list of actions that is not there.
  auto& pane = dynamic_cast<ActionRecordingSpectrumDisplay&>(show(*manager, 800, 400));
  const Rect curve = pane.paneLayout().spectrumDisplayRegion();
  // Points in pane coordinates, y up, chosen relative to the region so they stay inside it when
  // the labels change the axis sizes.
  const Point inCurve{curve.x + 100.0, curve.y + 100.0};
  const Point inXAxis{curve.x + 100.0, 10.0};
  const Point inYAxis{20.0, curve.y + 100.0};
  struct Case {
    Point at;
    int clicks;
    LogicalModifiers keys;
    const char* action;
  };
  // Modifiers come before the click count: a double click with Command still measures and one with
  // Option still zooms, while a plain double click goes back to the former view. Control changes
  // nothing. Shift turns the Option and Command action from a chromatogram into a fragment
  // spectrum.
  const Case cases[] = {
      {inCurve, 1, {}, "select"},
      {inCurve, 1, {.control = true}, "select"},
      {inCurve, 2, {}, "former view"},
      {inCurve, 2, {.command = true}, "measure"},
      {inCurve, 2, {.option = true}, "zoom"},
      {inCurve, 1, {.command = true, .option = true}, "chromatogram"},
      {inCurve, 1, {.command = true, .option = true, .shift = true}, "fragment spectrum"},
      {inXAxis, 1, {.option = true}, "x drag"},
      {inXAxis, 2, {}, "x double"},
      {inYAxis, 1, {.option = true}, "y drag"},
      {inYAxis, 2, {}, "y double"},
      {inYAxis, 2, {.option = true}, "y option double"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the comparison below also fails when a press reaches a second
    // action.
    pane.actions.clear();
    GestureEvent press;
    press.position = widgetPoint(pane, c.at.x, c.at.y);
    press.button = Qt::LeftButton;
    press.clickCount = c.clicks;
    press.modifiers = c.keys;
    // The press counts as handled although the recorded drag actions return no gesture.
    EXPECT_TRUE(pane.mouseDown(press)) << c.action;
    EXPECT_EQ(pane.actions, std::vector<std::string>{c.action});
  }
  // The wheel over the curve reaches its action; over an axis it goes on to the parent.
  pane.actions.clear();
  // The curve comes first and the y axis second. The single entry expected below shows that the
  // second event reached no action.
  for (const Point at : {inCurve, inYAxis}) {
    const QPointF position = widgetPoint(pane, at.x, at.y);
    // An angle of 120 is one notch of an ordinary mouse wheel in Qt.
    QWheelEvent wheel(position, pane.mapToGlobal(position), QPoint(0, 12), QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &wheel);
  }
  EXPECT_EQ(pane.actions, std::vector<std::string>{"wheel"});

  GestureEvent outside;
  // In a pane of 800 by 400 this is near the upper right corner, outside the curve and both axes,
  // so the press is not handled.
  outside.position = widgetPoint(pane, 790.0, 390.0);
  outside.clickCount = 1;
  EXPECT_FALSE(pane.mouseDown(outside));

  // A press on a pane control reaches no region action, even inside the curve's region.
  pane.actions.clear();
  const QRect controls = pane.paneControls().view()->geometry();
  // Four points in from the corner of the controls, already in widget coordinates, so no turning
  // of y is needed.
  const QPointF onMover = QPointF(controls.topLeft()) + QPointF(4.0, 4.0);
  // The check applies only where a control lies at this point; without one, the press would belong
  // to the region below.
  if (!pane.paneControls().elementAt(onMover).empty()) {
    QMouseEvent press(QEvent::MouseButtonPress, onMover, pane.mapToGlobal(onMover), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&pane, &press);
    EXPECT_TRUE(pane.actions.empty());
  }
}

TEST_F(SpectrumPaneTest, OptionAndControlArrowsMoveTheRangeAndOtherKeysPassOn) {
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 2000.0, 0.5, {500.0, 1950.0})));
  // Sends the press and its release together. The release matters for the plain arrow, which would
  // otherwise count as still held when the next key comes.
  const auto press = [&pane](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&pane, &event);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&pane, &release);
  };
  // The three names follow Qt's mapping on macOS, where Command arrives as ControlModifier and the
  // Control key as MetaModifier.
  const Qt::KeyboardModifiers option = Qt::AltModifier;
  const Qt::KeyboardModifiers control = Qt::MetaModifier;
  const Qt::KeyboardModifiers command = Qt::ControlModifier;
  manager_->drawSpectrumFromXToX(500.0, 600.0);
  press(Qt::Key_Right, option);
  // One step with Option moves the start from 500 to 503 and keeps the width of 100.
  EXPECT_NEAR(manager_->displayedDataBounds().x, 503.0, 1e-9);
  EXPECT_NEAR(manager_->displayedDataBounds().width, 100.0, 1e-9);
  // Shift does not change the step: the range goes back by the same 3, to 500.
  press(Qt::Key_Left, option | Qt::ShiftModifier);
  EXPECT_NEAR(manager_->displayedDataBounds().x, 500.0, 1e-9);
  manager_->drawSpectrumFromXToX(1850.0, 1950.0);
  press(Qt::Key_Right, control);  // past the end: the range ends at the spectrum's end
  // The range is moved as a whole to fit, not cut off: ending at 2000 with its width of 100, it
  // starts at 1900.
  EXPECT_NEAR(manager_->displayedDataBounds().maxX(), 2000.0, 1e-9);
  EXPECT_NEAR(manager_->displayedDataBounds().width, 100.0, 1e-9);
  const Rect before = manager_->displayedDataBounds();
  press(Qt::Key_Right, command);
  press(Qt::Key_Right, {});  // no link to a chromatogram: nothing
  EXPECT_EQ(manager_->displayedDataBounds(), before);
  // Three zero rectangles are an empty history, so arrow moves cannot be taken back through the
  // former view.
  EXPECT_EQ(manager_->axisIntervalStack(), (std::vector<Rect>(3, zeroRect)));  // the view history is not touched

  // A pinch pushes the range shown onto the view history once per gesture and narrows it at its end.
  const QPointF fingers = widgetPoint(pane, pane.paneLayout().spectrumDisplayRegion().x + pane.paneLayout().spectrumDisplayRegion().width / 2.0, 100.0);
  pane.pinching().handleMagnification(Spectrum_Display::PinchPhase::began, 0.0, fingers);
  pane.pinching().handleMagnification(Spectrum_Display::PinchPhase::changed, 1.0, fingers);
  // The change in the middle of the gesture is not drawn yet; the range is still the one from
  // before.
  EXPECT_EQ(manager_->displayedDataBounds(), before);
  pane.pinching().handleMagnification(Spectrum_Display::PinchPhase::ended, 1.0, fingers);
  EXPECT_EQ(manager_->axisIntervalStack().front(), before);
  // A magnification of 1.0 doubles the scale: the width of 100 is divided by 1 + 1, which gives
  // 50.
  EXPECT_NEAR(manager_->displayedDataBounds().width, 50.0, 1e-6);
  // The second place is still empty, so the three phases together pushed one range and not one
  // each.
  EXPECT_EQ(manager_->axisIntervalStack()[1], zeroRect);
}

TEST_F(SpectrumPaneTest, TheSliderShiftsAndScalesTheRangeAroundTheCentreOrTheOneSelection) {
  // Asked for as a Spectrum rather than the more general type, because the uncertainty is compared
  // with the spectrum's own below.
  Spectrum& shown = storedSpectrum<Spectrum>("Spectrum", gaussianProfile(400.0, 2000.0, 0.5, {500.0, 800.0, 1950.0}));
  Spectrum_Display& pane = shownPane(shown);
  SpectrumPaneAccess& access = pane.spectrumPaneAccess();
  EXPECT_DOUBLE_EQ(access.spectrumStartX(), 400.0);
  EXPECT_DOUBLE_EQ(access.spectrumEndX(), 2000.0);
  EXPECT_DOUBLE_EQ(access.xUncertaintyAtX(1000.0), shown.xUncertaintyAtX(1000.0));
  // The width is that of the curve's layer, not of the pane, since ranges are converted to points
  // across the curve.
  EXPECT_DOUBLE_EQ(access.drawingWidth(), pane.layers().viewOfSpectrum()->width());
  EXPECT_FALSE(access.showsChromatogramTrace());
  EXPECT_EQ(access.shownSpectrum().storedObject.get(), &shown);

  const auto band = [](double from, double to) {
    auto element = std::make_shared<DrawElement>();
    QPainterPath path;
    path.addRect(QRectF(from, 0.0, to - from, 1000.0));
    element->setGraphic(BezierPath{.path = path});
    return element;
  };
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<Drawable>> selections;
    bool scales;
    double value;  // the centre to shift to, or the width to scale to
    double expectedX;
    double expectedWidth;
  };
  // Shifting to the centre 800 with width 100 starts at 750. Scaling to 40 around 550, the middle
  // of 500 to 600, starts at 530. One selection from 900 to 920 has its centre at 910, so 40 wide
  // starts at 890. With two selections the middle counts again: 550 less 100 is 450.
  const Case cases[] = {
      {"shifted: the width kept", {}, false, 800.0, 750.0, 100.0},
      {"scaled around the middle of the range", {}, true, 40.0, 530.0, 40.0},
      {"scaled around the one selection", {band(900.0, 920.0)}, true, 40.0, 890.0, 40.0},
      {"two selections: around the middle", {band(900.0, 920.0), band(950.0, 960.0)}, true, 200.0, 450.0, 200.0},
  };
  for (const Case& c : cases) {
    // Back to 500 to 600 before each case, since the expected numbers are worked out from this
    // range and not from the result of the case before.
    manager_->drawSpectrumFromXToX(500.0, 600.0);
    pane.layers().viewOfSpectrumSelection()->setDrawElements(c.selections);
    if (c.scales)
      access.scaleX(c.value, false);
    else
      access.shiftX(c.value, true);
    // A selection's centre comes from its bounds in the view: within a view point (0.14 here).
    EXPECT_NEAR(access.displayedDataBounds().x, c.expectedX, 0.1) << c.what;
    EXPECT_NEAR(access.displayedDataBounds().width, c.expectedWidth, 1e-6) << c.what;
  }
}

TEST_F(SpectrumPaneTest, ASpectrumDroppedOnThePaneLiesOverItsCurveAndFollowsItsRange) {
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.5, {500.0, 700.0})));
  // Its range, 450 to 900, differs from that of the pane's own spectrum, so an overlay drawn over
  // its own range would be noticed below.
  Spectrum& dropped = storedSpectrum<Spectrum>("Spectrum", gaussianProfile(450.0, 900.0, 0.5, {600.0}));
  manager_->drawSpectrumFromXToX(500.0, 600.0);
  pane.spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{.storedObject = &dropped}, std::nullopt);
  ASSERT_EQ(manager_->overlays().size(), 1u);
  const std::shared_ptr<SpectrumGraph_DisplayManager> overlay = manager_->overlays().front();
  EXPECT_EQ(overlay->spectrum(), &dropped);
  EXPECT_DOUBLE_EQ(overlay->dynamicScaleValue(), 0.0) << "not scaled without a factor";
  ASSERT_NE(overlay->curveViewIfLoaded(), nullptr);
  EXPECT_EQ(overlay->curveViewIfLoaded()->parent(), &pane);
  // The two layers must lie exactly on each other, as the same m/z would otherwise appear at two
  // places.
  EXPECT_EQ(overlay->curveViewIfLoaded()->geometry(), pane.layers().viewOfSpectrum()->geometry());
  // The overlay lies over the pane like its other layers and must let presses through in the same
  // way.
  EXPECT_TRUE(overlay->curveViewIfLoaded()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_NEAR(overlay->displayedDataBounds().x, 500.0, 1e-6) << "drawn over the pane's range";
  EXPECT_NEAR(overlay->displayedDataBounds().width, 100.0, 1e-6);
  // Nothing is called on the overlay itself; drawing the pane's new range has to carry it along,
  // here to 650 with a width of 150.
  manager_->drawSpectrumFromXToX(650.0, 800.0);
  EXPECT_NEAR(overlay->displayedDataBounds().x, 650.0, 1e-6) << "it follows the pane";
  EXPECT_NEAR(overlay->displayedDataBounds().width, 150.0, 1e-6);

  pane.spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{.storedObject = &dropped}, 2.5);
  // The same spectrum dropped again gives a second overlay; duplicates are not merged.
  ASSERT_EQ(manager_->overlays().size(), 2u);
  EXPECT_DOUBLE_EQ(manager_->overlays().back()->dynamicScaleValue(), 2.5);
  EXPECT_DOUBLE_EQ(manager_->overlays().back()->alpha(), 1.0);
  // An object without a stored spectrum is ignored, so the count stays at two.
  pane.spectrumPaneAccess().addOverlayWithSpectrum(RepresentedObject{}, std::nullopt);
  EXPECT_EQ(manager_->overlays().size(), 2u) << "nothing for a spectrum that is gone";
}

TEST_F(SpectrumPaneTest, TheRightArrowStepsOneSpectrumAndHeldWalksTheLinkedMarker) {
  const testing::SyntheticRun built = acquiredRun(8);
  ASSERT_EQ(built.spectra.size(), 8u);
  // Starts at index 1, which leaves room for a step forward and then a walk that runs past index
  // 7.
  Spectrum_Display& pane = shownPane(*built.spectra[1]);
  auto marker = makeManager<MarkerPane>(paneEnvironment);
  // The link of this kind is what leads from the spectrum pane to the other pane; without it the
  // plain arrow does nothing, as the test of the arrow keys shows.
  Link::make(manager_.get(), marker.get())->registerForLink(LinkKinds::value(LinkKind::ChromSpec), true);
  double now = 10.0;
  // The tracker reads the time from this variable, so the length of a press is set exactly and the
  // test does not wait. The variable must exist as long as key events are sent.
  pane.gestureTracker().setClock([&now] { return now; });
  // The repeat flag marks the events a keyboard sends while a key is held; the first press and the
  // release do not carry it.
  const auto key = [&pane](QEvent::Type type, bool repeat) {
    QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(&pane, &event);
  };

  // A short press: one spectrum on, shown at the release; the chromatogram redraws its markers.
  key(QEvent::KeyPress, false);
  // After a tenth of a second the release still counts as a short press, so the spectrum moves
  // from index 1 to index 2.
  now += 0.1;
  key(QEvent::KeyRelease, false);
  EXPECT_EQ(manager_->spectrum(), built.spectra[2]);
  EXPECT_EQ(marker->redraws, 1);
  // A single step asks for a redraw of the markers but does not draw one for a spectrum directly;
  // that is kept for the walk.
  EXPECT_TRUE(marker->marked.empty());

  // Held for 2.2 s: the marker walks in the linked pane (strides 1, then 2, then 4), the pane
  // shows the spectrum reached only at the release; past the last spectrum nothing is shown.
  key(QEvent::KeyPress, false);
  // 44 repeats at 0.05 s make the 2.2 s, long enough for the stride to grow and the walk to pass
  // the eighth spectrum.
  for (int i = 0; i < 44; ++i) {
    now += 0.05;
    key(QEvent::KeyPress, true);
  }
  EXPECT_EQ(manager_->spectrum(), built.spectra[2]) << "shown at the release only";
  EXPECT_FALSE(marker->marked.empty());
  // The pane shows index 2, and the first marker drawn is for index 4.
  EXPECT_EQ(marker->marked.front(), built.spectra[4]);
  now += 0.05;
  key(QEvent::KeyRelease, false);
  EXPECT_EQ(manager_->spectrum(), built.spectra[2]) << "the walk passed the last spectrum";
  // Still the one redraw of the short press: a walk that ends with nothing to show does not ask
  // for another.
  EXPECT_EQ(marker->redraws, 1);
}

TEST_F(SpectrumPaneTest, ASumFillsANewSpectrumUnderATintAndDropsLateResults) {
  const testing::SyntheticRun built = acquiredRun();
  Spectrum* acquired = built.spectra[2];
  // The points and the file name are noted before the sum, to show at the end that both are
  // unchanged.
  const std::vector<XYPoint> acquiredPoints = acquired->dataArray();
  const std::optional<std::string> acquiredFile = acquired->dataFileRelativePath();
  Spectrum_Display& pane = shownPane(*acquired);
  auto marker = makeManager<MarkerPane>(paneEnvironment);
  // Linked for another kind than in the arrow test; the redraw counted at the end comes through
  // this link.
  Link::make(manager_.get(), marker.get())->registerForLink(LinkKinds::value(LinkKind::SpectrumMap), true);

  // Asks for the spectra from time 1.5 to 2.5, to be shown from m/z 401.0 over a length of 0.5.
  // The points do not come yet: the held sum waits for the test.
  pane.displaySpectrumFromTimeToTime(1.5, 2.5, Interval{401.0, 0.5});
  ASSERT_EQ(sums_.size(), 1u);
  // The new spectrum is already the one shown while the sum runs; its points are filled in later.
  auto* container = dynamic_cast<Spectrum*>(manager_->spectrum());
  ASSERT_NE(container, nullptr);
  EXPECT_NE(container, acquired) << "an acquired spectrum is never the container of a sum";
  // Not permanent, which is what allows the next sum to use it again instead of making another
  // one.
  EXPECT_FALSE(container->isPermanent());
  EXPECT_EQ(container->chromatogram(), built.run);
  EXPECT_EQ(container->startX2(), 1.5);
  EXPECT_TRUE(pane.sums().isSumming());
  // While the sum runs, the front layer has a background that is not fully transparent; this is
  // the tint over the pane.
  EXPECT_GT(pane.layers().viewOfFrontSelection()->backgroundColor().components().value_or(ColorComponents{}).alpha, 0.0);

  // A newer request: the older one's points and completion are dropped when they come.
  pane.displaySpectrumFromTimeToTime(2.0, 3.0, std::nullopt);
  ASSERT_EQ(sums_.size(), 2u);
  EXPECT_EQ(manager_->spectrum(), container) << "a display-only spectrum is filled again";
  // The older request delivers three points. They must not reach the container, which by now
  // belongs to the newer request.
  sums_[0].display("spectrum-100", {400.5, 401.2, 401.9}, {10.0, 20.0, 30.0});
  sums_[0].complete();
  EXPECT_TRUE(container->dataArray().empty());
  // The completion of the older sum must not end the newer one, or the tint would go before the
  // points have come.
  EXPECT_TRUE(pane.sums().isSumming());

  sums_[1].display("spectrum-125", {400.5, 401.0, 401.2, 401.9}, {10.0, 50.0, 20.0, 30.0});
  // Four points, the number of the second request and not the three of the first.
  ASSERT_EQ(container->dataArray().size(), 4u);
  // The file name comes from the name the sum reports and from the container, so the summed points
  // have a file of their own apart from the acquired one.
  EXPECT_TRUE(container->dataFileRelativePath().value_or("").ends_with(derivedDataFileName("spectrum-125", *container)))
      << container->dataFileRelativePath().value_or("");
  sums_[1].complete();
  EXPECT_FALSE(pane.sums().isSumming());
  EXPECT_EQ(pane.layers().viewOfFrontSelection()->backgroundColor().components().value_or(ColorComponents{}).alpha, 0.0);
  // One redraw for two requests: the finished sum tells the linked pane, the dropped one does not.
  EXPECT_EQ(marker->redraws, 1);

  // The acquired spectrum and its file are as they were.
  EXPECT_EQ(acquired->dataFileRelativePath(), acquiredFile);
  // Emptying the points in memory makes the next dataArray() read them from the file. The full
  // count afterwards shows that the sum did not write into that file.
  acquired->setDataArray({});
  EXPECT_EQ(acquired->dataArray().size(), acquiredPoints.size());
}

TEST_F(SpectrumPaneTest, ASpectrumShownWhileASumRunsNeverTakesItsPoints) {
  const testing::SyntheticRun built = acquiredRun();
  Spectrum* next = built.spectra[3];
  // Noted before the sum starts, for the comparison after its late results have been delivered.
  const std::optional<std::string> nextFile = next->dataFileRelativePath();
  const std::size_t nextPoints = next->dataArray().size();
  Spectrum_Display& pane = shownPane(*built.spectra[2]);
  pane.displaySpectrumFromTimeToTime(1.5, 2.5, std::nullopt);
  ASSERT_EQ(sums_.size(), 1u);
  pane.displaySpectrum(next);  // the arrow key, before the sum has come
  // Showing another spectrum gives up the sum at once, together with its tint, without waiting for
  // the completion.
  EXPECT_FALSE(pane.sums().isSumming());
  EXPECT_EQ(pane.layers().viewOfFrontSelection()->backgroundColor().components().value_or(ColorComponents{}).alpha, 0.0);
  // Five points arrive for a pane that now shows an acquired spectrum. If the block filled
  // whatever is shown, these points would replace the measured ones.
  sums_[0].display("spectrum-100", {400.5, 401.0, 401.6, 402.0, 402.5}, {10.0, 50.0, 20.0, 25.0, 30.0});
  sums_[0].complete();
  EXPECT_EQ(manager_->spectrum(), next);
  EXPECT_EQ(next->dataFileRelativePath(), nextFile);
  // Drops the points from memory so that the count is read from the file again, which shows that
  // the file was not overwritten either.
  next->setDataArray({});
  EXPECT_EQ(next->dataArray().size(), nextPoints);
}

TEST_F(SpectrumPaneTest, AFinishedSumFocusesOnAtLeastOneUnitAndAGonePaneDropsItsResults) {
  const testing::SyntheticRun built = acquiredRun();
  Spectrum_Display& pane = shownPane(*built.spectra[2]);
  // The interval is a start and a length: 401.4 and 0.5, so a length below one unit.
  pane.displaySpectrumFromTimeToTime(1.5, 2.5, Interval{401.4, 0.5});
  ASSERT_EQ(sums_.size(), 1u);
  sums_[0].display("spectrum-100", {400.5, 401.0, 401.6, 402.0, 402.5}, {10.0, 50.0, 20.0, 25.0, 30.0});
  sums_[0].complete();
  // The length of 0.5 is widened to 1.0 while the start stays, which gives 401.4 to 402.4.
  EXPECT_NEAR(manager_->displayedDataBounds().x, 401.4, 1e-9);
  EXPECT_NEAR(manager_->displayedDataBounds().maxX(), 402.4, 1e-9);

  // A focus that is not a number leaves the sum shown as it came.
  const Rect focused = manager_->displayedDataBounds();
  // NaN compares false with everything, so a focus like this has to be caught before it becomes
  // the range of the axis.
  pane.displaySpectrumFromTimeToTime(1.5, 2.5, Interval{std::numeric_limits<double>::quiet_NaN(), 0.5});
  sums_.back().display("spectrum-100", {400.5, 401.0, 401.6, 402.0, 402.5}, {10.0, 50.0, 20.0, 25.0, 30.0});
  sums_.back().complete();
  EXPECT_EQ(manager_->displayedDataBounds(), focused);
  EXPECT_FALSE(pane.sums().isSumming());

  pane.displaySpectrumFromTimeToTime(1.5, 2.5, std::nullopt);
  // A copy of the request that shares its completion; it is used after the view has been deleted.
  HeldSum late = sums_.back();
  delete manager_->view();
  late.display("spectrum-100", {400.5, 401.0}, {1.0, 2.0});
  late.complete();  // nothing left to show it in: nothing happens

  // A spectrum of no run sums nothing.
  sums_.clear();
  Spectrum_Display& lone = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 500.0, 0.1, {450.0})));
  lone.displaySpectrumFromTimeToTime(1.0, 2.0, std::nullopt);
  EXPECT_TRUE(sums_.empty());
  EXPECT_FALSE(lone.sums().isSumming());
}

TEST_F(SpectrumPaneTest, SmoothingKeepsAcquiredSpectraAndIsUndoneAndRedone) {
  RecordingSink sink;
  UndoManager undo;
  const testing::SyntheticRun built = acquiredRun();
  Spectrum* acquired = built.spectra[2];
  const std::vector<XYPoint> acquiredPoints = acquired->dataArray();
  // The pane itself is not needed, as the work goes through manager_; it only has to be shown.
  shownPane(*acquired);

  manager_->points().smoothSpectrum(&undo, sink);
  EXPECT_TRUE(sink.reports.empty());
  SpectrumSingle* smoothed = manager_->spectrum();
  // The result goes into a different spectrum, because the acquired one must keep its points.
  ASSERT_NE(smoothed, acquired);
  EXPECT_TRUE(smoothed->dataFileRelativePath().value_or("").find("_smoothed") != std::string::npos);
  EXPECT_EQ(undo.undoActionName(), "Smoothing");
  // Reads the acquired points from the file again, so the comparison covers what is stored and not
  // just what was in memory.
  acquired->setDataArray({});
  ASSERT_EQ(acquired->dataArray().size(), acquiredPoints.size());
  EXPECT_EQ(acquired->dataArray()[150].y, acquiredPoints[150].y) << "the acquired points are untouched";

  // Undo shows the acquired spectrum again; the smoothing changed which spectrum is shown, not the
  // points of this one.
  undo.undo();
  EXPECT_EQ(manager_->spectrum(), acquired);
  undo.redo();
  // Compared with the acquired spectrum and the mark in the file name rather than with the earlier
  // pointer, so redo may show a new object.
  EXPECT_NE(manager_->spectrum(), acquired);
  EXPECT_TRUE(manager_->spectrum()->dataFileRelativePath().value_or("").find("_smoothed") != std::string::npos);

  // A display-only spectrum is smoothed in place, keeping one mark in its file name; undo brings
  // its points back.
  SpectrumSingle* copy = manager_->spectrum();
  // The points after one smoothing, to compare with what undo restores after the second.
  const std::vector<XYPoint> once = copy->dataArray();
  manager_->points().smoothSpectrum(&undo, sink);
  // The same object as before: this spectrum is not an acquired one, so no further copy is made.
  EXPECT_EQ(manager_->spectrum(), copy);
  const std::string path = copy->dataFileRelativePath().value_or("");
  // The first and the last place of the mark are the same, so it occurs once although the spectrum
  // was smoothed twice.
  EXPECT_EQ(path.find("_smoothed"), path.rfind("_smoothed")) << path;
  undo.undo();
  ASSERT_EQ(copy->dataArray().size(), once.size());
  // Allows a thousandth of the value for rounding, plus a small fixed amount for a value near
  // zero: for 2000 the limit is about 2.
  EXPECT_NEAR(copy->dataArray()[150].y, once[150].y, 1e-3 * std::abs(once[150].y) + 1e-6);
}

TEST_F(SpectrumPaneTest, TheViewMenuExportsTheShownSpectrumsRunAsMzMLAndSmoothsTheSpectrum) {
  // Records the runs handed to the mzML export and writes no file. The interface requires the
  // other exports too; they do nothing here.
  struct RecordedExports final : ExportActions {
    void exportChromatogramInMZMLFormat(Chromatogram* run) override { runs.push_back(run); }
    void exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult*) override {}
    void exportIonGroupInTextFormat(IonGroup*) override {}
    void exportSpectrumInTextFormat(SpectrumSingle*) override {}
    std::vector<Chromatogram*> runs;
  } exports;
  // Points to an object of this test body, so menu items may be triggered only while the test
  // runs.
  paneEnvironment.exportActions = &exports;
  Spectrum_Display& alone = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 403.0, 0.01, {401.0})));
  EXPECT_FALSE(viewMenuItem(alone, "exportChromatogramMZMLFile:")->isEnabled()) << "a spectrum of no run";

  const testing::SyntheticRun built = acquiredRun();
  Spectrum* acquired = built.spectra[2];
  const std::vector<XYPoint> acquiredPoints = acquired->dataArray();
  Spectrum_Display& pane = shownPane(*acquired);
  QAction* mzML = viewMenuItem(pane, "exportChromatogramMZMLFile:");
  ASSERT_NE(mzML, nullptr);
  ASSERT_TRUE(mzML->isEnabled());
  mzML->trigger();
  // The run is exported, not the single spectrum: the pane passes on the run its spectrum belongs
  // to.
  EXPECT_EQ(exports.runs, std::vector<Chromatogram*>{built.run});

  QAction* smooth = viewMenuItem(pane, "smoothSpectrum:");
  ASSERT_NE(smooth, nullptr);
  ASSERT_TRUE(smooth->isEnabled());
  smooth->trigger();
  SpectrumSingle* smoothed = manager_->spectrum();
  ASSERT_NE(smoothed, acquired) << "a display-only copy is smoothed";
  // The next loop compares index by index, so the number of points has to be equal first.
  const std::vector<XYPoint> shown = smoothed->dataArray();
  ASSERT_EQ(shown.size(), acquiredPoints.size());
  double change = 0.0;
  for (std::size_t index = 0; index < shown.size(); ++index)
    change += std::abs(shown[index].y - acquiredPoints[index].y);
  // The sum of the absolute differences must be above zero; a copy that was made but not smoothed
  // would give exactly zero.
  EXPECT_GT(change, 0.0);
}

TEST_F(SpectrumPaneTest, ASpectrumShorterThanTheSmoothingBoxIsReportedAndKept) {
  RecordingSink sink;
  UndoManager undo;
  SpectrumSingle& shortSpectrum =
      storedSpectrum("Spectrum", {{400.0, 10.0}, {400.5, 30.0}, {401.0, 20.0}, {401.5, 50.0}, {402.0, 10.0}});
  const std::optional<std::string> file = shortSpectrum.dataFileRelativePath();
  shownPane(shortSpectrum);
  manager_->points().smoothSpectrum(&undo, sink);
  // Exactly one report, so the failure is neither silent nor reported twice.
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports.front().messageText, "Error when smoothing a spectrum.");
  ASSERT_TRUE(sink.reports.front().error.has_value());
  EXPECT_EQ(sink.reports.front().error->code(), 100);
  // The failure comes before anything is replaced: the same spectrum is shown, with the same file.
  EXPECT_EQ(manager_->spectrum(), &shortSpectrum);
  EXPECT_EQ(shortSpectrum.dataFileRelativePath(), file);
  // Nothing was changed, so no undo step may be left that would undo nothing.
  EXPECT_FALSE(undo.canUndo());
}

// ---- The shared sheets

QPushButton* buttonTagged(QDialog* sheet, int tag) { return qobject_cast<QPushButton*>(findByTag(sheet, tag)); }
// Null when no widget has the tag or when the widget is not a line edit. Tags are numbers within
// one sheet, so the same number can name different widgets in two sheets.
QLineEdit* fieldTagged(QDialog* sheet, int tag) { return qobject_cast<QLineEdit*>(findByTag(sheet, tag)); }

TEST_F(SpectrumPaneTest, EverySheetButtonEndsItsSheetWithItsCodeAndTheFieldsKeepTheirText) {
  using Sheet = SharedSheets::Sheet;
  QWidget window;
  window.show();
  struct Case {
    Sheet sheet;
    int tag;
    int code;
  };
  // The code depends on the sheet as well as on the tag: tag 4 ends the chromatogram sheet with 3
  // but the spectrum sheet with 1.
  const Case cases[] = {
      {Sheet::chromatogram, 6, 1}, {Sheet::chromatogram, 5, 0}, {Sheet::chromatogram, 3, 2},
      {Sheet::chromatogram, 4, 3}, {Sheet::spectrum, 4, 1},      {Sheet::spectrum, 3, 0},
      {Sheet::zoom, 1, 1},         {Sheet::zoom, 2, 0},
  };
  for (const Case& c : cases) {
    // Optional, so a sheet that ended with code 0 can be told from one whose handler was not
    // called.
    std::optional<int> ended;
    QDialog* sheet = SharedSheets::shared().begin(c.sheet, &window, false, [&ended](int code, const QDialog&) { ended = code; });
    ASSERT_EQ(SheetQueue::forWindow(&window).currentSheet(), sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Eight bits hold steps of 1/255, about 0.004, so the tolerance of 0.01 covers the rounding.
    EXPECT_NEAR(sheet->windowOpacity(), SharedSheets::sheetOpacity, 0.01);  // kept in eight bits
    ASSERT_NE(buttonTagged(sheet, c.tag), nullptr) << c.tag;
    buttonTagged(sheet, c.tag)->click();
    // The handler has already run when click() returns; no events need to be processed in between.
    EXPECT_EQ(ended, c.code) << "button " << c.tag;
  }

  // What was typed comes back with the next showing, also after Cancel.
  QDialog* zoom = SharedSheets::shared().begin(Sheet::zoom, &window, false, nullptr);
  fieldTagged(zoom, SharedSheets::fromXTag)->setText("450");
  buttonTagged(zoom, SharedSheets::cancelZoomTag)->click();
  zoom = SharedSheets::shared().begin(Sheet::zoom, &window, false, nullptr);
  EXPECT_EQ(fieldTagged(zoom, SharedSheets::fromXTag)->text(), "450");
  // The texts are shared by the process, so a value left here would appear in the zoom sheet of a
  // later test.
  fieldTagged(zoom, SharedSheets::fromXTag)->clear();

  // A second request on the same window waits for the first.
  QDialog* second = SharedSheets::shared().begin(Sheet::spectrum, &window, false, nullptr);
  EXPECT_EQ(SheetQueue::forWindow(&window).currentSheet(), zoom);
  EXPECT_EQ(SheetQueue::forWindow(&window).waitingCount(), 1u);
  // Ending the first sheet brings up the waiting one without a further call.
  zoom->reject();
  EXPECT_EQ(SheetQueue::forWindow(&window).currentSheet(), second);
  second->reject();

  // A window closed with its sheet open takes the sheet along; what was typed stays.
  auto* closing = new QWidget;
  closing->show();
  bool ended = false;
  QDialog* open = SharedSheets::shared().begin(Sheet::zoom, closing, false, [&ended](int, const QDialog&) { ended = true; });
  fieldTagged(open, SharedSheets::toXTag)->setText("7");
  // Becomes null when the dialog is destroyed, so the test can ask about it without touching freed
  // memory.
  QPointer<QDialog> gone(open);
  delete closing;
  EXPECT_EQ(gone, nullptr);
  // A sheet that goes with its window is not an answer, so the handler is not called with some
  // code.
  EXPECT_FALSE(ended);
  zoom = SharedSheets::shared().begin(Sheet::zoom, &window, false, nullptr);
  // The dialog in which the 7 was typed no longer exists, so the text must have been kept outside
  // of it.
  EXPECT_EQ(fieldTagged(zoom, SharedSheets::toXTag)->text(), "7");
  fieldTagged(zoom, SharedSheets::toXTag)->clear();
  zoom->reject();
}

TEST_F(SpectrumPaneTest, TheChromatogramSheetsToolTipsFollowTheFormAndTheUserDefault) {
  using Form = SharedSheets::ChromatogramForm;
  QWidget window;
  window.show();
  struct Case {
    Form form;
    bool shown;
    int tag;
    const char* tip;
  };
  // Tag 7 is the same field in the first, fourth and seventh case: its tip changes with the form
  // and is empty when tips are turned off. The last case is a widget that has no tip even when
  // they are on.
  const Case cases[] = {
      {Form::chromatogram, true, 1, "Mass range to add for the chromatogram"},
      {Form::chromatogram, true, 7, "m/z value for the ion chromatogram"},
      {Form::fragment, true, 3, "Display base peak fragment chromatogram"},
      {Form::fragment, true, 7, "m/z value for the fragment ion chromatogram"},
      {Form::map, true, 2, "Mass range to add"},
      {Form::map, true, 4, "Display total ion chromatogram"},
      {Form::fragment, false, 7, ""},
      {Form::chromatogram, true, 6, ""},
  };
  for (const Case& c : cases) {
    QDialog* sheet = SharedSheets::shared().begin(SharedSheets::Sheet::chromatogram, &window, c.shown, nullptr, c.form);
    EXPECT_EQ(findByTag(sheet, c.tag)->toolTip(), QString::fromUtf8(c.tip)) << c.tag;
    // Ended before the next case, because a further sheet on this window would wait behind it.
    sheet->reject();
  }
}

TEST_F(SpectrumPaneTest, TheZoomSheetShowsTheTypedRangesAndRefusesText) {
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.1, {500.0, 700.0})));
  manager_->drawSpectrumFromXToX(450.0, 550.0);
  struct Case {
    const char* x1;
    const char* x2;
    const char* y1;
    const char* y2;
    double fromX;
    double toX;
    std::optional<double> toY;
  };
  // The cases run one after another on the same pane, so a refused input expects the range of the
  // case before: the third keeps 500 to 520. In the fourth, 800 and 100 are put in order, which
  // makes 800 the upper end. In the last, the valid 490 does not count, as its partner is text.
  const Case cases[] = {
      {"", "", "", "", 450.0, 550.0, std::nullopt},
      {"500", "520", "", "", 500.0, 520.0, std::nullopt},
      {"", "", "300", "", 500.0, 520.0, std::nullopt},  // one y field is ignored
      {"480", "490", "800", "100", 480.0, 490.0, 800.0},
      {"abc", "490", "", "", 480.0, 490.0, 800.0},     // text: the range stays
  };
  for (const Case& c : cases) {
    QAction* zoom = viewMenuItem(pane, "zoomPanel:");
    ASSERT_NE(zoom, nullptr);
    ASSERT_TRUE(zoom->isEnabled());
    zoom->trigger();
    // The pane has no parent here, so it is its own window and the sheet hangs on it.
    QDialog* sheet = SheetQueue::forWindow(&pane).currentSheet();
    ASSERT_NE(sheet, nullptr);
    // All four fields are written, empty ones too, since they still hold the text of the case
    // before.
    fieldTagged(sheet, SharedSheets::fromXTag)->setText(c.x1);
    fieldTagged(sheet, SharedSheets::toXTag)->setText(c.x2);
    fieldTagged(sheet, SharedSheets::fromYTag)->setText(c.y1);
    fieldTagged(sheet, SharedSheets::toYTag)->setText(c.y2);
    buttonTagged(sheet, SharedSheets::executeZoomTag)->click();
    const Rect shown = manager_->displayedDataBounds();
    EXPECT_NEAR(shown.x, c.fromX, 1e-3) << c.x1 << "|" << c.x2 << "|" << c.y1 << "|" << c.y2;
    EXPECT_NEAR(shown.x + shown.width, c.toX, 1e-3) << c.x1 << "|" << c.x2;
    // Without an expected upper end, the y range is left unchecked, as it then follows from the
    // data.
    if (c.toY) {
      EXPECT_NEAR(shown.y + shown.height, *c.toY, 1e-3);
    }
  }
  // Clears the shared fields for the tests that follow.
  for (int tag : {SharedSheets::fromXTag, SharedSheets::toXTag, SharedSheets::fromYTag, SharedSheets::toYTag})
    SharedSheets::shared().setFieldText(SharedSheets::Sheet::zoom, tag, {});
}

TEST_F(SpectrumPaneTest, TheSpectrumSheetSumsTheTypedTimesAndSpectraWithoutRunGetAnAlert) {
  const testing::SyntheticRun built = acquiredRun();
  Spectrum_Display& pane = shownPane(*built.spectra[2]);
  // The expected limits are read from the run's own spectra rather than repeated from the numbers
  // it was built with.
  const double first = built.spectra.front()->startX2().value_or(0.0);
  const double last = built.spectra.back()->startX2().value_or(0.0);
  const double spacing = built.run->deltaTimeMin().value_or(0.0);
  struct Case {
    const char* start;
    const char* end;
    double from;
    double to;
  };
  // Without input the sum begins at the first spectrum and covers 1.8 spacings, at most up to the
  // last one: from 1.0 with a spacing of 0.5 it would end at 1.9. Times outside the run are cut to
  // its first and last spectrum. Times typed in reverse are swapped, so 2.5 and 2 become 2.0 to
  // 2.5.
  const Case cases[] = {
      {"", "", first, std::min(last, first + 1.8 * spacing)},
      {"0", "1e308", first, last},
      {"2.5", "2", 2.0, 2.5},
  };
  for (const Case& c : cases) {
    SharedSheets::shared().setFieldText(SharedSheets::Sheet::spectrum, SharedSheets::startTimeTag, c.start);
    SharedSheets::shared().setFieldText(SharedSheets::Sheet::spectrum, SharedSheets::endTimeTag, c.end);
    // The number before the click, so the check asks for exactly one further sum per case.
    const std::size_t sums = sums_.size();
    sendAction("displaySpectrumPanel:", &pane, nullptr);
    QDialog* sheet = SheetQueue::forWindow(&pane).currentSheet();
    ASSERT_NE(sheet, nullptr);
    buttonTagged(sheet, SharedSheets::executeSpectrumTag)->click();
    ASSERT_EQ(sums_.size(), sums + 1) << c.start << "|" << c.end;
    EXPECT_NEAR(sums_.back().t1, c.from, 1e-5) << c.start << "|" << c.end;
    EXPECT_NEAR(sums_.back().t2, c.to, 1e-5) << c.start << "|" << c.end;
  }
  // Cancel sums nothing.
  sendAction("displaySpectrumPanel:", &pane, nullptr);
  SheetQueue::forWindow(&pane).currentSheet()->reject();
  // One sum for each case and none for the cancelled sheet.
  EXPECT_EQ(sums_.size(), std::size(cases));
  SharedSheets::shared().setFieldText(SharedSheets::Sheet::spectrum, SharedSheets::startTimeTag, {});
  SharedSheets::shared().setFieldText(SharedSheets::Sheet::spectrum, SharedSheets::endTimeTag, {});

  // A run without spectra leaves the pane's spectrum as it is and says so.
  Expected<SyntheticRun> empty = buildSyntheticRun(context(), library(), SyntheticRunSpec{});
  ASSERT_TRUE(empty.has_value());
  SpectrumSingle* shownBefore = manager_->spectrum();
  // An empty dialog is enough: a run without spectra is refused, whatever the fields hold.
  QDialog blank;
  pane.sheets().displaySpectrumFromPanelWithChromatogram(empty->run, blank);
  EXPECT_EQ(manager_->spectrum(), shownBefore);
  EXPECT_EQ(sums_.size(), std::size(cases));
  // The alert goes through the same queue as the sheets, so it is found as the current sheet of
  // the pane's window.
  auto* noSpectra = dynamic_cast<Alert*>(SheetQueue::forWindow(&pane).currentSheet());
  ASSERT_NE(noSpectra, nullptr);
  EXPECT_EQ(noSpectra->messageText(), "Can not display underlying spectra.");
  noSpectra->reject();

  // A spectrum of no run: both sheets give way to their alerts.
  Spectrum_Display& alone = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.1, {500.0})));
  struct Refusal {
    const char* selector;
    const char* message;
  };
  // The actions are sent to the pane directly. The chromatogram and the fragment chromatogram
  // sheets share one message, the spectrum sheet has its own.
  for (const Refusal& refusal : {Refusal{"displaySpectrumPanel:", "Can not display underlying spectra."},
                                 Refusal{"displayChromatogramPanel:", "Can not display the underlying chromatogram."},
                                 Refusal{"displayFragmentChromatogramPanel:", "Can not display the underlying chromatogram."}}) {
    alone.performAction(refusal.selector, nullptr);
    auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(&alone).currentSheet());
    ASSERT_NE(alert, nullptr) << refusal.selector;
    EXPECT_EQ(alert->messageText(), QString::fromUtf8(refusal.message));
    // Ended so that the alert of the next action can become the current sheet.
    alert->reject();
  }
}

TEST_F(SpectrumPaneTest, TheViewMenusRunDialogsAreOfferedWhileTheStoreHoldsARun) {
  Spectrum_Display& alone = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.1, {500.0})));
  for (std::string_view selector : {"displayChromatogramPanel:", "displaySpectrumPanel:"})
    EXPECT_FALSE(viewMenuItem(alone, selector)->isEnabled()) << selector << ": a store without runs";

  // The run is added after the pane was made, and its spectra are not shown there. The items turn
  // on all the same, so their state depends on the store and is determined again when the menu is
  // asked.
  const testing::SyntheticRun built = acquiredRun();
  // A spectrum of no run: the items are on, and the dialogs give way to their alerts.
  struct Refusal {
    std::string_view selector;
    const char* message;
  };
  // Being enabled says only that the store holds a run; whether the shown spectrum belongs to one
  // is decided when the dialog is opened.
  for (const Refusal& refusal : {Refusal{"displayChromatogramPanel:", "Can not display the underlying chromatogram."},
                                 Refusal{"displaySpectrumPanel:", "Can not display underlying spectra."}}) {
    QAction* item = viewMenuItem(alone, refusal.selector);
    ASSERT_TRUE(item->isEnabled()) << refusal.selector << ": the store holds a run";
    item->trigger();
    auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(&alone).currentSheet());
    ASSERT_NE(alert, nullptr) << refusal.selector;
    EXPECT_EQ(alert->messageText(), QString::fromUtf8(refusal.message));
    alert->reject();
  }

  // A spectrum of the run: each item opens its dialog over the pane.
  Spectrum_Display& pane = shownPane(*built.spectra[2]);
  // The tag of the execute button identifies the dialog, so each item is checked to open its own.
  for (const auto& [selector, executeTag] : {std::pair{"displayChromatogramPanel:", SharedSheets::executeChromatogramTag},
                                             std::pair{"displaySpectrumPanel:", SharedSheets::executeSpectrumTag}}) {
    QAction* item = viewMenuItem(pane, selector);
    ASSERT_TRUE(item->isEnabled()) << selector;
    item->trigger();
    QDialog* sheet = SheetQueue::forWindow(&pane).currentSheet();
    ASSERT_NE(sheet, nullptr) << selector;
    // An alert is found in the queue like a dialog, so a refusal has to be ruled out.
    EXPECT_EQ(dynamic_cast<Alert*>(sheet), nullptr) << selector;
    EXPECT_NE(buttonTagged(sheet, executeTag), nullptr) << selector;
    sheet->reject();
    // Lets events left by the closed sheet be handled before the next one opens.
    QApplication::processEvents();
  }
}

TEST_F(SpectrumPaneTest, ASheetThatEndsAfterItsPaneWasRemovedChangesNothing) {
  QWidget window;
  window.resize(800, 400);
  Spectrum_Display& pane = shownPane(storedSpectrum("Spectrum", gaussianProfile(400.0, 600.0, 0.1, {500.0})));
  // The sheet hangs on the window and not on the pane, so it stays open when the pane goes.
  pane.setParent(&window);
  window.show();
  pane.performAction("zoomPanel:", nullptr);
  QDialog* sheet = SheetQueue::forWindow(&window).currentSheet();
  ASSERT_NE(sheet, nullptr);
  fieldTagged(sheet, SharedSheets::fromXTag)->setText("450");
  // Tells whether the pane has been destroyed, which the plain reference cannot.
  QPointer<Spectrum_Display> gone(&pane);
  manager_.reset();
  // No event loop runs here, so deletions put off with deleteLater() have to be carried out by
  // hand. The second round catches those that the first one asked for.
  for (int round = 0; round < 2; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(gone, nullptr);
  // The sheet's handler now runs for a pane that does not exist; it must notice this and not draw
  // the typed range.
  buttonTagged(sheet, SharedSheets::executeZoomTag)->click();
  // The sheet still ends properly and leaves the queue, so the window can show others.
  EXPECT_TRUE(SheetQueue::forWindow(&window).isEmpty());
  SharedSheets::shared().setFieldText(SharedSheets::Sheet::zoom, SharedSheets::fromXTag, {});
}

TEST_F(SpectrumPaneTest, ExportsWriteTheShownSpectrumUnderItsDescriptiveName) {
  SpectrumSingle& spectrum = storedSpectrum("SpectrumSingle", gaussianProfile(400.0, 410.0, 0.01, {405.0}));
  // Without a name, the proposed file name has to be built from the description of the spectrum.
  spectrum.setSpectrumName(std::nullopt);
  Spectrum_Display& pane = shownPane(spectrum);
  EXPECT_EQ(pane.exportedObject(), &spectrum);
  for (std::string_view selector :
       {DisplayPane::exportAsXMLSelector, DisplayPane::exportAsRuvTxtSelector, DisplayPane::exportAsTextSelector})
    EXPECT_TRUE(pane.respondsToAction(selector)) << selector;
  // A pane that is a window of its own has no window to show the panel on.
  pane.performAction(DisplayPane::exportAsXMLSelector, nullptr);
  EXPECT_EQ(SheetQueue::forWindow(&pane).currentSheet(), nullptr);

  QWidget host;
  // With a parent the pane belongs to a window, and the same kind of action that showed nothing
  // before now opens its panel.
  pane.setParent(&host);
  pane.performAction(DisplayPane::exportAsTextSelector, nullptr);
  auto* panel = dynamic_cast<SavePanelWithAccessory*>(SheetQueue::forWindow(&host).currentSheet());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->message(), "Save the spectrum in txt format");
  EXPECT_EQ(panel->allowedFileTypes(), QStringList{"txt"});
  // Takes the part after the last slash, as the panel may return the full path.
  const QString proposed = panel->selectedFiles().value(0).section(QLatin1Char('/'), -1);
  EXPECT_TRUE(proposed.startsWith("Spectrum-Spectrum (neutral)")) << proposed.toStdString();
  // A colon is not allowed in file names on some systems, so the description must not bring one
  // in.
  EXPECT_FALSE(proposed.contains(QLatin1Char(':')));
  // Ended as if cancelled, so this panel writes no file; the writing is checked separately below.
  static_cast<QDialog*>(panel)->done(QDialog::Rejected);
  QApplication::processEvents();

  // The folder is removed together with this object, so the exported files do not outlive the
  // test.
  QTemporaryDir folder;
  const std::filesystem::path text = std::filesystem::path(folder.path().toStdString()) / "spectrum.txt";
  // Calls the step that follows an accepted panel with a path of the test's own, so no one has to
  // choose a file.
  EXPECT_TRUE(DisplayPaneExports::finishSavePanel(pane.paneClassName(), DisplayPane::exportAsTextSelector, &spectrum, text, &host));
  EXPECT_GT(std::filesystem::file_size(text), 0U);
  EXPECT_EQ(SheetQueue::forWindow(&host).currentSheet(), nullptr) << "the txt export succeeds silently";
  const std::filesystem::path xml = std::filesystem::path(folder.path().toStdString()) / "spectrum.ruvXML";
  // The class name is passed as text, so the export for another kind of pane can be tried without
  // making one. Unlike the txt export, this one confirms its success with an alert.
  EXPECT_TRUE(DisplayPaneExports::finishSavePanel("FragSpectrum_Display", DisplayPane::exportAsXMLSelector, &spectrum, xml, &host));
  auto* success = dynamic_cast<Alert*>(SheetQueue::forWindow(&host).currentSheet());
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(success->messageText(), "Spectrum successfully as ruvXML-file exported.");
  success->done(Alert::firstButtonReturn);
  QApplication::processEvents();
  // Taken out again because host is destroyed at the end of this body and would delete the pane as
  // its child, while the fixture's manager still refers to it.
  pane.setParent(nullptr);
}

}  // namespace
}  // namespace tessivane::testing
