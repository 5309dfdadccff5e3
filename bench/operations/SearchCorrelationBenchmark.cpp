// SearchCorrelationBenchmark - the correlation of a search result with the fragment spectra of an
// imported run and the quantification of the linked peptides, on 1 and 8 threads.
//
// The run comes from TESSIVANE_BENCH_CORRELATION_MZML, the search result from the generator's truth
// (TESSIVANE_BENCH_CORRELATION_TRUTH: one identification per fragment scan with a peptide, at the
// scan's precursor m/z, charge and time) and MGF (TESSIVANE_BENCH_CORRELATION_MGF: the scan's ions
// as the identification's fragment ions); correlation-bench.sh makes them with
// ../shared/tools/gen_lcms.py. The raw file names agree, so all four passes may run.
// BM_CorrelateSearch/threads:n reports identifications per second, the share linked at all and the
// share linked to the scan the truth names (goal: at least 99 %), the speed-up of 8 threads over 1
// (goal: at least 6x; the 1-thread case runs first) and the peak anonymous memory the run adds
// (goal: flat across batches, so about the same for the medium and the large run).
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/BenchTruth.h"
#include "operations/DatabaseSearchDataCorrelationOperation.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using bench::TruthScan;
using BenchClock = std::chrono::steady_clock;

constexpr std::string_view benchRawFileName = "correlation-bench.raw";

struct CorrelationInput {
  std::filesystem::path mzML;
  std::filesystem::path truth;
  std::filesystem::path mgf;
};

std::optional<CorrelationInput> correlationInput() {
  const char* mzML = std::getenv("TESSIVANE_BENCH_CORRELATION_MZML");
  const char* truth = std::getenv("TESSIVANE_BENCH_CORRELATION_TRUTH");
  const char* mgf = std::getenv("TESSIVANE_BENCH_CORRELATION_MGF");
  if (mzML == nullptr || truth == nullptr || mgf == nullptr) return std::nullopt;
  CorrelationInput input{mzML, truth, mgf};
  for (const std::filesystem::path& path : {input.mzML, input.truth, input.mgf})
    if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return input;
}

// The run operations are registered as the import service registers them, so an imported run is
// characterised (its separation and first map) as in the product.
BenchProcessDelegate& delegate() {
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-correlation-bench");
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

// The fragment ions of every scan of the MGF file, by scan number.
std::map<std::int64_t, std::vector<FragmentIonPeak>> readMGF(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::map<std::int64_t, std::vector<FragmentIonPeak>> ions;
  std::vector<FragmentIonPeak> current;
  std::int64_t scan = -1;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("BEGIN IONS")) {
      current.clear();
      scan = -1;
    } else if (line.starts_with("SCANS=")) {
      scan = std::stoll(line.substr(6));
    } else if (line.starts_with("END IONS")) {
      if (scan >= 0) ions[scan] = current;
    } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front()))) {
      std::stringstream pair(line);
      FragmentIonPeak peak;
      if (pair >> peak.mz >> peak.intensity) current.push_back(peak);
    }
  }
  return ions;
}


// A key of a time in seconds at the truth file's precision.
std::int64_t secondsKey(double seconds) {
  return std::llround(seconds * 1e4);
}

struct ImportedInput {
  ManagedObjectID run;
  std::vector<TruthScan> truth;
  std::map<std::int64_t, std::vector<FragmentIonPeak>> ions;
  std::map<std::int64_t, ManagedObjectID> spectrumBySecondsKey;  // the run's fragment spectra
};

const ImportedInput& importedInput(const CorrelationInput& input) {
  static const ImportedInput imported = [&] {
    ImportedInput result{bench::importBenchRun(delegate(), input.mzML), bench::readTruthScans(input.truth),
                         readMGF(input.mgf), {}};
    ManagedObjectContext& context = delegate().managedObjectContext();
    auto* run = static_cast<Chromatogram*>(*context.existingObjectWithID(result.run));
    run->setRawFileName(std::string(benchRawFileName));
    FetchRequest request{.entityName = "FragmentSpectrum"};
    request.predicate =
        Predicate::withFormat("precursorChromatogram == %@", {run}).value_or(Predicate::falsePredicate());
    Expected<ObjectList> spectra = context.executeFetchRequest(request);
    if (!spectra) failBenchSetup(spectra.error().message());
    for (ManagedObject* object : *spectra) {
      auto* spectrum = static_cast<FragmentSpectrum*>(object);
      result.spectrumBySecondsKey.emplace(secondsKey(spectrum->time().value_or(0.0) * 60.0), spectrum->objectID());
    }
    if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
    context.refreshAllObjects();
    return result;
  }();
  return imported;
}

