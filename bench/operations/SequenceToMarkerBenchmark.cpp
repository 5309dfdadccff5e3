// SequenceToMarkerBenchmark - the conversion of a search result's identified peptides into a
// molecular marker group, on 1, 2, 4 and 8 threads, each beside its floor (the 1-thread time
// divided by the threads).
//
// The run comes from TESSIVANE_BENCH_MARKERS_MZML (the medium run of the correlation benchmark),
// the search result from its truth TESSIVANE_BENCH_MARKERS_TRUTH: one identification per fragment
// scan with a peptide, at the scan's precursor m/z, charge and time, linked to the run's fragment
// spectrum of that scan, and one protein per five identifications in truth order.
// sequence-marker-bench.sh makes them with ../shared/tools/gen_lcms.py. Each case fills a new
// marker group from the same search result.
// BM_SequenceToMarker/threads:n reports proteins per second, the speed-up over 1 thread (goal for 8:
// at least 6x; the 1-thread case runs first), the processors busy and given (BenchStageReport),
// the time, busy processors and serial seconds of the preparation, the slices (with the hand-ons of
// their markers to the store) and the final saves, with the label naming the serial part, the peak
// anonymous memory the conversion adds (goal: flat across batches, far below what keeping every
// batch's objects would need), and "markers", "fragments" and "mz", what was made, the same
// whatever the threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "support/BenchBusyTimeline.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/BenchStageReport.h"
#include "support/BenchTruth.h"
#include "operations/RunOperations.h"
#include "operations/markers/SequenceToMarkerOperation.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using bench::TruthScan;
using MarkerBenchClock = std::chrono::steady_clock;

constexpr std::size_t identificationsPerBenchProtein = 5;

struct MarkerBenchInput {
  std::filesystem::path mzML;
  std::filesystem::path truth;
};

std::optional<MarkerBenchInput> markerBenchInput() {
  const char* mzML = std::getenv("TESSIVANE_BENCH_MARKERS_MZML");
  const char* truth = std::getenv("TESSIVANE_BENCH_MARKERS_TRUTH");
  if (mzML == nullptr || truth == nullptr) return std::nullopt;
  MarkerBenchInput input{mzML, truth};
  for (const std::filesystem::path& path : {input.mzML, input.truth})
    if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return input;
}

// The standard residues with their terminal groups, for the sequences of the identifications.
struct MarkerBenchResidues {
  explicit MarkerBenchResidues(const std::filesystem::path& folder)
      : defaults(folder / "residue-defaults.json"), library(folder, defaults, alerts) {
    library.setResidues(ResidueLibrary::standardAminoAcids());
    const StandardTermini termini = ResidueLibrary::listOfStandardTermini();
    library.setNTerminalResidues(termini.nTerminus);
    library.setCTerminalResidues(termini.cTerminus);
  }
  UserDefaults defaults;
  RecordingReportSink alerts;
  ResidueLibrary library;
};

// With the run operations registered, so that the import characterises the run as the
// application does.
BenchProcessDelegate& delegate() {
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-sequence-marker-bench");
    registerRunOperations(made.services());
    static MarkerBenchResidues residues(made.dataLibrary()->URLforLibraryFolder());
    made.setResidueLibrary(&residues.library);
    return made;
  }();
  return installed;
}

std::int64_t markerBenchSecondsKey(double seconds) {
  return std::llround(seconds * 1e4);
}

struct MarkerBenchSearch {
  ManagedObjectID result;
  std::size_t identifications = 0;
  std::size_t proteins = 0;
};

// Imports the run and makes the search result of its truth, once.
const MarkerBenchSearch& markerBenchSearch(const MarkerBenchInput& input) {
  static const MarkerBenchSearch search = [&] {
    const ManagedObjectID runID = bench::importBenchRun(delegate(), input.mzML);
    ManagedObjectContext& context = delegate().managedObjectContext();
    // The run as the import left it in the store, not as this context first saw it.
    context.refreshAllObjects();
    auto* run = static_cast<Chromatogram*>(*context.existingObjectWithID(runID));
    std::map<std::int64_t, FragmentSpectrum*> spectrumBySecondsKey;
    FetchRequest request{.entityName = "FragmentSpectrum"};
    request.predicate =
        Predicate::withFormat("precursorChromatogram == %@", {run}).value_or(Predicate::falsePredicate());
    Expected<ObjectList> spectra = context.executeFetchRequest(request);
    if (!spectra) failBenchSetup(spectra.error().message());
    for (ManagedObject* object : *spectra) {
      auto* spectrum = static_cast<FragmentSpectrum*>(object);
      spectrumBySecondsKey.emplace(markerBenchSecondsKey(spectrum->time().value_or(0.0) * 60.0), spectrum);
    }

    auto* result = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    result->setChromatogram(run);
    MarkerBenchSearch made{result->objectID(), 0, 0};
    ProteinID* protein = nullptr;
    for (const TruthScan& scan : bench::readTruthScans(input.truth)) {
      FragmentSpectrum* spectrum = nullptr;
      const std::int64_t key = markerBenchSecondsKey(scan.seconds);
      for (std::int64_t near = key - 1; near <= key + 1 && spectrum == nullptr; ++near)
        if (auto found = spectrumBySecondsKey.find(near); found != spectrumBySecondsKey.end()) spectrum = found->second;
      if (spectrum == nullptr) continue;
      if (made.identifications % identificationsPerBenchProtein == 0) {
        protein = *context.insertNewObject<ProteinID>("ProteinID");
        protein->setDatabaseSearchResult(result);
        protein->setProteinDescription("Protein " + std::to_string(made.proteins));
        protein->setProteinAccession("B" + std::to_string(made.proteins));
        ++made.proteins;
      }
      auto* identification = *context.insertNewObject<PeptideID>("PeptideID");
      identification->setDatabaseSearchResult(result);
      identification->setMzValue(scan.precursorMZ);
      identification->setCharge(scan.charge);
      identification->setElutionTime(scan.seconds / 60.0);
      identification->setSequence(scan.peptide);
      if (!identification->mutableFragmentSpectrum().insert(spectrum) || !protein->mutablePeptideID().insert(identification))
        failBenchSetup("an identification could not be linked");
      ++made.identifications;
    }
    if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
    context.refreshAllObjects();
    return made;
  }();
  return search;
}

