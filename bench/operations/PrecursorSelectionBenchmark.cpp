// PrecursorSelectionBenchmark - the simulated data-dependent precursor selection over the synthetic
// large run (60 minutes, about 5,520 MS1 spectra) on one thread, as the walk is sequential: wall
// time (goal: under 10 s), the average time per investigated spectrum that the end report shows,
// and the peak anonymous memory the walk adds (goal: flat over the run, so small against the run).
// The processor time of the process during the walk ("cpu_s") depends less on the machine's load
// than the wall time.
//
// The run and its truth come from TESSIVANE_BENCH_PRECURSORS_MZML and
// TESSIVANE_BENCH_PRECURSORS_TRUTH (precursor-bench.sh makes them with ../shared/tools/gen_lcms.py);
// without a truth file the comparison is left out.
// The settings follow the generator's own top-N: 10 per MS1 spectrum, 0.05 s per fragment
// spectrum, charges of 2 and more, an intensity threshold of ten times the noise level, 350 to
// 1800 m/z, and an exclusion time of TESSIVANE_BENCH_PRECURSORS_EXCLUSION minutes (default 0.5).
// The closing counters give how many of the precursors the generator recorded the simulation
// picks too (the same first isotope within 0.02 m/z, selected within 0.05 min).
//
// TESSIVANE_BENCH_PRECURSORS_SELECTIONS names a file of the selections, every value exact: a file
// that is not there is written; one that is there is compared with this run's selections, and the
// counter "differing" gives how many of its lines this run does not repeat (a code change that
// must keep the results shows 0).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/BenchTruth.h"
#include "operations/OperationContext.h"
#include "operations/precursors/RunPrecursorSelection.h"

namespace tessivane {
namespace {

using bench::failBenchSetup;

std::optional<std::filesystem::path> precursorBenchPath(const char* name) {
  const char* path = std::getenv(name);
  if (path == nullptr || !std::filesystem::is_regular_file(path)) return std::nullopt;
  return std::filesystem::path(path);
}

struct PrecursorBenchInput {
  const ProcessServices* services = nullptr;
  ManagedObjectID runID;
  std::vector<bench::TruthScan> truth;
};

const PrecursorBenchInput* precursorBenchInput(benchmark::State& state) {
  const std::optional<std::filesystem::path> run = precursorBenchPath("TESSIVANE_BENCH_PRECURSORS_MZML");
  const std::optional<std::filesystem::path> truth = precursorBenchPath("TESSIVANE_BENCH_PRECURSORS_TRUTH");
  if (!run) {
    state.SkipWithError("set TESSIVANE_BENCH_PRECURSORS_MZML (and TESSIVANE_BENCH_PRECURSORS_TRUTH, see "
                        "precursor-bench.sh)");
    return nullptr;
  }
  static bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-precursor-bench");
  static const PrecursorBenchInput input{&delegate.services(), bench::importBenchRun(delegate, *run),
                                         truth ? bench::readTruthScans(*truth) : std::vector<bench::TruthScan>{}};
  return &input;
}

PrecursorSelectionSettings generatorLikeSettings() {
  PrecursorSelectionSettings settings;
  settings.lowerMZLimit = 350.0;
  settings.upperMZLimit = 1800.0;
  settings.absoluteIntensityThreshold = 20000.0;
  settings.relativeIntensityThreshold = 0.0;
  const char* exclusion = std::getenv("TESSIVANE_BENCH_PRECURSORS_EXCLUSION");
  settings.precursorExclusionTime = exclusion != nullptr ? std::atof(exclusion) : 0.5;
  settings.acquisitionTimePerFragmentSpectrum = 0.05;
  settings.excludeSinglyCharged = true;
  settings.preferedChargeState = 0;
  settings.numberOfPreselectedPrecursors = 10;
  return settings;
}

// The truth scans that a selection matches: the same first isotope, selected shortly before.
std::size_t recordedPrecursorsPicked(const std::vector<bench::TruthScan>& truth,
                                     std::vector<SelectedPrecursor> selected) {
  std::ranges::sort(selected, {}, &SelectedPrecursor::timeOfSelection);
  std::size_t picked = 0;
  for (const bench::TruthScan& scan : truth) {
    const double minutes = scan.seconds / 60.0;
    auto from = std::ranges::lower_bound(selected, minutes - 0.05, {}, &SelectedPrecursor::timeOfSelection);
    for (auto it = from; it != selected.end() && it->timeOfSelection <= minutes + 0.05; ++it)
      if (std::abs(static_cast<double>(it->firstIsotopeMZ) - scan.precursorMZ) <= 0.02) {
        ++picked;
        break;
      }
  }
  return picked;
}

// One line of a selection with every value exact (hexadecimal floating point).
std::string exactSelectionLine(const SelectedPrecursor& precursor) {
  return fmt::format("{:a}\t{:a}\t{:a}\t{:a}\t{}\t{:a}", precursor.maxIsotopeMZ, precursor.firstIsotopeMZ,
                     precursor.intensity, precursor.timeOfSelection, precursor.chargeState,
                     precursor.timeOfFragmentation.value_or(-1.0f));
}

// Writes the selections to a new file, or counts the lines of an existing one that differ from
// them (a missing or extra line counts too).
std::size_t selectionsDifferingFromFile(const std::filesystem::path& path,
                                        const std::vector<SelectedPrecursor>& selected) {
  if (!std::filesystem::exists(path)) {
    std::ofstream out(path);
    for (const SelectedPrecursor& precursor : selected) out << exactSelectionLine(precursor) << '\n';
    if (!out) failBenchSetup("could not write " + path.string());
    return 0;
  }
  std::ifstream in(path);
  std::size_t differing = 0;
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line); ++lines)
    if (lines >= selected.size() || line != exactSelectionLine(selected[lines])) ++differing;
  return differing + (selected.size() > lines ? selected.size() - lines : 0);
}

