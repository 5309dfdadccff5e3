// A precursor determination started in the application as the drops start it (the run's
// findPrecursorsGeneratingWithFragmentGroup), with the application's delegate, real progress
// windows and real alerts, and recording correlation stages held at a gate in stage 1: the run's
// window with its texts and bar, Cancel (or the window manager's close) closing it at once, the
// alerts queued on the viewer's sheets in order, the group joining the collection, two runs at once,
// and saves into the main context that go on while a sheet is open.
#include <atomic>
#include <future>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QCloseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "foundations/ErrorDomains.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/RecordingCorrelationStages.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/progress/ProgressWindow.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the folder's other tests.
namespace correlation_windows {

// Runs precursor determinations in a full application and stops each one inside stage 1, so that
// its window, alerts and cancellation can be examined at a known point. SetUp registers a factory
// that builds every run with shared recording stages, whose hook blocks the run on a gate. The
// test's thread meanwhile keeps its event loop turning in qWaitFor, looks at the windows, then
// opens the gate and waits for the end. Runs and test share the gate, the held counter and the
// warns flag. A gate opens once, so a test that holds runs again after opening it must first put a
// new one in place.
constexpr double heldMaximum = 8.0;
// Half of heldMaximum, 4 of 8. Both are whole numbers, so the casts to int lose nothing when they
// are compared with the bar's value and maximum.
constexpr double heldValue = 4.0;

class CorrelationWindowsTest : public ::testing::Test {
protected:
  // Set here, after home has been made and before SetUp builds the application, so the application
  // finds the temporary folder. The last argument overwrites a value left by an earlier test.
  CorrelationWindowsTest() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  void SetUp() override {
    // gui comes first because control is built with a reference to it; gui then gets its pointer
    // back to control before init().
    gui = std::make_unique<ApplicationControlGUI>(ApplicationControlGUI::defaultServices());
    control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
    gui->setApplicationControl(control.get());
    // An empty launcher, set before init(), keeps the tests from starting a real deletion program.
    control->setDeletionProgramLauncher([] {});
    control->init();
    // A fatal failure here skips the test's body, but TearDown still runs, so TearDown has to cope
    // with no run started.
    ASSERT_TRUE(QTest::qWaitFor([this] { return viewer() != nullptr && viewer()->isVisible(); }, testing::guiWaitLimitMs));
    if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();

    ManagedObjectContext& context = control->managedObjectContext();
    run = *context.insertNewObject<Chromatogram>("Chromatogram");
    run->setChromatogramName("AIF run");
    run->setParallelFragmentation(true);
    fragments = *context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    collection = *context.insertNewObject<DataCollection>("DataCollection");
    collection->setName("Plasma");
    ASSERT_TRUE(context.save());
    // The recorded steps carry this name, as in "stage1 AIF run", which the cancellation test
    // looks for.
    stages->names[run->objectID()] = "AIF run";
    // Called by the stages with the step's name. It captures the fixture, so no run may outlive
    // the test; TearDown waits for them for that reason.
    stages->hook = [this](FraChroCorrelationOperation& operation, const std::string& step, const std::string&) {
      if (step == "stage1") holdAtHalfOfStage1(operation);
      if (step == "stage2" && warns)
        operation.addError(Error(std::string(tessivaneErrorDomain), FraChroCorrelationOperation::noCorrelationCode,
                                 std::string(FraChroCorrelationOperation::noCorrelationText)));
    };
    // Called within findPrecursorsGeneratingWithFragmentGroup, so the new run is the last element
    // of runs as soon as that call returns. All runs get the same stages object, so their steps
    // gather in one list.
    control->services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(
        [this](FragmentPrecursorCorrelationRequest request) {
          auto made = std::make_shared<FraChroCorrelationOperation>(control->services(), std::move(request), stages);
          runs.push_back(made);
          return made;
        });
  }

