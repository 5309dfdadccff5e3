// TimePointPrecursorSearchBenchmark - the precursor search at correlation time points on the bench
// run (60 min, 32 windows of 25 m/z, 2 s cycle, 400 precursors of six fragments).
//
// The time points are those of 64 of the run's precursors: their six fragments as characterised
// chromatograms on the run's cycle axis, peaks of three elution widths on each side of the apex.
//
// BM_TimePointPrecursorSearch/threads:n: the time points shared among n threads, each with a
// private context of its own on the store, as the correlation's workers search them. Reports time
// points per second; the goal is at least 50 on 8 threads.
// BM_TimePointPrecursorSearchShares: one thread; the shares of the whole search that summing the
// three spectra at the apex, centroiding the selection window and extracting the candidates'
// traces take, and the centroids per window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/FragmentPeakShapeCurve.h"
#include "operations/correlation/TimePointPrecursorSearch.h"
#include "operations/correlation/TracePeak.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;

constexpr std::size_t searchBenchTimePoints = 64;
// Passed to every search here, in the threaded passes, the warm-up and the timed whole search
// alike, so that their figures describe the same work.
constexpr std::int64_t searchBenchMaxPrecursors = 30;

BenchProcessDelegate& searchBenchDelegate() {
  return bench::installBenchProcessDelegate("tessivane-precursor-search-bench");
}

// Built once and then only read. timePoints and windows run in parallel: windows[k] is the
// selection window of the precursor behind timePoints[k], so both must be filled in the same
// order.
struct SearchBenchSetup {
  testing::ParallelFragmentationRunSpec spec;
  std::optional<ManagedObjectID> runID;
  std::vector<CorrelationTimePoint> timePoints;
  std::vector<PrecursorSelectionWindow> windows;  // of each time point
};

// Each fragment gets a trace over all cycles of the run, but its peak covers only the stretch
// around the apex. The fragments follow the elution profile of one precursor, so they share apex
// index and peak range and differ only by their relative intensity.
CorrelationTimePoint benchTimePoint(const testing::ParallelFragmentationRunSpec& spec,
                                    const testing::ElutingPrecursor& ion, const ManagedObjectID& groupID,
                                    const ManagedObjectID& windowID) {
  const std::size_t points = testing::numberOfCycles(spec);
  const double delta = spec.cycleMinutes;
  // Times become indices on the cycle axis by rounding. With a 2 s cycle, an apex at 10.01 min is
  // 300.3 cycles and gives index 300.
  const auto apexIndex = static_cast<std::size_t>(std::lround(ion.apexTime / delta));
  const auto reach = static_cast<std::size_t>(std::lround(3 * ion.timeSigma / delta));
  // The indices are unsigned, so a peak near the start of the run is cut at 0 here; a plain
  // subtraction would wrap to a huge index.
  const std::size_t first = apexIndex > reach ? apexIndex - reach : 0;
  CorrelationTimePoint made{ion.apexTime, {}};
  for (const testing::SyntheticFragment& fragment : ion.fragments) {
    FragmentCharacteristics characteristics(groupID, Uuid::random(), windowID);
    // The trace is a flat byte buffer of points, each a time followed by an intensity, both 8-byte
    // doubles. The offsets below step by 16 bytes and so rely on bytesPerPoint being 16.
    characteristics.noiseFilteredFragChromData.resize(points * FragmentCharacteristics::bytesPerPoint);
    for (std::size_t i = 0; i < points; ++i) {
      const double time = static_cast<double>(i) * delta;
      const double intensity = testing::elutionIntensity(ion, time) * fragment.relativeIntensity;
      std::memcpy(characteristics.noiseFilteredFragChromData.data() + 16 * i, &time, 8);
      std::memcpy(characteristics.noiseFilteredFragChromData.data() + 16 * i + 8, &intensity, 8);
    }
    // The range is a start and a length, with its end clipped to the number of points. Apex index
    // 300 and a reach of 9 give start 291, end 310 and length 19, the apex in the middle.
    made.correlatedFragmentPeaks.push_back(ChromatographicFragmentPeak{
        std::move(characteristics), static_cast<std::int64_t>(apexIndex),
        IndexRange{first, std::min(apexIndex + reach + 1, points) - first}, XYPoint{ion.apexTime, 1.0}});
  }
  return made;
}

// The static is initialised on the first call, so both benchmarks share one run and building it
// stays outside their timed loops.
const SearchBenchSetup& searchBenchSetup() {
  static const SearchBenchSetup setup = [] {
    BenchProcessDelegate& delegate = searchBenchDelegate();
    ManagedObjectContext& context = delegate.managedObjectContext();
    SearchBenchSetup made;
    made.spec = testing::ParallelFragmentationRunSpec::bench();
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), made.spec);
    if (!built) failBenchSetup(built.error().message());
    Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    // The group is saved before its ID goes into the fragments, because the workers search in
    // contexts of their own, which share the store but not this context's unsaved objects.
    if (!group || !context.save()) failBenchSetup("cannot store the marker fragment group");
    made.runID = built->run->objectID();
    // Spreads the time points over the precursor list: 400 / 64 gives a step of 6, so precursors
    // 0, 6, 12 up to 378 are used. With fewer than 64 precursors the step would be 0 and every
    // time point would repeat the first one.
    const std::size_t step = made.spec.precursors.size() / searchBenchTimePoints;
    for (std::size_t k = 0; k < searchBenchTimePoints; ++k) {
      const testing::ElutingPrecursor& ion = made.spec.precursors[k * step];
      // Where several windows hold the m/z, the first is taken. front() needs at least one, so
      // every chosen precursor must lie inside a window of the run.
      const std::size_t window = testing::windowsHolding(made.spec, ion.mz).front();
      made.timePoints.push_back(
          benchTimePoint(made.spec, ion, (*group)->objectID(), built->windows[window]->objectID()));
      made.windows.push_back(selectionWindowOf(*built->windows[window]));
    }
    // Run and group are kept by ID, not by pointer, so the setup does not depend on objects of
    // this context after the refresh.
    context.refreshAllObjects();
    return made;
  }();
  return setup;
}

// Searches timePoints[first, first + count) in a private context of its own on the store.
std::size_t searchSliceOfTimePoints(const SearchBenchSetup& setup, std::size_t first, std::size_t count) {
  // The context lives only for this call. performAndWait returns after the block has run, so the
  // captured references stay valid and found is complete when it is returned.
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(
      searchBenchDelegate().managedObjectContext().sharedPersistentStoreCoordinator());
  std::size_t found = 0;
  (void)context.performAndWait([&] {
    for (std::size_t k = first; k < first + count; ++k) {
      // A copy for each search, as the setup is const and read by all workers at once.
      CorrelationTimePoint timePoint = setup.timePoints[k];
      Expected<CorrelatedPrecursorArray> precursors =
          searchPrecursors(&context, timePoint, *setup.runID, searchBenchMaxPrecursors, 0.0, setup.spec.runMinutes,
                           setup.spec.cycleMinutes, 0.0);
      if (!precursors) failBenchSetup(precursors.error().message());
      found += precursors->size();
    }
  });
  return found;
}

void BM_TimePointPrecursorSearch(benchmark::State& state) {
  const SearchBenchSetup& setup = searchBenchSetup();
  const auto threads = static_cast<std::size_t>(state.range(0));
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<std::thread> workers;
    // Sized before any worker starts and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::size_t> foundBy(threads, 0);
    // Rounded up so that no time point is left over: 64 on 8 threads gives 8 each. On 5 threads
    // the slice is 13 and the last worker gets 12; the clamps below shorten or empty the slices
    // that would pass the end.
    const std::size_t slice = (setup.timePoints.size() + threads - 1) / threads;
    for (std::size_t t = 0; t < threads; ++t) {
      const std::size_t first = std::min(t * slice, setup.timePoints.size());
      const std::size_t count = std::min(slice, setup.timePoints.size() - first);
      // t, first and count are captured by value because the loop moves on while the thread runs.
      // What is captured by reference outlives the threads, which are joined in the same
      // iteration.
      workers.emplace_back([&, t, first, count] { foundBy[t] = searchSliceOfTimePoints(setup, first, count); });
    }
    for (std::thread& worker : workers) worker.join();
    // Reset in each iteration, so the precursors per time point are those of the last pass and not
    // a sum over passes.
    found = 0;
    for (std::size_t n : foundBy) found += n;
  }
  state.counters["timePoints_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * setup.timePoints.size()), benchmark::Counter::kIsRate);
  state.counters["precursors_per_timePoint"] =
      static_cast<double>(found) / static_cast<double>(setup.timePoints.size());
  state.counters["load"] = bench::machineLoad();
}
// Real time is needed because the calling thread mostly waits in join, and its own processor time
// would not show the workers' effort.
BENCHMARK(BM_TimePointPrecursorSearch)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The seconds that work takes.
template <typename Work>
double secondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sums over all time points and iterations. The phases are timed apart from the whole search,
// which also does work not timed here, so the shares need not add up to 100 %.
struct SearchPhaseSeconds {
  double summing = 0, centroiding = 0, traces = 0, whole = 0;
  std::size_t centroids = 0;
};

