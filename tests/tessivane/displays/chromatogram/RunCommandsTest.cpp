// Tests of the commands on a whole run from a chromatogram pane in a data collection's grid: the
// centroiding's question, start and every ending of its completion (a collection gone before the
// end too), the separation graph and its progress window, the normalisation commands with their
// enabling, the matched spectrum's refusals, and the measured values a linked quantity hears.
#include <gtest/gtest.h>

#include <QtGui/QTransform>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/CharacterStrings.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "operations/CentroidingOperation.h"
#include "platform/core/ReportSink.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/ProteinID.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/chromatogram/ChromatogramRunCommands.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/displays/markers/MarkerPaneKinds.h"
#include "tessivane/displays/markers/MolecularReference_DisplayManager.h"
#include "tessivane/displays/spectrum/ParallelFragSpectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/ParallelFragmentPaneKinds.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ManagedWindowControllers.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/progress/ProgressWindow.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane::testing {
namespace {

class RunCommandSink final : public ReportSink {
public:
  void report(const Report& report) override { reports.push_back(report); }
  std::vector<Report> reports;
};

// The grid of a collection's arrangement, without a window: the panes find their places and the
// arrangement through it.
class RunCommandGrid final : public PaneGridHost {
public:
  // The grid shares ownership of the arrangement, which gets a plain pointer back to the grid. The
  // body must use the member, because the parameter has already been moved from.
  explicit RunCommandGrid(std::shared_ptr<PaneArrangement> arrangement) : arrangement_(std::move(arrangement)) {
    arrangement_->setGraphicViewController(this);
  }
  // Takes the back pointer away before the grid is gone, since the arrangement can live on through
  // other shared pointers, such as the fixture's own.
  ~RunCommandGrid() override { arrangement_->setGraphicViewController(nullptr); }
  DataCollection* representedCollection() const override { return arrangement_->collection(); }
  PaneArrangement& arrangement() const override { return *arrangement_; }
  UndoManager& undoManager() const override { return arrangement_->undoManager(); }
  DisplayPane* activeView() const override { return nullptr; }
  void setActiveView(DisplayPane*) override {}
  void activatePaneOfView(QWidget*) override {}
  DisplayPane* paneOfView(QWidget*) const override { return nullptr; }
  // The place is looked up by the pane's manager in the arrangement, so a command that opens
  // something beside its pane gets a real position although there is no window.
  Point viewLocation(const DisplayPane& pane) const override {
    return arrangement_->viewControllerLocation(pane.displayManager());
  }
  // The pane lists of the grid stay empty whatever the arrangement holds; the tests therefore
  // count panes through the arrangement itself.
  Managers visibleViewControllersArray() const override { return {}; }
  Managers hiddenViewControllers() const override { return {}; }
  std::vector<DisplayPane*> visibleViews() const override { return {}; }
  void hideView(DisplayPane&) override {}
  void unhideViews(const std::vector<DisplayPane*>&) override {}
  void focusView(DisplayPane&) override {}
  void unfocusView(DisplayPane&) override {}
  void removeView(DisplayPane&) override {}
  // The column becomes x and the row becomes y of the location, so column 3 of the first row is
  // Point{3, 0}.
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                                        std::size_t column, std::size_t row) override {
    arrangement_->insertViewController(manager, Point{static_cast<double>(column), static_cast<double>(row)});
  }
  void addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>& manager,
                                             std::size_t row) override {
    arrangement_->insertViewControllerAsRowBeforeRow(manager, row);
  }
  bool respondsToAction(std::string_view) const override { return false; }
  void performAction(std::string_view, QObject*) override {}

private:
  std::shared_ptr<PaneArrangement> arrangement_;
};

// Window services that only keep the application's managed windows.
class ManagedWindowsOnly final : public WindowServices {
public:
  // Answers that no window exists and opens none, so a pane has to get along with the arrangement
  // alone.
  PaneWindow* paneWindowOf(const QWidget*) const override { return nullptr; }
  PaneWindow* addWindowFor(const PaneEnvironment&, DataCollection*, const RepresentedObject&,
                           const Value::Dictionary&) override {
    return nullptr;
  }
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection*, const std::shared_ptr<DisplayPane_DisplayManager>&) override {
    return nullptr;
  }
};

// A missing sheet and a sheet that is not an Alert both give an empty text, because dynamic_cast
// turns either into null. A comparison with an expected message then fails instead of crashing.
QString alertMessageOf(QDialog* sheet) {
  auto* alert = dynamic_cast<Alert*>(sheet);
  return alert != nullptr ? alert->messageText() : QString();
}

class RunCommandsTest : public SpectrumDisplayWorld {
protected:
  // The base class comes first, since the context, the library and the pane environment used below
  // belong to it. The pane kinds must be registered before the first pane is made. A fatal
  // assertion in here makes GoogleTest skip the test body, so the tests can rely on run_ and
  // collection_ being set.
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    registerChromatogramPaneKinds(PaneKindRegistry::shared());
    registerParallelFragmentPaneKind(PaneKindRegistry::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerGraphPaneKinds(PaneKindRegistry::shared());
    registerMarkerPaneKinds(PaneKindRegistry::shared());
    // Links the controllers to the window services that the panes get, so that a test can find a
    // progress window in managed_ by its key.
    windows_.setManagedWindowControllers(&managed_);
    paneEnvironment.windowServices = &windows_;
    SyntheticRunSpec spec;
    // The count of 40 returns later as the maximum of the separation's progress indicator.
    spec.startTimes = evenStartTimes(40, 1.0, 0.5);
    spec.ions = {SyntheticIon{.mz = 450.0, .apexTime = 10.0, .timeSigma = 0.3}};
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run_ = built->run;
    // With 30 characters the name is longer than the 15 allowed for a graph label, so the
    // shortening has something to cut. The centroiding question quotes it in full.
    run_->setChromatogramName("Serum sample of the fourth day");
    collection_ = context().insertNewObject<DataCollection>("DataCollection").value();
    ASSERT_TRUE(context().save().has_value());
    arrangement_ = std::make_shared<PaneArrangement>(collection_, paneEnvironment);
    grid_ = std::make_unique<RunCommandGrid>(arrangement_);
  }

  // Sheets are closed while the panes and objects behind them still exist. The grid goes before
  // the arrangement because its destructor calls into it, and the base class, whose context holds
  // the collection, goes last.
  void TearDown() override {
    closeSheets();
    grid_.reset();
    arrangement_.reset();
    SpectrumDisplayWorld::TearDown();
  }

  // A chromatogram pane of the run's total ion trace in column of the first row.
  ChromSpectrum_Display& paneInColumn(std::size_t column) {
    auto manager = paneFor(*totalIonChromatogram(*run_), std::string(Spectrum_DisplayManager::chromSpectrumViewNib), 600);
    arrangement_->insertViewController(manager, Point{static_cast<double>(column), 0.0});
    // ASSERT macros return without a value and so cannot stand in a function that returns a
    // reference; the check is an EXPECT for that reason.
    auto* pane = dynamic_cast<ChromSpectrum_Display*>(manager->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(600, 300);
    pane->show();
    // Errors that the pane reports land in the fixture's sink, where a test can count them.
    pane->setReportSink(&sink_);
    return *pane;
  }

  // Fills the first row with placeholder panes of the run up to column, so that a pane fits there.
  void fillRowUpTo(std::size_t column) {
    // For column 2 this makes placeholders at 0 and 1, so the next pane inserted at 2 has no gap
    // before it. For column 0 it makes none.
    for (std::size_t index = 0; index < column; ++index)
      arrangement_->insertViewController(
          paneFor(*totalIonChromatogram(*run_), std::string(Spectrum_DisplayManager::chromSpectrumViewNib), 200),
          Point{static_cast<double>(index), 0.0});
  }

  // The null window stands for the application-modal queue. Sheets attached to a pane's window are
  // not found here and have to be closed through that window's own queue.
  static QDialog* appModalSheet() { return SheetQueue::forWindow(nullptr).currentSheet(); }
  static void closeSheets() {
    // Closing one sheet can bring up the next in the queue, hence the loop; the limit of 10 ends
    // it if an answer keeps opening new sheets. The answer given is the first button, so an open
    // question would be taken as its first choice, not as a cancellation.
    for (int guard = 0; guard < 10 && appModalSheet() != nullptr; ++guard) appModalSheet()->done(Alert::firstButtonReturn);
  }

  std::vector<Chromatogram*> collectionRuns() const { return collection_->chromatograms(); }

  // Returns once the queue has nothing else to do, which is when callbacks posted for idle time
  // have their turn. The limit of 10 seconds turns a queue that never settles into a failed
  // expectation instead of a hanging test.
  static void runMainQueueUntilIdle() {
    bool idle = false;
    MainQueue::shared().postWhenIdle([&idle] { idle = true; });
    EXPECT_TRUE(MainQueue::shared().runUntil([&idle] { return idle; }, std::chrono::seconds(10)));
  }

  Chromatogram* run_ = nullptr;
  DataCollection* collection_ = nullptr;
  std::shared_ptr<PaneArrangement> arrangement_;
  std::unique_ptr<RunCommandGrid> grid_;
  // Shared by the panes and by the direct calls of finishCentroiding; a test that counts reports
  // over several cases has to clear it in between.
  RunCommandSink sink_;
  // Declared before windows_, which receives its address in SetUp, so that it is destroyed after
  // it.
  ManagedWindowControllers managed_;
  ManagedWindowsOnly windows_;
};

// The operation starter is replaced by one that merely keeps what it is given. The question, the
// queued operation and the hold on the program's end can so be examined without centroiding a
// spectrum.
TEST_F(RunCommandsTest, CentroidingAsksAndOnlyYesQueuesTheRunsOperationWithTerminationHeld) {
  std::shared_ptr<CentroidingOperation> queued;
  std::shared_ptr<Operation> completion;
  // The second argument is the completion, which is meant to run after the first. Neither is
  // executed here; the test owns both until it lets go of them.
  paneEnvironment.operationStarter = [&](std::shared_ptr<Operation> operation, std::shared_ptr<Operation> after) {
    queued = std::dynamic_pointer_cast<CentroidingOperation>(operation);
    completion = std::move(after);
  };
  ChromSpectrum_Display& pane = paneInColumn(0);
  // Built with no chromatogram, the command refuses with an application-modal alert, whereas the
  // question further down is a sheet of the pane's window.
  ChromatogramRunCommands(pane, nullptr).centroidData();
  EXPECT_EQ(alertMessageOf(appModalSheet()), "No chromatogram found to centroid spectra upon.");
  closeSheets();

  ASSERT_TRUE(pane.validateAction(ChromatogramRunCommands::centroidDataSelector));
  // Cancel, the second button, has to be tried first: queued is then still null, and the check in
  // the loop can show that nothing was started. After a Yes it would be set for good.
  for (const int answer : {Alert::firstButtonReturn + 1, Alert::firstButtonReturn}) {
    pane.performAction(ChromatogramRunCommands::centroidDataSelector, nullptr);
    auto* question = dynamic_cast<Alert*>(SheetQueue::forWindow(pane.window()).currentSheet());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->messageText(), "Really centroiding all spectra of the chromatogram \"Serum sample of the fourth day\" ?");
    ASSERT_EQ(question->buttons().size(), 2u);
    EXPECT_EQ(question->buttons()[0]->text(), "Yes");
    EXPECT_EQ(question->buttons()[1]->text(), "Cancel");
    question->done(answer);
    // Lets events left over from closing the question run before the outcome is examined.
    QApplication::processEvents();
    if (answer != Alert::firstButtonReturn) {
      EXPECT_EQ(queued, nullptr) << "Cancel ends the command";
    }
  }
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->chromatogramID(), run_->objectID());
  ASSERT_NE(queued->progressManager(), nullptr);
  EXPECT_EQ(queued->progressManager()->state().messageText, "Centroiding Spectra");
  // The completion depends on one operation, so it cannot start before that one has ended.
  EXPECT_EQ(completion->dependencies().size(), 1u);
  ActivityCounter& termination = delegate.terminationActivityCounter();
  // Nothing has run yet, so the hold on termination is taken when the work is queued and not when
  // it begins.
  EXPECT_EQ(termination.activeReasons(), std::vector<std::string>{"Centroiding chromatograms"});
  // A completion that never runs still lets the program end.
  completion.reset();
  queued.reset();
  // Neither operation was executed, so the hold must have ended with the destruction of the
  // objects. A queue thrown away early therefore cannot keep the program from quitting.
  EXPECT_TRUE(termination.isIdle());
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Centroiding of chromatograms finished");
}

// Calls finishCentroiding directly with invented outcomes, so no operation has to fail for real.
// Cancellation leads to an alert and no report, errors to one report and no alert, and in both
// cases the collection and the panes stay as they were.
TEST_F(RunCommandsTest, ACancelledOrFailedCentroidingSaysSoAndChangesNothing) {
  struct Case {
    const char* name;
    ChromatogramRunCommands::CentroidingOutcome outcome;
    // Exactly one of the two texts is filled in per case, and an empty alert text sends the case
    // to the branch that expects a report.
    std::string alert;        // an application-modal alert's message, or none
    std::string reportStart;  // the reported error's text begins so, or none
  };
  const Error first = customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), 107, "The spectrum 3 could not be read.");
  const Error second = customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), 108, "The spectrum 9 could not be read.");
  // The cancelled outcome carries an error as well, which shows that cancellation takes precedence
  // over reporting. The other two differ in the number of errors, which decides between the
  // singular and the plural opening.
  const Case cases[] = {
      {"cancelled", {.cancelled = true, .errors = {first}}, "The Centroiding - Operation was not Completed.", ""},
      {"one error", {.errors = {first}}, "", "Error when centroiding spectra."},
      {"two errors", {.errors = {first, second}}, "", "Errors occurred when centroiding spectra."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the third case would find two reports, its own and that of the second case.
    sink_.reports.clear();
    ChromatogramRunCommands::finishCentroiding(c.outcome, collection_->objectID(), context(), sink_);
    if (!c.alert.empty()) {
      auto* alert = dynamic_cast<Alert*>(appModalSheet());
      ASSERT_NE(alert, nullptr);
      EXPECT_EQ(alert->messageText().toStdString(), c.alert);
      EXPECT_EQ(alert->informativeText(), "The process was cancelled.");
      EXPECT_TRUE(sink_.reports.empty());
      closeSheets();
    } else {
      ASSERT_EQ(sink_.reports.size(), 1u);
      ASSERT_TRUE(sink_.reports[0].error.has_value());
      EXPECT_EQ(sink_.reports[0].error->domain(), tessivaneErrorDomain);
      EXPECT_EQ(sink_.reports[0].error->code(), ChromatogramRunCommands::centroidingErrorCode);
      // Searching backwards from position 0 can match at the very start alone, so this is a test
      // for the beginning of the text; the message is printed if it fails.
      EXPECT_EQ(sink_.reports[0].error->message().rfind(c.reportStart, 0), 0u) << sink_.reports[0].error->message();
      // Both error cases contain the first error, so its text must follow the general opening in
      // either report.
      EXPECT_NE(sink_.reports[0].error->message().find("spectrum 3"), std::string::npos);
      EXPECT_EQ(appModalSheet(), nullptr);
    }
    EXPECT_TRUE(collectionRuns().empty());
    EXPECT_TRUE(arrangement_->visibleViewControllers().empty());
  }
}

// Finishes the same kind of success twice, with the collection present and with it deleted. The
// alert and the announcement are expected both times, the new member and its pane just the first
// time.
TEST_F(RunCommandsTest, ASuccessAnnouncesTheNewRunAndAddsItWithAPaneWhileTheCollectionExists) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(12, 1.0, 0.5);
  // The deletion has to come second, since the fixture's one collection is not made again between
  // the passes.
  for (const bool collectionGone : {false, true}) {
    SCOPED_TRACE(collectionGone ? "collection deleted before the end" : "collection still there");
    Expected<SyntheticRun> made = buildSyntheticRun(context(), library(), spec);
    ASSERT_TRUE(made.has_value());
    made->run->setChromatogramName("Serum-c");
    ASSERT_TRUE(context().save().has_value());
    if (collectionGone) {
      ASSERT_TRUE(context().deleteObject(collection_).has_value());
      // Saved so that the collection is really gone from the store, not merely marked for
      // deletion, when its ID is handed over.
      ASSERT_TRUE(context().save().has_value());
    }
    std::vector<Value> announced;
    // Subscribes before the completion is finished so that the announcement cannot be missed. The
    // subscription is declared after announced, and so destroyed before it, because its callback
    // writes into that vector.
    Subscription listening = NotificationCenter::defaultCenter().addObserver(
        std::string(dataLibraryChangedNotification), nullptr,
        [&announced](const Notification& note) { announced.push_back(note.userInfo); });
    // A fresh count is needed in each pass, as the second can begin with the map pane that the
    // first one added.
    const std::size_t panesBefore = arrangement_->allViewControllers().size();

    ChromatogramRunCommands::finishCentroiding({.centroidedChromatogramID = made->run->objectID()},
                                               collection_->objectID(), context(), sink_);

    auto* alert = dynamic_cast<Alert*>(appModalSheet());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->messageText(), "The Centroiding - Operation was Successfully Completed.");
    // The 12 spectra come from the 12 start times in the specification, which asks for no fragment
    // spectra. The name is the stored one of the new run.
    EXPECT_EQ(alert->informativeText(), "The centroided chromatogram \"Serum-c\" contains 12 spectra and 0 fragment spectra");
    closeSheets();
    // The announcement is posted for the main queue's idle time, so it has not arrived when
    // finishCentroiding returns.
    runMainQueueUntilIdle();
    ASSERT_EQ(announced.size(), 1u) << "announced once the main queue is idle";
    EXPECT_NE(announced[0].find(std::string(insertedObjectIDsKey)), nullptr);
    if (collectionGone) {
      EXPECT_EQ(arrangement_->allViewControllers().size(), panesBefore) << "no pane for a collection that is gone";
    } else {
      const std::vector<Chromatogram*> members = collectionRuns();
      EXPECT_NE(std::find(members.begin(), members.end(), made->run), members.end());
      ASSERT_EQ(arrangement_->allViewControllers().size(), panesBefore + 1);
      // The new pane is appended, so the last manager is the one to examine; it must be a map view
      // of the new run.
      auto map = std::dynamic_pointer_cast<MapView_DisplayManager>(arrangement_->allViewControllers().back());
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->chromatogram(), made->run);
    }
    EXPECT_TRUE(sink_.reports.empty());
  }
}

