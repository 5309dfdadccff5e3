// Benchmark of the correlation with the application's progress window: the whole correlation of
// the bench run (60 min, 32 windows, 2 s cycle; a marker fragment group of the fragments of its
// first 8 precursors and 2 decoys) reporting to a ProgressWindowManager, while the main thread
// runs the main queue in turns of about 8 ms and then the window system's events, as the
// application's event loop does; the workers write to the store on their own threads, and the
// main context merges what they wrote through it.
//
// Reports the longest main-queue turn (goal: under 16 ms, so that input and painting never wait
// longer than a frame), in wall time and in the main thread's processor time, the progress updates
// per second that reached the window, and the wall time of the run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <time.h>

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include "foundations/ProgressWindowOnMainThread.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/RandomIndexPicker.h"
#include "operations/correlation/StandardCorrelationStages.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

using bench::failBenchSetup;

constexpr std::size_t correlationWindowPrecursors = 8;
constexpr std::size_t correlationWindowDecoys = 2;
constexpr std::chrono::milliseconds correlationWindowTurn{8};

double correlationWindowThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The application's progress window, counting the updates the run makes of it.
class CountingProgressWindow final : public ProgressManager {
public:
  CountingProgressWindow() : window_(ProgressWindowManager::make()) {}

  std::int64_t updates() const { return updates_.load(); }
  const ProgressWindowManager& window() const { return *window_; }

protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    updates_.fetch_add(1);
    switch (update.kind) {
      case ProgressUpdate::Kind::messageText: return window_->setMessageText(update.text);
      case ProgressUpdate::Kind::infoText: return window_->setInfoText(update.text);
      case ProgressUpdate::Kind::maximumIndicatorValue: return window_->setMaximumIndicatorValue(update.number);
      case ProgressUpdate::Kind::indicatorValue: return window_->setIndicatorValue(update.number);
      case ProgressUpdate::Kind::incrementIndicator: return window_->incrementProgressbarBy(update.number);
      case ProgressUpdate::Kind::counter1: return window_->setCounter1(static_cast<std::int64_t>(update.number));
      case ProgressUpdate::Kind::counter2: return window_->setCounter2(static_cast<std::int64_t>(update.number));
      case ProgressUpdate::Kind::incrementCounter1:
        return window_->incrementCounter1By(static_cast<std::int64_t>(update.number));
      case ProgressUpdate::Kind::incrementCounter2:
        return window_->incrementCounter2By(static_cast<std::int64_t>(update.number));
      case ProgressUpdate::Kind::show: return window_->showWindow();
      case ProgressUpdate::Kind::close: return window_->closeWindow();
    }
  }
  void presentCancellable(bool cancellable) override {
    window_->setCancellationHandler(cancellable ? [] {} : std::function<void()>());
  }

private:
  std::shared_ptr<ProgressWindowManager> window_;
  std::atomic<std::int64_t> updates_{0};
};

struct CorrelationWindowInput {
  bench::BenchProcessDelegate* delegate = nullptr;
  ManagedObjectID runID;
  ManagedObjectID groupID;
};

const CorrelationWindowInput& correlationWindowInput() {
  static const CorrelationWindowInput input = [] {
    bench::startOffscreenApplication("bench_correlation_window");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-correlation-window");
    ManagedObjectContext& context = delegate.managedObjectContext();
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    std::vector<std::size_t> chosen(correlationWindowPrecursors);
    std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    Expected<MarkerFragmentGroup*> group = testing::makeParallelFragmentationMarkers(
        context, spec, chosen, correlationWindowDecoys, "Correlation window");
    if (!group) failBenchSetup(group.error().message());
    if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
    context.refreshAllObjects();
    // The first window loads the fonts and the style; that is no part of the run's cost.
    auto warmUp = ProgressWindowManager::make();
    warmUp->setMessageText("Warming up");
    warmUp->showWindow();
    warmUp.reset();
    MainQueue::shared().runPendingTasks();
    return CorrelationWindowInput{&delegate, built->run->objectID(), (*group)->objectID()};
  }();
  return input;
}

void BM_CorrelationWithItsWindow(benchmark::State& state) {
  const CorrelationWindowInput& input = correlationWindowInput();
  bench::BenchProcessDelegate& delegate = *input.delegate;
  MainQueue& queue = MainQueue::shared();
  std::shared_ptr<CountingProgressWindow> progress;
  setProgressWindowFactory(delegate.services(), [&progress] {
    progress = std::make_shared<CountingProgressWindow>();
    return progress;
  });
  double longestTurn = 0;
  double longestTurnProcessorTime = 0;
  double runSeconds = 0;
  std::int64_t updates = 0;
  std::int64_t turnsOverAFrame = 0;
  constexpr double frameSeconds = 0.016;
  std::string longestTurnStage;
  for (auto _ : state) {
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate.services(),
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = input.groupID, .chromatogramIDs = {input.runID}, .maxNumOfPrecursors = 30},
        std::make_shared<StandardCorrelationStages>(std::make_shared<RandomIndexPicker>(3)));
    const auto start = std::chrono::steady_clock::now();
    if (!delegate.defaultOperationQueue().addOperation(operation)) failBenchSetup("the correlation did not start");
    while (!operation->isFinished()) {
      const auto turnStart = std::chrono::steady_clock::now();
      const double processorStart = correlationWindowThreadSeconds();
      queue.runPendingTasksWithin(correlationWindowTurn);
      QCoreApplication::processEvents();
      const double turn = std::chrono::duration<double>(std::chrono::steady_clock::now() - turnStart).count();
      const double turnProcessorTime = correlationWindowThreadSeconds() - processorStart;
      turnsOverAFrame += turn > frameSeconds ? 1 : 0;
      if (turnProcessorTime > longestTurnProcessorTime && progress != nullptr)
        longestTurnStage = progress->window().shownState().messageText;
      longestTurn = std::max(longestTurn, turn);
      longestTurnProcessorTime = std::max(longestTurnProcessorTime, turnProcessorTime);
    }
    queue.runPendingTasks();
    runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    updates = progress->updates();
    state.PauseTiming();
    for (const Error& error : FragmentPrecursorCorrelation::errorsOnly(operation->errors()))
      failBenchSetup(error.message());
    ManagedObjectContext& context = delegate.managedObjectContext();
    // The next round starts without this group.
    if (PrecursorListGroup* group = existingPrecursorListGroup(context, operation->precursorListGroupID())) {
      (void)context.deleteObject(group);
      (void)context.save();
    }
    context.refreshAllObjects();
    state.ResumeTiming();
  }
  setProgressWindowFactory(delegate.services(), nullptr);
  state.counters["longest_turn_ms"] = longestTurn * 1e3;
  state.counters["longest_turn_cpu_ms"] = longestTurnProcessorTime * 1e3;
  state.counters["updates"] = static_cast<double>(updates);
  state.counters["updates_per_s"] = runSeconds > 0 ? static_cast<double>(updates) / runSeconds : 0;
  state.counters["run_s"] = runSeconds;
  state.counters["turns_over_16ms"] = static_cast<double>(turnsOverAFrame);
  // The stage the window showed when the main thread's longest turn ended.
  state.SetLabel("longest turn after: " + longestTurnStage);
}
BENCHMARK(BM_CorrelationWithItsWindow)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tessivane