// The phases of the search at one time point, each timed on its own, then the whole search; all
// after one search that reads the spectra in, so that every figure is taken warm.
void timeSearchPhases(const SearchBenchSetup& setup, std::size_t k, ManagedObjectContext& context,
                      SearchPhaseSeconds& seconds) {
  Chromatogram* run = existingChromatogram(context, setup.runID);
  if (run == nullptr) failBenchSetup("the run cannot be found");
  CorrelationTimePoint warmUp = setup.timePoints[k];
  benchmark::DoNotOptimize(searchPrecursors(&context, warmUp, *setup.runID, searchBenchMaxPrecursors, 0.0,
                                            setup.spec.runMinutes, setup.spec.cycleMinutes, 0.0));
  CorrelationTimePoint timePoint = setup.timePoints[k];
  // The curve is made outside the timers: it supplies the apex time and the peak limits for the
  // phases, and its cost shows only in the whole search.
  const std::optional<FragmentPeakShapeCurve> curve =
      fragmentPeakShapeCurve(&context, timePoint, 0.0, setup.spec.runMinutes, setup.spec.cycleMinutes);
  // A missing curve also ends in a null spectrum, so the one check below covers both and curve can
  // be dereferenced from there on.
  Spectrum* apexSpectrum = curve ? spectrumAtTimePoint(*run, curve->apexTime) : nullptr;
  if (apexSpectrum == nullptr) failBenchSetup("no spectrum at a time point");
  std::optional<TransientSummedSpectrum> summed;
  seconds.summing += secondsOf([&] { summed = spectrumSummedWithNeighbours(*run, *apexSpectrum); });
  if (!summed) failBenchSetup("the spectra at a time point cannot be summed");
  std::vector<XYPoint> centroids;
  seconds.centroiding += secondsOf([&] {
    const SpectrumCentroiding centroiding(*summed, SpectrumCentroiding::fitIntensityThresholdFromDefaults(false));
    CentroidingWorkObjects workObjects;
    Expected<std::optional<std::vector<XYPoint>>> made = centroiding.centroidedDataPointsFromXToX(
        setup.windows[k].lowerBound(), setup.windows[k].upperBound(), CentroidingConditions{}, workObjects);
    // A failed or empty result leaves centroids empty; the time point then adds nothing to the
    // count and the trace phase gets no ranges.
    if (made && *made) centroids = std::move(**made);
  });
  seconds.centroids += centroids.size();
  const TracePeak fragmentPeak =
      measureTracePeak(curve->points, curve->points[indexOfFirstIntensityMaximum(curve->points)].x,
                       run->chromatographicPeakModel().get());
  // Added on both sides of the fragment peak, so the traces span the peak's width times 1 + 2 *
  // traceWindowPeakWidths.
  const double reach = (fragmentPeak.end - fragmentPeak.start) * traceWindowPeakWidths;
  seconds.traces += secondsOf([&] {
    std::vector<XBounds> extensions;
    // Each centroid is widened to the m/z range of its peak. One without an extension is left out,
    // so there may be fewer traces than centroids.
    for (const XYPoint& centroid : centroids)
      if (std::optional<Interval> extension = summed->spectrumModel()->peakExtensionWithCentroidAtX(centroid.x))
        extensions.push_back({extension->location, extension->end()});
    benchmark::DoNotOptimize(chromatogramTracesOfXRangesBetweenTimeAndTime(*run, extensions, fragmentPeak.start - reach,
                                                                           fragmentPeak.end + reach));
  });
  seconds.whole += secondsOf([&] {
    // A fresh copy again, so this search starts from the same input as the warm-up; the copying
    // counts towards the whole.
    CorrelationTimePoint searched = setup.timePoints[k];
    benchmark::DoNotOptimize(searchPrecursors(&context, searched, *setup.runID, searchBenchMaxPrecursors, 0.0,
                                              setup.spec.runMinutes, setup.spec.cycleMinutes, 0.0));
  });
}

void BM_TimePointPrecursorSearchShares(benchmark::State& state) {
  const SearchBenchSetup& setup = searchBenchSetup();
  ManagedObjectContext& context = searchBenchDelegate().managedObjectContext();
  SearchPhaseSeconds seconds;
  for (auto _ : state)
    for (std::size_t k = 0; k < setup.timePoints.size(); ++k) timeSearchPhases(setup, k, context, seconds);
  // Ratios of the summed seconds, not means of ratios per time point, so slow time points weigh
  // more. 2 s of summing in 8 s of whole searches gives 25.
  state.counters["summing_%"] = 100.0 * seconds.summing / seconds.whole;
  state.counters["centroiding_%"] = 100.0 * seconds.centroiding / seconds.whole;
  state.counters["traces_%"] = 100.0 * seconds.traces / seconds.whole;
  state.counters["centroids_per_window"] =
      static_cast<double>(seconds.centroids) / static_cast<double>(state.iterations() * setup.timePoints.size());
  state.counters["load"] = bench::machineLoad();
}
// One iteration already covers all 64 time points. The reported time also includes the warm-up
// searches and the separate phases, so the shares are the figures to read.
BENCHMARK(BM_TimePointPrecursorSearchShares)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tessivane