// Deletes the search results of earlier cases, which frees the fragment spectra they linked.
void removeSearchResults() {
  ManagedObjectContext& context = delegate().managedObjectContext();
  Expected<ObjectList> results = context.executeFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"});
  if (!results) failBenchSetup(results.error().message());
  for (ManagedObject* result : *results)
    if (Expected<void> deleted = context.deleteObject(result); !deleted) failBenchSetup(deleted.error().message());
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
}

// A new search result with one identification per truth scan; answers it and the truth's
// fragment spectrum of each identification (none when the run has no spectrum at its time).
DatabaseSearchResult* newSearchResult(const ImportedInput& input,
                                      std::map<ManagedObjectID, std::optional<ManagedObjectID>>& expected) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  auto* result = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  result->setRawFileName(std::string(benchRawFileName));
  for (const TruthScan& scan : input.truth) {
    auto* identification = *context.insertNewObject<PeptideID>("PeptideID");
    identification->setDatabaseSearchResult(result);
    identification->setMzValue(scan.precursorMZ);
    identification->setCharge(scan.charge);
    identification->setElutionTime(scan.seconds / 60.0);
    identification->setSequence(scan.peptide);
    if (auto ions = input.ions.find(scan.scan); ions != input.ions.end())
      identification->setIonData(ionDataFromFragmentIons(ions->second));
    std::optional<ManagedObjectID> spectrum;
    for (std::int64_t key = secondsKey(scan.seconds) - 1; key <= secondsKey(scan.seconds) + 1 && !spectrum; ++key)
      if (auto found = input.spectrumBySecondsKey.find(key); found != input.spectrumBySecondsKey.end())
        spectrum = found->second;
    expected.emplace(identification->objectID(), spectrum);
  }
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
  return result;
}

struct LinkCounts {
  std::size_t linked = 0;
  std::size_t linkedToTruth = 0;
};

LinkCounts linkCounts(const std::map<ManagedObjectID, std::optional<ManagedObjectID>>& expected) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  LinkCounts counts;
  for (const auto& [id, spectrum] : expected) {
    Expected<ManagedObject*> object = context.existingObjectWithID(id);
    if (!object) continue;
    const std::vector<FragmentSpectrum*> linked = static_cast<PeptideID*>(*object)->fragmentSpectrum();
    if (linked.empty()) continue;
    ++counts.linked;
    if (spectrum && linked.front()->objectID() == *spectrum) ++counts.linkedToTruth;
  }
  context.refreshAllObjects();
  return counts;
}

double oneThreadSeconds = 0.0;

void BM_CorrelateSearch(benchmark::State& state) {
  const std::optional<CorrelationInput> input = correlationInput();
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_CORRELATION_MZML, _TRUTH and _MGF (see correlation-bench.sh)");
    return;
  }
  const ImportedInput& imported = importedInput(*input);
  BenchProcessDelegate& installed = delegate();
  const auto threads = state.range(0);
  installed.setMaximumNumberOfThreads(threads);
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double peakAdded = 0.0;
  LinkCounts counts;
  std::size_t errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    removeSearchResults();
    std::map<ManagedObjectID, std::optional<ManagedObjectID>> expected;
    DatabaseSearchResult* result = newSearchResult(imported, expected);
    auto operation = std::make_shared<DatabaseSearchDataCorrelationOperation>(
        installed.services(),
        DatabaseSearchDataCorrelationRequest{.chromatogramID = imported.run, .databaseSearchResultID = result->objectID()});
    state.ResumeTiming();
    bench::PeakStatusSampler memory("RssAnon");
    const double before = bench::statusMegabytes("RssAnon").value_or(0.0);
    const auto start = BenchClock::now();
    if (!installed.defaultOperationQueue().addOperation(operation)) failBenchSetup("the correlation did not start");
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(2)))
      failBenchSetup("the correlation did not end");
    seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
    state.PauseTiming();
    peakAdded = std::max(peakAdded, memory.peakMegabytes() - before);
    errors = operation->errors().size();
    counts = linkCounts(expected);
    state.ResumeTiming();
  }
  if (threads == 1) oneThreadSeconds = seconds;
  const auto identifications = static_cast<double>(imported.truth.size());
  state.counters["identifications"] = identifications;
  state.counters["ids/s"] = seconds > 0.0 ? identifications / seconds : 0.0;
  state.counters["linked %"] = 100.0 * static_cast<double>(counts.linked) / std::max(identifications, 1.0);
  state.counters["truth scan %"] = 100.0 * static_cast<double>(counts.linkedToTruth) / std::max(identifications, 1.0);
  if (threads > 1 && oneThreadSeconds > 0.0) state.counters["speed-up"] = oneThreadSeconds / seconds;
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["load"] = load;
  installed.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_CorrelateSearch)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessivane
