// CorrelationFrameBenchmark - what the fragment-precursor correlation's frame costs around its
// stages, and the nested waits on the default queue that its stages rely on.
//
// BM_CorrelationFrameOverhead: one run over 20 parallel-fragmentation chromatograms with stages that
// do nothing but hand over one record each, so that every step of the frame runs: the axis, the
// four stages as operations of the queue, the sorts, the three saves per chromatogram and the
// clean-up. Reports the time per chromatogram.
//
// BM_NestedQueueWaits: 2,000 operations under three levels of operations that each wait for those
// they queued on the same queue (1 -> 5 -> 100 -> 2,000), as frame, stage, batch and fragment do.
// Reports the time per operation (goal: under 50 us), the cap of running operations and the worker
// threads alive at the end: a waiting operation keeps its thread but does not count against the
// cap, so the threads may number up to the cap plus the operations waiting.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "support/BenchProcessDelegate.h"
#include "operations/correlation/FraChroCorrelationOperation.h"

namespace tessivane {
namespace {

using bench::failBenchSetup;

constexpr std::size_t frameBenchChromatograms = 20;

// Hands one record from stage 2 and one time point from stage 3; stores nothing.
class HandOverCorrelationStages final : public CorrelationStages {
public:
  Expected<void> determineChromatogramAxis(FraChroCorrelationOperation& operation, const ManagedObjectID&) override {
    operation.setChromatogramAxisParameters({0.0, 60.0, 2.0 / 60.0});
    return {};
  }
  void characteriseFragments(FraChroCorrelationOperation&, const ManagedObjectID&, const ManagedObjectID&) override {}
  std::vector<FragmentWindowCorrelation> correlateFragmentChromatograms(FraChroCorrelationOperation&,
                                                                        const ManagedObjectID&,
                                                                        const ManagedObjectID& chromatogramID) override {
    return {FragmentWindowCorrelation{Data(32), 2, chromatogramID}};
  }
  std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
      const std::vector<FragmentWindowCorrelation>& correlations) override {
    return {CorrelationTimePointCandidate{1.0, 2, correlations.front().precursorID}};
  }
  std::vector<CorrelationTimePoint> checkCorrelationQuality(FraChroCorrelationOperation&,
                                                            const std::vector<CorrelationTimePointCandidate>& candidates,
                                                            const ManagedObjectID&, const ManagedObjectID&) override {
    return {CorrelationTimePoint{candidates.front().timePoint, {}}};
  }
  void scoreIntactIons(FraChroCorrelationOperation&, const std::vector<CorrelationTimePoint>&,
                       const ManagedObjectID&) override {}
};

struct FrameBenchSubjects {
  const ProcessServices* services = nullptr;
  ManagedObjectID groupID;
  std::set<ManagedObjectID> chromatogramIDs;
};

const FrameBenchSubjects& frameBenchSubjects() {
  static const FrameBenchSubjects subjects = [] {
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-correlation-frame-bench");
    ManagedObjectContext& context = delegate.managedObjectContext();
    Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    if (!group) failBenchSetup("cannot make the fragment group");
    for (double mz : {150.0, 250.0, 350.0, 450.0, 550.0, 650.0})
      (*group)->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context, Uuid::random(), (*group)->objectID()));
    std::set<ManagedObjectID> chromatograms;
    for (std::size_t i = 0; i < frameBenchChromatograms; ++i) {
      Expected<Chromatogram*> run = context.insertNewObject<Chromatogram>("Chromatogram");
      if (!run) failBenchSetup("cannot make a chromatogram");
      (*run)->setParallelFragmentation(true);
      chromatograms.insert((*run)->objectID());
    }
    if (!context.save()) failBenchSetup("cannot save the subjects");
    return FrameBenchSubjects{&delegate.services(), (*group)->objectID(), std::move(chromatograms)};
  }();
  return subjects;
}

void BM_CorrelationFrameOverhead(benchmark::State& state) {
  const FrameBenchSubjects& subjects = frameBenchSubjects();
  auto stages = std::make_shared<HandOverCorrelationStages>();
  for (auto _ : state) {
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        *subjects.services,
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = subjects.groupID, .chromatogramIDs = subjects.chromatogramIDs, .maxNumOfPrecursors = 30},
        stages);
    if (!OperationQueue::defaultQueue().addOperation(operation)) failBenchSetup("cannot queue the correlation");
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5)))
      failBenchSetup("the correlation did not finish");
    if (operation->errors().size() != 0) failBenchSetup(operation->errors().front().description());
  }
  state.counters["per_chromatogram"] = benchmark::Counter(
      static_cast<double>(state.iterations() * frameBenchChromatograms),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frameBenchChromatograms));
}
BENCHMARK(BM_CorrelationFrameOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Queues width operations running work on queue, and waits for them all.
void fanOutAndWait(OperationQueue& queue, int width, const std::function<void()>& work) {
  std::vector<std::shared_ptr<Operation>> queued;
  queued.reserve(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) {
    auto operation = std::make_shared<BlockOperation>(work);
    if (!queue.addOperation(operation)) failBenchSetup("cannot queue an operation");
    queued.push_back(std::move(operation));
  }
  for (const std::shared_ptr<Operation>& operation : queued)
    if (!operation->waitUntilFinished()) failBenchSetup("a wait failed");
}

void BM_NestedQueueWaits(benchmark::State& state) {
  OperationQueue& queue = OperationQueue::defaultQueue();
  std::atomic<std::int64_t> leaves = 0;
  for (auto _ : state) {
    auto root = std::make_shared<BlockOperation>([&] {
      fanOutAndWait(queue, 5, [&] { fanOutAndWait(queue, 20, [&] { fanOutAndWait(queue, 20, [&] { ++leaves; }); }); });
    });
    if (!queue.addOperation(root) || !root->waitUntilFinished()) failBenchSetup("the root did not finish");
  }
  if (leaves.load() != static_cast<std::int64_t>(state.iterations()) * 2000) failBenchSetup("operations were lost");
  state.counters["per_operation"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 2106),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["threads"] = static_cast<double>(queue.threadCount());
  state.counters["thread_cap"] = OperationQueue::runningOperationCap;
}
BENCHMARK(BM_NestedQueueWaits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
