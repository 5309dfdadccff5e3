// CorrelationAxisBenchmark - the correlation's time axis and the characterisation of single
// fragments on the bench run (60 min, 32 windows, 2 s cycle: 1,800 MS1 and 57,600 fragment
// spectra), built once into a store in the bench folder, with a marker fragment group of the
// fragments of its first 20 precursors.
//
// BM_CorrelationAxis/threads:t: the axis step of one correlation, its five full-run fragment
// chromatograms sampled in parallel on the default queue with t threads allowed. Goal for 8
// threads: under 1 s.
//
// BM_FragmentCharacterization: single characterisations on the calling thread, each a (fragment,
// window) pair taken in turn, with the time of each step apart: extraction of the fragment
// chromatogram from the window's fragment spectra, resampling onto the axis, noise filter, noise
// level. Reports characterisations per second and each step's share of the time.
//
// BM_FragmentCharacterizationStage/threads:t: stage 1 of one correlation on the whole run, every
// marker fragment in every window, with t threads allowed; reports the pairs stored and the bytes
// of JSON cached on the fragments. Goal: 5x faster with 8 threads than with 1.
//
// Stage 2 works on what stage 1 left for a second group of 50 fragments (those of the first 8
// precursors and 2 decoys), characterised once in all 32 windows:
// BM_FragmentChromatogramCorrelationStage/threads:t: stage 2 of one correlation, every window,
// with t threads allowed; reports the windows with a correlation. Goal for 8 threads: under 2 s.
// BM_CorrelationRecordReading: reading the stored records of every window back on the calling
// thread as stage 2 does, the part before any counting, with the time of reading the fragments'
// caches and of decoding the JSON apart; against BM_FragmentChromatogramCorrelationStage/threads:1
// it gives the share of the decoding.
// BM_WindowCorrelationField/points:n/fragments:k: the counting alone for the window with the most
// records, its first k fragments cut to the first n axis points.
//
// Stage 3 checks the candidates that stage 2 finds for that group (found once, with 8 threads):
// BM_CorrelationQualityStage/threads:t: stage 3 of one correlation, every candidate, with t
// threads allowed; reports candidates per second and the time points found. Goal for 8 threads:
// under 2 s.
// BM_CorrelationQualityWorkBodies: the two steps of each candidate on the calling thread, with its
// window's records decoded beforehand: the location of the fragment peaks and their m/z check in
// the fragment spectra (fetching and reading those spectra), each step's time apart; spectrumShare
// is the check's share of the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "numerics/Interpolation.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/correlation/ChromatogramAxisDetermination.h"
#include "operations/correlation/CorrelationQualityStage.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "operations/correlation/FragmentCharacterizationStage.h"
#include "operations/correlation/FragmentChromatogramCorrelationStage.h"
#include "operations/correlation/FragmentPeaksAtTimePoint.h"
#include "operations/correlation/TimePointCandidateSelection.h"
#include "operations/markers/MarkerExtractionRules.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "support/stored/ParallelFragmentationRun.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;
using AxisBenchClock = std::chrono::steady_clock;

BenchProcessDelegate& axisBenchDelegate() { return bench::installBenchProcessDelegate("tessivane-axis-bench"); }

// A correlation of the fragments of groupID in the one run runID, for a stage to work on alone.
std::shared_ptr<FraChroCorrelationOperation> correlationInRun(const ManagedObjectID& groupID,
                                                              const ManagedObjectID& runID) {
  return std::make_shared<FraChroCorrelationOperation>(
      axisBenchDelegate().services(),
      FragmentPrecursorCorrelationRequest{
          .fragmentGroupID = groupID, .chromatogramIDs = {runID}, .maxNumOfPrecursors = 30});
}

struct AxisBenchInput {
  ManagedObjectID runID;
  ManagedObjectID groupID;
  std::vector<ManagedObjectID> windowIDs;
  double duration = 0;
};

const AxisBenchInput& axisBenchInput() {
  static const AxisBenchInput input = [] {
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
    BenchProcessDelegate& delegate = axisBenchDelegate();
    ManagedObjectContext& context = delegate.managedObjectContext();
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    std::vector<std::size_t> chosen(20);
    std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    Expected<MarkerFragmentGroup*> group = testing::makeParallelFragmentationMarkers(context, spec, chosen, 0);
    if (!group) failBenchSetup(group.error().message());
    if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
    AxisBenchInput made{built->run->objectID(), (*group)->objectID(), {}, built->run->duration().value_or(0)};
    for (const PrecursorSelection* window : built->windows) made.windowIDs.push_back(window->objectID());
    context.refreshAllObjects();
    return made;
  }();
  return input;
}

void BM_CorrelationAxis(benchmark::State& state) {
  const AxisBenchInput& input = axisBenchInput();
  BenchProcessDelegate& delegate = axisBenchDelegate();
  delegate.setMaximumNumberOfThreads(state.range(0));
  const double load = bench::machineLoad();
  const ChromatogramAxisDetermination determination;
  double deltaX = 0;
  for (auto _ : state) {
    auto operation = correlationInRun(input.groupID, input.runID);
    Expected<void> determined;
    auto work = std::make_shared<BlockOperation>(
        [&] { determined = determination.determineChromatogramAxis(*operation, input.runID); });
    if (!delegate.defaultOperationQueue().addOperation(work)) failBenchSetup("the axis step did not start");
    if (!MainQueue::shared().runUntil([&] { return work->isFinished(); }, std::chrono::minutes(10)))
      failBenchSetup("the axis step did not end");
    if (!determined) failBenchSetup(determined.error().message());
    deltaX = operation->chromatogramAxisParameters().deltaX;
    delegate.managedObjectContext().refreshAllObjects();
  }
  state.counters["deltaX"] = deltaX;
  state.counters["load"] = load;
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_CorrelationAxis)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FragmentCharacterizationStage(benchmark::State& state) {
  const AxisBenchInput& input = axisBenchInput();
  BenchProcessDelegate& delegate = axisBenchDelegate();
  delegate.setMaximumNumberOfThreads(state.range(0));
  const double load = bench::machineLoad();
  const FragmentCharacterizationStage stage;
  double pairs = 0, bytes = 0;
  for (auto _ : state) {
    auto operation = correlationInRun(input.groupID, input.runID);
    operation->setChromatogramAxisParameters({0.0, input.duration, 2.0 / 60.0});
    operation->setNumberOfPrecursorSelections(static_cast<std::int64_t>(input.windowIDs.size()));
    auto work =
        std::make_shared<BlockOperation>([&] { stage.characteriseFragments(*operation, input.groupID, input.runID); });
    if (!delegate.defaultOperationQueue().addOperation(work)) failBenchSetup("stage 1 did not start");
    if (!MainQueue::shared().runUntil([&] { return work->isFinished(); }, std::chrono::minutes(30)))
      failBenchSetup("stage 1 did not end");
    state.PauseTiming();
    ManagedObjectContext& context = delegate.managedObjectContext();
    auto* group = dynamic_cast<MarkerFragmentGroup*>(*context.existingObjectWithID(input.groupID));
    if (group == nullptr) failBenchSetup("the bench group is not there");
    pairs = bytes = 0;
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
      for (const auto& [key, data] : fragment->consolidatedChromatogramsData()) {
        ++pairs;
        bytes += static_cast<double>(data.size());
      }
      fragment->deleteChromatogramsData(operation->addedFragmentDataCaches());
    }
    (void)context.save();
    context.refreshAllObjects();
    state.ResumeTiming();
  }
  state.counters["pairs"] = pairs;
  state.counters["cachedBytes"] = bytes;
  state.counters["load"] = load;
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_FragmentCharacterizationStage)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_FragmentCharacterization(benchmark::State& state) {
  const AxisBenchInput& input = axisBenchInput();
  ManagedObjectContext& context = axisBenchDelegate().managedObjectContext();
  auto* run = dynamic_cast<Chromatogram*>(*context.existingObjectWithID(input.runID));
  auto* group = dynamic_cast<MarkerFragmentGroup*>(*context.existingObjectWithID(input.groupID));
  if (run == nullptr || group == nullptr) failBenchSetup("the bench run is not there");
  const std::shared_ptr<const SpectrumModel> model = run->fragmentSpectrumModel();
  const double deltaX = 2.0 / 60.0;
  using Seconds = std::chrono::duration<double>;
  Seconds extraction{}, resampling{}, filtering{}, noise{}, whole{};
  std::size_t pair = 0, characterised = 0;
  // Kept as values: refreshing the context between the characterisations drops the group's list.
  std::vector<std::pair<Uuid, double>> fragments;
  for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList())
    fragments.emplace_back(fragment->id(), fragment->mzValue());
  if (fragments.empty()) failBenchSetup("the bench group has no fragments");
  for (auto _ : state) {
    const auto& [fragmentID, fragmentMz] = fragments[pair % fragments.size()];
    auto* window = dynamic_cast<PrecursorSelection*>(
        *context.existingObjectWithID(input.windowIDs[(pair / fragments.size()) % input.windowIDs.size()]));
    ++pair;
    // The steps one by one, as the characterisation takes them.
    const Interval mzWindow = mzRangeAroundCentroid(model.get(), fragmentMz, FragmentCharacteristics::fallbackMzHalfWidth);
    auto start = AxisBenchClock::now();
    std::optional<std::size_t> maxIndex;
    const std::vector<XYPoint> extracted = fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
        *window, mzWindow.location, mzWindow.end(), 0.0, input.duration, 1, &maxIndex);
    auto step = AxisBenchClock::now();
    extraction += step - start;
    start = step;
    const std::vector<XYPoint> resampled =
        interpolatedRegularSpacedPointData(extracted, 0.0, input.duration, deltaX).value_or(std::vector<XYPoint>{});
    step = AxisBenchClock::now();
    resampling += step - start;
    start = step;
    const Data filtered = FragmentCharacteristics::noiseFilteredChromatogram(pointDataBytes(resampled));
    step = AxisBenchClock::now();
    filtering += step - start;
    start = step;
    NoiseLevel level;
    level.estimateFrom(filtered);
    step = AxisBenchClock::now();
    noise += step - start;
    // And whole.
    start = step;
    FragmentCharacteristics record(input.groupID, fragmentID, window->objectID());
    if (Expected<void> done = record.characterise(&context, *run, model.get(), 0.0, input.duration, deltaX); !done)
      failBenchSetup(done.error().message());
    whole += AxisBenchClock::now() - start;
    if (record.numberOfPoints() >= 2) ++characterised;
    context.refreshAllObjects();
  }
  const double steps = (extraction + resampling + filtering + noise).count();
  state.counters["characterisations/s"] = whole.count() > 0 ? static_cast<double>(state.iterations()) / whole.count() : 0;
  state.counters["with_points"] = static_cast<double>(characterised);
  if (steps > 0) {
    state.counters["extraction_%"] = 100 * extraction.count() / steps;
    state.counters["resampling_%"] = 100 * resampling.count() / steps;
    state.counters["filter_%"] = 100 * filtering.count() / steps;
    state.counters["noiseLevel_%"] = 100 * noise.count() / steps;
  }
}
BENCHMARK(BM_FragmentCharacterization)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The 50-fragment group of stage 2, characterised once by stage 1 on the whole run.
struct CorrelationBenchInput {
  ManagedObjectID groupID;
  FraChroCorrelationOperation::ChromatogramAxisParameters axis;
};