  void TearDown() override {
    // First of all, since a run still held at the gate, for example after a failed assertion,
    // would never finish and the waits below would run into their limit.
    openGate();
    // Waits with the event loop running rather than by blocking, because a run's saves into the
    // main context need this thread.
    for (const std::shared_ptr<FraChroCorrelationOperation>& operation : runs)
      EXPECT_TRUE(QTest::qWaitFor([&] { return operation->isFinished(); }, testing::guiWaitLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([this] { return control->terminationActivityCounter().isIdle(); }, testing::guiWaitLimitMs));
    // The registered factory captures this fixture, so it is taken out before the fixture goes.
    control->services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(nullptr);
    runs.clear();
    if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    // gui holds a plain pointer to control, so it is destroyed while control still exists; the
    // members' own order would do the reverse.
    gui.reset();
    control.reset();
  }

  // Stage 1 halfway along its bar, until the test opens the gate.
  void holdAtHalfOfStage1(FraChroCorrelationOperation& operation) {
    operation.progressManager()->setMaximumIndicatorValue(heldMaximum);
    operation.progressManager()->incrementProgressbarBy(heldValue);
    // Counted after both progress calls, so whoever sees held rise knows they were made. The bar
    // may follow later, which is why startHeldRun checks its value as well.
    ++held;
    // Blocks the run's own thread. The future is shared, so several runs can wait here and one
    // openGate() releases them all.
    gate.wait();
  }
  void openGate() {
    // A promise throws when it is set twice; the flag lets TearDown call this again after a test
    // has already done so.
    if (!gateOpened) gatePromise.set_value();
    gateOpened = true;
  }

  QMainWindow* viewer() const {
    return gui && gui->libraryWindowController() ? gui->libraryWindowController()->window() : nullptr;
  }
  // Null while the run has no window yet or when its progress manager is of another kind, so
  // startHeldRun polls it.
  static ProgressWindow* windowOf(const FraChroCorrelationOperation& operation) {
    auto manager = std::dynamic_pointer_cast<ProgressWindowManager>(operation.progressManager());
    return manager != nullptr ? manager->window() : nullptr;
  }
  // Starts a run through the drops' call and waits until its stage 1 holds with its window shown.
  FraChroCorrelationOperation& startHeldRun() {
    // Remembered so that an earlier run still at the gate does not satisfy the wait: with one
    // held, held is 1, and the second run is there only when it reaches 2.
    const int heldBefore = held;
    run->findPrecursorsGeneratingWithFragmentGroup(fragments, 30, collection);
    EXPECT_FALSE(runs.empty());
    // Refers to the operation, not to the vector's element, so it stays valid when a later run
    // makes runs grow.
    FraChroCorrelationOperation& started = *runs.back();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          ProgressWindow* window = windowOf(started);
          return held > heldBefore && window != nullptr && window->isVisible() &&
                 window->progressIndicator()->value() == static_cast<int>(heldValue);
        },
        testing::guiWaitLimitMs));
    return started;
  }
  // The sheet the viewer shows once one is there.
  Alert* currentSheet() {
    // Stays null when the time runs out, which is only a non-fatal failure here; callers therefore
    // assert on the result before using it.
    Alert* alert = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (alert = dynamic_cast<Alert*>(SheetQueue::forWindow(viewer()).currentSheet())) != nullptr; },
        testing::guiWaitLimitMs));
    return alert;
  }
  void waitForTheEnd(const FraChroCorrelationOperation& operation) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return operation.isFinished() && control->terminationActivityCounter().isIdle(); },
        testing::guiWaitLimitMs));
  }

  // Declared first: the path of defaults is built from it, and the folder is destroyed after
  // everything that uses it.
  testing::TemporaryFolder home{"tessivane-correlation"};
  UserDefaults defaults{home.path() / "defaults.json"};
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  std::shared_ptr<testing::RecordingCorrelationStages> stages = std::make_shared<testing::RecordingCorrelationStages>();
  std::vector<std::shared_ptr<FraChroCorrelationOperation>> runs;
  std::promise<void> gatePromise;
  // Made from gatePromise, so it has to be declared after it.
  std::shared_future<void> gate = gatePromise.get_future().share();
  bool gateOpened = false;
  // Atomic because the runs' threads raise it while the test's thread reads it.
  std::atomic<int> held{0};
  // Read by the hook in stage 2; a test sets it before starting its run.
  bool warns = false;
  // These three come from the main context as plain pointers; the fixture does not delete them.
  Chromatogram* run = nullptr;
  MarkerFragmentGroup* fragments = nullptr;
  DataCollection* collection = nullptr;
};

// Warnings come after the result, on the same sheet queue; an alert open meanwhile holds up neither
// the run's saves into the main context nor its end.
TEST_F(CorrelationWindowsTest, TheRunsWindowShowsItsStagesAndTheResultComesBeforeItsWarnings) {
  warns = true;
  FraChroCorrelationOperation& started = startHeldRun();
  ProgressWindow* window = windowOf(started);
  EXPECT_EQ(window->findChild<QWidget*>(QLatin1String(ProgressWindow::messageName))->property("text").toString(),
            QStringLiteral("Characterising fragments in chromatograms"));
  EXPECT_EQ(window->progressIndicator()->maximum(), static_cast<int>(heldMaximum));
  EXPECT_TRUE(window->findChild<QPushButton*>(QLatin1String(ProgressWindow::cancelName))->isEnabled());
  EXPECT_FALSE(control->terminationActivityCounter().isIdle()) << "the run holds a termination token";

  // Presented while the run is still held, so it is certain to be on the sheet queue ahead of the
  // run's own alerts.
  gui->presentAlert(AlertRequest{.style = ReportStyle::informational, .messageText = "Open meanwhile"}, {});
  Alert* meanwhile = currentSheet();
  ASSERT_NE(meanwhile, nullptr);
  openGate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, testing::guiWaitLimitMs))
      << "the saves into the main context go on behind the sheet";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, testing::guiWaitLimitMs)) << "closed at the end";
  // The window is only hidden, so its button can still be found; click() triggers it directly,
  // without a mouse event on a window that is no longer shown.
  window->findChild<QPushButton*>(QLatin1String(ProgressWindow::cancelName))->click();
  EXPECT_FALSE(started.isCancelled()) << "Cancel after the end changes nothing";
  // The result and the warnings. The sheet being shown, "Open meanwhile", does not count as
  // waiting.
  ASSERT_TRUE(QTest::qWaitFor([&] { return SheetQueue::forWindow(viewer()).waitingCount() == 2; },
                              testing::guiWaitLimitMs));
  meanwhile->done(Alert::firstButtonReturn);

  Alert* result = currentSheet();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->messageText(),
            QStringLiteral("0 different time points of sufficiently high fragment ion correlation have been found."));
  EXPECT_EQ(result->informativeText(),
            QStringLiteral("All together 0 precursor ions were extracted to potentially have generated these fragments."));
  result->done(Alert::firstButtonReturn);
  // Without this wait currentSheet() could return the result alert again. Only the pointer is
  // compared; the alert is not used after done().
  ASSERT_TRUE(QTest::qWaitFor([&] { return SheetQueue::forWindow(viewer()).currentSheet() != result; },
                              testing::guiWaitLimitMs));
  Alert* warnings = currentSheet();
  ASSERT_NE(warnings, nullptr);
  EXPECT_EQ(warnings->messageText().toStdString(), "An error ocurred  while determining precursors..");
  EXPECT_EQ(warnings->informativeText().toStdString(), "Error: No fragment chromatogram correlations could be found.");
  waitForTheEnd(started);

  // The group joins the collection and opens there in a pane of its own.
  ManagedObjectContext& context = control->managedObjectContext();
  PrecursorListGroup* group = existingPrecursorListGroup(context, started.precursorListGroupID());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->dataCollections(), std::vector<DataCollection*>{collection});
  EXPECT_EQ(ArrangedCollectionPanes::of(context)->arrangementOf(*collection)->numberOfVisibleViews(), 1u);
}

