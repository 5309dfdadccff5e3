// PeptideQuantificationBenchmark - the quantification of a search result's linked identifications
// in a chromatogram group of four copies of one imported run, on 1 and 8 threads.
//
// The run comes from TESSIVANE_BENCH_PEPTIDES_MZML (the medium run of the correlation benchmark),
// the search result from its truth TESSIVANE_BENCH_PEPTIDES_TRUTH: one identification per
// fragment scan with a peptide, at the scan's precursor m/z, charge and time, linked to the run's
// fragment spectrum of that scan (as the correlation links them). peptide-bench.sh makes them with
// ../shared/tools/gen_lcms.py. The run is imported four times and the four copies grouped; each
// case quantifies a fresh search result in all four.
// BM_QuantifyPeptides/threads:n reports items (identifications x runs) per second, the speed-up of
// 8 threads over 1 (goal: at least 6x; the 1-thread case runs first) and the peak anonymous memory
// the quantification adds (goal: flat across batches, so far below what the volumes of a whole
// run would need if batches were kept).
// TESSIVANE_BENCH_PEPTIDES_COUNT=n takes n identifications spread over the run (a quicker look);
// each case prints a digest of the volumes it stored, to compare two builds, and the anonymous
// memory added after every batch's worth of items. cpu_s is the processor time of the process
// while the quantification runs (on a loaded machine the wall time cannot show the scaling; a
// processor time that stays as it is from 1 to 8 threads shows that no work is added).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/BenchTruth.h"
#include "operations/RunOperations.h"
#include "operations/peptides/PeptideQuantificationOperation.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using bench::TruthScan;
using BenchClock = std::chrono::steady_clock;

constexpr std::size_t benchRunCopies = 4;

struct PeptideBenchInput {
  std::filesystem::path mzML;
  std::filesystem::path truth;
};

std::optional<PeptideBenchInput> peptideBenchInput() {
  const char* mzML = std::getenv("TESSIVANE_BENCH_PEPTIDES_MZML");
  const char* truth = std::getenv("TESSIVANE_BENCH_PEPTIDES_TRUTH");
  if (mzML == nullptr || truth == nullptr) return std::nullopt;
  PeptideBenchInput input{mzML, truth};
  for (const std::filesystem::path& path : {input.mzML, input.truth})
    if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return input;
}

