// StoreMigrationOperation - an old store migrated, proved, installed and reported.
#include "foundations/StoreMigrationOperation.h"

#include <fmt/core.h>

#include <system_error>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/IncompatibleDataRemoval.h"
#include "foundations/LogCategory.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/StoreModelRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreFile.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Carries a store from an older model to the destination model through a chain of files, then
// swaps files so that the result takes the old store's path. main runs the phases in order:
// migrate chooses the steps and writes the copy, cleanupFiles moves the stores,
// postMigrationOperations loads the container and may queue a rebuild, and communicateResults
// reports. The phases pass their outcome on in member flags and the operation's error list, so a
// failure after the early checks is recorded and the run still reaches its report. A counter with
// a mutex and condition variable holds main back until a queued rebuild has ended.
constexpr std::string_view regeneratingSourceVersion = "4.0";
constexpr std::string_view regeneratingDestinationVersion = "5.0";

constexpr std::string_view storeNotReachedMessage = "Error when migrating a store. The store could not be reached.";
constexpr std::string_view noDestinationModelMessage =
    "Error when migrating a store. The application specific store description could not be found.";
constexpr std::string_view metadataUnreadableMessage = "The store could not be properly opened.";
constexpr std::string_view noSourceModelMessage = "Error when migrating a store. The store description could not be found.";
constexpr std::string_view noMigrationPathMessage = "The store could not be migrated to this version of the application.";
constexpr std::string_view noMigrationPathPresentation = "Error when migrating an incompatible store.";
constexpr std::string_view migrationFailedMessage = "An error occurred during the store migration process.";
constexpr std::string_view migratedStoreUnopenableMessage =
    "An error occurred during the store migration process. The migrated store could not be opened.";
// The old store is never deleted: it stays where it was when it cannot be moved.
constexpr std::string_view oldStoreNotMovedMessage = "Error when migrating an old store. The old store could not be moved.";
constexpr std::string_view newStoreNotInstalledMessage = "Error when migrating an old store. The new store could not be installed.";
constexpr std::string_view chromatogramsNotFetchedMessage =
    "Error when finalizing the migration. Chromatograms could not be retrieved.";
constexpr std::string_view chromatogramModelsNotSavedMessage =
    "Error when finalizing the migration. The new chromatogram models could not be saved.";
constexpr std::string_view newStoreNotLoadedMessage = "Error when finalizing the migration. The new store could not be loaded.";

// The detailed validation errors a migration meets that say nothing about the data: entity and key
// as the store's validation names them.
constexpr std::pair<std::string_view, std::string_view> ignoredValidationFailures[] = {
    {"PeptideIDJoined", "databaseSearchResult"},
    {"PeptideIDJoined", "proteinID"},
    {"ProteinIDJoined", "databaseSearchResult"},
    {"ProteinIDJoined", "peptideID"},
};

// Matches on the message text. The pattern takes in the colon before the entity and the quotes and
// space around the key, so a longer entity or key that merely contains a listed name does not
// match.
bool isIgnoredValidationFailure(const Error& error) {
  for (const auto& [entity, key] : ignoredValidationFailures)
    if (error.message().find(fmt::format(": {} \"{}\" ", entity, key)) != std::string::npos) return true;
  return false;
}

// symlink_status does not follow links, so a dangling link counts as existing and its name is not
// taken for free. A path whose status cannot be read counts as existing too.
bool migrationPathExists(const fs::path& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// A name is taken even when only a companion file is left under it; a new store made there would
// otherwise lie beside companions that belong to another one.
bool storeNameIsFree(const fs::path& store) {
  if (migrationPathExists(store)) return false;
  for (const fs::path& companion : StoreFile::companionPaths(store))
    if (migrationPathExists(companion)) return false;
  return true;
}

// Removes a store file of our own making with its companions.
void removeOwnStore(const fs::path& store) {
  // Removal is best effort: errors are dropped, and a missing file is no error for fs::remove, so
  // callers may pass a store that was never written or has no companions.
  std::error_code ignored;
  fs::remove(store, ignored);
  for (const fs::path& companion : StoreFile::companionPaths(store)) fs::remove(companion, ignored);
}

// "TessivaneStore-new.tessivane", else "TessivaneStore-new_0.tessivane", ... beside the store.
Expected<fs::path> freeNewStoreURL(const fs::path& store) {
  const std::string base = store.stem().string() + std::string(StoreMigrationOperation::newStoreSuffix);
  const std::string extension = store.extension().string();
  // The counter -1 stands for the plain name, so numbering starts at "_0" and the last name tried
  // ends in "_9999": 10,001 candidates before the limit error.
  for (long counter = -1; counter < StoreMigrationOperation::maximumNameCounter; ++counter) {
    std::string name = counter < 0 ? base + extension : fmt::format("{}_{}{}", base, counter, extension);
    fs::path candidate = store.parent_path() / name;
    if (storeNameIsFree(candidate)) return candidate;
  }
  return unexpected(Error::limitExceeded(fmt::format("{}: no free name for the migrated store is left", store.parent_path().string())));
}

Error migrationError(std::int64_t code, std::string_view message, const std::optional<Error>& reason) {
  // The reason goes along as the first argument, so the cause is not lost behind the general
  // message. Both forms carry the same domain and code.
  if (reason) return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::string(message));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::string(message));
}

// A store opened on a coordinator of its own, closed again when this goes.
struct OpenedStore {
  std::shared_ptr<PersistentStoreCoordinator> coordinator;
  std::unique_ptr<ManagedObjectContext> context;

  ~OpenedStore() {
    // The context goes before the store is taken from the coordinator it works on. The test after
    // it covers an openStore that failed early, when there is no coordinator or no store to
    // remove.
    context.reset();
    if (coordinator && coordinator->persistentStore() != nullptr) mustSucceed(coordinator->removePersistentStore());
  }
};

Expected<void> openStore(OpenedStore& opened, std::shared_ptr<const ManagedObjectModel> model,
                         const PersistentStoreDescription& description) {
  // Fills opened stage by stage, so after a failure it may hold a coordinator without a context.
  // The caller just lets it go, as the destructor copes with each stage.
  opened.coordinator = std::make_shared<PersistentStoreCoordinator>(std::move(model));
  Expected<PersistentStore*> store = opened.coordinator->addPersistentStore(description);
  if (!store) return unexpected(store.error());
  opened.context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  opened.context->setPersistentStoreCoordinator(opened.coordinator);
  return {};
}

}  // namespace

std::string StoreMigrationOperation::reasonsText(std::span<const Error> errors) {
  if (errors.empty()) return {};
  if (errors.size() == 1) return fmt::format("Reason: {}", errors.front().message());
  std::string text = "Reasons:\n";
  // The limit cuts the list, not the heading: five errors are all listed without dots, while seven
  // show 1 to 5 and then "...".
  for (std::size_t i = 0; i < errors.size() && i < StoreMigrationOperation::listedErrorLimit; ++i)
    text += fmt::format("{}.: {}\n", i + 1, errors[i].message());
  if (errors.size() > StoreMigrationOperation::listedErrorLimit) text += "...";
  return text;
}

StoreMigrationOperation::StoreMigrationOperation(ProcessServices services) : services_(std::move(services)) {}
StoreMigrationOperation::~StoreMigrationOperation() = default;

void StoreMigrationOperation::cancel() {
  // endWithError comes through here as well, so a run that stops in the early checks closes its
  // window although communicateResults is not reached.
  if (progressManager_) progressManager_->closeWindow();
  Operation::cancel();
}

// ---- main ---------------------------------------------------------------------------------------

void StoreMigrationOperation::main() {
  // False means the operation has recorded its error and cancelled itself before any file was
  // touched. True does not mean success: after a failed copy the run goes on, so that the old
  // store is set aside and the outcome reported.
  if (!migrate()) return;
  cleanupFiles();
  if (!oldStoreLeftInPlace_) {
    // Counted before the finishing work starts, so the wait below cannot end too early. The work
    // must lower the count once on whichever path it leaves, either directly or in the rebuild's
    // completion block.
    subprocessCount_.fetch_add(1);
    postMigrationOperations();
    waitForSubprocesses();
  }
  communicateResults();
}

// The order of the checks keeps the disk untouched: nothing is written until the source file, both
// models and a chain of steps are known. Up to that point a failure ends the operation and answers
// false; from the choice of the new name on, failures are only recorded and the answer is true.
bool StoreMigrationOperation::migrate() {
  std::error_code error;
  if (sourceStoreURL_.empty()) {
    endWithError(storeNotReachedCode, storeNotReachedMessage);
    return false;
  }
  // The form with an error code does not throw. A directory at this path fails here as well and
  // gets the reason "is no store file" instead of "no such file".
  if (!fs::is_regular_file(sourceStoreURL_, error)) {
    Error reason = Error::notFound(fmt::format("{}: {}", sourceStoreURL_.string(),
                                               migrationPathExists(sourceStoreURL_) ? "is no store file" : "no such file"));
    endWithError(storeNotReachedCode, storeNotReachedMessage, reason);
    return false;
  }
  if (!destinationModel_) {
    endWithError(noDestinationModelCode, noDestinationModelMessage);
    return false;
  }
  Expected<StoreMetadata> metadata = StoreFile::readMetadata(sourceStoreURL_);
  if (!metadata) {
    endWithError(metadataUnreadableCode, metadataUnreadableMessage, metadata.error());
    return false;
  }
  const std::string& destinationVersion = destinationModel_->versionIdentifier();
  // Tested before the source model is looked up, so a newer store gets this explanation even when
  // the registry has no model for it.
  if (StoreModelRegistry::compareVersions(metadata->modelVersion, destinationVersion) > 0) {
    // A store of a newer program is never migrated down.
    Error reason = Error::unsupported(fmt::format("The store was written with the newer model version {}; this application uses {}.",
                                                  metadata->modelVersion, destinationVersion));
    Error error = migrationError(noMigrationPathCode, noMigrationPathMessage, reason);
    // Shown at once, because main does not reach communicateResults after a false answer.
    presentErrorWithMessage(error, std::string(noMigrationPathPresentation), reportSink());
    addError(error);
    cancel();
    return false;
  }
  sourceModel_ = registry().modelForStoreMetadata(*metadata);
  if (!sourceModel_) {
    endWithError(noSourceModelCode, noSourceModelMessage);
    return false;
  }
  // Compares the two ends of the whole migration, not its single steps, and is settled before they
  // run, so the flag says nothing about their success.
  regenerateChromatogramModel_ = sourceModel_->versionIdentifier() == regeneratingSourceVersion &&
                                 destinationVersion == regeneratingDestinationVersion;
  std::optional<std::vector<StoreMigrationStep>> steps =
      registry().stepsFromVersionToVersion(sourceModel_->versionIdentifier(), destinationVersion);
  // An empty chain is refused like a missing one: runSteps would succeed on it without writing a
  // file.
  if (!steps || steps->empty()) {
    Error reason = Error::unsupported(fmt::format("No migration leads from model version {} to {}.",
                                                  sourceModel_->versionIdentifier(), destinationVersion));
    Error error = migrationError(noMigrationPathCode, noMigrationPathMessage, reason);
    presentErrorWithMessage(error, std::string(noMigrationPathPresentation), reportSink());
    addError(error);
    cancel();
    return false;
  }
  Expected<fs::path> destination = freeNewStoreURL(sourceStoreURL_);
  if (!destination) {
    // destinationStoreURL_ stays empty and the flags stay false, so cleanupFiles sets the old
    // store aside and prepares an empty one in its place.
    recordError(migrationFailedCode, migrationFailedMessage, destination.error());
    return true;
  }
  destinationStoreURL_ = *destination;
  if (Expected<void> migrated = runSteps(*steps); !migrated) {
    removeOwnStore(destinationStoreURL_);  // the copy of a failed migration is discarded
    if (std::optional<Error> kept = clearOutIncorrectValidationErrors(migrated.error())) {
      logError(foundationsLogCategory, fmt::format("Migration Errors: {}", kept->description()));
      recordError(migrationFailedCode, migrationFailedMessage, *kept);
    }
  }
  // Runs after a failed migration too. With the copy removed it finds no file and leaves both
  // flags false, which is what cleanupFiles goes by.
  proveDestinationStore();
  return true;
}

// Each step reads the file that the one before it wrote. With three steps and a new store X the
// data goes from the old store to X.step0, then X.step1, then X, so the final name appears only in
// the last step.
Expected<void> StoreMigrationOperation::runSteps(const std::vector<StoreMigrationStep>& steps) {
  fs::path from = sourceStoreURL_;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    // Between steps the store goes through files of our own beside the new store.
    fs::path to = last ? destinationStoreURL_ : fs::path(fmt::format("{}.step{}", destinationStoreURL_.string(), i));
    // Whatever already lies under an intermediate name would be opened as this step's destination,
    // so it is cleared first. The last step needs no such care, as freeNewStoreURL picked a free
    // name.
    if (!last && !storeNameIsFree(to)) removeOwnStore(to);
    Expected<void> done = runStep(steps[i], from, to);
    // The test protects the user's store, which is the input of the first step. Later inputs are
    // intermediate files and go whether the step worked or not; runStep has closed them by the
    // time it returns.
    if (from != sourceStoreURL_) removeOwnStore(from);
    if (!done) {
      // A failed step may leave a partly written file, and with it the rest of the chain is given
      // up.
      removeOwnStore(to);
      return done;
    }
    from = to;
  }
  return {};
}

Expected<void> StoreMigrationOperation::runStep(const StoreMigrationStep& step, const fs::path& from, const fs::path& to) {
  // The two ends use the models this operation already holds, so the last step writes with the
  // very object the caller set. The registry supplies the models in between, and a null from it
  // becomes the error below.
  std::shared_ptr<const ManagedObjectModel> sourceModel =
      step.sourceVersion == sourceModel_->versionIdentifier() ? sourceModel_ : registry().modelOfVersion(step.sourceVersion);
  std::shared_ptr<const ManagedObjectModel> destinationModel = step.destinationVersion == destinationModel_->versionIdentifier()
                                                                   ? destinationModel_
                                                                   : registry().modelOfVersion(step.destinationVersion);
  if (!sourceModel || !destinationModel)
    return unexpected(Error::notFound(fmt::format("The model of the migration step from {} to {} is not known.",
                                                  step.sourceVersion, step.destinationVersion)));
  // Both stores live until this function returns, which keeps the contexts valid during the step
  // and closes the files before runSteps removes or reuses them.
  OpenedStore source, destination;
  // Read only, because in the first step this is the user's own store.
  if (Expected<void> opened = openStore(source, sourceModel, {.url = from, .readOnly = true}); !opened) return opened;
  if (Expected<void> opened = openStore(destination, destinationModel, {.url = to}); !opened) return opened;
  return step.migrate(*source.context, *destination.context);
}

