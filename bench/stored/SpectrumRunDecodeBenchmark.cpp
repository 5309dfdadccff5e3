// SpectrumRunDecodeBenchmark - reading the points of a whole run of stored spectra: 10,000 spectra
// with their data points files in a library, each decoded on first use and the caches dropped by
// refreshing the objects every 1,000 spectra (as long reads over a run do). Reports spectra/s,
// points/s and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "support/BenchFolder.h"

namespace tessivane {
namespace {

constexpr int spectraInRun = 10000;
constexpr int pointsPerSpectrum = 4000;
constexpr int spectraBetweenRefreshes = 1000;

class BenchDelegate final : public ProcessDelegateProtocol {
public:
  ManagedObjectContext& managedObjectContext() override { return container_->viewContext(); }
  ApplicationDataContainer* persistentDataContainer() override { return container_.get(); }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) override {
    container_ = std::move(container);
  }
  DataLibrary* dataLibrary() override { return library_.get(); }
  void setDataLibrary(std::shared_ptr<DataLibrary> library) override { library_ = std::move(library); }
  ReportSink& reportSink() override { return sink_; }

private:
  std::shared_ptr<ApplicationDataContainer> container_;
  std::shared_ptr<DataLibrary> library_;
  RecordingReportSink sink_;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "setup failed: %s\n", what.c_str());
  std::abort();
}

// A store in a fresh folder holding a run of saved spectra with their files.
BenchDelegate& run() {
  static BenchDelegate* delegate = [] {
    const std::filesystem::path folder = bench::makeBenchFolder("tessivane-spectrum-run-bench");
    setenv("TESSIVANE_HOME", folder.c_str(), 1);
    MainQueue::shared().bindToCurrentThread();
    auto* made = new BenchDelegate();
    ProcessAlias::setDelegate(made);
    if (!ApplicationDataContainer::defaultDirectoryURL()) fail("no store folder");
    if (!ApplicationDataContainer::prepareStoreFile(ApplicationDataContainer::defaultStoreURL())) fail("no store file");
    auto container = std::make_shared<ApplicationDataContainer>("Tessivane", tessivaneModel(),
                                                                ApplicationDataContainer::defaultLockWait);
    if (!container->loadPersistentStores()) fail("store not loaded");
    made->setPersistentDataContainer(container);
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    if (!library) fail(library.error().message());
    made->setDataLibrary(*library);

    ManagedObjectContext& context = made->managedObjectContext();
    std::mt19937_64 random(17);
    std::vector<double> x(pointsPerSpectrum), y(pointsPerSpectrum);
    for (int s = 0; s < spectraInRun; ++s) {
      Expected<SpectrumSingle*> spectrum = context.insertNewObject<SpectrumSingle>(SpectrumSingle::entityName);
      if (!spectrum) fail(spectrum.error().message());
      auto model = std::make_shared<SpectrumModel>();
      model->setXAxisModelCoefficients({300.0, 0.005});
      (*spectrum)->setMySpectrumModel(model);
      double index = 0;
      for (int i = 0; i < pointsPerSpectrum; ++i) {
        index += 1 + static_cast<double>(random() % 4);
        x[i] = 300.0 + 0.005 * index;
        y[i] = 1.0 + static_cast<double>(random() % 100000);
      }
      Expected<void> written = (*spectrum)->importPointsWithXValuesYValuesToRelativeFilePath(
          x, y, fmt::format("MassSpectrometry Data/Spectra/run.specData/scan{}", s));
      if (!written) fail(written.error().message());
      if ((s + 1) % spectraBetweenRefreshes == 0) {
        if (!context.save()) fail("save");
        context.reset();
      }
    }
    return made;
  }();
  return *delegate;
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DecodeWholeRun(benchmark::State& state) {
  ManagedObjectContext& context = run().managedObjectContext();
  Expected<ObjectList> spectra = context.executeFetchRequest(SpectrumSingle::fetchRequest());
  if (!spectra || spectra->size() != spectraInRun) fail("fetch");
  const double peakBeforeDecoding = peakResidentMegabytes();
  std::uint64_t points = 0;
  for (auto _ : state) {
    context.refreshAllObjects();
    for (std::size_t i = 0; i < spectra->size(); ++i) {
      points += static_cast<SpectrumSingle*>((*spectra)[i])->numberOfPoints();
      if ((i + 1) % spectraBetweenRefreshes == 0) context.refreshAllObjects();
    }
  }
  state.counters["spectra/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * spectraInRun, benchmark::Counter::kIsRate);
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
  state.counters["peakRSS_MB"] = peakResidentMegabytes();
  state.counters["peakRSS_before_MB"] = peakBeforeDecoding;  // setting up the run
}
BENCHMARK(BM_DecodeWholeRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tessivane
