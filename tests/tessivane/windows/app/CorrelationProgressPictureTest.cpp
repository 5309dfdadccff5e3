// A precursor determination on a real X server with the application's delegate, real progress
// windows and real alerts, over a store holding the tiny parallel-fragmentation run, a fragment
// group of two of its precursors and a collection. It is started as the drops start it (the run's
// findPrecursorsGeneratingWithFragmentGroup); the real stages run, held at gates: the first run
// halfway through stage 1, where Cancel is clicked once, the second at the start of stage 4, then
// to its end. Pictures: correlation-progress-stage1.png, correlation-progress-stage4.png,
// correlation-canceled-alert.png, correlation-result-alert.png, correlation-warnings-alert.png (when
// the run warned) and correlation-collection.png.
//
// Probes only: the bar's chunk colour at a quarter of its width and its background at three
// quarters while stage 1 holds at half, Cancel enabled, the result alert's texts, the group in the
// collection.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "operations/RunOperations.h"
#include "operations/correlation/CorrelationStages.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/RandomIndexPicker.h"
#include "operations/correlation/StandardCorrelationStages.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "tessivane/application/ApplicationControl.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/app/ApplicationControlGUI.h"
#include "tessivane/windows/collection/DataCollectionWindowsManager.h"
#include "tessivane/windows/library/LibraryWindowController.h"
#include "tessivane/windows/progress/ProgressWindow.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace correlation_progress_picture {

// Half of 8 is exactly 4, so the held bar's integer value can be compared without rounding.
constexpr double heldMaximum = 8.0;
constexpr int paintMs = 300;  // a window's first paint

// Where a worker waits until the test lets it go on. The worker holds only while armed.
class Gate {
public:
  // Call this before the worker can reach hold(), otherwise the worker passes straight through.
  // Clearing holding_ makes a later isHolding() speak of the new round.
  void arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
    holding_ = false;
  }
  // On the worker: waits while armed; answers whether it held.
  bool hold() {
    // A unique_lock, because the condition variable releases the mutex while the worker sleeps.
    // That lets the test thread call isHolding() and open() in the meantime.
    std::unique_lock lock(mutex_);
    if (!armed_) return false;
    // Set under the lock and before the wait, so a test that sees isHolding() knows the worker has
    // done everything that comes before the gate. The predicate sends the worker back to sleep
    // after a spurious wakeup.
    holding_ = true;
    opened_.wait(lock, [this] { return !armed_; });
    holding_ = false;
    return true;
  }
  bool isArmed() const {
    std::lock_guard lock(mutex_);
    return armed_;
  }
  bool isHolding() const {
    std::lock_guard lock(mutex_);
    return holding_;
  }
  // Lowers armed_ under the lock, then wakes the worker after the inner scope has released it, so
  // the worker can take the mutex at once. The gate stays open until the next arm(); opening one
  // that was not armed changes nothing, which the fixture's destructor relies on.
  void open() {
    {
      std::lock_guard lock(mutex_);
      armed_ = false;
    }
    opened_.notify_all();
  }

private:
  // Mutable so that the const queries can lock it; the flags are written on one thread and read on
  // another.
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool armed_ = false;
  bool holding_ = false;
};

// The real stages, with a gate halfway through stage 1 (its bar at half while it holds) and one
// before stage 4.
class GatedStages final : public CorrelationStages {
public:
  // Both gates are public: the test arms and opens them while the overrides below wait at them on
  // the worker.
  Gate stage1;
  Gate stage4;

  Expected<void> determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                           const ManagedObjectID& chromatogramID) override {
    return real_->determineChromatogramAxis(operation, chromatogramID);
  }
  void characteriseFragments(FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
                             const ManagedObjectID& chromatogramID) override {
    // Asked before the progress is touched, so a run that is not to be held, such as the test's
    // second one, shows just the progress of the real stage.
    if (stage1.isArmed()) {
      ProgressManager& progress = *operation.progressManager();
      progress.setMaximumIndicatorValue(heldMaximum);
      // Moves the bar to 4 of 8 before the worker holds. The order matters: once isHolding() is
      // true, the half-way value has already been reported.
      progress.incrementProgressbarBy(heldMaximum / 2);
      stage1.hold();
      // Takes the artificial half back, so the real stage does not start on top of it.
      progress.setIndicatorValue(0);
    }
    // Reached after a cancelled hold as well: opening the gate hands the cancelled operation to
    // the real stage, and the gate itself does not look at cancellation.
    real_->characteriseFragments(operation, fragmentGroupID, chromatogramID);
  }
  std::vector<FragmentWindowCorrelation> correlateFragmentChromatograms(FraChroCorrelationOperation& operation,
                                                                        const ManagedObjectID& fragmentGroupID,
                                                                        const ManagedObjectID& chromatogramID) override {
    return real_->correlateFragmentChromatograms(operation, fragmentGroupID, chromatogramID);
  }
  std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
      const std::vector<FragmentWindowCorrelation>& correlations) override {
    return real_->selectTimePointCandidates(correlations);
  }
  std::vector<CorrelationTimePoint> checkCorrelationQuality(FraChroCorrelationOperation& operation,
                                                            const std::vector<CorrelationTimePointCandidate>& candidates,
                                                            const ManagedObjectID& fragmentGroupID,
                                                            const ManagedObjectID& chromatogramID) override {
    return real_->checkCorrelationQuality(operation, candidates, fragmentGroupID, chromatogramID);
  }
  void scoreIntactIons(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& timePoints,
                       const ManagedObjectID& chromatogramID) override {
    // Unlike stage 1, this gate leaves the progress alone, so the held window shows what the run
    // itself reported. Unarmed, as in the first run, hold() returns at once.
    stage4.hold();
    real_->scoreIntactIons(operation, timePoints, chromatogramID);
  }

private:
  // One set of real stages serves both runs, since the fixture passes the same GatedStages object
  // to each operation it makes.
  std::shared_ptr<CorrelationStages> real_ =
      std::make_shared<StandardCorrelationStages>(std::make_shared<RandomIndexPicker>(3));
};

// Window 0 stands for the whole screen. The conversion to RGB32 gives the later pixel probes one
// known format, whatever the platform delivers.
QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
// For example (10, 20, 30) and (40, 20, 0) give 30 + 0 + 30 = 60, which would just miss the test's
// limit of more than 60.
int colourDistance(QRgb first, QRgb second) {
  return std::abs(qRed(first) - qRed(second)) + std::abs(qGreen(first) - qGreen(second)) +
         std::abs(qBlue(first) - qBlue(second));
}

class CorrelationProgressPicture : public ::testing::Test {
protected:
  // The members exist when this body runs, so home already has its path, and the variable is set
  // before the test body opens a store. The last argument replaces a value inherited from the
  // environment.
  CorrelationProgressPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  ~CorrelationProgressPicture() override {
    // The gates open first. A test that stopped early may have left a worker waiting at one of
    // them, and the waits below would then run into their limit.
    stages->stage1.open();
    stages->stage4.open();
    // Waits with the event loop running, so work that an operation posts to the main thread can
    // still be done. The answer is dropped because teardown goes on either way.
    for (const std::shared_ptr<FraChroCorrelationOperation>& operation : runs)
      (void)QTest::qWaitFor([&] { return operation->isFinished(); }, testing::guiWaitLimitMs);
    if (control) {
      // The registered factory captures this fixture, so it is taken out before the fixture's
      // members go.
      control->services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(nullptr);
      if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
      if (auto operation = control->tidekeeperLaunchOperation()) (void)operation->waitUntilFinished();
    }
    // The operations were made with the control's services, so the fixture gives up its hold on
    // them before gui and control are destroyed.
    runs.clear();
    gui.reset();
    control.reset();
  }