// With the run operations registered, so that the import characterises the run's separation (the
// peak widths the quantification fits with).
BenchProcessDelegate& delegate() {
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-peptide-bench");
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

// A key of a time in seconds at the truth file's precision.
std::int64_t peptideBenchSecondsKey(double seconds) {
  return std::llround(seconds * 1e4);
}

struct GroupedRuns {
  ManagedObjectID group;
  ManagedObjectID first;  // the run the identifications were made in
  std::vector<TruthScan> truth;
  std::map<std::int64_t, ManagedObjectID> spectrumBySecondsKey;  // the first run's fragment spectra
};

const GroupedRuns& groupedRuns(const PeptideBenchInput& input) {
  static const GroupedRuns grouped = [&] {
    std::vector<ManagedObjectID> runs;
    for (std::size_t copy = 0; copy < benchRunCopies; ++copy)
      runs.push_back(bench::importBenchRun(delegate(), input.mzML));
    ManagedObjectContext& context = delegate().managedObjectContext();
    Expected<ChromatogramGroup*> group = context.insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    if (!group) failBenchSetup(group.error().message());
    for (const ManagedObjectID& id : runs)
      (*group)->addChromatogramsObject(static_cast<Chromatogram*>(*context.existingObjectWithID(id)));
    GroupedRuns result{(*group)->objectID(), runs.front(), bench::readTruthScans(input.truth), {}};
    FetchRequest request{.entityName = "FragmentSpectrum"};
    request.predicate =
        Predicate::withFormat("precursorChromatogram == %@", {*context.existingObjectWithID(runs.front())})
            .value_or(Predicate::falsePredicate());
    Expected<ObjectList> spectra = context.executeFetchRequest(request);
    if (!spectra) failBenchSetup(spectra.error().message());
    for (ManagedObject* object : *spectra) {
      auto* spectrum = static_cast<FragmentSpectrum*>(object);
      result.spectrumBySecondsKey.emplace(peptideBenchSecondsKey(spectrum->time().value_or(0.0) * 60.0),
                                          spectrum->objectID());
    }
    if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
    context.refreshAllObjects();
    return result;
  }();
  return grouped;
}

// Deletes the search results of earlier cases with their quantities.
void removePeptideBenchResults() {
  ManagedObjectContext& context = delegate().managedObjectContext();
  for (const char* entity : {"IonVolumeGroup", "DatabaseSearchResult"}) {
    Expected<ObjectList> objects = context.executeFetchRequest(FetchRequest{.entityName = entity});
    if (!objects) failBenchSetup(objects.error().message());
    for (ManagedObject* object : *objects)
      if (Expected<void> deleted = context.deleteObject(object); !deleted) failBenchSetup(deleted.error().message());
  }
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
}

// The truth scans to identify: all, or TESSIVANE_BENCH_PEPTIDES_COUNT of them evenly spread.
std::vector<TruthScan> peptideBenchScans(const std::vector<TruthScan>& truth) {
  const char* wanted = std::getenv("TESSIVANE_BENCH_PEPTIDES_COUNT");
  const long long count = wanted != nullptr ? std::atoll(wanted) : 0;
  if (count <= 0 || static_cast<std::size_t>(count) >= truth.size()) return truth;
  std::vector<TruthScan> spread;
  for (long long i = 0; i < count; ++i)
    spread.push_back(truth[static_cast<std::size_t>(i) * truth.size() / static_cast<std::size_t>(count)]);
  return spread;
}

// The stored volumes in an order-free form: their number and a hash over their values, m/z and
// times (with the related volumes), to tell whether two builds quantify alike.
std::string storedVolumeDigest() {
  ManagedObjectContext& context = delegate().managedObjectContext();
  Expected<ObjectList> groups = context.executeFetchRequest(FetchRequest{.entityName = "IonVolumeGroup"});
  if (!groups) failBenchSetup(groups.error().message());
  auto info = [](const IonVolume& volume, const char* key) {
    const auto found = volume.quantificationInfo().find(key);
    return found != volume.quantificationInfo().end() ? found->second.doubleValue().value_or(0.0) : 0.0;
  };
  auto line = [&](const IonVolume& volume) {
    return fmt::format("{:.6g} {:.4f} {:.6f}", volume.value().value_or(-1.0), info(volume, "mz"),
                       info(volume, "retentionTime"));
  };
  std::vector<std::string> lines;
  double sum = 0.0;
  for (ManagedObject* object : *groups)
    for (const std::shared_ptr<IonVolume>& volume : static_cast<IonVolumeGroup*>(object)->ionVolumeSet()) {
      std::string text = line(*volume);
      for (const std::shared_ptr<IonVolume>& related : volume->relatedIonVolumes()) text += " | " + line(*related);
      lines.push_back(std::move(text));
      sum += volume->value().value_or(0.0);
    }
  std::ranges::sort(lines);
  std::size_t hash = 0;
  for (const std::string& text : lines) hash = hash * 1000003u ^ std::hash<std::string>{}(text);
  context.refreshAllObjects();
  return fmt::format("{} volumes, sum {:.6g}, hash {:016x}", lines.size(), sum, hash);
}

// A new search result of the first run with one identification per truth scan that the run has a
// fragment spectrum for, linked to it; answers the number of identifications.
std::pair<ManagedObjectID, std::size_t> newLinkedSearchResult(const GroupedRuns& runs) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  auto* result = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  result->setChromatogram(static_cast<Chromatogram*>(*context.existingObjectWithID(runs.first)));
  std::size_t linked = 0;
  for (const TruthScan& scan : peptideBenchScans(runs.truth)) {
    std::optional<ManagedObjectID> spectrum;
    const std::int64_t key = peptideBenchSecondsKey(scan.seconds);
    for (std::int64_t near = key - 1; near <= key + 1 && !spectrum; ++near)
      if (auto found = runs.spectrumBySecondsKey.find(near); found != runs.spectrumBySecondsKey.end())
        spectrum = found->second;
    if (!spectrum) continue;
    auto* identification = *context.insertNewObject<PeptideID>("PeptideID");
    identification->setDatabaseSearchResult(result);
    identification->setMzValue(scan.precursorMZ);
    identification->setCharge(scan.charge);
    identification->setElutionTime(scan.seconds / 60.0);
    identification->setSequence(scan.peptide);
    if (!identification->mutableFragmentSpectrum().insert(*context.existingObjectWithID(*spectrum)))
      failBenchSetup("an identification could not be linked");
    ++linked;
  }
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  const ManagedObjectID id = result->objectID();
  context.refreshAllObjects();
  return {id, linked};
}