const CorrelationBenchInput& correlationBenchInput() {
  static const CorrelationBenchInput input = [] {
    const AxisBenchInput& run = axisBenchInput();
    BenchProcessDelegate& delegate = axisBenchDelegate();
    ManagedObjectContext& context = delegate.managedObjectContext();
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
    std::vector<std::size_t> chosen(8);
    std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    Expected<MarkerFragmentGroup*> group =
        testing::makeParallelFragmentationMarkers(context, spec, chosen, 2, "Stage 2 bench markers");
    if (!group) failBenchSetup(group.error().message());
    if (Expected<void> saved = context.save(); !saved) failBenchSetup(saved.error().message());
    CorrelationBenchInput made{(*group)->objectID(), {0.0, run.duration, 2.0 / 60.0}};
    auto operation = correlationInRun(made.groupID, run.runID);
    operation->setChromatogramAxisParameters(made.axis);
    operation->setNumberOfPrecursorSelections(static_cast<std::int64_t>(run.windowIDs.size()));
    delegate.setMaximumNumberOfThreads(8);
    auto work = std::make_shared<BlockOperation>(
        [&] { FragmentCharacterizationStage().characteriseFragments(*operation, made.groupID, run.runID); });
    if (!delegate.defaultOperationQueue().addOperation(work)) failBenchSetup("stage 1 did not start");
    if (!MainQueue::shared().runUntil([&] { return work->isFinished(); }, std::chrono::minutes(30)))
      failBenchSetup("stage 1 did not end");
    delegate.setMaximumNumberOfThreads(0);
    context.refreshAllObjects();
    return made;
  }();
  return input;
}

void BM_FragmentChromatogramCorrelationStage(benchmark::State& state) {
  const AxisBenchInput& run = axisBenchInput();
  const CorrelationBenchInput& input = correlationBenchInput();
  BenchProcessDelegate& delegate = axisBenchDelegate();
  delegate.setMaximumNumberOfThreads(state.range(0));
  const double load = bench::machineLoad();
  const FragmentChromatogramCorrelationStage stage;
  std::size_t correlated = 0;
  for (auto _ : state) {
    auto operation = correlationInRun(input.groupID, run.runID);
    operation->setChromatogramAxisParameters(input.axis);
    std::vector<FragmentWindowCorrelation> found;
    auto work = std::make_shared<BlockOperation>(
        [&] { found = stage.correlateFragmentChromatograms(*operation, input.groupID, run.runID); });
    if (!delegate.defaultOperationQueue().addOperation(work)) failBenchSetup("stage 2 did not start");
    if (!MainQueue::shared().runUntil([&] { return work->isFinished(); }, std::chrono::minutes(30)))
      failBenchSetup("stage 2 did not end");
    if (!operation->errors().empty()) failBenchSetup(operation->errors().front().message());
    correlated = found.size();
  }
  state.counters["windows"] = static_cast<double>(run.windowIDs.size());
  state.counters["correlated"] = static_cast<double>(correlated);
  state.counters["load"] = load;
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_FragmentChromatogramCorrelationStage)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The decoded records of every window, in window order, read in the main context as stage 2 reads
// them: each fragment's caches once for four windows. Adds the time of each step to the clocks.
struct CorrelationRecordClocks {
  std::chrono::duration<double> cacheReading{};
  std::chrono::duration<double> decoding{};
  std::size_t bytes = 0;
};

std::vector<std::vector<FragmentCharacteristics>> readCorrelationRecords(CorrelationRecordClocks* clocks = nullptr) {
  const AxisBenchInput& run = axisBenchInput();
  ManagedObjectContext& context = axisBenchDelegate().managedObjectContext();
  auto* group = dynamic_cast<MarkerFragmentGroup*>(*context.existingObjectWithID(correlationBenchInput().groupID));
  if (group == nullptr) failBenchSetup("the stage 2 bench group is not there");
  std::vector<std::vector<FragmentCharacteristics>> windows(run.windowIDs.size());
  for (std::size_t first = 0; first < run.windowIDs.size(); first += FragmentChromatogramCorrelationStage::shortestSlice) {
    const std::size_t end = std::min(first + FragmentChromatogramCorrelationStage::shortestSlice, run.windowIDs.size());
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
      auto start = AxisBenchClock::now();
      const FragmentChromatogramsData data = fragment->consolidatedChromatogramsData();
      auto read = AxisBenchClock::now();
      for (std::size_t w = first; w < end; ++w) {
        const auto stored = data.find(FragmentCharacterizationStage::characteristicsKey(
            run.runID.uriRepresentation(), run.windowIDs[w].uriRepresentation()));
        if (stored == data.end()) continue;
        if (clocks != nullptr) clocks->bytes += stored->second.size();
        Expected<FragmentCharacteristics> decoded = FragmentCharacteristics::decodedJSON(
            std::string_view(reinterpret_cast<const char*>(stored->second.data()), stored->second.size()));
        if (decoded) windows[w].push_back(std::move(*decoded));
      }
      if (clocks != nullptr) {
        clocks->cacheReading += read - start;
        clocks->decoding += AxisBenchClock::now() - read;
      }
    }
  }
  context.refreshAllObjects();
  return windows;
}

void BM_CorrelationRecordReading(benchmark::State& state) {
  (void)correlationBenchInput();
  std::size_t records = 0;
  CorrelationRecordClocks clocks;
  for (auto _ : state) {
    records = 0;
    for (const std::vector<FragmentCharacteristics>& window : readCorrelationRecords(&clocks)) records += window.size();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["records"] = static_cast<double>(records);
  state.counters["MB"] = static_cast<double>(clocks.bytes) / 1e6 / iterations;
  state.counters["cacheReading_s"] = clocks.cacheReading.count() / iterations;
  state.counters["decoding_s"] = clocks.decoding.count() / iterations;
}
BENCHMARK(BM_CorrelationRecordReading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_WindowCorrelationField(benchmark::State& state) {
  static const std::vector<std::vector<FragmentCharacteristics>> windows = readCorrelationRecords();
  const auto fullest = std::ranges::max_element(windows, {}, &std::vector<FragmentCharacteristics>::size);
  if (fullest == windows.end() || fullest->empty()) failBenchSetup("no stored records to count");
  const auto points = static_cast<std::size_t>(state.range(0));
  const auto fragments = std::min(static_cast<std::size_t>(state.range(1)), fullest->size());
  std::vector<FragmentCharacteristics> records(fullest->begin(), fullest->begin() + static_cast<std::ptrdiff_t>(fragments));
  for (FragmentCharacteristics& record : records)
    record.noiseFilteredFragChromData.resize(std::min(record.noiseFilteredFragChromData.size(), points * 16));
  FraChroCorrelationOperation::ChromatogramAxisParameters axis = correlationBenchInput().axis;
  axis.endX = axis.startX + axis.deltaX * static_cast<double>(points);
  ManagedObjectContext& context = axisBenchDelegate().managedObjectContext();
  auto* run = dynamic_cast<Chromatogram*>(*context.existingObjectWithID(axisBenchInput().runID));
  if (run == nullptr) failBenchSetup("the bench run is not there");
  const std::shared_ptr<ChromatogramPeakModel> model = run->chromatographicPeakModel();
  const std::unique_ptr<CoincidencePeakModel> peakModel = CoincidencePeakModel::of(*model);
  std::int64_t largest = 0;
  for (auto _ : state) {
    const std::optional<FragmentWindowCorrelation> found =
        FragmentChromatogramCorrelationStage::correlationField(records, *peakModel, axis);
    largest = found ? found->maxCorrelationCount : 0;
  }
  state.counters["fragments"] = static_cast<double>(fragments);
  state.counters["largestCount"] = static_cast<double>(largest);
}
BENCHMARK(BM_WindowCorrelationField)
    ->ArgNames({"points", "fragments"})
    ->ArgsProduct({{450, 900, 1800}, {10, 25, 50}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The candidates of stage 2 for the stage-2 group, found once with 8 threads.
const std::vector<CorrelationTimePointCandidate>& qualityBenchCandidates() {
  static const std::vector<CorrelationTimePointCandidate> candidates = [] {
    const AxisBenchInput& run = axisBenchInput();
    const CorrelationBenchInput& input = correlationBenchInput();
    BenchProcessDelegate& delegate = axisBenchDelegate();
    delegate.setMaximumNumberOfThreads(8);
    auto operation = correlationInRun(input.groupID, run.runID);
    operation->setChromatogramAxisParameters(input.axis);
    std::vector<FragmentWindowCorrelation> found;
    auto work = std::make_shared<BlockOperation>([&] {
      found = FragmentChromatogramCorrelationStage().correlateFragmentChromatograms(*operation, input.groupID, run.runID);
    });
    if (!delegate.defaultOperationQueue().addOperation(work)) failBenchSetup("stage 2 did not start");
    if (!MainQueue::shared().runUntil([&] { return work->isFinished(); }, std::chrono::minutes(30)))
      failBenchSetup("stage 2 did not end");
    delegate.setMaximumNumberOfThreads(0);
    std::vector<CorrelationTimePointCandidate> selected = selectTimePointCandidates(std::move(found));
    if (selected.empty()) failBenchSetup("stage 2 found no candidates");
    return selected;
  }();
  return candidates;
}

void BM_CorrelationQualityStage(benchmark::State& state) {
  const AxisBenchInput& run = axisBenchInput();
  const CorrelationBenchInput& input = correlationBenchInput();
  const std::vector<CorrelationTimePointCandidate>& candidates = qualityBenchCandidates();
  BenchProcessDelegate& delegate = axisBenchDelegate();
  delegate.setMaximumNumberOfThreads(state.range(0));
  const double load = bench::machineLoad();
  const CorrelationQualityStage stage;
  std::size_t timePoints = 0;
  for (auto _ : state) {
    auto operation = correlationInRun(input.groupID, run.runID);
    operation->setChromatogramAxisParameters(input.axis);
    std::vector<CorrelationTimePoint> found;
    auto work = std::make_shared<BlockOperation>(
        [&] { found = stage.checkCorrelationQuality(*operation, candidates, input.groupID, run.runID); });
    if (!delegate.defaultOperationQueue().addOperation(work)) failBenchSetup("stage 3 did not start");
    if (!MainQueue::shared().runUntil([&] { return work->isFinished(); }, std::chrono::minutes(30)))
      failBenchSetup("stage 3 did not end");
    if (!operation->errors().empty()) failBenchSetup(operation->errors().front().message());
    timePoints = found.size();
  }
  const auto candidateCount = static_cast<double>(candidates.size());
  state.counters["candidates"] = candidateCount;
  state.counters["timePoints"] = static_cast<double>(timePoints);
  state.counters["candidatesPerSecond"] =
      benchmark::Counter(candidateCount * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["load"] = load;
  delegate.setMaximumNumberOfThreads(0);
}
BENCHMARK(BM_CorrelationQualityStage)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_CorrelationQualityWorkBodies(benchmark::State& state) {
  const std::vector<CorrelationTimePointCandidate>& candidates = qualityBenchCandidates();
  static const std::vector<std::vector<FragmentCharacteristics>> windows = readCorrelationRecords();
  const AxisBenchInput& input = axisBenchInput();
  std::map<ManagedObjectID, std::size_t> windowIndex;
  for (std::size_t w = 0; w < input.windowIDs.size(); ++w) windowIndex[input.windowIDs[w]] = w;
  ManagedObjectContext& context = axisBenchDelegate().managedObjectContext();
  auto* run = dynamic_cast<Chromatogram*>(*context.existingObjectWithID(input.runID));
  if (run == nullptr) failBenchSetup("the bench run is not there");
  const std::shared_ptr<ChromatogramPeakModel> model = run->chromatographicPeakModel();
  const std::unique_ptr<CoincidencePeakModel> peakModel = CoincidencePeakModel::of(*model);
  std::shared_ptr<const SpectrumModel> spectrumModel = run->fragmentSpectrumModel();
  if (!spectrumModel) spectrumModel = run->spectrumModel();
  if (!spectrumModel) failBenchSetup("the bench run has no spectrum model");
  const FraChroCorrelationOperation::ChromatogramAxisParameters axis = correlationBenchInput().axis;
  std::chrono::duration<double> locating{};
  std::chrono::duration<double> checking{};
  std::size_t kept = 0;
  for (auto _ : state) {
    kept = 0;
    for (const CorrelationTimePointCandidate& candidate : candidates) {
      const std::vector<FragmentCharacteristics>& records = windows.at(windowIndex.at(candidate.precursorID));
      const auto start = AxisBenchClock::now();
      std::vector<ChromatographicFragmentPeak> peaks =
          fragmentPeaksAtTime(&context, candidate.timePoint, records, *peakModel, axis);
      const auto located = AxisBenchClock::now();
      peaks = verifiedFragmentPeaks(&context, std::move(peaks), *run, *spectrumModel);
      checking += AxisBenchClock::now() - located;
      locating += located - start;
      kept += peaks.size() >= 2 ? 1 : 0;
    }
    // The spectra are read again in the next round, as a slice reads them after each reset.
    context.refreshAllObjects();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["candidates"] = static_cast<double>(candidates.size());
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["locating_s"] = locating.count() / iterations;
  state.counters["checking_s"] = checking.count() / iterations;
  state.counters["spectrumShare"] = checking.count() / std::max(1e-12, locating.count() + checking.count());
}
BENCHMARK(BM_CorrelationQualityWorkBodies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace tessivane
