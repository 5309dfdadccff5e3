// WholeCorrelationBenchmark - the whole fragment-precursor correlation of the bench run (60 min, 32
// windows, 2 s cycle: 1,800 MS1 and 57,600 fragment spectra, built once into a store in the bench
// folder) for a marker fragment group of 50 fragments (the six of each of its first 8 precursors
// and 2 decoys), from the start of the operation to its stored precursor list group, with 8
// threads allowed (and with one, for the scaling of each stage).
//
// BM_WholeCorrelation/threads:N, on 1, 2, 4 and 8 threads (1 first), reports the wall time (goal:
// under 60 s) beside its floor (the 1-thread time divided by the threads), the processors busy and
// given (BenchStageReport), and for each step (axis, stage1 .. stage4, and "frame": the frame's
// saves and clean-up after the last stage) its time, busy processors, serial seconds and speed-up
// over 1 thread (goal for stage 1 on 8 threads: at least 5x), with the label naming the serial part;
// also each step's processor time, the resident memory after each step and the peak the run added
// (goal: under 1 GiB, flat across the stages), the stored lists and candidates with the sum of the
// candidates' m/z values (the same whatever the threads), and how many of the 8 true precursors
// are a candidate of a list within one peak width of their apex.
//
// With TESSIVANE_BENCH_CORRELATION_PEER_FILES set to a folder, the run is also written there as
// "bench-run.mzML" with the transition list of the group's 8 precursors ("transitions.tsv") and
// the truth table ("truth.tsv"), for the OpenSWATH peer (bench/peers/openswath-correlation-peer.sh),
// and the list of what stage 1 extracts ("stage1-transitions.tsv": every fragment of the group in
// every isolation window, the window's centre as precursor) for the chromatogram extraction peer
// (bench/peers/openswath-extraction-peer.sh).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "support/BenchBusyTimeline.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchStageReport.h"
#include "support/stored/ParallelFragmentationFiles.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/PrecursorListConsolidation.h"
#include "operations/correlation/RandomIndexPicker.h"
#include "operations/correlation/StandardCorrelationStages.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;

constexpr std::size_t wholeBenchPrecursors = 8;
constexpr std::size_t wholeBenchDecoys = 2;

BenchProcessDelegate& wholeBenchDelegate() { return bench::installBenchProcessDelegate("tessivane-whole-correlation"); }

struct WholeBenchInput {
  testing::ParallelFragmentationRunSpec spec;
  ManagedObjectID runID;
  ManagedObjectID groupID;
};

// Stage 1's traces as a transition list: each fragment m/z of the group in each window.
void writeStageOneTransitions(const testing::ParallelFragmentationRunSpec& spec, const std::vector<double>& fragmentMZ,
                              const std::filesystem::path& file) {
  std::ofstream stream(file);
  stream << "PrecursorMz\tProductMz\tLibraryIntensity\tNormalizedRetentionTime\tPeptideSequence\tPrecursorCharge\t"
            "ProteinId\tTransitionGroupId\tTransitionId\tDecoy\n";
  for (std::size_t w = 0; w < spec.windows.size(); ++w)
    for (std::size_t f = 0; f < fragmentMZ.size(); ++f)
      stream << fmt::format("{}\t{}\t1\t0\tPEPTIDE\t2\tSYNTHETIC\twindow_{}\twindow_{}_{}\t0\n", spec.windows[w].centre(),
                            fragmentMZ[f], w, w, f);
  stream.close();
  if (!stream) failBenchSetup("cannot write " + file.string());
}

// The run and the precursors of the group written for the peers.
void writePeerFiles(const testing::ParallelFragmentationRunSpec& spec, const std::vector<double>& fragmentMZ,
                    const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  testing::ParallelFragmentationRunSpec chosen = spec;
  chosen.precursors.resize(wholeBenchPrecursors);
  chosen.interferers.clear();
  for (Expected<void> written : {testing::writeParallelFragmentationMzML(spec, folder / "bench-run.mzML"),
                                 testing::writeParallelFragmentationTransitions(chosen, folder / "transitions.tsv"),
                                 testing::writeParallelFragmentationTruth(chosen, folder / "truth.tsv")})
    if (!written) failBenchSetup(written.error().message());
  writeStageOneTransitions(spec, fragmentMZ, folder / "stage1-transitions.tsv");
}

const WholeBenchInput& wholeBenchInput() {
  static const WholeBenchInput input = [] {
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
    BenchProcessDelegate& delegate = wholeBenchDelegate();
    ManagedObjectContext& context = delegate.managedObjectContext();
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    std::vector<std::size_t> chosen(wholeBenchPrecursors);
    std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    Expected<MarkerFragmentGroup*> group =
        testing::makeParallelFragmentationMarkers(context, spec, chosen, wholeBenchDecoys, "Whole correlation");
    if (!group) failBenchSetup(group.error().message());
    if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
    WholeBenchInput made{spec, built->run->objectID(), (*group)->objectID()};
    const std::vector<double> fragmentMZ = (*group)->markerFragmentsMZValues();
    context.refreshAllObjects();
    if (const char* folder = std::getenv("TESSIVANE_BENCH_CORRELATION_PEER_FILES"); folder != nullptr && *folder != 0)
      writePeerFiles(made.spec, fragmentMZ, folder);
    return made;
  }();
  return input;
}

// The standard stages, each step timed and followed by a look at the resident memory.
class TimedCorrelationStages final : public CorrelationStages {
public:
  struct Step {
    double seconds = 0;
    double processorSeconds = 0;
    double residentAfterMB = 0;
    std::chrono::steady_clock::time_point start, end;
  };

  std::map<std::string, Step> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

  Expected<void> determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                           const ManagedObjectID& chromatogramID) override {
    return timed("axis", [&] { return stages_.determineChromatogramAxis(operation, chromatogramID); });
  }
  void characteriseFragments(FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
                             const ManagedObjectID& chromatogramID) override {
    timed("stage1", [&] {
      stages_.characteriseFragments(operation, fragmentGroupID, chromatogramID);
      return 0;
    });
  }
  std::vector<FragmentWindowCorrelation> correlateFragmentChromatograms(FraChroCorrelationOperation& operation,
                                                                        const ManagedObjectID& fragmentGroupID,
                                                                        const ManagedObjectID& chromatogramID) override {
    return timed("stage2", [&] { return stages_.correlateFragmentChromatograms(operation, fragmentGroupID, chromatogramID); });
  }
  std::vector<CorrelationTimePointCandidate> selectTimePointCandidates(
      const std::vector<FragmentWindowCorrelation>& correlations) override {
    return timed("candidates", [&] { return stages_.selectTimePointCandidates(correlations); });
  }
  std::vector<CorrelationTimePoint> checkCorrelationQuality(FraChroCorrelationOperation& operation,
                                                            const std::vector<CorrelationTimePointCandidate>& candidates,
                                                            const ManagedObjectID& fragmentGroupID,
                                                            const ManagedObjectID& chromatogramID) override {
    return timed("stage3",
                 [&] { return stages_.checkCorrelationQuality(operation, candidates, fragmentGroupID, chromatogramID); });
  }
  void scoreIntactIons(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& timePoints,
                       const ManagedObjectID& chromatogramID) override {
    timed("stage4", [&] {
      stages_.scoreIntactIons(operation, timePoints, chromatogramID);
      return 0;
    });
  }

private:
  template <typename Work> std::invoke_result_t<Work> timed(const std::string& name, Work work) {
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = bench::processorSeconds();
    auto result = work();
    const std::chrono::steady_clock::duration took = std::chrono::steady_clock::now() - start;
    const double processor = bench::processorSeconds() - processorStart;
    std::lock_guard lock(mutex_);
    steps_[name] = {std::chrono::duration<double>(took).count(), processor, bench::statusMegabytes("VmRSS").value_or(0), start, start + took};
    return result;
  }

  StandardCorrelationStages stages_{std::make_shared<RandomIndexPicker>(3)};
  mutable std::mutex mutex_;
  std::map<std::string, Step> steps_;
};

// What the stored group holds, and how many true precursors it has near their apex.
struct StoredOutcome {
  std::size_t lists = 0;
  std::int64_t candidates = 0;
  double candidateMZ = 0;
  std::size_t atApex = 0;
};

