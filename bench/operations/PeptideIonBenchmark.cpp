// PeptideIonBenchmark - the retention times of identifications in a large imported run, and the
// isotope distributions of identifications in eight copies of a short one.
//
// BM_RetentionTimes/threads:n/peptides:m determines the apex times of m identifications built from
// the truth of TESSIVANE_BENCH_RT_MZML (TESSIVANE_BENCH_RT_TRUTH: one identification per truth
// scan, at its precursor m/z, charge and time, taken again from the first scan once all were
// used) and reports peptides per second, the speed-up of n threads over 1 (goal: at least 6x on
// 8; the 1-thread case runs first), the peak anonymous memory the run adds (goal: flat in the
// number of peptides: the slices reset their read-only context after each) and the time the
// slices spent, together, waiting for read-only coordinators. TESSIVANE_BENCH_RT_PEPTIDES scales the
// numbers of peptides (5,000 and 1,000) to that many instead of 5,000.
//
// BM_IsotopeDistributions/threads:n describes 1,000 identifications built likewise from the truth
// of TESSIVANE_BENCH_ISOTOPES_MZML (TESSIVANE_BENCH_ISOTOPES_TRUTH), imported eight times, in
// the eight runs, and reports the time per ion and chromatogram.
//
// BM_IsotopeDistributionsAtOnce describes 7 identifications in the eight runs (56 pairs, the most a
// peptide pane measures on the main thread is 60) directly on the calling thread, as the pane does,
// and reports that main-thread time scaled to 60 pairs (goal: at most 100 ms with the release build);
// each iteration prints its time and the sums of the ratios and times found on the error stream.
//
// peptide-ion-bench.sh makes both runs with ../shared/tools/gen_lcms.py.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/BenchTruth.h"
#include "operations/RunOperations.h"
#include "operations/peptides/IsotopeDistributionOperation.h"
#include "operations/peptides/RetentionTimeDeterminationOperation.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using bench::TruthScan;
using PeptideIonBenchClock = std::chrono::steady_clock;

constexpr std::size_t isotopeBenchRunCopies = 8;
constexpr std::size_t isotopeBenchIons = 1000;

struct PeptideIonBenchInput {
  std::filesystem::path mzML;
  std::filesystem::path truth;
};

std::optional<PeptideIonBenchInput> peptideIonBenchInput(const char* mzMLVariable, const char* truthVariable) {
  const char* mzML = std::getenv(mzMLVariable);
  const char* truth = std::getenv(truthVariable);
  if (mzML == nullptr || truth == nullptr) return std::nullopt;
  PeptideIonBenchInput input{mzML, truth};
  for (const std::filesystem::path& path : {input.mzML, input.truth})
    if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return input;
}

// With the run operations registered, so that the import characterises the run's separation (the
// peak widths the times are refined with).
BenchProcessDelegate& peptideIonDelegate() {
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-peptide-ion-bench");
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

void savePeptideIonBenchContext() {
  ManagedObjectContext& context = peptideIonDelegate().managedObjectContext();
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
}

// Deletes the search results of earlier cases with their identifications.
void removePeptideIonBenchResults() {
  ManagedObjectContext& context = peptideIonDelegate().managedObjectContext();
  Expected<ObjectList> results = context.executeFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"});
  if (!results) failBenchSetup(results.error().message());
  for (ManagedObject* result : *results)
    if (Expected<void> deleted = context.deleteObject(result); !deleted) failBenchSetup(deleted.error().message());
  savePeptideIonBenchContext();
}

// A new search result of run with count identifications from truth, in turn; answers their IDs.
std::vector<ManagedObjectID> newBenchIdentifications(const ManagedObjectID& run, const std::vector<TruthScan>& truth,
                                                     std::size_t count) {
  if (truth.empty()) failBenchSetup("the truth file has no scan with a peptide");
  ManagedObjectContext& context = peptideIonDelegate().managedObjectContext();
  auto* result = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  result->setChromatogram(static_cast<Chromatogram*>(*context.existingObjectWithID(run)));
  std::vector<PeptideID*> made;
  made.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TruthScan& scan = truth[i % truth.size()];
    auto* identification = *context.insertNewObject<PeptideID>("PeptideID");
    identification->setDatabaseSearchResult(result);
    identification->setMzValue(scan.precursorMZ);
    identification->setCharge(scan.charge);
    identification->setElutionTime(scan.seconds / 60.0);
    identification->setSequence(scan.peptide);
    made.push_back(identification);
  }
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  std::vector<ManagedObjectID> ids;
  ids.reserve(made.size());
  for (PeptideID* identification : made) ids.push_back(identification->objectID());
  context.refreshAllObjects();
  return ids;
}

// Runs operation on the default queue and answers its seconds.
double runPeptideIonBenchOperation(const std::shared_ptr<Operation>& operation) {
  const auto start = PeptideIonBenchClock::now();
  if (!peptideIonDelegate().defaultOperationQueue().addOperation(operation)) failBenchSetup("the operation did not start");
  if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(2)))
    failBenchSetup("the operation did not end");
  return std::chrono::duration<double>(PeptideIonBenchClock::now() - start).count();
}