ManagedObjectID newBenchMarkerGroup() {
  ManagedObjectContext& context = delegate().managedObjectContext();
  auto* group = *context.insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  return group->objectID();
}

// The settings of converting the stored search result, named after it as the result pane asks.
SequenceToMarkerSettings benchConversionSettings(const ManagedObjectID& resultID) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  Expected<ManagedObject*> stored = context.existingObjectWithID(resultID);
  auto* result = stored ? dynamic_cast<DatabaseSearchResult*>(*stored) : nullptr;
  if (result == nullptr) failBenchSetup("the search result is not stored");
  return SequenceToMarkerSettings::of(*result);
}

// What the conversion made: its markers, their fragments and the sum of their m/z values.
struct MadeMarkers {
  std::int64_t markers = 0;
  std::int64_t fragments = 0;
  double mz = 0;
};

MadeMarkers madeMarkers(ManagedObjectContext& context, const ManagedObjectID& groupID) {
  MadeMarkers made;
  if (auto* group = dynamic_cast<MolecularMarkerGroup*>(*context.existingObjectWithID(groupID)))
    for (MolecularMarker* marker : group->molecularMarkers()) {
      ++made.markers;
      made.mz += marker->mz();
      if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup())
        made.fragments += static_cast<std::int64_t>(fragments->fragmentList().size());
    }
  context.refreshAllObjects();
  return made;
}

void BM_SequenceToMarker(benchmark::State& state) {
  const std::optional<MarkerBenchInput> input = markerBenchInput();
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_MARKERS_MZML and _TRUTH (see sequence-marker-bench.sh)");
    return;
  }
  const MarkerBenchSearch& search = markerBenchSearch(*input);
  BenchProcessDelegate& installed = delegate();
  const auto threads = state.range(0);
  installed.setMaximumNumberOfThreads(threads);
  const bench::MachineShare machine = bench::measureMachineShare(threads);
  double peakAdded = 0.0;
  MadeMarkers made;
  std::size_t errors = 0;
  std::shared_ptr<SequenceToMarkerOperation> operation;
  std::optional<bench::BusyTimeline> timeline;
  bench::BusyTimeline::Clock::time_point start, end;
  for (auto _ : state) {
    state.PauseTiming();
    const ManagedObjectID groupID = newBenchMarkerGroup();
    operation = std::make_shared<SequenceToMarkerOperation>(
        installed.services(), SequenceToMarkerConversionRequest{.settings = benchConversionSettings(search.result),
                                                                .markerGroupID = groupID,
                                                                .progressManager = nullptr});
    state.ResumeTiming();
    bench::PeakStatusSampler memory("RssAnon");
    const double before = bench::statusMegabytes("RssAnon").value_or(0.0);
    timeline.emplace();
    start = bench::BusyTimeline::Clock::now();
    if (!installed.defaultOperationQueue().addOperation(operation)) failBenchSetup("the conversion did not start");
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(2)))
      failBenchSetup("the conversion did not end");
    end = bench::BusyTimeline::Clock::now();
    timeline->stop();
    state.PauseTiming();
    peakAdded = std::max(peakAdded, memory.peakMegabytes() - before);
    errors = operation->errors().size();
    made = madeMarkers(installed.managedObjectContext(), groupID);
    state.ResumeTiming();
  }
  bench::reportStages(state, "search", threads, machine, *timeline, start, end,
                      {{"prepare", start, operation->slicesStarted()},
                       {"slices", operation->slicesStarted(), operation->slicesEnded()},
                       {"finish", operation->slicesEnded(), end}});
  const double seconds = std::chrono::duration<double>(end - start).count();
  state.counters["identifications"] = static_cast<double>(search.identifications);
  state.counters["proteins/s"] = seconds > 0.0 ? static_cast<double>(search.proteins) / seconds : 0.0;
  state.counters["markers"] = static_cast<double>(made.markers);
  state.counters["fragments"] = static_cast<double>(made.fragments);
  state.counters["mz"] = made.mz;
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peakAdded_MB"] = peakAdded;
  installed.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_SequenceToMarker)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessivane
