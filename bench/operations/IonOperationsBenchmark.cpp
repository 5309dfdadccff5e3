// IonOperationsBenchmark - the quantification and the charge state determination of an ion group
// of about 38,000 ions in the synthetic large run: one ion at the precursor of every MS2 scan the
// generator's truth file assigns to a peptide (its m/z and time; charge unknown).
//
// The run and its truth come from TESSIVANE_BENCH_IONS_MZML and TESSIVANE_BENCH_IONS_TRUTH (the
// 60-minute run of ../shared/tools/gen_lcms.py with --truth; ion-bench.sh makes them). The run is
// imported once. BM_QuantifyIons/threads:t/ions:n quantifies the first n ions in the run (linked to
// it, so each ion is refined too) and BM_ChargeStates/threads:t/ions:n determines their charge
// states, each on t threads (TESSIVANE_BENCH_IONS_COUNT scales n to that many of 40,000): ions per second, the speed-up over the 1-thread case of the same n
// (goal for 8 threads: at least 6x) and the peak memory added (goal: flat in n). The charge states
// close with the share that agrees with the truth. The quantification prints a digest of what it
// stored, to compare two builds, and cpu_s, the processor time of the process while it runs (on a
// loaded machine the wall time cannot show the scaling; a processor time that stays as it is from 1
// to 8 threads shows that no work is added).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "operations/RunOperations.h"
#include "operations/ions/ChargeStateDeterminationOperation.h"
#include "operations/ions/IonQuantificationOperation.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using BenchClock = std::chrono::steady_clock;

struct TruthIon {
  double mz = 0;
  double minutes = 0;
  std::int64_t charge = 0;
};

std::optional<std::filesystem::path> pathFromEnvironment(const char* name) {
  const char* path = std::getenv(name);
  if (path == nullptr || !std::filesystem::is_regular_file(path)) return std::nullopt;
  return std::filesystem::path(path);
}

// With the run operations registered, so that the import characterises the run's separation (the
// peak widths the quantification fits with).
BenchProcessDelegate& delegate() {
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-ion-bench");
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

// The assigned MS2 scans of the truth file ("scan rt_s precursor_mz charge peptide protein").
std::vector<TruthIon> truthIons(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<TruthIon> ions;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string scan, seconds, mz, charge, peptide;
    if (!std::getline(fields, scan, '\t') || !std::getline(fields, seconds, '\t') || !std::getline(fields, mz, '\t') ||
        !std::getline(fields, charge, '\t') || !std::getline(fields, peptide, '\t') || charge.empty() || peptide.empty())
      continue;
    ions.push_back({std::stod(mz), std::stod(seconds) / 60.0, std::stoll(charge)});
  }
  return ions;
}


struct BenchInput {
  ManagedObjectID runID;
  std::vector<TruthIon> truth;
};

const BenchInput* benchInput(benchmark::State& state) {
  const std::optional<std::filesystem::path> run = pathFromEnvironment("TESSIVANE_BENCH_IONS_MZML");
  const std::optional<std::filesystem::path> truth = pathFromEnvironment("TESSIVANE_BENCH_IONS_TRUTH");
  if (!run || !truth) {
    state.SkipWithError("set TESSIVANE_BENCH_IONS_MZML and TESSIVANE_BENCH_IONS_TRUTH (see ion-bench.sh)");
    return nullptr;
  }
  static const BenchInput input{bench::importBenchRun(delegate(), *run), truthIons(*truth)};
  return &input;
}

Chromatogram* runOf(const BenchInput& input) {
  Expected<ManagedObject*> run = delegate().managedObjectContext().existingObjectWithID(input.runID);
  if (!run) failBenchSetup(run.error().message());
  return static_cast<Chromatogram*>(*run);
}

// A new group of the first n truth ions, linked to the run, without quantities; saved.
IonGroup* freshIonGroup(const BenchInput& input, std::size_t n) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  Expected<IonGroup*> group = context.insertNewObject<IonGroup>("IonGroup");
  if (!group) failBenchSetup(group.error().message());
  ChromatographicIonSet ions;
  for (std::size_t i = 0; i < n && i < input.truth.size(); ++i)
    ions.push_back(std::make_shared<ChromatographicIon>(input.truth[i].mz, 0, input.truth[i].minutes));
  (*group)->setIonSet(std::move(ions));
  (*group)->setChromatogram(runOf(input));
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  return *group;
}

void dropIonGroup(IonGroup* group) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  for (IonVolumeGroup* volumes : group->ionVolumeGroups()) (void)context.deleteObject(volumes);
  (void)context.deleteObject(group);
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
}

// What the quantification stored, to compare two builds: the run's volumes in their stored order
// (value, type, the quantified ion's place in the group, the m/z and time quantified at) and the
// ions' measured values, every number exact.
std::string storedQuantitiesDigest(IonGroup& group, const Chromatogram* run) {
  std::unordered_map<Uuid, std::size_t> place;
  std::string text;
  for (const std::shared_ptr<ChromatographicIon>& ion : group.ionSet()) {
    place.emplace(ion->id(), place.size());
    text += fmt::format("{} {}\n", ion->mzMeasured(), ion->elutionTimeMeasured());
  }
  auto info = [](const IonVolume& volume, const char* key) {
    const auto found = volume.quantificationInfo().find(key);
    return found != volume.quantificationInfo().end() ? found->second.doubleValue().value_or(0.0) : 0.0;
  };
  std::size_t volumes = 0;
  if (IonVolumeGroup* stored = group.ionVolumeGroupForChromatogram(run))
    for (const std::shared_ptr<IonVolume>& volume : stored->ionVolumeSet()) {
      const auto* reference = std::get_if<IonReference>(&volume->objectInfo());
      const auto found = reference != nullptr && reference->objectID ? place.find(*reference->objectID) : place.end();
      text += fmt::format("{} {} {} {} {}\n", volume->value().value_or(-1.0), volume->typeOfQuantification(),
                          found != place.end() ? static_cast<std::int64_t>(found->second) : -1, info(*volume, "mz"),
                          info(*volume, "retentionTime"));
      ++volumes;
    }
  return fmt::format("{} ions, {} volumes, hash {:016x}", place.size(), volumes, std::hash<std::string>{}(text));
}

void runToEnd(const std::shared_ptr<Operation>& operation) {
  if (!delegate().defaultOperationQueue().addOperation(operation)) failBenchSetup("the operation did not start");
  if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(2)))
    failBenchSetup("the operation did not end");
}

// The registered number of ions, scaled by TESSIVANE_BENCH_IONS_COUNT / 40000 when that is set (a
// quicker look, or a profile of a small case).
std::size_t benchIonCount(std::int64_t registered) {
  const char* wanted = std::getenv("TESSIVANE_BENCH_IONS_COUNT");
  const long long total = wanted != nullptr ? std::atoll(wanted) : 0;
  if (total <= 0) return static_cast<std::size_t>(registered);
  return static_cast<std::size_t>(std::max<long long>(registered * total / 40000, 1));
}

// Seconds of the 1-thread case by benchmark and ion count, for the speed-up of the others.
std::map<std::pair<std::string, std::int64_t>, double>& singleThreadSeconds() {
  static std::map<std::pair<std::string, std::int64_t>, double> seconds;
  return seconds;
}

void reportSpeed(benchmark::State& state, const std::string& name, double seconds, std::size_t ions) {
  const std::int64_t threads = state.range(0);
  const std::pair<std::string, std::int64_t> key{name, state.range(1)};
  if (threads == 1) singleThreadSeconds()[key] = seconds;
  state.counters["ions"] = static_cast<double>(ions);
  state.counters["ions/s"] = seconds > 0 ? static_cast<double>(ions) / seconds : 0.0;
  if (auto single = singleThreadSeconds().find(key); single != singleThreadSeconds().end() && seconds > 0)
    state.counters["speed-up"] = single->second / seconds;
}