void StoreMigrationOperation::proveDestinationStore() {
  // Existence and opening are kept as separate flags: a file that cannot be opened must be removed
  // later and gets its own text in the report, while a missing one needs no removal.
  destinationStoreExists_ = !destinationStoreURL_.empty() && fs::is_regular_file(destinationStoreURL_);
  if (!destinationStoreExists_) return;
  // Goes out of scope at the end of the function, so the file is closed again before cleanupFiles
  // moves it.
  OpenedStore proof;
  if (Expected<void> opened = openStore(proof, destinationModel_, {.url = destinationStoreURL_}); !opened) {
    recordError(migratedStoreUnopenableCode, migratedStoreUnopenableMessage, opened.error());
    return;
  }
  destinationStoreOpened_ = true;
}

// ---- cleanupFiles ---------------------------------------------------------------------------------

void StoreMigrationOperation::cleanupFiles() {
  // The old store moves first, since the new one needs its path. Until that move has worked
  // nothing else is changed, and a failure leads to the branch that leaves the old store in place.
  const fs::path storeFolder = sourceStoreURL_.parent_path();
  const fs::path storeName = sourceStoreURL_.filename();
  Expected<fs::path> folder = IncompatibleDataRemoval::makeFreeFolder(storeFolder);
  if (folder) {
    if (Expected<void> moved = StoreFile::move(sourceStoreURL_, *folder / storeName); !moved) {
      std::error_code ignored;
      fs::remove(*folder, ignored);  // still empty
      // The move's error replaces the folder, so a folder that could not be made and a store that
      // could not be moved share the one failure branch below.
      folder = unexpected(moved.error());
    }
  }
  if (!folder) {
    // The user's store stays where it is, with its companions; nothing else moves.
    recordError(oldStoreNotMovedCode, oldStoreNotMovedMessage, folder.error());
    if (destinationStoreExists_) removeOwnStore(destinationStoreURL_);
    oldStoreLeftInPlace_ = true;
    return;
  }
  // Set only once the old store lies in the folder, so resultReports names no folder that does not
  // hold it.
  finalSourceStoreFolderLocation_ = *folder;
  // Only a store that proved to open is installed. The branch returns whether or not the move
  // worked, so the data folder is moved away only when there is no usable migrated store.
  if (destinationStoreOpened_) {
    if (Expected<void> installed = StoreFile::move(destinationStoreURL_, sourceStoreURL_); installed)
      destinationStoreInstalled_ = true;
    else
      recordError(newStoreNotInstalledCode, newStoreNotInstalledMessage, installed.error());
    return;
  }
  // A file that exists here failed to open; it is discarded before an empty store is prepared at
  // the old path.
  if (destinationStoreExists_) removeOwnStore(destinationStoreURL_);
  if (Expected<void> prepared = ApplicationDataContainer::prepareStoreFile(sourceStoreURL_); !prepared)
    logError(foundationsLogCategory, prepared.error().description());
  const fs::path dataFolder = storeFolder / DataLibrary::massSpectrometryDataFolderName;
  // A library without this folder is no error. A failed rename is logged but not recorded, so it
  // adds nothing to the error alert.
  if (migrationPathExists(dataFolder)) {
    std::error_code error;
    fs::rename(dataFolder, *folder / DataLibrary::massSpectrometryDataFolderName, error);
    if (error)  // never deleted: it stays beside the new store
      logError(foundationsLogCategory,
               fmt::format("{}: cannot be moved into {}: {}", dataFolder.string(), folder->string(), error.message()));
  }
}

// ---- postMigrationOperations ------------------------------------------------------------------------

void StoreMigrationOperation::postMigrationOperations() {
  // A container set by the caller comes before the delegate's. The empty deleter below lets a
  // container owned elsewhere travel in the same shared_ptr without being destroyed here. This
  // also runs when no migrated store was installed; only an old store left in place skips it.
  std::shared_ptr<PersistentContainer> container = container_;
  if (!container) {
    ApplicationDataContainer* processContainer = services_.delegate().persistentDataContainer();
    // The delegate owns its container for the life of the process.
    if (processContainer != nullptr) container = std::shared_ptr<PersistentContainer>(processContainer, [](PersistentContainer*) {});
  }
  if (!container) {
    recordError(newStoreNotLoadedCode, newStoreNotLoadedMessage, Error::notFound("There is no store container to load the store into."));
    finishSubprocess();
    return;
  }
  // A container that already has a store attached is used as it is; otherwise its stores are
  // loaded now.
  if (container->persistentStoreCoordinator()->persistentStore() == nullptr) {
    if (Expected<void> loaded = container->loadPersistentStores(); !loaded) {
      recordError(newStoreNotLoadedCode, newStoreNotLoadedMessage, loaded.error());
      finishSubprocess();
      return;
    }
  }
  // A rebuild needs both the matching pair of versions and a function to do it. Without either the
  // work is done here, and the count must fall or main would wait forever.
  if (!regenerateChromatogramModel_ || !chromatogramModelRebuild_) {
    finishSubprocess();
    return;
  }
  rebuildChromatogramModels(*container);
}

void StoreMigrationOperation::rebuildChromatogramModels(PersistentContainer& container) {
  // Shared, because the rebuild gets a bare reference and goes on after this function has
  // returned; the copy in the completion block keeps the context alive for it.
  auto context = std::make_shared<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setPersistentStoreCoordinator(container.persistentStoreCoordinator());
  Expected<std::shared_ptr<Operation>> rebuild = chromatogramModelRebuild_(*context);
  // Covers two failures: an error from the function, and a success that holds no operation. The
  // second has no error of its own, so one is made for it.
  if (!rebuild || !*rebuild) {
    recordError(chromatogramsNotFetchedCode, chromatogramsNotFetchedMessage,
                rebuild ? Error::internal("The rebuild could not be started.") : rebuild.error());
    finishSubprocess();
    return;
  }
  // The completion saves on the context's own queue; the context lives until then.
  (*rebuild)->setCompletionBlock([this, context] {
    // Starts as a success, so a context without changes is not saved and records no error.
    Expected<void> saved;
    Expected<void> ran = context->performAndWait([&] {
      if (context->hasChanges()) saved = context->save();
    });
    // When performAndWait itself fails, its error takes the place of the save's result, which
    // would otherwise still read as success.
    if (!ran) saved = unexpected(ran.error());
    if (!saved) recordError(chromatogramModelsNotSavedCode, chromatogramModelsNotSavedMessage, saved.error());
    // Comes last, after the error is recorded: once the count falls, main may go on to build the
    // report, and an error added later would be missing from it.
    finishSubprocess();
  });
  // A refused operation loses its completion block before the count is lowered here, so the block
  // cannot lower it a second time. Dropping the block also lets go of its hold on the context.
  if (Expected<void> added = services_.defaultQueue().addOperation(*rebuild); !added) {
    (*rebuild)->setCompletionBlock({});
    recordError(chromatogramsNotFetchedCode, chromatogramsNotFetchedMessage, added.error());
    finishSubprocess();
  }
}

void StoreMigrationOperation::finishSubprocess() {
  // The count changes under the mutex, so the waiter cannot test it and then fall asleep just
  // after the notification went out. The waiter also needs this mutex to return, so it cannot
  // leave before notify_all has been called.
  std::lock_guard lock(subprocessMutex_);
  subprocessCount_.fetch_sub(1);
  subprocessesDone_.notify_all();
}

// The finishing work runs on other workers of the elastic default queue, so this wait ends when
// they do.
void StoreMigrationOperation::waitForSubprocesses() {
  std::unique_lock lock(subprocessMutex_);
  // Ends at once when the count has already fallen, as it has when no rebuild was queued and
  // finishSubprocess ran on this same thread.
  subprocessesDone_.wait(lock, [this] { return subprocessCount_.load() <= 0; });
}

// ---- communicateResults --------------------------------------------------------------------------------

std::vector<Report> StoreMigrationOperation::resultReports() const {
  std::vector<Report> reports;
  // A copy taken once, so the count in the heading and the listed reasons agree.
  const std::vector<Error> errors = this->errors();
  if (!errors.empty()) {
    Report errorReport;
    errorReport.style = ReportStyle::warning;
    errorReport.messageText = errors.size() == 1
                                  ? std::string("An error occurred while migrating an incompatible store")
                                  : fmt::format("{} errors occurred while migrating an incompatible store", errors.size());
    errorReport.informativeText = reasonsText(errors);
    reports.push_back(std::move(errorReport));
  }
  Report result;
  // A failed migration is an error the user must see as one.
  result.style = destinationStoreInstalled_ ? ReportStyle::informational : ReportStyle::warning;
  result.messageText = destinationStoreInstalled_ ? "Store migration completed" : "Store migration failed";
  // The branches run from the best outcome down. A store that was opened but not installed matches
  // none of them; its reason stands in the error alert, where cleanupFiles recorded it.
  if (destinationStoreInstalled_) {
    result.informativeText = "The migrated store is installed.";
  } else if (oldStoreLeftInPlace_) {
    result.informativeText = "The old store could not be set aside and was left in place.";
  } else if (!(destinationStoreExists_ && destinationStoreOpened_)) {
    result.informativeText = destinationStoreExists_ ? "The migrated store could not be opened." : "The store could not be migrated.";
    result.informativeText += "\nAn empty store has been created instead.";
  }
  // Added on success as well as on failure, because the old store is set aside in both cases.
  if (finalSourceStoreFolderLocation_)
    result.informativeText += fmt::format(
        "\nThe old store is in the folder \"{}\" accessible via the \"File -> Show in Finder\" command.",
        finalSourceStoreFolderLocation_->filename().string());
  reports.push_back(std::move(result));
  return reports;
}

void StoreMigrationOperation::communicateResults() {
  // Closed before the first alert is sent, so the progress window is gone when the outcome is
  // told.
  if (progressManager_) progressManager_->closeWindow();
  for (const Report& report : resultReports()) reportSink().report(report);
}

// ---- Errors ----------------------------------------------------------------------------------------------

std::optional<Error> StoreMigrationOperation::clearOutIncorrectValidationErrors(const std::optional<Error>& error) {
  // Filters the details and keeps the frame: an error with three details, two of them ignorable,
  // comes back with its own domain, code and message and the one detail left.
  if (!error) return std::nullopt;
  // An error that is itself one validation failure stands for a list of one.
  std::vector<Error> details = error->underlyingErrors().empty() ? std::vector<Error>{*error} : error->underlyingErrors();
  std::vector<Error> kept;
  for (const Error& detail : details)
    if (!isIgnoredValidationFailure(detail)) kept.push_back(detail);
  // Nothing left means that each detail was ignorable, and the caller then records no error.
  if (kept.empty()) return std::nullopt;
  // A single failure that was kept is answered as it came, not wrapped as a detail of itself.
  if (error->underlyingErrors().empty()) return *error;
  return Error(error->domain(), error->code(), error->message(), std::move(kept));
}

void StoreMigrationOperation::recordError(std::int64_t code, std::string_view message, const std::optional<Error>& reason) {
  addError(migrationError(code, message, reason));
}

// Unlike recordError, this also cancels the operation. It does not leave the caller, which must
// return by itself right after.
void StoreMigrationOperation::endWithError(std::int64_t code, std::string_view message, const std::optional<Error>& reason) {
  recordError(code, message, reason);
  cancel();
}

ReportSink& StoreMigrationOperation::reportSink() const {
  // The sink is held as a bare pointer and not owned, so one that was set must outlive the
  // operation's use of it.
  return reportSink_ != nullptr ? *reportSink_ : services_.reportSink();
}

const StoreModelRegistry& StoreMigrationOperation::registry() const {
  return services_.registry<StoreModelRegistry>();
}

}  // namespace tessivane
