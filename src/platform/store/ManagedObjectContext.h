// ManagedObjectContext - a scratch pad of stored objects: inserts, changes, faults, and the save that
// writes them in one transaction.
//
// A main-queue context is confined to the thread that uses it (the main thread); it owns its objects.
// Invariants:
//   1. One object per ID (uniquing): every path to a row of the store answers the same object,
//      valid until the context is destroyed.
//   2. A save writes all of the context's changes or none; after a failed save the context still
//      holds every unsaved change, so the save can be retried.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchResult.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class PersistentStore;
class PersistentStoreCoordinator;

class ManagedObjectContext {
public:
  enum class ConcurrencyType { mainQueue };

  explicit ManagedObjectContext(ConcurrencyType type = ConcurrencyType::mainQueue);
  ~ManagedObjectContext();
  ManagedObjectContext(const ManagedObjectContext&) = delete;
  ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

  ConcurrencyType concurrencyType() const { return type_; }
  void setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator);
  PersistentStoreCoordinator* persistentStoreCoordinator() const { return coordinator_.get(); }

  // A new object of the named entity with its attribute defaults, and a permanent ID. An unknown
  // entity or a read-only store is an error.
  [[nodiscard]] Expected<ManagedObject*> insertNewObjectForEntityForName(std::string_view entityName);
  // The same, as the entity's class T; an error when the entity's objects are not T.
  template <typename T>
  [[nodiscard]] Expected<T*> insertNewObject(std::string_view entityName) {
    Expected<ManagedObject*> object = insertNewObjectForEntityForName(entityName);
    if (!object) return unexpected(object.error());
    if (T* typed = dynamic_cast<T*>(*object)) return typed;
    return unexpected(classMismatch(entityName));
  }

  // Fetches answer what the context would see if its pending changes were saved (store rows, minus
  // the rows of changed objects, plus the inserted and changed objects that match in memory; order,
  // offset and limit after that merge). An unknown entity, key or sort key, a predicate value of the
  // wrong kind or a property that cannot be fetched is an error.
  //
  // The result of the request's result type.
  [[nodiscard]] Expected<FetchResult> execute(const FetchRequest& request);
  // The matching objects (faults unless the request says otherwise; registered objects as they are),
  // whatever the request's result type.
  [[nodiscard]] Expected<ObjectList> executeFetchRequest(const FetchRequest& request);
  [[nodiscard]] Expected<std::vector<ManagedObjectID>> executeFetchRequestForObjectIDs(const FetchRequest& request);
  [[nodiscard]] Expected<std::vector<FetchedDictionary>> executeFetchRequestForDictionaries(const FetchRequest& request);
  // The number of matching objects, without making objects.
  [[nodiscard]] Expected<std::size_t> countForFetchRequest(const FetchRequest& request);
  // Runs the fetch later on the context's queue (the main queue) and hands the result to completion
  // there. Nothing runs when the context is gone by then.
  void executeAsynchronousFetchRequest(FetchRequest request, std::function<void(Expected<FetchResult>)> completion);
  // The object of id: registered, or a new fault without reading the store; nullptr for an ID of
  // another store.
  ManagedObject* objectWithID(const ManagedObjectID& id);
  // The object of id with its row loaded; an error when the store has no such object.
  [[nodiscard]] Expected<ManagedObject*> existingObjectWithID(const ManagedObjectID& id);
  // The registered object of id, or nullptr; never reads the store.
  ManagedObject* objectRegisteredForID(const ManagedObjectID& id) const;

  // Writes every change in one transaction (invariant 2). Objects that miss a required value fail
  // the save with an error naming object and key.
  [[nodiscard]] Expected<void> save();

  bool hasChanges() const;
  ObjectList registeredObjects() const;
  const ObjectList& insertedObjects() const { return inserted_; }
  const ObjectList& updatedObjects() const { return updated_; }

private:
  friend class ManagedObject;
  friend class FetchRequestExecution;

  struct ObjectKey {
    const EntityDescription* root;
    std::int64_t primaryKey;
    friend bool operator==(const ObjectKey&, const ObjectKey&) = default;
  };
  struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& key) const noexcept {
      return std::hash<std::int64_t>{}(key.primaryKey) ^ std::hash<const void*>{}(key.root);
    }
  };
  // A pending change of a many-to-many join row: (owner side relationship, owner key, member key).
  using JoinKey = std::tuple<const RelationshipDescription*, std::int64_t, std::int64_t>;

  [[nodiscard]] Expected<PersistentStore*> store() const;
  Error classMismatch(std::string_view entityName) const;
  // The registered object of the row, or a new fault for it (invariant 1).
  ManagedObject& registeredObject(const EntityDescription& entity, std::int64_t primaryKey);
  ManagedObject* findRegistered(const EntityDescription& entity, std::int64_t primaryKey) const;

  // Called by objects.
  [[nodiscard]] Expected<void> fulfillFault(ManagedObject& object);
  [[nodiscard]] Expected<ManagedObject*> objectForKey(const EntityDescription& entity, std::int64_t primaryKey);
  [[nodiscard]] Expected<ObjectList> destinations(const RelationshipDescription& relationship, std::int64_t ownerKey);
  void noteUpdated(ManagedObject& object);
  void noteJoinChange(const RelationshipDescription& relationship, const ManagedObject& owner,
                      const ManagedObject& member, bool linked);

  [[nodiscard]] Expected<void> validateForSave() const;
  std::vector<std::int64_t> toOneKeysOf(const ManagedObject& object) const;
  void didSave();

  ConcurrencyType type_;
  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  std::unordered_map<ObjectKey, std::unique_ptr<ManagedObject>, ObjectKeyHash> registered_;
  ObjectList inserted_;
  ObjectList updated_;
  std::map<JoinKey, bool> joinChanges_;  // true: link, false: unlink
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);  // asynchronous work holds it weakly
};

}  // namespace tessivane