  // The tiny run, a fragment group of two of its precursors with two decoys, and a collection.
  void fillStore() {
    // The delegate lives no longer than this function, so the test's own context is gone before
    // startApplication builds the application's control over the same home.
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    // Run and markers are built from one spec, so the fragment group belongs to precursors that
    // the run really contains: those at indices 0 and 1, with 2 decoys.
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    built->run->setChromatogramName("AIF tiny run");
    ASSERT_TRUE(testing::makeParallelFragmentationMarkers(context, spec, {0, 1}, 2).has_value());
    Expected<DataCollection*> collection = context.insertNewObject<DataCollection>("DataCollection");
    ASSERT_TRUE(collection.has_value());
    (*collection)->setName("Plasma markers");
    ASSERT_TRUE(context.save().has_value());
  }

  // Answers null when the fetch fails, when the count is not exactly one, or when the object is of
  // another type. The count is checked with a non-fatal EXPECT, so the caller must still test the
  // pointer.
  template <typename T>
  T* onlyObject(const std::string& entity) {
    Expected<ObjectList> found = control->managedObjectContext().executeFetchRequest(FetchRequest{.entityName = entity});
    EXPECT_TRUE(found.has_value() && found->size() == 1) << entity;
    return found && found->size() == 1 ? dynamic_cast<T*>(found->front()) : nullptr;
  }

  // The gui comes first because the control is built on a reference to it; the gui then gets its
  // pointer back to the control before init() runs. The fixture keeps both alive for the test.
  void startApplication() {
    gui = std::make_unique<ApplicationControlGUI>(ApplicationControlGUI::defaultServices());
    control = std::make_unique<ApplicationControl>(*gui, tessivaneModel(), defaults, MainQueue::shared());
    gui->setApplicationControl(control.get());
    // Replaced by an empty function before init(), so a request to launch the deletion program
    // starts nothing during the test.
    control->setDeletionProgramLauncher([] {});
    control->init();
    ASSERT_TRUE(QTest::qWaitFor([this] { return viewer() != nullptr && viewer()->isVisible(); }, testing::guiWaitLimitMs));
    // A visible viewer does not prove that the store is ready, so the store operation is waited
    // for before the test fetches from the context.
    if (auto operation = control->storeOperation()) (void)operation->waitUntilFinished();
    // The program's run operations, then the correlation with its gates in place of the plain one.
    registerRunOperations(control->services());
    control->services().registry<RunOperationRegistry>().registerFragmentPrecursorCorrelator(
        [this](FragmentPrecursorCorrelationRequest request) {
          // The same shared stages go into each operation, which is how the test's gates reach a
          // run that is started through the stored run's own method.
          auto made = std::make_shared<FraChroCorrelationOperation>(control->services(), std::move(request), stages);
          // Kept so that the test can inspect the operation and the destructor can wait for its
          // end, even after the registry's caller has let it go.
          runs.push_back(made);
          return made;
        });
  }

