// FreeNamesBenchmark - free names in the data library: 2,000 data folders of one base name (as many
// imports of runs with one file name make), and 2,000 spectra whose points are written to one
// requested data file path (each gets the next free "-n" name). Each iteration starts from an empty
// folder, so a name search that starts from 0 each time costs quadratic time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchLoad.h"

namespace tessivane {
namespace {

constexpr int namesOfOneBase = 2000;

bench::BenchProcessDelegate& freeNamesDelegate() {
  return bench::installBenchProcessDelegate("tessivane-free-names-bench");
}

void removeLibraryFolder(std::string_view relative) {
  Expected<std::filesystem::path> folder = freeNamesDelegate().dataLibrary()->URLForRelativePath(relative);
  if (!folder) bench::failBenchSetup(folder.error().message());
  std::filesystem::remove_all(*folder);
}

void BM_DataFoldersOfOneBaseName(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  DataLibrary& library = *freeNamesDelegate().dataLibrary();
  for (auto _ : state) {
    state.PauseTiming();
    removeLibraryFolder("MassSpectrometry Data/Chromatograms");
    state.ResumeTiming();
    for (int i = 0; i < namesOfOneBase; ++i)
      if (Expected<std::string> folder = library.createDataFolderForChromatogramWithBaseName("Run"); !folder)
        bench::failBenchSetup(folder.error().message());
  }
  state.SetItemsProcessed(state.iterations() * namesOfOneBase);
}
BENCHMARK(BM_DataFoldersOfOneBaseName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DataFilesOfOneRequestedName(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  ManagedObjectContext& context = freeNamesDelegate().managedObjectContext();
  const std::vector<double> x = {100.0, 100.05, 100.2};
  const std::vector<double> y = {5, 7, 2};
  for (auto _ : state) {
    state.PauseTiming();
    removeLibraryFolder("MassSpectrometry Data/Spectra/one.specData");
    context.reset();
    std::vector<SpectrumSingle*> spectra;
    for (int i = 0; i < namesOfOneBase; ++i) {
      Expected<SpectrumSingle*> spectrum = context.insertNewObject<SpectrumSingle>(SpectrumSingle::entityName);
      if (!spectrum) bench::failBenchSetup(spectrum.error().message());
      auto model = std::make_shared<SpectrumModel>();
      model->setXAxisModelCoefficients({0.0, 0.01});
      (*spectrum)->setMySpectrumModel(model);
      spectra.push_back(*spectrum);
    }
    state.ResumeTiming();
    for (SpectrumSingle* spectrum : spectra)
      if (Expected<void> written = spectrum->importPointsWithXValuesYValuesToRelativeFilePath(
              x, y, "MassSpectrometry Data/Spectra/one.specData/one");
          !written)
        bench::failBenchSetup(written.error().message());
  }
  context.reset();
  state.SetItemsProcessed(state.iterations() * namesOfOneBase);
}
BENCHMARK(BM_DataFilesOfOneRequestedName)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessivane
