// AlignmentBenchmark - the retention-time alignment of a group of copies of one run, each copy's
// MS1 times warped by a known smooth function, aligned at base peaks on 8 threads; beside the
// peer that does the same kind of work with OpenMS (PeakPickerHiRes and FeatureFinderCentroided
// on each copy, then MapAlignerPoseClustering over all), in the same run of the program.
//
// The run comes from TESSIVANE_BENCH_ALIGNMENT_MZML (the 15-minute run of ../shared/tools/gen_lcms.py
// with --ms1-points 11000 --seed 2; alignment-bench.sh makes it). The store builder imports it once
// per copy and warps copy k's MS1 start times by warpOfCopy(k); copy 0 is the group's reference.
// BM_AlignGroup/runs:n/threads:t aligns n copies on t threads (goal for 8: under 5 s, peak memory
// flat in n) and reports how well the warps are recovered against the sampling step (the span of two
// spectra): the share of anchors within it, and the largest distance of a fitted transformation from
// its warp, over the whole span and where the warped time stays within the reference's span.
// BM_OpenMSPeer runs the OpenMS tools on the input file once per copy (their work does not depend
// on the warp).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "operations/ChromatogramAlignmentOperation.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using BenchClock = std::chrono::steady_clock;

constexpr std::size_t largestGroup = 8;

// Copy k's own time of reference time t: a delay and a stretch that grow with k (up to 1.1 min at
// the end of the 15-minute run), the kind of drift the alignment's straight-line fit represents.
double warpOfCopy(std::size_t k, double t) {
  const double kk = static_cast<double>(k);
  return 0.1 * kk + (1.0 + 0.004 * kk) * t;
}

std::optional<std::filesystem::path> alignmentInput() {
  const char* path = std::getenv("TESSIVANE_BENCH_ALIGNMENT_MZML");
  if (path == nullptr || !std::filesystem::is_regular_file(path)) return std::nullopt;
  return std::filesystem::path(path);
}

// The run operations are registered as the import service registers them, so an imported run is
// characterised (its separation and first map) as in the product.
BenchProcessDelegate& delegate() {
  static BenchProcessDelegate& installed = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& made = bench::installBenchProcessDelegate("tessivane-alignment-bench");
    registerRunOperations(made.services());
    return made;
  }();
  return installed;
}

// Moves every MS1 spectrum of copy k to its warped time and links the spectra again.
void warpRun(Chromatogram& run, std::size_t k) {
  for (Spectrum* spectrum = firstSpectrum(run); spectrum != nullptr; spectrum = spectrum->nextSpectrum()) {
    spectrum->setStartX2(warpOfCopy(k, spectrum->startX2().value_or(0.0)));
    spectrum->setEndX2(warpOfCopy(k, spectrum->endX2().value_or(0.0)));
  }
  generateSerialSpectrumRelationshipWithImportManager(run, nullptr);
  analyzeForDeltaTimeMin(run);
}

// The copies, imported and warped once per process; copy 0 first.
const std::vector<ManagedObjectID>& warpedCopies(const std::filesystem::path& file) {
  static const std::vector<ManagedObjectID> copies = [&] {
    std::vector<ManagedObjectID> ids;
    ManagedObjectContext& context = delegate().managedObjectContext();
    for (std::size_t k = 0; k < largestGroup; ++k) {
      ids.push_back(bench::importBenchRun(delegate(), file));
      Expected<ManagedObject*> run = context.existingObjectWithID(ids.back());
      if (!run) failBenchSetup(run.error().message());
      warpRun(*static_cast<Chromatogram*>(*run), k);
      if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
      context.refreshAllObjects();
    }
    return ids;
  }();
  return copies;
}

// A group of the first n copies with copy 0 as its reference.
ChromatogramGroup* groupOfCopies(const std::vector<ManagedObjectID>& copies, std::size_t n) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  Expected<ChromatogramGroup*> group = context.insertNewObject<ChromatogramGroup>("ChromatogramGroup");
  if (!group) failBenchSetup(group.error().message());
  std::vector<Chromatogram*> runs;
  for (std::size_t k = 0; k < n; ++k) runs.push_back(static_cast<Chromatogram*>(*context.existingObjectWithID(copies[k])));
  (*group)->addChromatograms(runs);
  if (Expected<void> reference = (*group)->createReferenceAlignmentWithChromatogram(runs.front()); !reference)
    failBenchSetup(reference.error().message());
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  return *group;
}

// How well the alignments recover the warps: the share of anchors within the sampling step of
// their copy's warp, and the largest distance of a fitted transformation from its warp over the
// reference's time span.
struct WarpRecovery {
  std::size_t anchors = 0;
  std::size_t anchorsWithinStep = 0;
  double largestTransformationDistance = 0.0;
  // The same where the copy's time of t lies within the reference's span: past it, a trace's match
  // lies outside the range both traces share, which is all the correlation compares.
  double largestMatchableDistance = 0.0;
};

WarpRecovery warpRecovery(ChromatogramGroup& group, const std::vector<ManagedObjectID>& copies, double step) {
  WarpRecovery recovery;
  Chromatogram* reference = group.referenceChromatogram();
  const double span = reference->duration().value_or(0.0);
  for (ChromatogramAlignment* alignment : group.chromatogramAlignments()) {
    Chromatogram* aligned = alignment->alignedChromatogram();
    const auto k = static_cast<std::size_t>(std::ranges::find(copies, aligned->objectID()) - copies.begin());
    for (const AlignmentAnchor& anchor : alignment->alignmentPoints()) {
      ++recovery.anchors;
      if (std::fabs(anchor.alignedTime - warpOfCopy(k, anchor.referenceTime)) <= step) ++recovery.anchorsWithinStep;
    }
    for (int i = 0; i <= 100; ++i) {
      const double t = span * i / 100.0;
      const double converted = group.convertTimeFromChromatogramToChromatogram(t, reference, aligned);
      const double distance = std::fabs(converted - warpOfCopy(k, t));
      recovery.largestTransformationDistance = std::max(recovery.largestTransformationDistance, distance);
      if (warpOfCopy(k, t) <= span) recovery.largestMatchableDistance = std::max(recovery.largestMatchableDistance, distance);
    }
  }
  return recovery;
}