// Hands a finished characterisation straight to the display step. The graph has two series, the
// loose measured points and the connected table curve, and its widths are converted from minutes
// to seconds, as 0.05 * 60 = 3.0.
TEST_F(RunCommandsTest, TheSeparationGraphOpensBesideThePaneInSecondsWithAShortenedLabel) {
  SeparationCharacterization separation;
  separation.xDataPoints = {5.0, 10.0, 15.0};
  separation.yDataPoints = {0.05, 0.1, 0.15};
  separation.table.xValues = {5.0, 15.0};
  separation.table.yValues = {0.05, 0.15};
  struct Case {
    std::size_t column;
    Point graph;
  };
  // The graph goes into the column after the pane, here from 2 to 3. A pane in column 3 has no
  // room beside it, so its graph begins the next row at {0, 1}.
  for (const Case& c : {Case{2, {3, 0}}, Case{3, {0, 1}}}) {
    SCOPED_TRACE(c.column);
    // Removes the panes of the previous case, which would otherwise occupy the cells this one
    // fills.
    arrangement_->setVisibleViewControllers({});
    fillRowUpTo(c.column);
    ChromSpectrum_Display& pane = paneInColumn(c.column);
    ChromatogramRunCommands::showSeparationAnswer(&pane, "Serum sample of the fourth day", separation);
    auto graph = std::dynamic_pointer_cast<DataGraph_DisplayManager>(arrangement_->viewControllerAtLocation(c.graph));
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->container(), nullptr);
    const auto& series = graph->container()->content();
    ASSERT_EQ(series.size(), 2u);
    ASSERT_EQ(series[0]->points().size(), 3u);
    EXPECT_DOUBLE_EQ(series[0]->points()[0].y, 3.0) << "0.05 min is plotted as 3.0 s";
    EXPECT_FALSE(series[0]->connected());
    EXPECT_EQ(series[0]->pointStyle(), 3u);
    EXPECT_TRUE(series[1]->connected());
    // The expected label comes from the same shortening function, so this fixes the length of 15
    // but not how the text is cut.
    EXPECT_EQ(series[1]->label(), shortVersionWithLength("Serum sample of the fourth day", 15));
    // The curve is also chained to the points through formerObject, so the link has to agree with
    // the order in the container.
    EXPECT_EQ(series[1]->formerObject(), series[0]);
  }
}

// The registered characteriser computes nothing but keeps the request's callbacks. The test then
// decides when progress and the reply arrive, and can look at the state in between.
TEST_F(RunCommandsTest, TheSeparationKeepsItsProgressWindowUntilTheReplyAndAlertsOnAnError) {
  ChromSpectrum_Display& pane = paneInColumn(0);
  RunOperationRegistry::SeparationReply heldReply;
  PeakModelChromatogram::ProgressUpdater heldUpdater;
  // Both callbacks are moved out of the request to outlive it. The returned operation has an empty
  // block, so a reply can come from the test alone.
  delegate.services().registry<RunOperationRegistry>().registerSeparationCharacterizer(
      [&](RunOperationRegistry::SeparationRequest request) -> std::shared_ptr<Operation> {
        heldUpdater = std::move(request.progressUpdater);
        heldReply = std::move(request.reply);
        return std::make_shared<BlockOperation>([] {});
      });
  pane.performAction(ChromatogramRunCommands::showChromatographicSeparationSelector, nullptr);
  auto progress = std::static_pointer_cast<ProgressManager>(managed_.owner(ChromatogramRunCommands::progressWindowControllerKey));
  ASSERT_NE(progress, nullptr) << "kept among the managed windows while the characterisation runs";
  EXPECT_EQ(progress->state().messageText, "Characterizing Chromatographic Resolution");
  // The indicator counts spectra: the fixture's run has 40.
  EXPECT_EQ(progress->maximumIndicatorValue(), 40);
  // Plays the part of the running characterisation reporting one spectrum done, which moves the
  // indicator from 0 to 1.
  heldUpdater(Value(Value::Dictionary{{"incrementBy", Value(1.0)}}));
  EXPECT_EQ(progress->indicatorValue(), 1);

  // The reply is handled within the call, so its effects can be checked at once without running
  // the main queue. A failed reply must let go of the progress window too, or it would stay among
  // the managed windows.
  heldReply(unexpected(Error::internal("The chromatogram could not be found.")));
  EXPECT_EQ(managed_.owner(ChromatogramRunCommands::progressWindowControllerKey), nullptr);
  auto* alert = dynamic_cast<Alert*>(appModalSheet());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->messageText(), "Error when characterizing the chromatographic separation.");
  EXPECT_EQ(alert->informativeText(), "The chromatogram could not be found.");
  // The one remaining pane is the chromatogram pane the command was started from.
  EXPECT_EQ(arrangement_->allViewControllers().size(), 1u) << "no graph";
}