StoredOutcome storedOutcome(const WholeBenchInput& input, const std::optional<ManagedObjectID>& groupID, double deltaX) {
  ManagedObjectContext& context = wholeBenchDelegate().managedObjectContext();
  StoredOutcome outcome;
  PrecursorListGroup* group = existingPrecursorListGroup(context, groupID);
  auto* run = dynamic_cast<Chromatogram*>(*context.existingObjectWithID(input.runID));
  if (group == nullptr || run == nullptr) return outcome;
  const double width = static_cast<double>(PrecursorListConsolidation::peakWidthPoints(*run, deltaX)) * deltaX;
  const std::vector<PrecursorList*> lists = group->precursorLists();
  outcome.lists = lists.size();
  outcome.candidates = group->numberOfPrecursors();
  for (const PrecursorList* list : lists)
    for (const std::shared_ptr<CorrelatedPrecursor>& candidate :
         list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{}))
      outcome.candidateMZ += candidate->precursorMZ();
  for (std::size_t i = 0; i < wholeBenchPrecursors; ++i) {
    const testing::ElutingPrecursor& precursor = input.spec.precursors[i];
    bool found = false;
    for (const PrecursorList* list : lists) {
      if (std::fabs(list->retentionTime().value_or(-1e9) - precursor.apexTime) > width) continue;
      for (const std::shared_ptr<CorrelatedPrecursor>& candidate :
           list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{}))
        found = found || std::fabs(candidate->precursorMZ() - precursor.mz) < 0.02;
    }
    outcome.atApex += found ? 1 : 0;
  }
  // The next round starts without this group.
  (void)context.deleteObject(group);
  (void)context.save();
  context.refreshAllObjects();
  return outcome;
}

void BM_WholeCorrelation(benchmark::State& state) {
  const WholeBenchInput& input = wholeBenchInput();
  BenchProcessDelegate& delegate = wholeBenchDelegate();
  const std::int64_t threads = state.range(0);
  delegate.setMaximumNumberOfThreads(threads);
  const bench::MachineShare machine = bench::measureMachineShare(threads);
  const double residentBefore = bench::statusMegabytes("VmRSS").value_or(0);
  std::map<std::string, TimedCorrelationStages::Step> steps;
  StoredOutcome outcome;
  double peakAdded = 0;
  std::optional<bench::BusyTimeline> timeline;
  bench::BusyTimeline::Clock::time_point start, end;
  for (auto _ : state) {
    auto stages = std::make_shared<TimedCorrelationStages>();
    auto operation = std::make_shared<FraChroCorrelationOperation>(
        delegate.services(),
        FragmentPrecursorCorrelationRequest{
            .fragmentGroupID = input.groupID, .chromatogramIDs = {input.runID}, .maxNumOfPrecursors = 30},
        stages);
    const bench::PeakResidentProbe probe;
    timeline.emplace();
    start = bench::BusyTimeline::Clock::now();
    if (!delegate.defaultOperationQueue().addOperation(operation)) failBenchSetup("the correlation did not start");
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(30)))
      failBenchSetup("the correlation did not end");
    end = bench::BusyTimeline::Clock::now();
    timeline->stop();
    state.PauseTiming();
    peakAdded = probe.peakAddedMegabytes();
    for (const Error& error : FragmentPrecursorCorrelation::errorsOnly(operation->errors()))
      failBenchSetup(error.message());
    steps = stages->steps();
    outcome = storedOutcome(input, operation->precursorListGroupID(), operation->chromatogramAxisParameters().deltaX);
    state.ResumeTiming();
  }
  std::vector<bench::BenchStage> stages;
  for (const char* name : {"axis", "stage1", "stage2", "candidates", "stage3", "stage4"})
    if (auto step = steps.find(name); step != steps.end()) stages.push_back({name, step->second.start, step->second.end});
  if (!stages.empty()) stages.push_back({"frame", stages.back().end, end});
  bench::reportStages(state, "whole", threads, machine, *timeline, start, end, stages);
  for (const auto& [name, step] : steps) {
    state.counters[name + "_cpu_s"] = step.processorSeconds;
    state.counters[name + "_RSS_MB"] = step.residentAfterMB;
  }
  state.counters["RSSbefore_MB"] = residentBefore;
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["lists"] = static_cast<double>(outcome.lists);
  state.counters["candidates"] = static_cast<double>(outcome.candidates);
  state.counters["candidateMZ"] = outcome.candidateMZ;
  state.counters["truePrecursorsAtApex"] = static_cast<double>(outcome.atApex);
  state.counters["truePrecursors"] = static_cast<double>(wholeBenchPrecursors);
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_WholeCorrelation)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace tessivane
