// StoreTestStandIn - the store checked before start-up loads it.
#include "tessivane/application/StoreTestStandIn.h"

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/StoreFile.h"
#include "tessivane/application/IncompatibleDataRemoval.h"

namespace tessivane {
namespace {

// Decides before loading whether start-up may go on with the store file. The check for the old
// model version runs first, because it alone can stop start-up or move data; after it the metadata
// is read again and compared with the model. The remaining paths all end in loading, even for an
// unreadable or incompatible store, so that loading itself brings the error to light. Questions
// and alerts go through the host, whose functions and report sink must be set by the time a path
// needs them.
constexpr std::string_view storeTestLogCategory = "ApplicationControl";
// Compared as text for equality, so a store of any other version skips the removal question and
// goes on to the compatibility test.
constexpr std::string_view unmigratableModelVersion = "3.1";

void show(ReportSink& sink, ReportStyle style, std::string message, std::string informative) {
  Report report;
  report.style = style;
  report.messageText = std::move(message);
  report.informativeText = std::move(informative);
  sink.report(report);
}

}  // namespace

StoreTestStandIn::StoreTestStandIn(std::filesystem::path store, std::filesystem::path massSpectrometryDataFolder,
                                   const ManagedObjectModel* model, Host host)
    : store_(std::move(store)),
      massSpectrometryDataFolder_(std::move(massSpectrometryDataFolder)),
      model_(model),
      host_(std::move(host)) {}

StoreTestStandIn::Outcome StoreTestStandIn::testStore() {
  // This check also protects the later uses of model_, which is dereferenced for the compatibility
  // test and for the cancellation message.
  if (model_ == nullptr) {
    logError(storeTestLogCategory, "ApplicationControl:testStore No model to generate a store from");
    return Outcome::loadStore;
  }
  // Outcomes other than loadStore end the test here. After a successful move the test carries on
  // with whatever is now at the store path.
  if (Outcome outcome = testForStoreVersion3_1(); outcome != Outcome::loadStore) return outcome;
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(store_);
  if (!metadata) {
    logInfo(storeTestLogCategory, "Store meta data could not be read. Trying to open the store nevertheless.");
    return Outcome::loadStore;
  }
  if (StoreFile::isCompatible(*model_, *metadata)) return Outcome::loadStore;
  // Until stores can be migrated, the progress of a migration is a log line and every migration
  // ends as cancelled: loading the untouched store then fails with the fatal alert.
  logInfo(storeTestLogCategory, "Migrating the application store");
  reportMigrationCancelled(metadata->modelVersion);
  return Outcome::loadStore;
}

StoreTestStandIn::Outcome StoreTestStandIn::testForStoreVersion3_1() {
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(store_);
  // Unreadable metadata counts as not being the old version; testStore then logs the failure when
  // it reads the metadata itself.
  if (!metadata || metadata->modelVersion != unmigratableModelVersion) return Outcome::loadStore;
  // Nothing has been touched yet at this point, so declining leaves the old store and its data
  // folder as they were.
  if (!host_.askToRemoveOldData()) return Outcome::stop;
  Expected<std::filesystem::path> folder = IncompatibleDataRemoval::moveAside(store_, massSpectrometryDataFolder_);
  // The folder is shown before the result is examined, so the user has it in view after a failure
  // too, when the files must be removed by hand.
  host_.showStoreFolder();
  if (!folder) {
    logError(storeTestLogCategory, folder.error().description());
    show(*host_.reports, ReportStyle::warning, "Error when trying to remove incompatible data",
         "You have to remove the \"TessivaneStore\" files and the \"MassSpectrometry Data\" folder manually.");
    return Outcome::failed;
  }
  show(*host_.reports, ReportStyle::warning,
       "The data of the Tessivane version 3.3 was moved to a folder labeled \"incompatible\".",
       "Consider removing the folder.");
  return Outcome::loadStore;
}

// Names both versions, the store's and the model's, so that the user can tell which one does not
// fit. It only reports; the outcome is decided by testStore.
void StoreTestStandIn::reportMigrationCancelled(const std::string& storeVersion) {
  std::string reason = fmt::format(
      "The store was written with version \"{}\" of the data model; this version of Tessivane reads version \"{}\" "
      "and cannot migrate other versions.",
      storeVersion, model_->versionIdentifier());
  show(*host_.reports, ReportStyle::warning, "Store migration of an incompatible store was cancelled.",
       fmt::format("Reason: {}", reason));
}

}  // namespace tessivane