  // Polled while the application is still starting, so a missing gui or window controller gives
  // null and not a crash.
  QMainWindow* viewer() const {
    return gui && gui->libraryWindowController() ? gui->libraryWindowController()->window() : nullptr;
  }
  // Null as long as the operation has no window-based progress manager or that manager has no
  // window; the callers poll until there is one.
  ProgressWindow* windowOf(const FraChroCorrelationOperation& operation) const {
    auto manager = std::dynamic_pointer_cast<ProgressWindowManager>(operation.progressManager());
    return manager != nullptr ? manager->window() : nullptr;
  }
  // Reads the text as a property, so the widget's exact class does not matter. The child must
  // exist, because the search result is used unchecked.
  QString messageOf(const ProgressWindow& window) const {
    return window.findChild<QWidget*>(QLatin1String(ProgressWindow::messageName))->property("text").toString();
  }
  // Polls until the viewer's current sheet is a visible Alert. A sheet of another kind counts as
  // none. On a timeout a failure is recorded and the last value seen is returned, which may be
  // null, so callers check it.
  Alert* sheetOfViewer() {
    Alert* alert = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          alert = dynamic_cast<Alert*>(SheetQueue::forWindow(viewer()).currentSheet());
          return alert != nullptr && alert->isVisible();
        },
        testing::guiWaitLimitMs));
    // Visible is not yet painted; the short wait lets the alert be drawn before the callers take
    // their picture.
    QTest::qWait(paintMs);
    return alert;
  }
  // Clicks the first button and waits until this alert is no longer the current sheet. An empty
  // queue and a following sheet both end the wait, so the method also works when another alert
  // stands behind this one.
  void dismiss(Alert* alert) {
    QTest::mouseClick(alert->buttons()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SheetQueue::forWindow(viewer()).currentSheet() != alert; },
                                testing::guiWaitLimitMs));
  }

  // Declared first, because the initialiser of defaults needs its path, and members are destroyed
  // in reverse order, so the folder outlasts everything declared below it.
  testing::TemporaryFolder home{"tessivane-correlation-picture"};
  UserDefaults defaults{home.path() / "defaults.json"};
  std::unique_ptr<ApplicationControlGUI> gui;
  std::unique_ptr<ApplicationControl> control;
  std::shared_ptr<GatedStages> stages = std::make_shared<GatedStages>();
  std::vector<std::shared_ptr<FraChroCorrelationOperation>> runs;
};

TEST_F(CorrelationProgressPicture, CancelOnceThenASecondRunOpensItsGroupInTheCollection) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  fillStore();
  ASSERT_FALSE(HasFatalFailure());
  // Written before startApplication, which hands these defaults to the control.
  ASSERT_TRUE(defaults.setObject("showIntroductoryWindow", Value(false)).has_value());
  startApplication();
  ASSERT_FALSE(HasFatalFailure());
  auto* run = onlyObject<Chromatogram>("Chromatogram");
  auto* fragments = onlyObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  auto* collection = onlyObject<DataCollection>("DataCollection");
  ASSERT_TRUE(run != nullptr && fragments != nullptr && collection != nullptr);

  // The first run, held at half of stage 1, and cancelled.
  stages->stage1.arm();
  // The gate is armed before this call, since the worker may reach stage 1 as soon as the run is
  // started.
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 30, collection);
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_EQ(runs.size(), 1u);
  FraChroCorrelationOperation& first = *runs.back();
  // Holding alone is not enough: the worker reports its progress from its own thread, and the
  // window may follow later. The poll therefore also waits until the window is visible and its bar
  // stands at 4.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        ProgressWindow* window = windowOf(first);
        return stages->stage1.isHolding() && window != nullptr && window->isVisible() &&
               window->progressIndicator()->value() == static_cast<int>(heldMaximum / 2);
      },
      testing::guiWaitLimitMs));
  ProgressWindow* window = windowOf(first);
  QTest::qWait(paintMs);
  testing::saveScreenshot(screen(), "correlation-progress-stage1");
  EXPECT_EQ(messageOf(*window), QStringLiteral("Characterising fragments in chromatograms"));
  auto* cancel = window->findChild<QPushButton*>(QLatin1String(ProgressWindow::cancelName));
  EXPECT_TRUE(cancel->isEnabled());
  QProgressBar* bar = window->progressIndicator();
  // The picture covers the whole screen, so the bar's global coordinates are used directly as the
  // rectangle to cut out.
  const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  const QImage shown = screen().copy(barOnScreen);
  // With the bar held at half, a quarter of the width lies inside the filled part and three
  // quarters outside. On a bar 200 pixels wide the probes are at x = 50 and x = 150, with the edge
  // near 100.
  const QRgb chunk = shown.pixel(shown.width() / 4, shown.height() / 2);
  const QRgb background = shown.pixel(shown.width() * 3 / 4, shown.height() / 2);
  const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
  // Compares two distances and not an exact shade, so a style that tints or shades the highlight
  // colour still passes.
  EXPECT_LT(colourDistance(chunk, highlight), colourDistance(background, highlight))
      << "the chunk at 25 % is nearer the highlight colour than the background at 75 %";
  EXPECT_GT(colourDistance(chunk, background), 60) << "chunk and background differ";

  QTest::mouseClick(cancel, Qt::LeftButton);
  // Checked without waiting and while the worker still stands at the gate, so the closing cannot
  // depend on the operation coming to its end.
  EXPECT_FALSE(window->isVisible()) << "Cancel closes the window at once";
  stages->stage1.open();
  Alert* canceled = sheetOfViewer();
  ASSERT_NE(canceled, nullptr);
  EXPECT_EQ(canceled->messageText(), QStringLiteral("The precursor determination has been canceled."));
  testing::saveScreenshot(screen(), "correlation-canceled-alert");
  dismiss(canceled);
  EXPECT_TRUE(first.isCancelled());
  EXPECT_FALSE(first.precursorListGroupID());

  // The second run, held before stage 4, then to its end.
  stages->stage4.arm();
  // The stage 1 gate was opened and not armed again, so this run passes it and is first held
  // before stage 4.
  run->findPrecursorsGeneratingWithFragmentGroup(fragments, 30, collection);
  ASSERT_EQ(runs.size(), 2u);
  // The vector has grown, but the earlier reference stays valid: it refers to the operation
  // itself, which the shared pointer owns, not to the vector's element.
  FraChroCorrelationOperation& second = *runs.back();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        ProgressWindow* shownWindow = windowOf(second);
        return stages->stage4.isHolding() && shownWindow != nullptr && shownWindow->isVisible() &&
               messageOf(*shownWindow) == QStringLiteral("Scoring intact ions");
      },
      testing::guiWaitLimitMs));
  QTest::qWait(paintMs);
  testing::saveScreenshot(screen(), "correlation-progress-stage4");
  stages->stage4.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.isFinished(); }, testing::guiWaitLimitMs));

  Alert* result = sheetOfViewer();
  ASSERT_NE(result, nullptr);
  testing::saveScreenshot(screen(), "correlation-result-alert");
  // Looked up in the application's own context by the ID the operation recorded, so the expected
  // texts below come from the stored group and not from fixed counts.
  PrecursorListGroup* group = existingPrecursorListGroup(control->managedObjectContext(), second.precursorListGroupID());
  ASSERT_NE(group, nullptr) << "the second run stored a group";
  EXPECT_EQ(result->messageText().toStdString(),
            fmt::format("{} different time points of sufficiently high fragment ion correlation have been found.",
                        group->precursorLists().size()));
  EXPECT_EQ(result->informativeText().toStdString(),
            fmt::format("All together {} precursor ions were extracted to potentially have generated these fragments.",
                        group->numberOfPrecursors()));
  // Read before the result alert is dismissed. Afterwards a warnings alert would move up to be the
  // current sheet and would no longer count as waiting.
  const bool warned = SheetQueue::forWindow(viewer()).waitingCount() > 0;
  dismiss(result);
  if (warned) {
    Alert* warnings = sheetOfViewer();
    ASSERT_NE(warnings, nullptr);
    testing::saveScreenshot(screen(), "correlation-warnings-alert");
    dismiss(warnings);
  }
  // Lets the work that the application still counts as under way end before the group's place in
  // the collection is checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return control->terminationActivityCounter().isIdle(); }, testing::guiWaitLimitMs));

  // Compares the whole list, so the group must be in the collection given at the start, once, and
  // in no other.
  EXPECT_EQ(group->dataCollections(), std::vector<DataCollection*>{collection});
  DataCollectionWindowsManager* windows = gui->dataCollectionWindowsManager();
  ASSERT_NE(windows->addWindowFor(gui->paneEnvironment(), collection, RepresentedObject{}, {}), nullptr);
  QTest::qWait(1000);  // the collection's list fills from the main queue
  testing::saveScreenshot(screen(), "correlation-collection");
}

}  // namespace correlation_progress_picture
}  // namespace
}  // namespace tessivane
