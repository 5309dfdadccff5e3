// Refreshing both object lists of a data collection of 20,000 permanent spectra and 2,000
// chromatograms, as its list view does: the time until both lists are complete (the fetches run
// off the main thread), the main thread's share of it, and the longest single slice the main
// queue spent merging fetched IDs (the goal is none above about 8 ms, so that the window stays
// responsive while a large collection is listed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "foundations/ProcessServices.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/SpectrumSingle.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
constexpr std::size_t spectrumCount = 20'000;
constexpr std::size_t chromatogramCount = 2'000;

// A stored collection holding the spectra and chromatograms; answers its ID.
ManagedObjectID storedCollection(ManagedObjectContext& context) {
  Expected<DataCollection*> collection = context.insertNewObject<DataCollection>(DataCollection::entityName);
  if (!collection) bench::failBenchSetup(collection.error().message());
  RelationshipSet spectra = (*collection)->mutableSpectra();
  for (std::size_t index = 0; index < spectrumCount; ++index) {
    Expected<SpectrumSingle*> spectrum = context.insertNewObject<SpectrumSingle>(SpectrumSingle::entityName);
    if (!spectrum) bench::failBenchSetup(spectrum.error().message());
    (*spectrum)->setIsPermanent(true);
    (*spectrum)->setSpectrumName("spectrum " + std::to_string(index));
    if (!spectra.insert(*spectrum)) bench::failBenchSetup("a spectrum cannot join the collection");
  }
  RelationshipSet chromatograms = (*collection)->mutableChromatograms();
  for (std::size_t index = 0; index < chromatogramCount; ++index) {
    Expected<Chromatogram*> run = context.insertNewObject<Chromatogram>(Chromatogram::entityName);
    if (!run) bench::failBenchSetup(run.error().message());
    (*run)->setChromatogramName("run " + std::to_string(index));
    if (!chromatograms.insert(*run)) bench::failBenchSetup("a chromatogram cannot join the collection");
  }
  if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().message());
  return (*collection)->objectID();
}

void BM_RefreshObjectListsOfLargeCollection(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-bench-collection");
  delegate.services().lendTo(*delegate.persistentStoreCoordinator());  // the lists fetch on its default queue
  ManagedObjectContext& context = delegate.managedObjectContext();
  const ManagedObjectID id = storedCollection(context);
  double longestSlice = 0;
  double mainThread = 0;
  double refreshCall = 0;
  std::size_t slices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    context.reset();  // a collection read anew, as a list view opens it
    auto* collection = dynamic_cast<DataCollection*>(*context.existingObjectWithID(id));
    Clock::time_point sliceStart;
    Subscription timing = collection->observe(
        std::string(DataCollection::ListKeys::libraryDataObjects),
        [&](const Change& change) {
          if (change.isPrior) {
            sliceStart = Clock::now();
            return;
          }
          const double slice = Milliseconds(Clock::now() - sliceStart).count();
          longestSlice = std::max(longestSlice, slice);
          mainThread += slice;
          ++slices;
        },
        /*notifyBeforeChange=*/true);
    state.ResumeTiming();

    const Clock::time_point start = Clock::now();
    collection->refreshLibraryObjects();
    collection->refreshDataObjects();
    refreshCall = std::max(refreshCall, Milliseconds(Clock::now() - start).count());
    const bool complete = MainQueue::shared().runUntil(
        [&] { return collection->libraryDataObjects().size() == spectrumCount + chromatogramCount; },
        std::chrono::minutes(10), std::chrono::milliseconds(1));

    state.PauseTiming();
    if (!complete) bench::failBenchSetup("the lists did not fill");
    timing.cancel();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(spectrumCount + chromatogramCount);
  state.counters["refreshCall_ms"] = refreshCall;
  state.counters["longestMergeSlice_ms"] = longestSlice;
  state.counters["mergeSlices"] = static_cast<double>(slices);
  state.counters["mainThreadMerging_ms"] = mainThread / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RefreshObjectListsOfLargeCollection)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tessivane
