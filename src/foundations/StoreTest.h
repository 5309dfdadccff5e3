// StoreTest - the test of the store file at start, before the program loads it:
//   1. a store of the old model "3.1", which cannot be migrated: the caller's choice stops the
//      program or moves the old data aside (IncompatibleDataRemoval) so that a new store is made;
//   2. a store whose metadata cannot be read: logged, and loaded nevertheless;
//   3. a store that fits the model: loaded;
//   4. any other store: migrated by a StoreMigrationOperation along the steps the program's
//      services know, on their default queue, with its
//      progress on a ProgressManager of the caller's; a cancelled or failed migration is reported.
// Texts go through the caller's report sink.
//
// Runs on a worker of an operation queue, never on the main thread: it waits for the caller's
// choice and for the migration.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundations/StoreMigrationOperation.h"
#include "platform/core/ReportSink.h"

namespace tessivane {

class ManagedObjectModel;
class OperationQueue;
class PersistentContainer;
class ProgressManager;

class StoreTest {
public:
  enum class Outcome {
    loadStore,  // go on and load the store (unless the migration loaded it)
    stop,       // the user chose to stop the program
    failed,     // the old data could not be moved aside; the user has been told
  };

  static constexpr std::string_view unmigratableModelVersion = "3.1";
  static constexpr std::string_view migrationProgressMessage = "Migrating the application store";

  struct Host {
    // "3.1": asks whether to move the old data aside and waits for the answer (true moves it).
    std::function<bool()> askToRemoveOldData{};
    // Shows the data library folder in the file browser.
    std::function<void()> showStoreFolder{};
    // Opens the display of the migration's progress; none shows nothing. The test sets its message
    // and indeterminate indicator and shows it; the migration closes it.
    std::function<std::shared_ptr<ProgressManager>()> openMigrationProgress{};
    // The rebuild of the peak models after a "4.0" to "5.0" migration.
    StoreMigrationOperation::ChromatogramModelRebuild chromatogramModelRebuild{};
    // Where alerts go; required.
    ReportSink* reports = nullptr;
    // The queue of the migration; the services' default queue when none.
    OperationQueue* queue = nullptr;
  };

  // services: the program's, whose StoreModelRegistry knows the models and steps; store: the store
  // file; massSpectrometryDataFolder: the data library's data folder; model: the program's model
  // (none: nothing is tested); container: the container a migrated store is loaded into.
  StoreTest(ProcessServices services, std::filesystem::path store, std::filesystem::path massSpectrometryDataFolder,
            std::shared_ptr<const ManagedObjectModel> model, std::shared_ptr<PersistentContainer> container, Host host);

  Outcome testStore();

private:
  Outcome testForStoreVersion3_1();
  void migrate();

  ProcessServices services_;
  std::filesystem::path store_;
  std::filesystem::path massSpectrometryDataFolder_;
  std::shared_ptr<const ManagedObjectModel> model_;
  std::shared_ptr<PersistentContainer> container_;
  Host host_;
};

}  // namespace tessivane
