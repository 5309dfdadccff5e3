// PrecursorCandidateMeasureBenchmark - the figures of the precursor lists of a correlation result as
// a display asks for them: every list computes its maxima in the background, measuring each new
// candidate's precursor over its elution and its fragments in one fragment spectrum.
//
// BM_PrecursorListMaxima/<threads>/<lists>: up to 500 lists of 20 candidates on the bench parallel-fragmentation
// run (60 min, 32 windows, 1,800 MS1 and 57,600 fragment spectra), the lists started together from
// the main thread with the default queue running <threads> operations. Goal: under 2 s on 8 cores.
// Reports candidates per second, the longest time the main thread spent in one task while the
// lists ran (it serves the scratch contexts' reads and applies each list's figures), and the MS1
// spectra summed per candidate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <set>
#include <vector>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/markers/MarkerFragment.h"
#include "support/BenchProcessDelegate.h"
#include "support/stored/ParallelFragmentationRun.h"

namespace tessivane {
namespace {

using bench::failBenchSetup;
using namespace std::chrono_literals;

constexpr std::size_t benchLists = 500;
constexpr std::size_t candidatesPerList = 20;
constexpr std::size_t fragmentsPerCandidate = 6;

struct CandidateBench {
  std::vector<PrecursorList*> lists;
  double ms1SpectraPerCandidate = 0;
};

// The MS1 spectra a candidate of a list at time t sums: from the spectrum at t - 0.3 w while they
// start before t + 0.7 w.
std::size_t summedSpectraAt(Chromatogram& run, const std::vector<Spectrum*>& spectra, double t) {
  const double width = run.chromatographicPeakModel()->peakWidthEstimationAtTime(t);
  return static_cast<std::size_t>(std::ranges::count_if(spectra, [&](Spectrum* spectrum) {
    const double start = spectrum->startX2().value_or(0);
    return start >= t - 0.3 * width && start < t + 0.7 * width;
  }));
}

CandidateBench& candidateBench() {
  static CandidateBench made = [] {
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-candidate-bench");
    ManagedObjectContext& context = delegate.managedObjectContext();
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
    Expected<testing::ParallelFragmentationRun> run =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), spec);
    if (!run) failBenchSetup(run.error().message());
    std::vector<std::size_t> all(spec.precursors.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    Expected<MarkerFragmentGroup*> markers = testing::makeParallelFragmentationMarkers(context, spec, all, 0);
    Expected<PrecursorListGroup*> group = context.insertNewObject<PrecursorListGroup>("PrecursorListGroup");
    if (!markers || !group) failBenchSetup("cannot make the markers or the list group");
    (*group)->setChromatogram(run->run);
    if (!(*group)->setMarkerFragmentGroup(*markers)) failBenchSetup("cannot give the list group its fragments");
    const MarkerFragmentSet fragments = (*group)->markerFragmentGroup()->markerFragments().value_or(MarkerFragmentSet());
    if (fragments.size() < fragmentsPerCandidate) failBenchSetup("the marker group has too few fragments");

    CandidateBench bench;
    std::size_t summed = 0;
    for (std::size_t l = 0; l < benchLists; ++l) {
      Expected<PrecursorList*> list = context.insertNewObject<PrecursorList>("PrecursorList");
      if (!list) failBenchSetup("cannot make a precursor list");
      const double time = 1.0 + (spec.runMinutes - 2.0) * static_cast<double>(l) / benchLists;
      (*list)->setRetentionTime(time);
      (*list)->setPrecursorListGroup(*group);
      CorrelatedPrecursorArray candidates;
      for (std::size_t c = 0; c < candidatesPerList; ++c) {
        const std::size_t k = (l * candidatesPerList + c) % spec.precursors.size();
        const double mz = spec.precursors[k].mz;
        PrecursorSelection* window = run->windows[testing::windowsHolding(spec, mz).front()];
        auto candidate = std::make_shared<CorrelatedPrecursor>(mz, 0.05 * static_cast<double>(c + 1),
                                                               window->objectID(), (*list)->objectID(), nullptr);
        std::set<Uuid> ids;
        for (std::size_t f = 0; f < fragmentsPerCandidate; ++f)
          ids.insert(fragments[(k * fragmentsPerCandidate + f) % fragments.size()]->id());
        candidate->setCorrelatedFragmentIDs(std::move(ids));
        candidates.push_back(std::move(candidate));
      }
      (*list)->setCorrelatedPrecursors(std::move(candidates));
      bench.lists.push_back(*list);
      summed += summedSpectraAt(*run->run, run->spectra, time);
    }
    if (!context.save()) failBenchSetup("cannot save the lists");
    bench.ms1SpectraPerCandidate = static_cast<double>(summed) / benchLists;
    return bench;
  }();
  return made;
}

// Every candidate asks for new intensities again.
void requireNewIntensities(const std::vector<PrecursorList*>& lists) {
  for (PrecursorList* list : lists) {
    CorrelatedPrecursorArray candidates = list->correlatedPrecursors().value_or(CorrelatedPrecursorArray());
    for (const auto& candidate : candidates) candidate->setRequiresIntensitiesUpdate(true);
  }
}

void BM_PrecursorListMaxima(benchmark::State& state) {
  CandidateBench& bench = candidateBench();
  OperationQueue& queue = OperationQueue::defaultQueue();
  const int previousCount = queue.maxConcurrentOperationCount();
  if (!queue.setMaxConcurrentOperationCount(static_cast<int>(state.range(0))))
    failBenchSetup("cannot set the queue's width");
  const std::vector<PrecursorList*> lists(bench.lists.begin(),
                                          bench.lists.begin() + std::min<std::int64_t>(state.range(1), benchLists));
  std::chrono::nanoseconds longestMainTask{0};
  for (auto _ : state) {
    state.PauseTiming();
    requireNewIntensities(lists);
    state.ResumeTiming();
    std::size_t completed = 0;
    for (PrecursorList* list : lists)
      if (list->computeMaximaInBackground([&completed] { ++completed; }) == nullptr)
        failBenchSetup("a list's maxima could not be started");
    auto last = std::chrono::steady_clock::now();
    const bool finished = MainQueue::shared().runUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          longestMainTask = std::max(longestMainTask, std::chrono::duration_cast<std::chrono::nanoseconds>(now - last));
          last = now;
          return completed == lists.size();
        },
        600s, 1ms);
    if (!finished) failBenchSetup("the lists' maxima did not finish");
  }
  if (!queue.setMaxConcurrentOperationCount(previousCount)) failBenchSetup("cannot restore the queue's width");
  state.counters["candidates_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * lists.size() * candidatesPerList), benchmark::Counter::kIsRate);
  state.counters["longestMainTask_ms"] = std::chrono::duration<double, std::milli>(longestMainTask).count();
  state.counters["ms1SpectraPerCandidate"] = bench.ms1SpectraPerCandidate;
}
BENCHMARK(BM_PrecursorListMaxima)->Args({8, 500})->Args({1, 500})->Args({8, 20})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tessivane