// Leads one run through four states in turn: nothing, a reference group, nothing again after the
// reset, and two normalisations. The steps build on each other, and the enabling is checked along
// with what the command does.
TEST_F(RunCommandsTest, NormalisationCommandsFollowWhatTheRunIsNormalisedBy) {
  ChromSpectrum_Display& pane = paneInColumn(0);
  // Neither normalisations nor a reference group: disabled, and the command says so.
  EXPECT_FALSE(pane.validateAction(ChromatogramRunCommands::showNormalizationSelector));
  EXPECT_FALSE(pane.validateAction(ChromatogramRunCommands::resetNormalizationSelector));
  // The command is performed although validation has just refused it, which shows that it checks
  // the run itself and does not rely on a disabled menu item.
  pane.performAction(ChromatogramRunCommands::showNormalizationSelector, nullptr);
  EXPECT_EQ(alertMessageOf(SheetQueue::forWindow(pane.window()).currentSheet()), "The chromatogram is not normalized.");
  // This sheet belongs to the pane's window, so closeSheets would not reach it; left open, it
  // would be found in place of a later alert.
  SheetQueue::forWindow(pane.window()).currentSheet()->done(Alert::firstButtonReturn);

  // A reference group only: its pane opens.
  auto* group = context().insertNewObject<MolecularReferenceGroup>("MolecularReferenceGroup").value();
  group->setName("Spiked standards");
  run_->setMolecularReferenceGroup(group);
  EXPECT_TRUE(pane.validateAction(ChromatogramRunCommands::showNormalizationSelector));
  pane.performAction(ChromatogramRunCommands::showNormalizationSelector, nullptr);
  // Two panes: the chromatogram's own and that of the group.
  ASSERT_EQ(arrangement_->allViewControllers().size(), 2u);
  auto shown = std::dynamic_pointer_cast<MolecularReference_DisplayManager>(arrangement_->allViewControllers().back());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->molecularReferenceGroup(), group);

  // The reset lets go of the group.
  pane.performAction(ChromatogramRunCommands::resetNormalizationSelector, nullptr);
  EXPECT_EQ(run_->molecularReferenceGroup(), nullptr);
  EXPECT_FALSE(pane.validateAction(ChromatogramRunCommands::showNormalizationSelector));

  // Two normalisations in no group: none can be shown; the reset deletes both.
  for (int i = 0; i < 2; ++i) {
    auto* normalization = context().insertNewObject<ChromatogramNormalization>("ChromatogramNormalization").value();
    // The link is set from the normalisation's side, and the run's own list follows, as the size
    // check below confirms.
    normalization->setChromatogram(run_);
  }
  ASSERT_EQ(run_->chromatogramNormalizations().size(), 2u);
  pane.performAction(ChromatogramRunCommands::showNormalizationSelector, nullptr);
  auto* several = dynamic_cast<Alert*>(SheetQueue::forWindow(pane.window()).currentSheet());
  ASSERT_NE(several, nullptr);
  EXPECT_EQ(several->messageText(), "No normalization can be shown.");
  EXPECT_EQ(several->informativeText().toStdString(), ChromatogramRunCommands::severalNormalizations);
  several->done(Alert::firstButtonReturn);
  pane.performAction(ChromatogramRunCommands::resetNormalizationSelector, nullptr);
  // The deleted normalisations must leave the run's list at once, without waiting for a save,
  // because the enabling checked next depends on it.
  EXPECT_TRUE(run_->chromatogramNormalizations().empty());
  EXPECT_FALSE(pane.validateAction(ChromatogramRunCommands::resetNormalizationSelector));
  EXPECT_TRUE(context().hasChanges()) << "the reset is left for the next save";
}

// Goes through the cases in which no matched spectrum opens. Two are refused with an alert and two
// end silently; in each, neither a pane nor a report may be added.
TEST_F(RunCommandsTest, TheMatchedSpectrumIsRefusedWithTheTitleOfItsTraceAndNeedsACoveringPrecursor) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(40, 1.0, 0.5);
  spec.ions = {SyntheticIon{.mz = 450.0, .apexTime = 10.0, .timeSigma = 0.5, .fragments = {{150.0, 0.5}}}};
  spec.fragmentSpectra = true;
  // Together with the fragment spectra this gives the run what the later cases need: a total
  // fragment ion trace beside the MS1 trace, and the marking as parallel fragmentation that run_
  // lacks.
  spec.parallelFragmentation = true;
  Expected<SyntheticRun> parallel = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(parallel.has_value());
  struct Case {
    const char* name;
    Chromatogram* run;
    bool fragmentTrace;
    std::vector<std::pair<double, double>> selections;
    std::string alert;  // the title of the refusal; none for nothing at all
  };
  // The kind of trace picks the title: an MS1 trace is evaluated for fragments, a fragment trace
  // for precursors. Zero and two selected peaks are both refused, because exactly one is needed.
  // The last case passes that check with its one peak but finds no covering precursor. The blank
  // at the end of the first title belongs to the compared text.
  const Case cases[] = {
      {"a run without parallel fragmentation", run_, false, {}, ""},
      {"no peak of an MS1 trace", parallel->run, false, {}, "The evaluation of fragment ions can not proceed. "},
      {"two peaks of a fragment trace", parallel->run, true, {{8.0, 9.0}, {10.0, 11.0}},
       "The determination of precursor ions can not proceed."},
      {"no precursor covers the MS1 trace's window", parallel->run, false, {{9.0, 11.0}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChromatogramSpectrum* trace = c.fragmentTrace ? totalFragmentIonChromatogram(*c.run) : totalIonChromatogram(*c.run);
    ASSERT_NE(trace, nullptr);
    auto manager = paneFor(*trace, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), 600);
    // Each case puts its pane at the same first place, and earlier panes remain in the
    // arrangement; the count to compare with is therefore taken after this insertion.
    arrangement_->insertViewController(manager, Point{0.0, 0.0});
    auto* pane = dynamic_cast<ChromSpectrum_Display*>(manager->view());
    ASSERT_NE(pane, nullptr);
    pane->resize(600, 300);
    pane->setReportSink(&sink_);
    for (const auto& [from, to] : c.selections) pane->selections().addSelectionFromXToX(from, to);
    const std::size_t panesBefore = arrangement_->allViewControllers().size();
    pane->performAction(ChromSpectrum_Display::showMatchedSpectrumSelector, nullptr);
    if (c.alert.empty()) {
      EXPECT_EQ(appModalSheet(), nullptr);
    } else {
      auto* alert = dynamic_cast<Alert*>(appModalSheet());
      ASSERT_NE(alert, nullptr);
      EXPECT_EQ(alert->messageText().toStdString(), c.alert);
      EXPECT_EQ(alert->informativeText(), "Exactly one chromatographic peak needs to be selected.");
      closeSheets();
    }
    EXPECT_EQ(arrangement_->allViewControllers().size(), panesBefore);
    EXPECT_TRUE(sink_.reports.empty());
  }
}

