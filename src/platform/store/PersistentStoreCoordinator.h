// PersistentStoreCoordinator - joins a model to its store and resolves object IDs and their URIs.
//
// Thread-safe once its store is added; shared (by std::shared_ptr) by the contexts that use it.
// A coordinator has one store; a read-only coordinator's contexts fetch and fault but never save.
#pragma once

#include <filesystem>
#include <memory>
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

  // The ID a URI names, or nothing: a malformed URI, another store's URI or an unknown entity.
  std::optional<ManagedObjectID> managedObjectIDForURIRepresentation(std::string_view uri) const;

  // A store file's metadata, read without opening it as a store.
  [[nodiscard]] static Expected<StoreMetadata> metadataForPersistentStore(
      const std::filesystem::path& path, std::chrono::milliseconds busyTimeout = std::chrono::seconds(10));

private:
  std::shared_ptr<const ManagedObjectModel> model_;
  std::unique_ptr<PersistentStore> store_;
};

}  // namespace tessivane