double retentionTimeOneThreadRate = 0.0;

// The registered number of peptides, scaled by TESSIVANE_BENCH_RT_PEPTIDES / 5000 when that is set
// (a quicker look on a loaded machine).
std::size_t retentionTimeBenchPeptides(std::int64_t registered) {
  const char* wanted = std::getenv("TESSIVANE_BENCH_RT_PEPTIDES");
  const long long total = wanted != nullptr ? std::atoll(wanted) : 0;
  if (total <= 0) return static_cast<std::size_t>(registered);
  return static_cast<std::size_t>(std::max<long long>(registered * total / 5000, 1));
}

// The times found, as a count and a sum to the last digit on the error stream, so that runs of two
// builds can be compared.
void printRetentionTimes(const benchmark::State& state, const RetentionTimeDeterminationOperation& operation) {
  ManagedObjectContext& context = peptideIonDelegate().managedObjectContext();
  std::size_t timed = 0;
  double sum = 0.0;
  for (const ManagedObjectID& id : operation.peptideIDs()) {
    Expected<ManagedObject*> object = context.existingObjectWithID(id);
    auto* identification = object ? dynamic_cast<PeptideID*>(*object) : nullptr;
    const double time = identification != nullptr ? identification->elutionTimeMeasured().value_or(0.0) : 0.0;
    if (time != 0.0) ++timed;
    sum += time;
  }
  std::fprintf(stderr, "retention times threads:%lld peptides:%lld: %zu non-zero, sum %.12g\n",
               static_cast<long long>(state.range(0)), static_cast<long long>(state.range(1)), timed, sum);
}

