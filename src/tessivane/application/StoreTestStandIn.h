// StoreTestStandIn - the test of the store file before start-up loads it, standing in for the
// store test and migration that the store layer will provide:
//   - a store written with the old model "3.1", which cannot be migrated: the user chooses to stop
//     or to have the old data moved aside (IncompatibleDataRemoval) so that a new store is made;
//   - a store whose metadata cannot be read: logged, and loaded nevertheless;
//   - a store that fits the model: loaded;
//   - any other store: this application cannot migrate it yet. The migration ends as cancelled
//     with the reason, the file is left untouched, and loading it then fails.
//
// Runs on the store block's operation of the default queue, never on the main thread: it waits
// there for the user's answer to the "3.1" question.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/core/ReportSink.h"

namespace tessivane {

class ManagedObjectModel;

class StoreTestStandIn {
public:
  enum class Outcome {
    loadStore,  // go on and load the store
    stop,       // the user chose to stop the application
    failed,     // the old data could not be moved aside; the user has been told
  };

  struct Host {
    // Asks whether to move the old data aside and waits for the answer: true moves it.
    std::function<bool()> askToRemoveOldData;
    // Shows the data library folder in the file browser (on the main thread).
    std::function<void()> showStoreFolder;
    // Where alerts go.
    ReportSink* reports = nullptr;
  };

  // store: the store file; massSpectrometryDataFolder: the data library's data folder; model: the
  // application's model (none: nothing is tested).
  StoreTestStandIn(std::filesystem::path store, std::filesystem::path massSpectrometryDataFolder,
                   const ManagedObjectModel* model, Host host);

  Outcome testStore();

private:
  Outcome testForStoreVersion3_1();
  void reportMigrationCancelled(const std::string& storeVersion);

  std::filesystem::path store_;
  std::filesystem::path massSpectrometryDataFolder_;
  const ManagedObjectModel* model_;
  Host host_;
};

}  // namespace tessivane
