// StoreMigrationOperation - migrates a store of an older model into a new file beside it, proves
// the new file by opening it, sets the old store aside in a folder "incompatible" (or
// "incompatible_0", ...), installs the new store in the old one's place, loads it into the
// program's container, rebuilds the chromatograms' peak models when the migration crossed from
// model "4.0" to "5.0", and tells the user what happened through the report sink.
//
// The migration follows the steps of the StoreModelRegistry of the program's services, applied to
// a copy: the old store is only ever read, moved, or left where it was; it is never
// deleted, and neither is the library's data folder "MassSpectrometry Data". When the old store
// cannot be set aside, it stays in place with its companions and the new store is discarded
// (error 130). The outcomes:
//
//   migration result                 old store                        store place        data folder
//   migrated, opened, installed      in "incompatible"                the migrated store stays
//   migrated, opened, not installed  in "incompatible"                empty: a new store stays
//   not migrated or not opened       in "incompatible"                an empty file      moved to "incompatible"
//   old store cannot be set aside    in place                         the old store      stays
//
// When the operation ends in steps 1 to 6 (errors 123 to 127) no file has been touched.
//
// Runs on a worker of an operation queue (the caller waits for it); the finishing work it starts
// (the rebuild of the peak models) runs as another operation that it waits for. Configure before
// adding it to a queue; read the results after it has finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ErrorCodes.h"
#include "foundations/ProcessServices.h"
#include "platform/core/ReportSink.h"
#include "platform/ops/Operation.h"

namespace tessivane {

class ManagedObjectContext;
class ManagedObjectModel;
class PersistentContainer;
class ProgressManager;
class StoreModelRegistry;
struct StoreMigrationStep;

class StoreMigrationOperation final : public Operation {
public:
  static constexpr std::int64_t storeNotReachedCode = FoundationsErrorCodes::code("storeNotReached");
  static constexpr std::int64_t noDestinationModelCode = FoundationsErrorCodes::code("noDestinationModel");
  static constexpr std::int64_t metadataUnreadableCode = FoundationsErrorCodes::code("metadataUnreadable");
  static constexpr std::int64_t noSourceModelCode = FoundationsErrorCodes::code("noSourceModel");
  static constexpr std::int64_t noMigrationPathCode = FoundationsErrorCodes::code("noMigrationPath");
  static constexpr std::int64_t migrationFailedCode = FoundationsErrorCodes::code("migrationFailed");
  static constexpr std::int64_t migratedStoreUnopenableCode = FoundationsErrorCodes::code("migratedStoreUnopenable");
  static constexpr std::int64_t oldStoreNotMovedCode = FoundationsErrorCodes::code("oldStoreNotMoved");
  static constexpr std::int64_t newStoreNotInstalledCode = FoundationsErrorCodes::code("newStoreNotInstalled");
  static constexpr std::int64_t chromatogramsNotFetchedCode = FoundationsErrorCodes::code("chromatogramsNotFetched");
  static constexpr std::int64_t chromatogramModelsNotSavedCode =
      FoundationsErrorCodes::code("chromatogramModelsNotSaved");
  static constexpr std::int64_t newStoreNotLoadedCode = FoundationsErrorCodes::code("newStoreNotLoaded");

  static constexpr std::string_view newStoreSuffix = "-new";
  // Beyond this many taken "-new" names something else is wrong.
  static constexpr long maximumNameCounter = 10'000;
  // The error alert lists at most this many reasons.
  static constexpr std::size_t listedErrorLimit = 5;

  // Answers, unqueued, the operation that characterises the separation of every chromatogram in
  // context (a private context of the loaded store) again; an error when the chromatograms cannot
  // be fetched. The migration queues it, saves context when it has finished and waits for both.
  using ChromatogramModelRebuild =
      std::function<Expected<std::shared_ptr<Operation>>(ManagedObjectContext& context)>;

  // Follows the models and steps of the services' StoreModelRegistry.
  explicit StoreMigrationOperation(ProcessServices services);
  ~StoreMigrationOperation() override;

  const std::filesystem::path& sourceStoreURL() const { return sourceStoreURL_; }
  void setSourceStoreURL(std::filesystem::path url) { sourceStoreURL_ = std::move(url); }
  const std::shared_ptr<const ManagedObjectModel>& destinationModel() const { return destinationModel_; }
  void setDestinationModel(std::shared_ptr<const ManagedObjectModel> model) { destinationModel_ = std::move(model); }
  // Found by the operation: the model that fits the old store.
  const std::shared_ptr<const ManagedObjectModel>& sourceModel() const { return sourceModel_; }
  const std::filesystem::path& destinationStoreURL() const { return destinationStoreURL_; }
  // The folder the old store was moved into; none while it was not moved.
  const std::optional<std::filesystem::path>& finalSourceStoreFolderLocation() const {
    return finalSourceStoreFolderLocation_;
  }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  void setProgressManager(std::shared_ptr<ProgressManager> manager) { progressManager_ = std::move(manager); }
  bool regenerateChromatogramModel() const { return regenerateChromatogramModel_; }
  bool destinationStoreExists() const { return destinationStoreExists_; }
  bool destinationStoreOpened() const { return destinationStoreOpened_; }
  bool destinationStoreInstalled() const { return destinationStoreInstalled_; }
  std::int64_t subprocessCount() const { return subprocessCount_.load(); }

  // The container the installed store is loaded into; the services' when none is set.
  void setPersistentContainer(std::shared_ptr<PersistentContainer> container) { container_ = std::move(container); }
  // The rebuild after a "4.0" to "5.0" migration; without one the peak models are left as they are.
  void setChromatogramModelRebuild(ChromatogramModelRebuild rebuild) { chromatogramModelRebuild_ = std::move(rebuild); }
  // Where the alerts go; the services' report sink when none is set.
  void setReportSink(ReportSink* sink) { reportSink_ = sink; }

  // Closes the progress window, then cancels.
  void cancel() override;

  // The error without the detailed validation errors that a migration meets on the joined
  // identifications' links to their search results ("PeptideIDJoined" and "ProteinIDJoined"), which
  // are filled in after the migration; none when nothing else is left.
  static std::optional<Error> clearOutIncorrectValidationErrors(const std::optional<Error>& error);

  // "Reason: ..." for one error; "Reasons:\n" and "1.: ...\n" for each of the first five of
  // several, then "..." when there are more; empty for none.
  static std::string reasonsText(std::span<const Error> errors);

  // The alerts that tell the outcome: the error alert (when there are errors), then the result alert.
  std::vector<Report> resultReports() const;

protected:
  void main() override;

private:
  // Steps 1 to 9; false when the operation ended in them.
  bool migrate();
  [[nodiscard]] Expected<void> runSteps(const std::vector<StoreMigrationStep>& steps);
  [[nodiscard]] Expected<void> runStep(const StoreMigrationStep& step, const std::filesystem::path& from,
                                       const std::filesystem::path& to);
  void proveDestinationStore();
  void cleanupFiles();
  void postMigrationOperations();
  void rebuildChromatogramModels(PersistentContainer& container);
  void communicateResults();
  void finishSubprocess();
  void waitForSubprocesses();
  void recordError(std::int64_t code, std::string_view message, const std::optional<Error>& reason = std::nullopt);
  void endWithError(std::int64_t code, std::string_view message, const std::optional<Error>& reason = std::nullopt);
  ReportSink& reportSink() const;
  const StoreModelRegistry& registry() const;

  ProcessServices services_;
  std::filesystem::path sourceStoreURL_;
  std::shared_ptr<const ManagedObjectModel> destinationModel_;
  std::shared_ptr<const ManagedObjectModel> sourceModel_;
  std::filesystem::path destinationStoreURL_;
  std::optional<std::filesystem::path> finalSourceStoreFolderLocation_;
  std::shared_ptr<ProgressManager> progressManager_;
  bool regenerateChromatogramModel_ = false;
  bool destinationStoreExists_ = false;
  bool destinationStoreOpened_ = false;
  bool destinationStoreInstalled_ = false;
  bool oldStoreLeftInPlace_ = false;
  std::atomic<std::int64_t> subprocessCount_{0};
  std::mutex subprocessMutex_;
  std::condition_variable subprocessesDone_;

  std::shared_ptr<PersistentContainer> container_;
  ChromatogramModelRebuild chromatogramModelRebuild_;
  ReportSink* reportSink_ = nullptr;
};

}  // namespace tessivane