double peptideOneThreadSeconds = 0.0;

void BM_QuantifyPeptides(benchmark::State& state) {
  const std::optional<PeptideBenchInput> input = peptideBenchInput();
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_PEPTIDES_MZML and _TRUTH (see peptide-bench.sh)");
    return;
  }
  const GroupedRuns& runs = groupedRuns(*input);
  BenchProcessDelegate& installed = delegate();
  const auto threads = state.range(0);
  installed.setMaximumNumberOfThreads(threads);
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double peakAdded = 0.0;
  double processor = 0.0;
  std::size_t identifications = 0;
  std::int64_t quantified = 0;
  std::size_t errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    removePeptideBenchResults();
    const auto [resultID, linked] = newLinkedSearchResult(runs);
    identifications = linked;
    auto operation = std::make_shared<PeptideQuantificationOperation>(
        installed.services(),
        PeptideQuantificationRequest{.proteinContainerID = resultID, .chromatogramGroupID = runs.group});
    state.ResumeTiming();
    bench::PeakStatusSampler memory("RssAnon");
    const double before = bench::statusMegabytes("RssAnon").value_or(0.0);
    const double processorBefore = bench::processorSeconds();
    std::vector<std::string> addedByItems;  // the anonymous memory added, every batch's worth of items
    std::int64_t nextMark = PeptideQuantificationOperation::batchSize;
    const auto start = BenchClock::now();
    if (!installed.defaultOperationQueue().addOperation(operation)) failBenchSetup("the quantification did not start");
    const bool ended = MainQueue::shared().runUntil(
        [&] {
          for (; operation->processedPeptides() >= nextMark; nextMark += PeptideQuantificationOperation::batchSize)
            addedByItems.push_back(fmt::format(
                "{:.0f}", bench::statusMegabytes("RssAnon").value_or(0.0) - before));
          return operation->isFinished();
        },
        std::chrono::hours(2), std::chrono::milliseconds(20));
    if (!ended) failBenchSetup("the quantification did not end");
    seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
    state.PauseTiming();
    processor = bench::processorSeconds() - processorBefore;
    fmt::print(stderr, "threads {}: RssAnon added (MB) every {} items: {}\n", threads,
               PeptideQuantificationOperation::batchSize, fmt::join(addedByItems, " "));
    peakAdded = std::max(peakAdded, memory.peakMegabytes() - before);
    errors = operation->errors().size();
    quantified = operation->numberOfQuantifiedPeptides();
    fmt::print(stderr, "threads {}: {}\n", threads, storedVolumeDigest());
    state.ResumeTiming();
  }
  if (threads == 1) peptideOneThreadSeconds = seconds;
  const double items = static_cast<double>(identifications * benchRunCopies);
  state.counters["identifications"] = static_cast<double>(identifications);
  state.counters["items/s"] = seconds > 0.0 ? items / seconds : 0.0;
  state.counters["quantified"] = static_cast<double>(quantified);
  if (threads > 1 && peptideOneThreadSeconds > 0.0) state.counters["speed-up"] = peptideOneThreadSeconds / seconds;
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["cpu_s"] = processor;
  state.counters["load"] = load;
  installed.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_QuantifyPeptides)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessivane
