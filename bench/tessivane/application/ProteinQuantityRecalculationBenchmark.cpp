// Benchmark of the recalculation of every stored protein quantity after the derivation changed:
// 5,000 protein identifications of 20 search results, each result linked to its chromatogram and
// each protein quantified in all 20 chromatograms by two peptides. Reported: the whole run (worker,
// save, the main context taking the saved quantities) and the longest main-queue slice meanwhile,
// in wall time and in the main thread's processor time (which a loaded machine does not stretch).
// Goal: no slice above about 8 ms, so that the windows keep answering while the quantities are
// recomputed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/application/ProteinQuantityRecalculation.h"

namespace tessivane {
namespace {

// Fills one store with linked results, proteins and peptides, then recalculates its quantities
// while the benchmark's own thread acts as the main thread. That thread drains the main queue by
// hand and times each drain, which yields the longest slice. The store must exist and the queue be
// bound to this thread before a recalculation starts, and the first request for the store does
// both. The recalculation's callbacks either end the draining loop or report a failure.
constexpr std::size_t chromatogramCount = 20;
constexpr std::size_t proteinsPerResult = 250;  // 5,000 in all
constexpr std::size_t peptidesPerProtein = 2;

// Unwraps the Expected, so that the code filling the store can use each new object directly; a
// refused insertion goes to failBenchSetup with the store's own message.
template <typename T>
T* inserted(ManagedObjectContext& context, std::string_view entity) {
  Expected<T*> object = context.insertNewObject<T>(entity);
  if (!object) bench::failBenchSetup(object.error().message());
  return *object;
}

// The static's initialiser fills and saves the store on the first call; later calls return the
// same delegate, and so see whatever earlier recalculations saved.
bench::BenchProcessDelegate& benchStore() {
  static bench::BenchProcessDelegate& delegate = [] -> bench::BenchProcessDelegate& {
    bench::BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-bench-protein-quantities");
    MainQueue::shared().bindToCurrentThread();
    ManagedObjectContext& context = made.managedObjectContext();
    std::vector<Chromatogram*> chromatograms;
    for (std::size_t index = 0; index < chromatogramCount; ++index)
      chromatograms.push_back(inserted<Chromatogram>(context, Chromatogram::entityName));
    for (std::size_t run = 0; run < chromatogramCount; ++run) {
      // One result per chromatogram, paired by index: result 3 belongs to chromatogram 3.
      auto* result = inserted<DatabaseSearchResult>(context, "DatabaseSearchResult");
      result->setChromatogram(chromatograms[run]);
      for (std::size_t p = 0; p < proteinsPerResult; ++p) {
        auto* protein = inserted<ProteinID>(context, "ProteinID");
        protein->setDatabaseSearchResult(result);
        protein->setMass(50'000.0);
        ProteinQuantityMap quantities;
        // Each protein starts with a quantity of 1.0 under the key of each chromatogram, 5,000 x
        // 20 = 100,000 entries in the store.
        for (Chromatogram* chromatogram : chromatograms) quantities[proteinQuantityKey(*chromatogram)] = 1.0;
        protein->setQuantity(archivedProteinQuantities(quantities));
        for (std::size_t q = 0; q < peptidesPerProtein; ++q) {
          auto* peptide = inserted<PeptideID>(context, "PeptideID");
          // The three indices make each sequence distinct, and the letters between them keep the
          // digits apart: run 1, protein 12, peptide 0 gives PEPTIDE1X12Y0, while run 11, protein
          // 2 gives PEPTIDE11X2Y0.
          peptide->setSequence("PEPTIDE" + std::to_string(run) + "X" + std::to_string(p) + "Y" + std::to_string(q));
          peptide->setCharge(2);
          peptide->setDatabaseSearchResult(result);
          if (!protein->mutablePeptideID().insert(peptide)) bench::failBenchSetup("a peptide could not join its protein");
          // Both peptides get a volume in each chromatogram, 1000 for the first and 1001 for the
          // second: 10,000 peptides x 20 = 200,000 values.
          for (Chromatogram* chromatogram : chromatograms)
            if (!peptide->setIonVolumeValue(1000.0 + static_cast<double>(q), 0, *chromatogram))
              bench::failBenchSetup("an ion volume could not be set");
        }
      }
    }
    if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().message());
    return made;
  }();
  return delegate;
}

// The clock counts the calling thread alone, so neither the worker's time nor time spent waiting
// for a processor enters. 2 s and 500,000 ns become 2000.5 ms.
double threadProcessorMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Both times are in milliseconds.
struct SliceTimes {
  double wall = 0;
  double processor = 0;
};

// Runs work once. The braces evaluate from left to right, so the wall clock is the first to be
// read on both sides of the work.
SliceTimes timesOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  const double processorStart = threadProcessorMilliseconds();
  work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
          threadProcessorMilliseconds() - processorStart};
}

void BM_RecalculateFiveThousandProteinsInTwentyChromatograms(benchmark::State& state) {
  // Taken before benchStore, so that filling the store does not count as load of the machine.
  state.counters["load1"] = bench::machineLoad();
  bench::BenchProcessDelegate& delegate = benchStore();
  double longestSlice = 0;
  double longestSliceProcessor = 0;
  for (auto _ : state) {
    // Declared before the recalculation whose callback refers to it, so it outlives that object;
    // each iteration starts with a fresh flag.
    bool finished = false;
    ProteinQuantityRecalculation recalculation({.delegate = &delegate,
                                                .mainQueue = &MainQueue::shared(),
                                                .reloadProteinTables = [&] { finished = true; },
                                                .presentAlert = [&](const AlertRequest& alert) {
                                                  bench::failBenchSetup(alert.informativeText);
                                                }});
    recalculation.start();
    // Only the reloadProteinTables callback ends this loop, so the measured run lasts until the
    // recalculation asks for the tables to be reloaded.
    while (!finished) {
      std::size_t ran = 0;
      // Whatever one call runs counts as one slice, since the thread can do nothing else until it
      // returns.
      const SliceTimes slice = timesOf([&] { ran = MainQueue::shared().runPendingTasks(); });
      // The two maxima are kept apart and may come from different slices.
      longestSlice = std::max(longestSlice, slice.wall);
      longestSliceProcessor = std::max(longestSliceProcessor, slice.processor);
      // With nothing pending, the thread offers its processor to others, such as the worker,
      // before polling again.
      if (ran == 0) std::this_thread::yield();
    }
  }
  state.counters["proteins"] = static_cast<double>(chromatogramCount * proteinsPerResult);
  state.counters["longest_main_slice_ms"] = longestSlice;
  state.counters["longest_main_slice_cpu_ms"] = longestSliceProcessor;
}
BENCHMARK(BM_RecalculateFiveThousandProteinsInTwentyChromatograms)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessivane
