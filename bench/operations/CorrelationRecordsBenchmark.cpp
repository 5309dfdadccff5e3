// CorrelationRecordsBenchmark - the stored form of a characterised fragment, and the synthetic
// parallel-fragmentation run the correlation is measured on.
//
// BM_FragmentCharacteristicsEncode / Decode: one record of a 1,800-point chromatogram (a 60-minute
// run on a 2 s axis; a correlation of the bench run writes and reads some 1,600 of them) written as
// its JSON text and read back through the store coordinator. Reports MB/s of chromatogram buffer;
// the goal is at least 300 MB/s each way.
//
// BM_ParallelFragmentationRunBuild / BM_ParallelFragmentationRunMzML: the bench run (60 min, 32
// windows, 2 s cycle: 1,800 MS1 and 57,600 fragment spectra) built once into a store in the bench
// folder, and written once as indexed mzML there. Report the wall time, the peak resident memory
// the case added and (mzML) the file's size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundations/DataLibrary.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "support/BenchFolder.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "support/stored/ParallelFragmentationFiles.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/FragmentCharacteristics.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using bench::failBenchSetup;

constexpr std::size_t benchChromatogramPoints = 1800;

BenchProcessDelegate& correlationBenchDelegate() {
  return bench::installBenchProcessDelegate("tessivane-correlation-bench");
}

// A characterised fragment of stored objects: the chromatogram a smooth peak over 60 minutes.
const FragmentCharacteristics& benchCharacteristics() {
  static const FragmentCharacteristics record = [] {
    ManagedObjectContext& context = correlationBenchDelegate().managedObjectContext();
    Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    Expected<PrecursorSelection*> window = context.insertNewObject<PrecursorSelection>("PrecursorSelection");
    Expected<FragmentSpectrum*> spectrum = context.insertNewObject<FragmentSpectrum>(FragmentSpectrum::entityName);
    if (!group || !window || !spectrum || !context.save()) failBenchSetup("cannot make the stored objects");
    FragmentCharacteristics made((*group)->objectID(), Uuid::random(), (*window)->objectID());
    made.noiseFilteredFragChromData.resize(benchChromatogramPoints * FragmentCharacteristics::bytesPerPoint);
    for (std::size_t i = 0; i < benchChromatogramPoints; ++i) {
      const double time = static_cast<double>(i) * 2.0 / 60.0;
      const double intensity = 1.0e5 * std::exp(-0.5 * std::pow((time - 30.0) / 0.2, 2)) + 3.0 * std::sin(time);
      std::memcpy(made.noiseFilteredFragChromData.data() + 16 * i, &time, 8);
      std::memcpy(made.noiseFilteredFragChromData.data() + 16 * i + 8, &intensity, 8);
    }
    NoiseLevel noise;
    noise.setNoiseLevels({{7.5, 3.0}, {22.5, 3.5}, {37.5, 3.2}, {52.5, 2.9}});
    made.fragChromNoiseLevel = noise;
    made.fragmentSpectrumIDWithMaxIntensity = (*spectrum)->objectID();
    return made;
  }();
  return record;
}

void BM_FragmentCharacteristicsEncode(benchmark::State& state) {
  const FragmentCharacteristics& record = benchCharacteristics();
  for (auto _ : state) {
    Expected<std::string> text = record.encodedJSON();
    if (!text) failBenchSetup(text.error().message());
    benchmark::DoNotOptimize(text->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.noiseFilteredFragChromData.size()));
}
BENCHMARK(BM_FragmentCharacteristicsEncode);

void BM_FragmentCharacteristicsDecode(benchmark::State& state) {
  const FragmentCharacteristics& record = benchCharacteristics();
  const std::string text = *record.encodedJSON();
  for (auto _ : state) {
    Expected<FragmentCharacteristics> read = FragmentCharacteristics::decodedJSON(text);
    if (!read || read->numberOfPoints() != benchChromatogramPoints) failBenchSetup("the record does not read back");
    benchmark::DoNotOptimize(read->noiseFilteredFragChromData.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.noiseFilteredFragChromData.size()));
}
BENCHMARK(BM_FragmentCharacteristicsDecode);

void BM_ParallelFragmentationRunBuild(benchmark::State& state) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
  BenchProcessDelegate& delegate = correlationBenchDelegate();
  const bench::PeakResidentProbe probe;
  std::size_t spectra = 0;
  for (auto _ : state) {
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(delegate.managedObjectContext(), *delegate.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    spectra = built->spectra.size() * (spec.windows.size() + 1);
    delegate.managedObjectContext().refreshAllObjects();
  }
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["peakAdded_MB"] = probe.peakAddedMegabytes();
  state.counters["peakRSS_MB"] = bench::maxResidentMegabytes();
}
BENCHMARK(BM_ParallelFragmentationRunBuild)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ParallelFragmentationRunMzML(benchmark::State& state) {
  const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
  const std::filesystem::path file = bench::makeBenchFolder("tessivane-correlation-mzml") / "bench-run.mzML";
  const bench::PeakResidentProbe probe;
  for (auto _ : state)
    if (Expected<void> written = testing::writeParallelFragmentationMzML(spec, file); !written)
      failBenchSetup(written.error().message());
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1.0e6;
  state.counters["peakAdded_MB"] = probe.peakAddedMegabytes();
}
BENCHMARK(BM_ParallelFragmentationRunMzML)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tessivane
