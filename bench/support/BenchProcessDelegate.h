// BenchProcessDelegate - the process delegate of a benchmark that works on a store: the system's
// model and a data library in a fresh folder, with the main queue bound to the benchmark's thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/RecordingReportSink.h"

namespace tessivane::bench {

class BenchProcessDelegate final : public ProcessDelegateProtocol {
public:
  ManagedObjectContext& managedObjectContext() override { return container_->viewContext(); }
  ApplicationDataContainer* persistentDataContainer() override { return container_.get(); }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) override {
    if (container) lendServicesToStoreOf(*container);
    container_ = std::move(container);
  }
  DataLibrary* dataLibrary() override { return library_.get(); }
  void setDataLibrary(std::shared_ptr<DataLibrary> library) override { library_ = std::move(library); }
  ReportSink& reportSink() override { return sink_; }
  // The processor count the operations slice their work for; 0 answers the machine's.
  std::int64_t maximumNumberOfThreads() const override {
    return threads_ > 0 ? threads_ : ProcessDelegateProtocol::maximumNumberOfThreads();
  }
  void setMaximumNumberOfThreads(std::int64_t threads) { threads_ = threads; }
  // None unless a benchmark sets one; it must outlive its use.
  ResidueLibrary* residueLibrary() override { return residueLibrary_; }
  void setResidueLibrary(ResidueLibrary* library) { residueLibrary_ = library; }

private:
  std::int64_t threads_ = 0;
  ResidueLibrary* residueLibrary_ = nullptr;
  std::shared_ptr<ApplicationDataContainer> container_;
  std::shared_ptr<DataLibrary> library_;
  RecordingReportSink sink_;
};

// Installs the benchmark's delegate once per process, its store and library in a new folder named
// after folderPrefix (removed at exit), and answers it. Later calls answer the same delegate.
BenchProcessDelegate& installBenchProcessDelegate(std::string_view folderPrefix);
// The same with the store and library in folder (kept), such as a store another process made.
BenchProcessDelegate& installBenchProcessDelegateIn(const std::filesystem::path& folder);

// Ends a benchmark whose setup failed, naming what failed.
[[noreturn]] void failBenchSetup(const std::string& what);

}  // namespace tessivane::bench
