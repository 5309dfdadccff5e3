// ImportCancelBenchmark - the cancel of a large run's import, as the application's Cancel button
// sends it: the run of TESSIVANE_BENCH_MZML (the 60-minute run of xml-import-bench.sh) is imported
// through the import dispatch and cancelled once the given percentage of its bytes has been parsed.
// Reported: the seconds from the cancel until the progress window says that the import is being
// cancelled, until it closes and until the import has finished; what is left of the import in the
// store (runs, spectra) and in the library's run folders, which must be nothing once it has
// finished; until the run's files, moved out of the library, have been removed in the background;
// and the machine's load. The goal is everything gone within 2 s of the cancel.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundations/DataLibrary.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/io/FileReference.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/FormatImportOperations.h"
#include "rawforge/ImportOperation.h"
#include "rawforge/MZMLImportOperation.h"
#include "service/ServiceStore.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataFolderTrash.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "operations/RunOperations.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;
using Clock = std::chrono::steady_clock;

BenchProcessDelegate& store() {
  static BenchProcessDelegate& delegate = [] -> BenchProcessDelegate& {
    BenchProcessDelegate& installed = bench::installBenchProcessDelegate("tessivane-import-cancel-bench");
    registerRunOperations(installed.services());
    return installed;
  }();
  return delegate;
}

// The application's side of the progress: the bytes parsed so far, and when a message and the close
// came.
class WatchingImportManager final : public ImportManager {
public:
  void openProgressManager() override {}
  void updateProgressManager(Value::Dictionary values) override {
    std::lock_guard lock(mutex_);
    if (auto found = values.find(std::string(ProgressDictionary::incrementBy)); found != values.end())
      bytesParsed_ += found->second.doubleValue().value_or(0);
    if (auto found = values.find(std::string(ProgressDictionary::message)); found != values.end())
      if (const std::string* text = found->second.stringValue()) messages_.emplace_back(*text, Clock::now());
    changed_.notify_all();
  }
  void closeProgressManager() override {
    std::lock_guard lock(mutex_);
    closedAt_ = Clock::now();
  }

  // Waits until bytes have been parsed or finished() holds.
  template <typename Finished>
  void waitForBytes(double bytes, Finished finished) {
    std::unique_lock lock(mutex_);
    while (bytesParsed_ < bytes && !finished()) changed_.wait_for(lock, std::chrono::milliseconds(5));
  }
  // The first message after since, and when it came.
  std::optional<std::pair<std::string, Clock::time_point>> messageAfter(Clock::time_point since) {
    std::lock_guard lock(mutex_);
    for (const auto& message : messages_)
      if (message.second >= since) return message;
    return std::nullopt;
  }
  std::optional<Clock::time_point> closedAt() {
    std::lock_guard lock(mutex_);
    return closedAt_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  double bytesParsed_ = 0;
  std::vector<std::pair<std::string, Clock::time_point>> messages_;
  std::optional<Clock::time_point> closedAt_;
};

std::size_t rowsOf(BenchProcessDelegate& delegate, std::string_view entity) {
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  std::size_t count = 0;
  (void)context.performAndWait([&] {
    FetchRequest request{.entityName = std::string(entity), .resultType = FetchRequest::ResultType::count};
    count = context.countForFetchRequest(request).value_or(0);
  });
  return count;
}

std::size_t runFolders(BenchProcessDelegate& delegate) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           delegate.dataLibrary()->URLForMassSpectrometryDataFolder() / "Chromatograms", error)) {
    (void)entry;
    ++count;
  }
  return count;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void BM_CancelledImport(benchmark::State& state) {
  const char* path = std::getenv("TESSIVANE_BENCH_MZML");
  if (path == nullptr || !std::filesystem::is_regular_file(path)) {
    state.SkipWithError("set TESSIVANE_BENCH_MZML to the 60-minute run (see xml-import-bench.sh)");
    return;
  }
  const std::filesystem::path file(path);
  const double bytes = static_cast<double>(std::filesystem::file_size(file));
  BenchProcessDelegate& delegate = store();
  auto serviceStore = std::make_shared<ServiceStore>();
  serviceStore->settle(ServiceStore::Open{delegate.persistentStoreCoordinator(),
                                          std::shared_ptr<DataLibrary>(delegate.dataLibrary(), [](DataLibrary*) {})});
  FormatImportOperations formats;
  formats.registerOperation(std::string(MassDataFileDictionary::mzML),
                            [] { return std::make_shared<MZMLImportOperation>(); });
  Expected<FileReference> reference = FileReference::toFile(file);
  if (!reference) bench::failBenchSetup(reference.error().description());
  const Value::Dictionary request{{"fileURLData", reference->toValue()},
                                  {"fileName", file.stem().string()},
                                  {"typeOfData", std::string(MassDataFileDictionary::mzML)},
                                  {"isMSCentroided", "No"},
                                  {"isMSMSCentroided", "Yes"}};
  const double cancelAt = bytes * static_cast<double>(state.range(0)) / 100.0;
  OperationQueue queue;
  for (auto _ : state) {
    const std::size_t runsBefore = rowsOf(delegate, Chromatogram::entityName);
    const std::size_t spectraBefore = rowsOf(delegate, SpectrumSingle::entityName);
    const std::size_t foldersBefore = runFolders(delegate);
    auto manager = std::make_shared<WatchingImportManager>();
    auto operation = std::make_shared<ImportOperation>(
        std::vector<MassDataImportRequest>{MassDataImportRequest::fromDictionary(request)}, serviceStore, manager,
        formats, queue);
    const Clock::time_point start = Clock::now();
    if (!queue.addOperation(operation)) bench::failBenchSetup("the import did not start");
    manager->waitForBytes(cancelAt, [&] { return operation->isFinished(); });
    if (operation->isFinished()) bench::failBenchSetup("the import ended before the cancel");
    const double loadAtCancel = bench::machineLoad();
    const Clock::time_point cancelled = Clock::now();
    operation->cancel();
    if (!operation->waitUntilFinished()) bench::failBenchSetup("the import did not finish");
    const Clock::time_point finished = Clock::now();
    DataFolderTrash::waitUntilDone();
    const Clock::time_point removedInBackground = Clock::now();
    const std::optional<std::pair<std::string, Clock::time_point>> said = manager->messageAfter(cancelled);
    state.counters["import s before cancel"] = secondsBetween(start, cancelled);
    state.counters["cancel to message s"] = said ? secondsBetween(cancelled, said->second) : -1;
    state.counters["cancel to close s"] = manager->closedAt() ? secondsBetween(cancelled, *manager->closedAt()) : -1;
    state.counters["cancel to finished s"] = secondsBetween(cancelled, finished);
    state.counters["files removed s"] = secondsBetween(cancelled, removedInBackground);
    state.counters["runs left"] = static_cast<double>(rowsOf(delegate, Chromatogram::entityName) - runsBefore);
    state.counters["spectra left"] = static_cast<double>(rowsOf(delegate, SpectrumSingle::entityName) - spectraBefore);
    state.counters["folders left"] = static_cast<double>(runFolders(delegate) - foldersBefore);
    state.counters["load"] = loadAtCancel;
    if (said) fmt::print(stderr, "after the cancel the window says \"{}\"\n", said->first);
  }
}

BENCHMARK(BM_CancelledImport)->Arg(30)->Arg(90)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
