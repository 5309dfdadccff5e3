// TidekeeperContainer - what the deletion program has in place of the application's delegate: the
// container over the one shared store, the operation queue the passes run on, the temporary folder
// the info files go to, and the data library beside the store. It is the program's process
// delegate, through which the stored objects' deletion protocol reaches the store and the library.
//
// It opens the store as the other programs do, but by itself and without the application's store
// test and migration: a store of another model version is refused (the application brings it up to
// date when it starts), and nothing is created. Batch deletions merge nothing into its main context:
// the program shows no stored objects, and tells the application through its info files.
//
// Made, and its store loaded, on the main thread before any pass runs; used from the passes' threads
// afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Error.h"
#include "platform/core/ReportSink.h"

namespace tessivane {

class ApplicationDataContainer;
class ManagedObjectModel;

class TidekeeperContainer final : public ProcessDelegateProtocol {
public:
  // The container "Tessivane" over model (the system's model unless a test gives another), on the
  // store file of the store directory. Opens no store.
  explicit TidekeeperContainer(std::shared_ptr<const ManagedObjectModel> model);
  ~TidekeeperContainer() override;
  TidekeeperContainer(const TidekeeperContainer&) = delete;
  TidekeeperContainer& operator=(const TidekeeperContainer&) = delete;

  // Opens the store "TessivaneStore.tessivane" of the store directory, made with modelVersion, and
  // the data library beside it. Any failure is the error "Tidekeeper" 1, "Failure to add the
  // Tessivane store." with the reason. Called once.
  [[nodiscard]] Expected<void> loadPersistentStore(std::string_view modelVersion);

  ApplicationDataContainer& dataContainer() { return *dataContainer_; }
  // "temporaryFiles" in the store directory; not created here.
  const std::filesystem::path& temporaryFolderURL() const;

  // The socket folder of the distributed notifications: the user's, unless set (tests, and
  // programs started with one).
  [[nodiscard]] Expected<std::filesystem::path> notificationFolder() const;
  void setNotificationFolder(std::filesystem::path folder) { notificationFolder_ = std::move(folder); }

  // ---- ProcessDelegateProtocol
  ManagedObjectContext& managedObjectContext() override;
  bool mergesBatchDeletionsIntoMainContext() const override { return false; }
  ApplicationDataContainer* persistentDataContainer() override { return dataContainer_.get(); }
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) override;
  DataLibrary* dataLibrary() override { return dataLibrary_.get(); }
  void setDataLibrary(std::shared_ptr<DataLibrary> library) override { dataLibrary_ = std::move(library); }
  // The queue of the passes; its concurrency is not limited, since a pass sequence waits on it for
  // the operations it adds to it.
  OperationQueue& defaultOperationQueue() override { return *defaultOperationQueue_; }
  // Log lines, unless another sink is set (tests).
  ReportSink& reportSink() override { return reportOverride_ ? *reportOverride_ : reportSink_; }
  void setReportSink(std::shared_ptr<ReportSink> sink) { reportOverride_ = std::move(sink); }

private:
  std::shared_ptr<ApplicationDataContainer> dataContainer_;
  std::shared_ptr<DataLibrary> dataLibrary_;
  std::unique_ptr<ManagedObjectContext> context_;
  std::optional<std::filesystem::path> notificationFolder_;
  LogReportSink reportSink_;
  std::shared_ptr<ReportSink> reportOverride_;
  std::unique_ptr<OperationQueue> defaultOperationQueue_;
};

}  // namespace tessivane