void BM_RetentionTimes(benchmark::State& state) {
  const std::optional<PeptideIonBenchInput> input =
      peptideIonBenchInput("TESSIVANE_BENCH_RT_MZML", "TESSIVANE_BENCH_RT_TRUTH");
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_RT_MZML and _TRUTH (see peptide-ion-bench.sh)");
    return;
  }
  BenchProcessDelegate& delegate = peptideIonDelegate();
  const ManagedObjectID& run = bench::importedBenchRunOnce(delegate, input->mzML);
  static const std::vector<TruthScan> truth = bench::readTruthScans(input->truth);
  const auto threads = state.range(0);
  const std::size_t peptides = retentionTimeBenchPeptides(state.range(1));
  delegate.setMaximumNumberOfThreads(threads);
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double peakAdded = 0.0;
  double poolWait = 0.0;
  std::uint64_t processed = 0;
  std::size_t errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    removePeptideIonBenchResults();
    auto operation = std::make_shared<RetentionTimeDeterminationOperation>(
        delegate.services(), RetentionTimeDeterminationRequest{.chromatogramID = run,
                                                               .peptideIDs = newBenchIdentifications(run, truth, peptides),
                                                               .progressManager = nullptr});
    state.ResumeTiming();
    bench::PeakStatusSampler memory("RssAnon");
    const double before = bench::statusMegabytes("RssAnon").value_or(0.0);
    seconds = runPeptideIonBenchOperation(operation);
    state.PauseTiming();
    peakAdded = std::max(peakAdded, memory.peakMegabytes() - before);
    poolWait = std::chrono::duration<double>(operation->readOnlyPoolWait()).count();
    processed = operation->numberOfProcessedPeptides();
    errors = operation->errors().size();
    printRetentionTimes(state, *operation);
    delegate.managedObjectContext().rollback();  // the times stay unsaved: the next case starts afresh
    state.ResumeTiming();
  }
  const double rate = seconds > 0.0 ? static_cast<double>(peptides) / seconds : 0.0;
  if (threads == 1) retentionTimeOneThreadRate = rate;
  state.counters["peptides"] = static_cast<double>(peptides);
  state.counters["peptides/s"] = rate;
  if (threads > 1 && retentionTimeOneThreadRate > 0.0) state.counters["speed-up"] = rate / retentionTimeOneThreadRate;
  state.counters["processed"] = static_cast<double>(processed);
  state.counters["poolWait_s"] = poolWait;
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["load"] = load;
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_RetentionTimes)
    ->ArgNames({"threads", "peptides"})
    ->Args({1, 5000})
    ->Args({2, 5000})
    ->Args({8, 5000})
    ->Args({8, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct IsotopeBenchRuns {
  std::vector<ManagedObjectID> runs;
  std::vector<TruthScan> truth;
};

const IsotopeBenchRuns& isotopeBenchRuns(const PeptideIonBenchInput& input) {
  static const IsotopeBenchRuns imported = [&] {
    IsotopeBenchRuns made{{}, bench::readTruthScans(input.truth)};
    for (std::size_t copy = 0; copy < isotopeBenchRunCopies; ++copy)
      made.runs.push_back(bench::importBenchRun(peptideIonDelegate(), input.mzML));
    savePeptideIonBenchContext();
    return made;
  }();
  return imported;
}

void BM_IsotopeDistributions(benchmark::State& state) {
  const std::optional<PeptideIonBenchInput> input =
      peptideIonBenchInput("TESSIVANE_BENCH_ISOTOPES_MZML", "TESSIVANE_BENCH_ISOTOPES_TRUTH");
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_ISOTOPES_MZML and _TRUTH (see peptide-ion-bench.sh)");
    return;
  }
  BenchProcessDelegate& delegate = peptideIonDelegate();
  const IsotopeBenchRuns& runs = isotopeBenchRuns(*input);
  const auto threads = state.range(0);
  delegate.setMaximumNumberOfThreads(threads);
  const double load = bench::machineLoad();
  double seconds = 0.0;
  std::size_t described = 0;
  for (auto _ : state) {
    state.PauseTiming();
    removePeptideIonBenchResults();
    auto operation = std::make_shared<IsotopeDistributionOperation>(
        delegate.services(),
        IsotopeDistributionRequest{.ionObjectIDs = newBenchIdentifications(runs.runs.front(), runs.truth, isotopeBenchIons),
                                   .chromatogramIDs = runs.runs,
                                   .progressManager = nullptr});
    state.ResumeTiming();
    seconds = runPeptideIonBenchOperation(operation);
    state.PauseTiming();
    described = operation->ionIsotopeDistributions().size();
    delegate.managedObjectContext().rollback();
    state.ResumeTiming();
  }
  const double pairs = static_cast<double>(isotopeBenchIons * runs.runs.size());
  state.counters["described"] = static_cast<double>(described);
  state.counters["us/ion-chromatogram"] = pairs > 0.0 ? seconds * 1e6 / pairs : 0.0;
  state.counters["load"] = load;
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_IsotopeDistributions)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The ratios and times found, as sums to the last digit on the error stream, so that runs of two
// builds can be compared.
void printIsotopeDistributions(const std::vector<IsotopeDistributionOperation::IonDescription>& descriptions,
                               const std::vector<ManagedObject*>& peptides, double seconds) {
  std::size_t ratios = 0;
  double ratioSum = 0.0;
  for (const IsotopeDistributionOperation::IonDescription& description : descriptions)
    for (const auto& [key, distribution] : description.chromatograms)
      for (const double ratio : distribution.isotopeRatios) {
        ++ratios;
        ratioSum += ratio;
      }
  double timeSum = 0.0;
  for (ManagedObject* peptide : peptides)
    if (auto* identification = dynamic_cast<PeptideID*>(peptide)) timeSum += identification->elutionTimeMeasured().value_or(0.0);
  std::fprintf(stderr, "isotope distributions at once: %.1f ms, %zu ratios, sum %.17g, times sum %.17g\n",
               seconds * 1e3, ratios, ratioSum, timeSum);
}

void BM_IsotopeDistributionsAtOnce(benchmark::State& state) {
  const std::optional<PeptideIonBenchInput> input =
      peptideIonBenchInput("TESSIVANE_BENCH_ISOTOPES_MZML", "TESSIVANE_BENCH_ISOTOPES_TRUTH");
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_ISOTOPES_MZML and _TRUTH (see peptide-ion-bench.sh)");
    return;
  }
  constexpr std::size_t ions = 7;
  const IsotopeBenchRuns& runs = isotopeBenchRuns(*input);
  ManagedObjectContext& context = peptideIonDelegate().managedObjectContext();
  double seconds = 0.0;
  std::size_t described = 0;
  for (auto _ : state) {
    state.PauseTiming();
    removePeptideIonBenchResults();
    std::vector<ManagedObject*> peptides;
    for (const ManagedObjectID& id : newBenchIdentifications(runs.runs.front(), runs.truth, ions))
      peptides.push_back(*context.existingObjectWithID(id));
    std::vector<Chromatogram*> chromatograms;
    for (const ManagedObjectID& id : runs.runs) chromatograms.push_back(static_cast<Chromatogram*>(*context.existingObjectWithID(id)));
    state.ResumeTiming();
    const auto start = PeptideIonBenchClock::now();
    const std::vector<IsotopeDistributionOperation::IonDescription> descriptions =
        IsotopeDistributionOperation::characterizeIsotopicDistributionForIons(peptides, chromatograms);
    seconds = std::chrono::duration<double>(PeptideIonBenchClock::now() - start).count();
    state.PauseTiming();
    described = descriptions.size();
    printIsotopeDistributions(descriptions, peptides, seconds);
    context.rollback();
    state.ResumeTiming();
  }
  const double pairs = static_cast<double>(ions * runs.runs.size());
  state.counters["described"] = static_cast<double>(described);
  state.counters["ms/60-pairs"] = pairs > 0.0 ? seconds * 1e3 * 60.0 / pairs : 0.0;
}
BENCHMARK(BM_IsotopeDistributionsAtOnce)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