// The way that succeeds, from a fragment trace with one selected peak. The new pane takes the
// first place and pushes the trace's pane one column to the right, and it carries the selected
// range and the trace's title with it.
TEST_F(RunCommandsTest, TheSpectrumBeforeAFragmentPeaksApexOpensBeforeThePaneWithItsMatchedPeaks) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(40, 1.0, 0.5);
  // The selection from 8 to 12 surrounds the first ion's apex at 10. The second apex at 16 lies
  // 4.0 beyond its end, five times the sigma of 0.8, so it hardly contributes to the selected
  // peak.
  spec.ions = {SyntheticIon{.mz = 450.0, .apexTime = 10.0, .timeSigma = 0.8, .fragments = {{150.0, 0.5}}},
               SyntheticIon{.mz = 470.0, .apexTime = 16.0, .timeSigma = 0.8, .fragments = {{160.0, 0.5}}}};
  spec.fragmentSpectra = true;
  spec.parallelFragmentation = true;
  Expected<SyntheticRun> parallel = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(parallel.has_value());
  auto manager = paneFor(*totalFragmentIonChromatogram(*parallel->run),
                         std::string(Spectrum_DisplayManager::chromSpectrumViewNib), 600);
  arrangement_->insertViewController(manager, Point{0.0, 0.0});
  auto* pane = dynamic_cast<ChromSpectrum_Display*>(manager->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(600, 300);
  pane->setReportSink(&sink_);
  pane->selections().addSelectionFromXToX(8.0, 12.0);
  pane->performAction(ChromSpectrum_Display::showMatchedSpectrumSelector, nullptr);
  EXPECT_EQ(appModalSheet(), nullptr);
  EXPECT_TRUE(sink_.reports.empty());
  auto shown = std::dynamic_pointer_cast<ParallelFragSpectrum_DisplayManager>(arrangement_->viewControllerAtLocation(Point{0, 0}));
  ASSERT_NE(shown, nullptr) << "the matched spectrum opens before the pane";
  // The trace's pane began at {0, 0}, so finding it at {1, 0} shows that it was moved and not
  // replaced.
  EXPECT_EQ(arrangement_->viewControllerLocation(manager.get()), (Point{1, 0}));
  auto* spectrum = dynamic_cast<Spectrum*>(shown->evaluatedSpectrum());
  ASSERT_NE(spectrum, nullptr);
  // A spectrum without a start time counts as 99.0 and so fails the comparison instead of slipping
  // through.
  EXPECT_LT(spectrum->startX2().value_or(99.0), 10.0) << "the MS1 spectrum before the apex";
  EXPECT_FALSE(shown->evaluatedSpectrumPeaks().xValues.empty());
  EXPECT_NEAR(shown->chromatographicTimeInterval().location, 8.0, 1e-9);
  // The interval is stored as start and length: 12.0 - 8.0 = 4.0.
  EXPECT_NEAR(shown->chromatographicTimeInterval().length, 4.0, 1e-9);
  EXPECT_EQ(shown->infoText(), manager->titleOfContent());
}

// Measures one range three times: with no listener, with one, and dragged the other way. The
// selection is given in view coordinates, while the results and the values sent to the listener
// are in data units.
TEST_F(RunCommandsTest, CommandMeasuringReturnsTheValuesAndTellsTheLinkedQuantityOnce) {
  ChromSpectrum_Display& pane = paneInColumn(0);
  const DrawContainer* curve = pane.layers().viewOfSpectrum();
  ASSERT_NE(curve, nullptr);
  // The container offers the mapping from view to data; its inverse places the data times 8 and 12
  // in the view, so the expected width of 4.0 does not depend on the pane's size.
  const QTransform toView = curve->viewToDataTransformation().inverted();
  const QPointF from = toView.map(QPointF(8.0, 0.0));
  const QPointF to = toView.map(QPointF(12.0, 0.0));
  const Rect selection{from.x(), 10.0, to.x() - from.x(), 40.0};

  // Measuring has to work with no linked quantity, as the direct call that follows shows.
  EXPECT_FALSE(pane.quantityTransmitter());
  const Spectrum_Display::MeasurementValues alone = pane.calculateDataValuesFromSelection(selection);
  EXPECT_NEAR(alone.deltaX, 4.0, 1e-3);

  std::vector<std::array<double, 3>> heard;
  pane.setQuantityTransmitter([&heard](float integral, double lower, double upper) {
    // The integral is widened to double to fit the array and is cast back to float for the
    // comparison below.
    heard.push_back({integral, lower, upper});
  });
  const Spectrum_Display::MeasurementValues values = pane.calculateDataValuesFromSelection(selection);
  // Checked before the reversed measurement, which is made with the same transmitter in place. The
  // earlier one without a transmitter must not be counted.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(heard[0][0]), values.integral);
  EXPECT_GT(values.integral, 0.0F);
  EXPECT_NEAR(heard[0][1], 8.0, 1e-3);
  EXPECT_NEAR(heard[0][2], 12.0, 1e-3);
  // Dragged leftwards the same range is measured.
  const Spectrum_Display::MeasurementValues reversed =
      pane.calculateDataValuesFromSelection(Rect{to.x(), 50.0, from.x() - to.x(), -40.0});
  // The reversed rectangle starts at the right end and at 50 with negative sizes. It covers the
  // same area, as 50 - 40 = 10 is the first one's upper edge, so the values must be equal and the
  // width must not turn negative.
  EXPECT_FLOAT_EQ(reversed.integral, values.integral);
  EXPECT_FLOAT_EQ(reversed.deltaX, values.deltaX);
}

// Sum of the differences in red, green and blue, from 0 for equal colours to 765 between black and
// white. The alpha value is left out.
int runPictureColourDistance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Draws the real graph and then samples single pixels: the measured points must be blue, the curve
// must show between its support points, and a place away from it must be plain background.
TEST_F(RunCommandsTest, APictureOfTheSeparationGraphWithItsMeasuredWidthsAndCurve) {
  // Peaks that widen from 6 s early in the run to 15 s late, measured with some scatter.
  SeparationCharacterization separation;
  // Twelve times from 5 to 60. The scatter cycles through -1.5, 0 and +1.5 s, and dividing by 60
  // gives the minutes that separationGraph expects: the first width is 6.0 + 0.75 - 1.5 = 5.25 s,
  // or 0.0875 min.
  for (int i = 0; i < 12; ++i) {
    const double time = 5.0 + 5.0 * i;
    separation.xDataPoints.push_back(time);
    separation.yDataPoints.push_back((6.0 + 0.15 * time + ((i % 3) - 1) * 1.5) / 60.0);
  }
  // The table follows the same line without scatter, since 0.75 per step of 5 equals 0.15 per
  // minute. It runs from 6 s at time 0 to 15 s at time 60.
  for (int i = 0; i <= 12; ++i) {
    separation.table.xValues.push_back(5.0 * i);
    separation.table.yValues.push_back((6.0 + 0.75 * i) / 60.0);
  }
  auto manager = makeManager<DataGraph_DisplayManager>(
      paneEnvironment, ChromatogramRunCommands::separationGraph(separation, "Serum sample of the fourth day"));
  manager->setXAxisLabel("Retention Time [min]");
  manager->setYAxisLabel("Peak Width [sec]");
  DataGraph_Display& pane = *manager->dataGraphDisplay();
  pane.resize(560, 360);
  pane.show();
  // The pane's resizing and showing are processed before the graph is drawn, so that drawing,
  // picture and coordinate mapping agree on the final size.
  QApplication::processEvents();
  manager->drawGraph();
  DrawContainer& graph = *manager->graphView();
  const QImage image = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(image, "separation");

  // Turns a data point into a pixel of the picture. The graph's view coordinates count y upwards
  // and Qt's widgets downwards, hence the subtraction from the height; mapTo then adds the graph's
  // offset within the pane.
  const auto paneAt = [&](double x, double y) {
    const QPointF view = graph.dataToViewTransformation().map(QPointF(x, y));
    return graph.mapTo(&pane, QPointF(view.x(), graph.height() - view.y()).toPoint());
  };
  const QColor blue = NamedColors::color(NamedColor::systemBlue);
  const QColor background = pane.backgroundColor();
  const auto& series = manager->container()->content();
  for (const XYPoint& measured : series[0]->points())
    EXPECT_LT(runPictureColourDistance(image.pixelColor(paneAt(measured.x, measured.y)), blue), 90) << "point at " << measured.x;
  // Halfway between two support points the curve runs through.
  const XYPoint a = series[1]->points()[4];
  const XYPoint b = series[1]->points()[5];
  const QPoint onCurve = paneAt((a.x + b.x) / 2, (a.y + b.y) / 2);
  int strongest = 0;
  // Rounding to whole pixels can miss a thin line by a little, so five pixels one above the other
  // are tried and the one that differs most from the background counts.
  for (int dy = -2; dy <= 2; ++dy)
    strongest = std::max(strongest, runPictureColourDistance(image.pixelColor(onCurve + QPoint(0, dy)), background));
  EXPECT_GT(strongest, 60) << "the curve";
  // Four seconds above the curve, at 9.375 + 4.0 = 13.375 s, nothing is drawn. Without this check
  // a picture filled with colour would pass the one before.
  EXPECT_LT(runPictureColourDistance(image.pixelColor(paneAt((a.x + b.x) / 2, (a.y + b.y) / 2 + 4.0)), background), 10)
      << "off the curve";
}

// The run's map pane answers the same commands for its map's run, the norm protein's reset too.
class MapRunCommandsTest : public MapViewWorld {};

// Separates knowing a command from being able to run it now: the map pane responds to all five
// selectors, while the enabling follows the state of its run.
TEST_F(MapRunCommandsTest, TheMapPaneEnablesAndRunsTheCommandsForItsRun) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto made = paneEnvironment.newPaneForDataObject(RepresentedObject{.storedObject = run}, {});
  auto map = std::dynamic_pointer_cast<ChromatogramMap_DisplayManager>(made);
  ASSERT_NE(map, nullptr);
  // A fixed screen description keeps the map's size in pixels independent of the machine that runs
  // the test.
  map->setScreenPixelsSource([] { return screen; });
  auto* pane = dynamic_cast<ChromatogramMap_Display*>(map->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(800, 500);
  pane->show();
  // The map's extractions must be finished first, so that the commands meet a pane that is no
  // longer loading.
  ASSERT_TRUE(extractionsDone(*map));

  for (std::string_view selector : {ChromatogramRunCommands::centroidDataSelector, ChromatogramRunCommands::showChromatographicSeparationSelector,
                                    ChromatogramRunCommands::showNormalizationSelector, ChromatogramRunCommands::resetNormalizationSelector,
                                    ChromatogramRunCommands::resetNormProteinSelector})
    EXPECT_TRUE(pane->respondsToAction(selector)) << selector;
  EXPECT_TRUE(pane->validateAction(ChromatogramRunCommands::centroidDataSelector));
  EXPECT_FALSE(pane->validateAction(ChromatogramRunCommands::showNormalizationSelector));
  EXPECT_FALSE(pane->validateAction(ChromatogramRunCommands::resetNormProteinSelector));

  auto* protein = context().insertNewObject<ProteinID>("ProteinID").value();
  // The norm protein alone enables its reset, and performing the reset clears it and so disables
  // the command again.
  run->setNormProteinID(protein);
  EXPECT_TRUE(pane->validateAction(ChromatogramRunCommands::resetNormProteinSelector));
  pane->performAction(ChromatogramRunCommands::resetNormProteinSelector, nullptr);
  EXPECT_EQ(run->normProteinID(), nullptr);
  EXPECT_FALSE(pane->validateAction(ChromatogramRunCommands::resetNormProteinSelector));

  // The same question as from the run's chromatogram pane.
  pane->performAction(ChromatogramRunCommands::centroidDataSelector, nullptr);
  auto* question = dynamic_cast<Alert*>(SheetQueue::forWindow(pane->window()).currentSheet());
  ASSERT_NE(question, nullptr);
  // The expected text is built from the run's own name, with an empty name if it has none.
  EXPECT_EQ(question->messageText(),
            QStringLiteral("Really centroiding all spectra of the chromatogram \"%1\" ?")
                .arg(QString::fromStdString(run->chromatogramName().value_or(""))));
  // Answers with the second button, Cancel, so no centroiding is started when the test ends.
  question->done(Alert::firstButtonReturn + 1);
}

// Runs the whole path with no operation starter replaced: question, centroiding on the operation
// queue, progress window, alert, and the new run in the collection with its own pane.
TEST_F(MapRunCommandsTest, CentroidingASmallRunFromItsMapPaneEndsWithTheNewRunAndItsPane) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(24, 0.5, 0.5);
  spec.ions = {SyntheticIon{.mz = 402.0, .apexTime = 5.0, .timeSigma = 0.5}};
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(built.has_value());
  Chromatogram* run = built->run;
  run->setChromatogramName("Small run");
  // Matches the start times: 24 of them from 0.5 in steps of 0.5 end at 0.5 + 23 * 0.5 = 12.0.
  run->setDuration(12.0);
  auto* collection = context().insertNewObject<DataCollection>("DataCollection").value();
  save();
  auto arrangement = std::make_shared<PaneArrangement>(collection, paneEnvironment);
  // The map world brings no arrangement or grid of its own, so the test makes both. The grid is
  // declared later and so destroyed first, while the arrangement it calls into is still there.
  RunCommandGrid grid(arrangement);
  useScriptedFills(100.0f, true);  // a map that shows its staining in the pictures
  auto map = std::dynamic_pointer_cast<ChromatogramMap_DisplayManager>(
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = run}, {}));
  ASSERT_NE(map, nullptr);
  map->setScreenPixelsSource([] { return screen; });
  auto* pane = dynamic_cast<ChromatogramMap_Display*>(map->view());
  ASSERT_NE(pane, nullptr);
  pane->resize(700, 450);
  pane->show();
  ASSERT_TRUE(extractionsDone(*map));
  // Supplies real progress windows, which the wait below can find among the top-level widgets. The
  // factory is taken away again at the end of the test.
  setProgressWindowFactory(delegate_.services(), [] { return std::static_pointer_cast<ProgressManager>(ProgressWindowManager::make()); });
  saveScreenshot(pane->grab().toImage(), "centroiding-map-pane");

  pane->performAction(ChromatogramRunCommands::centroidDataSelector, nullptr);
  auto* question = dynamic_cast<Alert*>(SheetQueue::forWindow(pane->window()).currentSheet());
  ASSERT_NE(question, nullptr);
  question->done(Alert::firstButtonReturn);
  // The progress window shows while the spectra are centroided; the success alert follows.
  bool progressSeen = false;
  // Serves as the end condition of the wait and also as an observer: each time it is asked, it
  // looks for a visible progress window and takes one picture of the first it meets. No
  // expectation rests on progressSeen, so a run that finishes too quickly for a picture does not
  // fail the test.
  const auto alertShown = [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* progress = dynamic_cast<ProgressWindow*>(window); progress != nullptr && progress->isVisible() && !progressSeen) {
        progressSeen = true;
        saveScreenshot(progress->grab().toImage(), "centroiding-progress");
      }
    return dynamic_cast<Alert*>(SheetQueue::forWindow(nullptr).currentSheet()) != nullptr;
  };
  ASSERT_TRUE(MainQueue::shared().runUntil(alertShown, std::chrono::milliseconds(guiWaitLimitMs)));
  // Cannot be null, because the wait has just ended on this very condition.
  auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(nullptr).currentSheet());
  saveScreenshot(alert->grab().toImage(), "centroiding-success-alert");
  EXPECT_EQ(alert->messageText(), "The Centroiding - Operation was Successfully Completed.");
  // The new run's name is the old one with "-c" added, and the 24 spectra match the 24 start
  // times, so none was lost.
  EXPECT_EQ(alert->informativeText(), "The centroided chromatogram \"Small run-c\" contains 24 spectra and 0 fragment spectra");
  alert->done(Alert::firstButtonReturn);
  // The original run, which came in with its map pane, and the centroided one; the panes below are
  // counted the same way.
  ASSERT_EQ(collection->chromatograms().size(), 2u);
  ASSERT_EQ(arrangement->allViewControllers().size(), 2u);
  auto made = std::dynamic_pointer_cast<ChromatogramMap_DisplayManager>(arrangement->allViewControllers().back());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->chromatogram()->chromatogramName(), "Small run-c");
  // The new pane has a manager of its own, so the fixed screen has to be given to it as well
  // before its extractions are awaited.
  made->setScreenPixelsSource([] { return screen; });
  auto* madePane = made->view();
  madePane->resize(700, 450);
  madePane->show();
  ASSERT_TRUE(extractionsDone(*made));
  saveScreenshot(madePane->grab().toImage(), "centroiding-new-run-pane");
  setProgressWindowFactory(delegate_.services(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