void removeAlignmentsButTheReference(ChromatogramGroup& group) {
  ManagedObjectContext& context = delegate().managedObjectContext();
  Chromatogram* reference = group.referenceChromatogram();
  for (ChromatogramAlignment* alignment : group.chromatogramAlignments())
    if (alignment->alignedChromatogram() != reference) (void)context.deleteObject(alignment);
  if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
  context.refreshAllObjects();
}

void BM_AlignGroup(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = alignmentInput();
  if (!input) {
    state.SkipWithError("set TESSIVANE_BENCH_ALIGNMENT_MZML (see bench/operations/alignment-bench.sh)");
    return;
  }
  const std::vector<ManagedObjectID>& copies = warpedCopies(*input);
  const auto n = static_cast<std::size_t>(state.range(0));
  BenchProcessDelegate& installed = delegate();
  installed.setMaximumNumberOfThreads(state.range(1));
  ChromatogramGroup* group = groupOfCopies(copies, n);
  installed.managedObjectContext().refreshAllObjects();
  const double load = bench::machineLoad();
  Chromatogram* reference = group->referenceChromatogram();
  const double samplingStep = 2.0 * reference->duration().value_or(0.0) /
                              static_cast<double>(std::max<std::int64_t>(reference->numberOfSpectra().value_or(1), 1));
  double peakAdded = 0.0;
  WarpRecovery recovery;
  std::size_t errors = 0;
  for (auto _ : state) {
    const bench::PeakResidentProbe probe;
    auto operation = std::make_shared<ChromatogramAlignmentOperation>(installed.services());
    operation->setChromatogramGroupID(group->objectID());
    if (!installed.defaultOperationQueue().addOperation(operation)) failBenchSetup("the alignment did not start");
    if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(1)))
      failBenchSetup("the alignment did not end");
    state.PauseTiming();
    peakAdded = std::max(peakAdded, probe.peakAddedMegabytes());
    errors = operation->errors().size();
    recovery = warpRecovery(*group, copies, samplingStep);
    removeAlignmentsButTheReference(*group);
    state.ResumeTiming();
  }
  state.counters["anchors"] = static_cast<double>(recovery.anchors);
  state.counters["anchors within step %"] =
      100.0 * static_cast<double>(recovery.anchorsWithinStep) / static_cast<double>(std::max<std::size_t>(recovery.anchors, 1));
  state.counters["fit distance min"] = recovery.largestTransformationDistance;
  state.counters["fit distance matchable min"] = recovery.largestMatchableDistance;
  state.counters["sampling step min"] = samplingStep;
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["load"] = load;
  installed.setMaximumNumberOfThreads(0);
}
// Runs on 8 threads for the time; runs on 2 threads show whether memory stays flat as runs are added
// (with 8 threads every added run is also one more worker at once).
BENCHMARK(BM_AlignGroup)
    ->ArgNames({"runs", "threads"})
    ->ArgsProduct({{2, 4, 8}, {8, 2}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The OpenMS peer: centroiding and feature finding of each copy, then the pose-clustering
// alignment of the feature maps, with 8 threads where a tool takes them.
void BM_OpenMSPeer(benchmark::State& state) {
  const std::optional<std::filesystem::path> input = alignmentInput();
  if (!input || std::system("command -v MapAlignerPoseClustering >/dev/null 2>&1") != 0) {
    state.SkipWithError("needs TESSIVANE_BENCH_ALIGNMENT_MZML and OpenMS (Debian package openms)");
    return;
  }
  // The tools' work does not depend on the warp: each copy is the input file itself.
  const std::vector<std::filesystem::path> runs(largestGroup, *input);
  const std::filesystem::path folder = bench::makeBenchFolder("tessivane-openms-alignment");
  const std::string log = (folder / "openms.log").string();
  const double load = bench::machineLoad();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    std::string features;
    std::string aligned;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const std::string picked = (folder / fmt::format("picked-{}.mzML", k)).string();
      const std::string found = (folder / fmt::format("features-{}.featureXML", k)).string();
      const std::string command = fmt::format(
          "PeakPickerHiRes -threads 8 -in '{}' -out '{}' >>'{}' 2>&1 && "
          "FeatureFinderCentroided -threads 8 -in '{}' -out '{}' >>'{}' 2>&1",
          runs[k].string(), picked, log, picked, found, log);
      if (std::system(command.c_str()) != 0) failBenchSetup("OpenMS failed: see " + log);
      features += fmt::format(" '{}'", found);
      aligned += fmt::format(" '{}'", (folder / fmt::format("aligned-{}.featureXML", k)).string());
    }
    const std::string align =
        fmt::format("MapAlignerPoseClustering -threads 8 -in{} -out{} >>'{}' 2>&1", features, aligned, log);
    if (std::system(align.c_str()) != 0) failBenchSetup("MapAlignerPoseClustering failed: see " + log);
    seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
  }
  state.counters["runs"] = static_cast<double>(runs.size());
  state.counters["wall s"] = seconds;
  state.counters["load"] = load;
}
BENCHMARK(BM_OpenMSPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
