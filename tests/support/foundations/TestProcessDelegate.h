// TestProcessDelegate - a process delegate for tests: a container on the store file of the store
// directory (the test model or the system's model), a data library, an optional residue library and
// a recording report sink.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/core/ScriptedUserInteraction.h"

namespace tessivane::testing {

class TestProcessDelegate : public ProcessDelegateProtocol {
public:
  // Installs itself with ProcessAlias; the delegate installed before is put back on destruction,
  // so that the tests of a suite, run in one process, each start from what the process had.
  TestProcessDelegate();
  ~TestProcessDelegate() override;

  // Makes the store stack of a program's start over model on a new store file in the store
  // directory (whatever the store directory held is removed first) and loads the store.
  void openStore(std::shared_ptr<const ManagedObjectModel> model,
                 std::chrono::milliseconds lockWait = ApplicationDataContainer::defaultLockWait);
  // The same over the store already in the store directory, as a second program opens it.
  void reopenStore(std::shared_ptr<const ManagedObjectModel> model);

  ManagedObjectContext& managedObjectContext() override { return container_->viewContext(); }
  ApplicationDataContainer* persistentDataContainer() override { return container_.get(); }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) override {
    if (container) lendServicesToStoreOf(*container);
    container_ = std::move(container);
  }
  DataLibrary* dataLibrary() override { return library_.get(); }
  void setDataLibrary(std::shared_ptr<DataLibrary> library) override { library_ = std::move(library); }
  ResidueLibrary* residueLibrary() override { return residueLibrary_; }
  void setResidueLibrary(ResidueLibrary* library) { residueLibrary_ = library; }
  bool mergesBatchDeletionsIntoMainContext() const override { return mergesBatchDeletions_; }
  void setMergesBatchDeletionsIntoMainContext(bool merges) { mergesBatchDeletions_ = merges; }
  ReportSink& reportSink() override { return sink_; }
  RecordingReportSink& recordingSink() { return sink_; }
  // Answers questions as a test scripts them (the unattended answer once the script is used up).
  UserInteraction& userInteraction() override { return interaction_; }
  ScriptedUserInteraction& scriptedInteraction() { return interaction_; }
  // The processor count unless a test sets another.
  std::int64_t maximumNumberOfThreads() const override {
    return maximumNumberOfThreads_ ? *maximumNumberOfThreads_ : ProcessDelegateProtocol::maximumNumberOfThreads();
  }
  void setMaximumNumberOfThreads(std::optional<std::int64_t> threads) { maximumNumberOfThreads_ = threads; }

private:
  void openStoreStack(std::shared_ptr<const ManagedObjectModel> model, std::chrono::milliseconds lockWait);

  ProcessDelegateProtocol* previous_;
  std::shared_ptr<ApplicationDataContainer> container_;
  std::shared_ptr<DataLibrary> library_;
  ResidueLibrary* residueLibrary_ = nullptr;
  RecordingReportSink sink_;
  ScriptedUserInteraction interaction_;
  bool mergesBatchDeletions_ = true;
  std::optional<std::int64_t> maximumNumberOfThreads_;
};

}  // namespace tessivane::testing
