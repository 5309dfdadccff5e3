// StoreTest - the store checked, and migrated when it does not fit, before start-up loads it.
#include "foundations/StoreTest.h"

#include <fmt/core.h>

#include "foundations/IncompatibleDataRemoval.h"
#include "foundations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/StoreFile.h"

namespace tessivane {
namespace {

// Decides before start-up whether the store file can be loaded, and brings it up to date if not.
// testStore first deals with the one model version that cannot be migrated, whose files are moved
// aside if the user agrees, then compares the metadata with the current model and runs a migration
// on a mismatch. Everything the user is asked or shown goes through the host's callbacks and
// report sink. The migration runs as a queued operation, but the caller is blocked until it ends,
// so the store is not loaded while it is being replaced.
void showStoreTestAlert(ReportSink& sink, ReportStyle style, std::string message, std::string informative) {
  Report report;
  report.style = style;
  report.messageText = std::move(message);
  report.informativeText = std::move(informative);
  sink.report(report);
}

}  // namespace

StoreTest::StoreTest(ProcessServices services, std::filesystem::path store,
                     std::filesystem::path massSpectrometryDataFolder, std::shared_ptr<const ManagedObjectModel> model,
                     std::shared_ptr<PersistentContainer> container, Host host)
    : services_(std::move(services)),
      store_(std::move(store)),
      massSpectrometryDataFolder_(std::move(massSpectrometryDataFolder)),
      model_(std::move(model)),
      container_(std::move(container)),
      host_(std::move(host)) {}

StoreTest::Outcome StoreTest::testStore() {
  if (model_ == nullptr) {
    logError(foundationsLogCategory, "ApplicationControl:testStore No model to generate a store from");
    return Outcome::loadStore;
  }
  // Comes before the compatibility check, because a store of this version would otherwise go on to
  // migrate. Only loadStore lets the test continue; stop and failed are answered as they are.
  if (Outcome outcome = testForStoreVersion3_1(); outcome != Outcome::loadStore) return outcome;
  // Read afresh, since the check above may just have moved the file away.
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(store_);
  if (!metadata) {
    logInfo(foundationsLogCategory, "Store meta data could not be read. Trying to open the store nevertheless.");
    return Outcome::loadStore;
  }
  if (StoreFile::isCompatible(*model_, *metadata)) return Outcome::loadStore;
  // Gives back no result: a failed or cancelled migration has been logged or shown by then, and
  // loading is still attempted.
  migrate();
  return Outcome::loadStore;
}

StoreTest::Outcome StoreTest::testForStoreVersion3_1() {
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(store_);
  // Unreadable metadata counts as not being this version, and testStore then decides what to do
  // about it.
  if (!metadata || metadata->modelVersion != unmigratableModelVersion) return Outcome::loadStore;
  // A host without the question counts as a refusal, so no data is moved without consent.
  if (!host_.askToRemoveOldData || !host_.askToRemoveOldData()) return Outcome::stop;
  Expected<std::filesystem::path> folder = IncompatibleDataRemoval::moveAside(store_, massSpectrometryDataFolder_);
  // Shown whether or not the move worked, since both messages below ask the user to do something
  // with the files.
  if (host_.showStoreFolder) host_.showStoreFolder();
  if (!folder) {
    logError(foundationsLogCategory, folder.error().description());
    showStoreTestAlert(*host_.reports, ReportStyle::warning, "Error when trying to remove incompatible data",
                       "You have to remove the \"TessivaneStore\" files and the \"MassSpectrometry Data\" folder manually.");
    return Outcome::failed;
  }
  showStoreTestAlert(*host_.reports, ReportStyle::warning,
                     "The data of the Tessivane version 3.3 was moved to a folder labeled \"incompatible\".",
                     "Consider removing the folder.");
  return Outcome::loadStore;
}

void StoreTest::migrate() {
  // Shared, because the operation is handed to the queue while this method still needs it to wait
  // and to read its errors.
  auto migration = std::make_shared<StoreMigrationOperation>(services_);
  migration->setSourceStoreURL(store_);
  migration->setDestinationModel(model_);
  migration->setPersistentContainer(container_);
  migration->setChromatogramModelRebuild(host_.chromatogramModelRebuild);
  migration->setReportSink(host_.reports);
  if (host_.openMigrationProgress) {
    // The host may open no progress display, either by having no callback or by answering null;
    // the migration then runs without one.
    if (std::shared_ptr<ProgressManager> progress = host_.openMigrationProgress()) {
      progress->setMessageText(std::string(migrationProgressMessage));
      progress->setMaximumIndicatorValue(-1);
      progress->showWindow();
      migration->setProgressManager(std::move(progress));
    }
  }
  OperationQueue& queue = host_.queue != nullptr ? *host_.queue : services_.defaultQueue();
  // An operation that was not queued would never finish, so the method leaves before the wait.
  if (Expected<void> added = queue.addOperation(migration); !added) {
    logError(foundationsLogCategory, added.error().description());
    return;
  }
  if (Expected<void> waited = migration->waitUntilFinished(); !waited)
    logError(foundationsLogCategory, waited.error().description());
  // What the migration's completion tells, once it has ended (before the store is loaded).
  std::vector<Error> errors = migration->errors();
  // Cancellation is tested separately because a cancelled migration may carry no errors. Either
  // case leads to the alert, with the collected reasons as its text.
  if (!migration->isCancelled() && errors.empty()) return;
  showStoreTestAlert(*host_.reports, ReportStyle::warning, "Store migration of an incompatible store was cancelled.",
                     StoreMigrationOperation::reasonsText(errors));
}

}  // namespace tessivane