// Cancel, or the window manager's close, takes the window away at once; a second click does
// nothing more, and the cancellation is all the user hears.
TEST_F(CorrelationWindowsTest, CancelClosesTheWindowAtOnceAndOnlyTheCancellationIsReported) {
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*cancel)(ProgressWindow&);
  };
  const Case cases[] = {
      {"Cancel clicked twice",
       [](ProgressWindow& window) {
         auto* cancel = window.findChild<QPushButton*>(QLatin1String(ProgressWindow::cancelName));
         QTest::mouseClick(cancel, Qt::LeftButton);
         // The first click has already hidden the window, so the second goes straight to the
         // button.
         cancel->click();
       }},
      {"closed by the window manager",
       [](ProgressWindow& window) {
         QCloseEvent close;
         // sendEvent delivers before it returns and does not take ownership, so the event can live
         // on the stack.
         QApplication::sendEvent(&window, &close);
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FraChroCorrelationOperation& started = startHeldRun();
    ProgressWindow* window = windowOf(started);
    test.cancel(*window);
    // Checked without waiting and with the run still blocked at the gate: the window must not
    // depend on the run's end to close.
    EXPECT_FALSE(window->isVisible()) << "closed at once";
    EXPECT_TRUE(started.isCancelled());
    // Cancelling does not open the gate; the run notices only once it gets past it.
    openGate();
    waitForTheEnd(started);
    Alert* alert = currentSheet();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->messageText(), QStringLiteral("The precursor determination has been canceled."));
    EXPECT_EQ(SheetQueue::forWindow(viewer()).waitingCount(), 0u) << "one report";
    // The steps of both cases gather in the same list, so the last one belongs to the run just
    // cancelled.
    EXPECT_EQ(stages->steps().back(), "stage1 AIF run") << "nothing runs after stage 1";
    EXPECT_FALSE(started.precursorListGroupID());
    alert->done(Alert::firstButtonReturn);
    // The queue must be empty before the next case, whose currentSheet() would otherwise find this
    // alert.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SheetQueue::forWindow(viewer()).isEmpty(); }, testing::guiWaitLimitMs));
    // A new promise, future and flag hold the next case's run again. They are replaced only after
    // the run has ended, as its thread waits on the old gate until then. After the last case
    // TearDown opens a gate that nobody waits at.
    gatePromise = std::promise<void>();
    gate = gatePromise.get_future().share();
    gateOpened = false;
  }
}

// Both runs must be in stage 1 together: the second is started while the first is still blocked,
// and one opening of the gate lets both go on.
TEST_F(CorrelationWindowsTest, TwoRunsAtOnceHaveTwoCascadedWindowsAndTwoReports) {
  FraChroCorrelationOperation& first = startHeldRun();
  FraChroCorrelationOperation& second = startHeldRun();
  ASSERT_NE(windowOf(first), windowOf(second));
  EXPECT_TRUE(windowOf(first)->isVisible());
  EXPECT_NE(windowOf(first)->pos(), windowOf(second)->pos()) << "the second cascades from the first";
  openGate();
  waitForTheEnd(first);
  waitForTheEnd(second);
  // Two reports make one sheet shown and one waiting. Which run reports first is left open, so
  // only the start of the text, the same for both, is compared.
  ASSERT_TRUE(QTest::qWaitFor([&] { return SheetQueue::forWindow(viewer()).waitingCount() == 1; },
                              testing::guiWaitLimitMs));
  Alert* alert = currentSheet();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->messageText().startsWith(QStringLiteral("0 different time points")));
  EXPECT_FALSE(windowOf(first)->isVisible());
  EXPECT_FALSE(windowOf(second)->isVisible());
}

// A fragment group that is gone cannot start a run: its warning stands on its own, app-modal, and
// nothing is queued.
TEST_F(CorrelationWindowsTest, AGroupWithoutIdentityWarnsAppModallyAndStartsNothing) {
  ASSERT_TRUE(control->managedObjectContext().deleteObject(fragments).has_value());
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 30, collection);
  // currentSheet() is no help here, as it looks at the viewer's queue; an alert without a window
  // is on the queue for nullptr.
  Alert* alert = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (alert = dynamic_cast<Alert*>(SheetQueue::forWindow(nullptr).currentSheet())) != nullptr; },
      testing::guiWaitLimitMs));
  EXPECT_EQ(alert->messageText(), QStringLiteral("The fragment characterisation could not be started. "));
  EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(SheetQueue::forWindow(viewer()).isEmpty());
  // The factory from SetUp adds to runs whenever it is called, so an empty list shows that no
  // operation was even made.
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(control->terminationActivityCounter().isIdle());
  alert->done(Alert::firstButtonReturn);
}

}  // namespace correlation_windows
}  // namespace
}  // namespace tessivane
