// PersistentStoreCoordinator - joins a model to its store and resolves object IDs and their URIs.
//
// Thread-safe once its store is added; shared (by std::shared_ptr) by the contexts that use it.
// A coordinator has one store at a time; a read-only coordinator's contexts fetch and fault but
// never save.
#pragma once

#include <any>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreDescription.h"
#include "platform/store/StoreMetadata.h"

namespace tessivane {

class PersistentStoreCoordinator {
public:
  explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model);
  ~PersistentStoreCoordinator();

  const ManagedObjectModel& managedObjectModel() const { return *model_; }
  const std::shared_ptr<const ManagedObjectModel>& sharedModel() const { return model_; }

  // Opens the store of description; errors name the file. A second store is refused.
  [[nodiscard]] Expected<PersistentStore*> addPersistentStore(const PersistentStoreDescription& description);
  PersistentStore* persistentStore() const { return store_.get(); }
  // Closes the store (its file may then be moved, and added again). The contexts keep their objects
  // and IDs, but every call that needs the store answers an error until a store is added again.
  // Requires: no context of this coordinator is inside a call (their queues are idle).
  // An error when there is no store.
  [[nodiscard]] Expected<void> removePersistentStore();
  // The identifier of the store, or of the last one removed; nil before the first store is added.
  const Uuid& storeIdentifier() const { return storeIdentifier_; }

  // The ID a URI names, or nothing: a malformed URI, another store's URI or an unknown entity.
  std::optional<ManagedObjectID> managedObjectIDForURIRepresentation(std::string_view uri) const;

  // What the program that opened the store lends the code that works on its objects (its process
  // services); the coordinator only keeps it. Empty until set; callable from any thread.
  void setLentServices(std::any services);
  std::any lentServices() const;

  // A store file's metadata, read without opening it as a store (StoreFile::readMetadata).
  [[nodiscard]] static Expected<StoreMetadata> metadataForPersistentStore(
      const std::filesystem::path& path, std::chrono::milliseconds busyTimeout = std::chrono::seconds(10));

private:
  std::shared_ptr<const ManagedObjectModel> model_;
  std::unique_ptr<PersistentStore> store_;
  Uuid storeIdentifier_;
  mutable std::mutex lentServicesMutex_;
  std::any lentServices_;
};

}  // namespace tessivane