// The processor time the process has used so far, in seconds.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PrecursorSelection(benchmark::State& state) {
  const PrecursorBenchInput* input = precursorBenchInput(state);
  if (input == nullptr) return;
  const double load = bench::machineLoad();
  RunPrecursorSelection result;
  double seconds = 0.0;
  double processor = 0.0;
  double peakAdded = 0.0;
  for (auto _ : state) {
    const std::unique_ptr<ManagedObjectContext> context = newOperationContext(input->services->mainContext());
    const double before = bench::statusMegabytes("RssAnon").value_or(0.0);
    bench::PeakStatusSampler sampler("RssAnon");
    const double processorBefore = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    Expected<RunPrecursorSelection> simulated =
        RunPrecursorSelection::simulate(*context, input->runID, generatorLikeSettings(), nullptr, nullptr);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    processor = processorSeconds() - processorBefore;
    peakAdded = sampler.peakMegabytes() - before;
    if (!simulated) failBenchSetup(simulated.error().description());
    result = std::move(*simulated);
  }
  const double investigated = static_cast<double>(result.spectraInvestigated);
  state.counters["spectra"] = investigated;
  state.counters["selected"] = static_cast<double>(result.selectedPrecursors.size());
  state.counters["ms/spectrum"] =
      investigated > 0 ? 1000.0 * std::chrono::duration<double>(result.calculationTime).count() / investigated : 0.0;
  state.counters["wall_s"] = seconds;
  state.counters["cpu_s"] = processor;
  state.counters["peakAdded_MB"] = peakAdded;
  state.counters["errors"] = static_cast<double>(result.errors.size());
  state.counters["load"] = load;
  if (const char* selections = std::getenv("TESSIVANE_BENCH_PRECURSORS_SELECTIONS"))
    state.counters["differing"] = static_cast<double>(selectionsDifferingFromFile(selections, result.selectedPrecursors));
  if (input->truth.empty()) return;
  state.counters["recorded"] = static_cast<double>(input->truth.size());
  state.counters["recorded picked %"] =
      100.0 * static_cast<double>(recordedPrecursorsPicked(input->truth, result.selectedPrecursors)) /
      static_cast<double>(std::max<std::size_t>(input->truth.size(), 1));
}

BENCHMARK(BM_PrecursorSelection)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
