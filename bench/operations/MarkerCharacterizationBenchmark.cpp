// MarkerCharacterizationBenchmark - the marker and fragment chromatograms of a marker group's
// characterisation on an all-ion run: 3,000 MS1 and 3,000 fragment spectra (one isolation window
// over 400-1200, 1 s cycles) with 2,000 eluting precursors of six fragments, built once into a store
// in the bench folder, and a marker group of one marker per precursor.
//
// BM_MarkerCharacterization/threads:t/markers:n runs the whole characterisation of the first n
// markers (the four stages, their saves and the removal of the caches) on t threads, beside its
// floor, the 1-thread time of the same n divided by t (goal for 8 threads: a speed-up of at least 6,
// the chromatogram and fragment stages no slower than on 4): markers per second, the speed-up, the
// processors the process kept busy and the machine gave (BenchStageReport), and per stage
// (chromatograms, fragments, correlation, quantification, and "rest": the saves and the removal of
// the caches after the last stage) its time, busy processors, serial seconds and speed-up; the label
// names the serial part. Also the bytes of traces cached, the seconds the workers waited for
// read-only coordinators, the peak memory the run added (goal: flat in n) and "times", a checksum of
// the markers' and fragments' correlation-based times, which must not change with the threads.
// The markers' times from an earlier run are removed first, so that every run characterises them all.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/extraction/ExistingObject.h"
#include "support/BenchBusyTimeline.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchStageReport.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/markers/MarkerCharacterizationOperation.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using MarkerBenchClock = std::chrono::steady_clock;

constexpr std::size_t markerBenchPrecursors = 2000;

BenchProcessDelegate& markerBenchDelegate() {
  return bench::installBenchProcessDelegate("tessivane-marker-bench");
}

struct MarkerBenchInput {
  ManagedObjectID runID;
  std::map<std::int64_t, ManagedObjectID> groupIDs;  // by number of markers
};

MarkerBenchInput& markerBenchInput() {
  static MarkerBenchInput input = [] {
    const testing::ParallelFragmentationRunSpec spec =
        testing::ParallelFragmentationRunSpec::allIonBench(markerBenchPrecursors);
    BenchProcessDelegate& delegate = markerBenchDelegate();
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(delegate.managedObjectContext(), *delegate.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    MarkerBenchInput made{built->run->objectID(), {}};
    for (std::int64_t markers : {500, 1000, 2000}) {
      std::vector<std::size_t> chosen(static_cast<std::size_t>(markers));
      std::iota(chosen.begin(), chosen.end(), std::size_t{0});
      Expected<MolecularMarkerGroup*> group = testing::makeParallelFragmentationMarkerGroup(
          delegate.managedObjectContext(), spec, chosen, 0, fmt::format("{} markers", markers));
      if (!group) failBenchSetup(group.error().message());
      made.groupIDs.emplace(markers, (*group)->objectID());
    }
    if (Expected<void> saved = delegate.managedObjectContext().save(); !saved) failBenchSetup(saved.error().message());
    delegate.managedObjectContext().refreshAllObjects();
    return made;
  }();
  return input;
}

// Removes the times and quantities an earlier run gave the group's markers in the run.
void clearMarkerBenchResults(ManagedObjectContext& context, const ManagedObjectID& groupID,
                             const ManagedObjectID& runID) {
  auto* group = existingObject<MolecularMarkerGroup>(context, groupID);
  auto* run = existingObject<Chromatogram>(context, runID);
  if (group == nullptr || run == nullptr) failBenchSetup("the bench group or run is gone");
  for (MolecularMarker* marker : group->molecularMarkers()) {
    marker->setCorrelationBasedTimeInChromatogram(std::nullopt, run);
    if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup())
      for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList())
        fragment->setCorrelationBasedTimeIn(std::nullopt, run);
  }
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
}

// A checksum of the times the run gave the group's markers and their fragments in the run: the
// same whatever the number of threads.
double markerBenchTimes(ManagedObjectContext& context, const ManagedObjectID& groupID, const ManagedObjectID& runID) {
  auto* group = existingObject<MolecularMarkerGroup>(context, groupID);
  auto* run = existingObject<Chromatogram>(context, runID);
  if (group == nullptr || run == nullptr) failBenchSetup("the bench group or run is gone");
  double sum = 0;
  double weight = 1;
  for (MolecularMarker* marker : group->molecularMarkers()) {
    weight += 1e-3;
    sum += weight * marker->correlationBasedTimeInChromatogram(run).value_or(-1.0);
    if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup())
      for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList())
        sum += weight * 0.5 * fragment->correlationBasedTimeIn(run).value_or(-1.0);
  }
  context.refreshAllObjects();
  return sum;
}

void BM_MarkerCharacterization(benchmark::State& state) {
  const MarkerBenchInput& input = markerBenchInput();
  BenchProcessDelegate& delegate = markerBenchDelegate();
  const std::int64_t threads = state.range(0);
  const std::int64_t markers = state.range(1);
  delegate.setMaximumNumberOfThreads(threads);
  const bench::MachineShare machine = bench::measureMachineShare(threads);
  double peakAdded = 0.0;
  std::shared_ptr<MarkerCharacterizationOperation> operation;
  std::optional<bench::BusyTimeline> timeline;
  bench::BusyTimeline::Clock::time_point start, end;
  for (auto _ : state) {
    state.PauseTiming();
    clearMarkerBenchResults(delegate.managedObjectContext(), input.groupIDs.at(markers), input.runID);
    state.ResumeTiming();
    const bench::PeakResidentProbe probe;
    operation = std::make_shared<MarkerCharacterizationOperation>(
        delegate.services(), MarkerCharacterizationRequest{.markerGroupID = input.groupIDs.at(markers),
                                                           .chromatogramIDs = {input.runID},
                                                           .precursorTimeWidth = 2.0});
    timeline.emplace();
    start = bench::BusyTimeline::Clock::now();
    if (!delegate.defaultOperationQueue().addOperation(operation)) failBenchSetup("the operation did not start");
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(2)))
      failBenchSetup("the operation did not end");
    end = bench::BusyTimeline::Clock::now();
    timeline->stop();
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
    delegate.managedObjectContext().refreshAllObjects();
  }
  static constexpr std::array<const char*, MarkerCharacterizationOperation::stageCount> names{
      "chromatograms", "fragments", "correlation", "quantification"};
  std::vector<bench::BenchStage> stages;
  for (std::size_t stage = 0; stage < names.size(); ++stage) {
    const MarkerCharacterizationOperation::StageSpan span = operation->lastStageSpan(stage);
    stages.push_back({names[stage], span.start, span.end});
  }
  stages.push_back({"rest", stages.back().end, end});
  bench::reportStages(state, fmt::format("{} markers", markers), threads, machine, *timeline, start, end, stages);
  const auto characterized = static_cast<double>(operation->numberOfCharacterizedMarkers());
  state.counters["markers"] = characterized;
  state.counters["markers/s"] = characterized / std::chrono::duration<double>(end - start).count();
  state.counters["times"] = markerBenchTimes(delegate.managedObjectContext(), input.groupIDs.at(markers), input.runID);
  state.counters["cache_MB"] = static_cast<double>(operation->cachedBytesWritten()) / 1.0e6;
  state.counters["poolWait_s"] = std::chrono::duration<double>(operation->readOnlyPoolWait()).count();
  state.counters["errors"] = static_cast<double>(operation->errors().size());
  state.counters["peakAdded_MB"] = peakAdded;
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_MarkerCharacterization)
    ->ArgNames({"threads", "markers"})
    ->ArgsProduct({{1, 2, 4, 8}, {2000}})
    ->ArgsProduct({{1, 8}, {500, 1000}})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace tessivane