void BM_QuantifyIons(benchmark::State& state) {
  const BenchInput* input = benchInput(state);
  if (input == nullptr) return;
  BenchProcessDelegate& installed = delegate();
  installed.setMaximumNumberOfThreads(state.range(0));
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double peakAdded = 0.0;
  double processor = 0.0;
  std::size_t quantified = 0;
  std::size_t errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    IonGroup* group = freshIonGroup(*input, benchIonCount(state.range(1)));
    const ManagedObjectID runID = input->runID;
    state.ResumeTiming();
    const bench::PeakResidentProbe probe;
    const double processorBefore = bench::processorSeconds();
    const auto start = BenchClock::now();
    auto operation = std::make_shared<IonQuantificationOperation>(
        installed.services(), IonQuantificationRequest{.ionGroupID = group->objectID(), .chromatogramID = runID});
    runToEnd(operation);
    seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
    processor = bench::processorSeconds() - processorBefore;
    state.PauseTiming();
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
    quantified = static_cast<std::size_t>(operation->numberOfQuantifiedIons());
    errors = operation->errors().size();
    fmt::print(stderr, "quantified on {} threads: {}\n", state.range(0), storedQuantitiesDigest(*group, runOf(*input)));
    dropIonGroup(group);
    state.ResumeTiming();
  }
  reportSpeed(state, "quantify", seconds, quantified);
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["cpu_s"] = processor;
  state.counters["load"] = load;
  installed.setMaximumNumberOfThreads(0);
}

void BM_ChargeStates(benchmark::State& state) {
  const BenchInput* input = benchInput(state);
  if (input == nullptr) return;
  BenchProcessDelegate& installed = delegate();
  installed.setMaximumNumberOfThreads(state.range(0));
  const std::size_t n = benchIonCount(state.range(1));
  const double load = bench::machineLoad();
  double seconds = 0.0;
  double peakAdded = 0.0;
  std::size_t determined = 0;
  std::size_t agreeing = 0;
  std::size_t errors = 0;
  for (auto _ : state) {
    state.PauseTiming();
    IonGroup* group = freshIonGroup(*input, n);
    state.ResumeTiming();
    const bench::PeakResidentProbe probe;
    const auto start = BenchClock::now();
    auto operation = std::make_shared<ChargeStateDeterminationOperation>(
        installed.services(), ChargeStateDeterminationRequest{.chromatogramID = input->runID,
                                                              .ionGroupID = group->objectID(),
                                                              .progressManager = nullptr});
    runToEnd(operation);
    seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
    state.PauseTiming();
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
    determined = operation->numberOfDeterminedChargeStates();
    errors = operation->errors().size();
    // Ions of one m/z and time are one truth row: compare by both.
    std::map<std::pair<double, double>, std::int64_t> truthCharge;
    for (std::size_t i = 0; i < n && i < input->truth.size(); ++i)
      truthCharge[{input->truth[i].mz, input->truth[i].minutes}] = input->truth[i].charge;
    agreeing = 0;
    for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet())
      if (ion->chargeState() != 0 && truthCharge[{ion->mzValue(), ion->elutionTime()}] == ion->chargeState()) ++agreeing;
    dropIonGroup(group);
    state.ResumeTiming();
  }
  reportSpeed(state, "charges", seconds, std::min(n, input->truth.size()));
  state.counters["determined"] = static_cast<double>(determined);
  state.counters["agree %"] =
      100.0 * static_cast<double>(agreeing) / static_cast<double>(std::max<std::size_t>(std::min(n, input->truth.size()), 1));
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["load"] = load;
  installed.setMaximumNumberOfThreads(0);
}

// All ions on 1 and on 8 threads (the speed-up), then a quarter and a half of them on 8 (memory
// flat in the number of ions).
void ionCases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"threads", "ions"});
  for (const auto& [threads, ions] : std::vector<std::pair<std::int64_t, std::int64_t>>{
           {1, 40000}, {8, 40000}, {8, 10000}, {8, 20000}})
    benchmark->Args({threads, ions});
  benchmark->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_QuantifyIons)->Apply(ionCases);
BENCHMARK(BM_ChargeStates)->Apply(ionCases);

}  // namespace
}  // namespace tessivane
