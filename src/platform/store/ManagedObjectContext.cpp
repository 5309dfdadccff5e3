// ManagedObjectContext - a scratch pad of stored objects: inserts, changes, faults and saves.
#include "platform/store/ManagedObjectContext.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/FetchRequestExecution.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/RowCodec.h"
#include "platform/store/StoreSchema.h"
#include "platform/observe/NotificationCenter.h"

namespace tessivane {

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type, MainQueue* mainQueue) : type_(type) {
  MainQueue& main = mainQueue != nullptr ? *mainQueue : MainQueue::shared();
  queue_ = type == ConcurrencyType::mainQueue ? ContextQueue::makeMain(main) : ContextQueue::makePrivate(main);
}

ManagedObjectContext::~ManagedObjectContext() { discardUnsavedInserts(); }

void ManagedObjectContext::discardUnsavedInserts() {
  ObjectList inserted;
  inserted.swap(inserted_);
  for (const ManagedObject* object : inserted) pendingObjects_.remove(object->entity().rootEntity(), object->primaryKey_);
  for (ManagedObject* object : inserted) object->didDiscardUnsavedInsert();
}

void ManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator) {
  coordinator_ = std::move(coordinator);
  entitiesOfModel_.clear();
}

void ManagedObjectContext::setParentContext(ManagedObjectContext* parent) {
  parent_ = parent;
  coordinator_ = parent != nullptr ? parent->coordinator_ : nullptr;
  entitiesOfModel_.clear();
}

Expected<PersistentStore*> ManagedObjectContext::store() const {
  if (coordinator_ == nullptr || coordinator_->persistentStore() == nullptr)
    return unexpected(Error::unsupported("the context has no store: set a coordinator with a store first"));
  return coordinator_->persistentStore();
}

Expected<std::shared_ptr<const void>> ManagedObjectContext::storeDerivedValue(
    std::string_view entityName, const std::string& key,
    const std::function<Expected<PersistentStore::DerivedValue>()>& derive) {
  Expected<PersistentStore*> persistentStore = store();
  if (!persistentStore) return unexpected(persistentStore.error());
  Expected<const EntityDescription*> entity = (*persistentStore)->model().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  Expected<PendingReferences> pending = pendingReferencesFromHereUp((*entity)->rootEntity());
  if (!pending) return unexpected(pending.error());
  if (pending->changed.empty() && pending->deleted.empty()) return (*persistentStore)->derivedValue(key, derive);
  Expected<PersistentStore::DerivedValue> own = derive();
  if (!own) return unexpected(own.error());
  return std::move(own->value);
}

Error ManagedObjectContext::classMismatch(std::string_view entityName) const {
  return Error::internal(fmt::format("objects of entity {} are not of the class asked for", entityName));
}

Expected<ManagedObject*> ManagedObjectContext::insertNewObjectForEntityForName(std::string_view entityName) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<const EntityDescription*> entity = coordinator_->managedObjectModel().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  return insertNewObjectOfModelEntity(**store, **entity);
}

Expected<ManagedObject*> ManagedObjectContext::insertNewObjectForEntity(const EntityDescription& entity) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  if (!isEntityOfModel(entity))
    return unexpected(Error::invalidArgument(fmt::format("the entity {} is not of the context's model", entity.name())));
  return insertNewObjectOfModelEntity(**store, entity);
}

bool ManagedObjectContext::isEntityOfModel(const EntityDescription& entity) {
  if (std::ranges::find(entitiesOfModel_, &entity) != entitiesOfModel_.end()) return true;
  if (coordinator_->managedObjectModel().entity(entity.name()) != &entity) return false;
  entitiesOfModel_.push_back(&entity);
  return true;
}

Expected<void> ManagedObjectContext::reserveConsecutiveKeys(std::string_view entityName, std::int64_t count) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<const EntityDescription*> entity = coordinator_->managedObjectModel().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  Expected<std::int64_t> first = (*store)->reservePrimaryKeys(**entity, count);
  if (!first) return unexpected(first.error());
  const ConsecutiveKeys keys{&(*entity)->rootEntity(), *store, *first, *first + count};
  if (auto held = std::ranges::find(consecutiveKeys_, keys.root, &ConsecutiveKeys::root); held != consecutiveKeys_.end())
    *held = keys;
  else
    consecutiveKeys_.push_back(keys);
  return {};
}

Expected<std::int64_t> ManagedObjectContext::newPrimaryKey(PersistentStore& store, const EntityDescription& entity) {
  auto held = std::ranges::find(consecutiveKeys_, &entity.rootEntity(), &ConsecutiveKeys::root);
  if (held == consecutiveKeys_.end() || held->store != &store || held->next == held->end)
    return store.reservePrimaryKey(entity);
  return held->next++;
}

Expected<ManagedObject*> ManagedObjectContext::insertNewObjectOfModelEntity(PersistentStore& store,
                                                                           const EntityDescription& entity) {
  Expected<std::int64_t> primaryKey = newPrimaryKey(store, entity);
  if (!primaryKey) return unexpected(primaryKey.error());
  std::unique_ptr<ManagedObject> object =
      entity.makeObject(ManagedObjectInit(entity, *this, *primaryKey, /*withValueRoom=*/true));
  object->becomeInserted();
  ManagedObject* inserted = &adopt(ObjectKey{&entity.rootEntity(), *primaryKey}, std::move(object));
  listPending(inserted_, *inserted);
  inserted->awakeFromInsert();
  return inserted;
}

void ManagedObjectContext::reserveForInsertedObjects(std::size_t count) {
  registered_.reserveInRuns(count);
  inserted_.reserve(inserted_.size() + count);
  prepareMemoryForInsertedObjects();
}

void ManagedObjectContext::prepareMemoryForInsertedObjects() { objectBlocks_.prepareBlocksAhead(); }

Expected<std::vector<ManagedObjectID>> ManagedObjectContext::insertObjectsInBulk(std::string_view entityName,
                                                                                std::size_t count,
                                                                                const BulkFill& fill) {
  if (parent_ != nullptr)
    return unexpected(Error::unsupported("a child context inserts through its parent: bulk inserts need a context on the store"));
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<const EntityDescription*> entity = coordinator_->managedObjectModel().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  const Uuid& storeIdentifier = (*store)->identifier();
  Expected<std::vector<std::int64_t>> keys =
      (*store)->insertRows(**entity, count, [&](std::size_t index, BulkObjectValues& row) -> Expected<void> {
        auto rowError = [&](const Error& error) {
          return unexpected(error.withContext(fmt::format("row {} of a bulk insert; nothing was inserted", index)));
        };
        if (Expected<void> filled = fill(index, row); !filled) return rowError(filled.error());
        for (const std::optional<ManagedObjectID>& destination : row.destinations())
          if (destination && destination->storeIdentifier() != storeIdentifier)
            return rowError(Error::invalidArgument(
                fmt::format("{}: the destination belongs to another store", destination->uriRepresentation())));
        for (const BulkObjectValues::Member& member : row.members())
          if (member.object.storeIdentifier() != storeIdentifier)
            return rowError(Error::invalidArgument(
                fmt::format("{}: the member belongs to another store", member.object.uriRepresentation())));
        if (Expected<void> valid = row.validate(); !valid) return rowError(valid.error());
        return {};
      });
  if (!keys) return unexpected(keys.error());
  std::vector<ManagedObjectID> ids;
  ids.reserve(keys->size());
  for (std::int64_t key : *keys) ids.emplace_back(storeIdentifier, **entity, key);
  return ids;
}

ManagedObject* ManagedObjectContext::findRegistered(const EntityDescription& entity, std::int64_t primaryKey) const {
  return registered_.find(ObjectKey{&entity.rootEntity(), primaryKey});
}

ManagedObject& ManagedObjectContext::registeredObject(const EntityDescription& entity, std::int64_t primaryKey) {
  const ObjectKey key{&entity.rootEntity(), primaryKey};
  if (ManagedObject* registered = registered_.find(key)) return *registered;
  // Made before its entry: an entry's place holds only until the table changes.
  return adopt(key, entity.makeObject(ManagedObjectInit(entity, *this, primaryKey)));
}

ManagedObject& ManagedObjectContext::adopt(const ObjectKey& key, std::unique_ptr<ManagedObject> object) {
  ManagedObject& adopted = *object;
  if (adopted.hearsMergedChanges()) mergeListeners_.push_back(&adopted);
  registered_.tryEmplace(key).first->object = std::move(object);
  return adopted;
}

Expected<FetchResult> ManagedObjectContext::execute(const FetchRequest& request) {
  return FetchRequestExecution(*this, request).run();
}

namespace {

template <typename T>
Expected<T> fetchAs(ManagedObjectContext& context, FetchRequest request, FetchRequest::ResultType type) {
  request.resultType = type;
  Expected<FetchResult> result = context.execute(request);
  if (!result) return unexpected(result.error());
  return std::get<T>(std::move(*result));
}

}  // namespace

Expected<ObjectList> ManagedObjectContext::executeFetchRequest(const FetchRequest& request) {
  return fetchAs<ObjectList>(*this, request, FetchRequest::ResultType::managedObject);
}

Expected<std::vector<ManagedObjectID>> ManagedObjectContext::executeFetchRequestForObjectIDs(const FetchRequest& request) {
  return fetchAs<std::vector<ManagedObjectID>>(*this, request, FetchRequest::ResultType::managedObjectID);
}

Expected<std::vector<FetchedDictionary>> ManagedObjectContext::executeFetchRequestForDictionaries(
    const FetchRequest& request) {
  return fetchAs<std::vector<FetchedDictionary>>(*this, request, FetchRequest::ResultType::dictionary);
}

Expected<std::size_t> ManagedObjectContext::countForFetchRequest(const FetchRequest& request) {
  return fetchAs<std::size_t>(*this, request, FetchRequest::ResultType::count);
}

Expected<std::vector<ManagedObjectID>> ManagedObjectContext::executeBatchDeleteRequest(const BatchDeleteRequest& request) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  return (*store)->batchDelete(request.objectIDs);
}

void ManagedObjectContext::executeAsynchronousFetchRequest(FetchRequest request,
                                                           std::function<void(Expected<FetchResult>)> completion) {
  MainQueue::shared().post([this, alive = std::weak_ptr<int>(lifetime_), request = std::move(request),
                            completion = std::move(completion)] {
    if (alive.expired()) return;
    completion(execute(request));
  });
}

ManagedObject* ManagedObjectContext::objectWithID(const ManagedObjectID& id) {
  Expected<PersistentStore*> store = this->store();
  if (!store || (*store)->identifier() != id.storeIdentifier()) return nullptr;
  return &registeredObject(id.entity(), id.primaryKey());
}

ManagedObject* ManagedObjectContext::objectRegisteredForID(const ManagedObjectID& id) const {
  Expected<PersistentStore*> store = this->store();
  if (!store || (*store)->identifier() != id.storeIdentifier()) return nullptr;
  return findRegistered(id.entity(), id.primaryKey());
}

Expected<ManagedObject*> ManagedObjectContext::existingObjectWithID(const ManagedObjectID& id) {
  ManagedObject* object = objectWithID(id);
  if (object == nullptr)
    return unexpected(Error::notFound(fmt::format("{}: the object belongs to another store", id.uriRepresentation())));
  if (Expected<void> loaded = object->fulfillFault(); !loaded) return unexpected(loaded.error());
  return object;
}

Expected<void> ManagedObjectContext::fulfillFault(ManagedObject& object) {
  // The object's own registration is a fault (possibly already marked deleted, when a cascade or a
  // nullify reaches it), so its values come from the parent or the store.
  Expected<ObjectState> state = ancestorsHoldPending(object.entity(), object.primaryKey_)
                                    ? stateFromParent(object.entity(), object.primaryKey_)
                                    : storedState(object.entity(), object.primaryKey_);
  if (!state) return unexpected(state.error());
  takeState(object, std::move(*state));
  object.awakeFromFetch();
  return {};
}

Expected<void> ManagedObjectContext::fulfillFaults(const ObjectList& objects) {
  ObjectList faults;
  std::unordered_set<const ManagedObject*> seen;
  for (ManagedObject* object : objects)
    if (object->isFault_ && seen.insert(object).second) faults.push_back(object);
  if (faults.empty()) return {};
  ObjectList heldAbove, stored;
  for (ManagedObject* object : faults)
    (ancestorsHoldPending(object->entity(), object->primaryKey_) ? heldAbove : stored).push_back(object);
  if (!stored.empty())
    if (Expected<void> loaded = fulfillFaultsFromStore(stored); !loaded) return loaded;
  if (!heldAbove.empty())
    if (Expected<void> loaded = fulfillFaultsFromParent(heldAbove); !loaded) return loaded;
  for (ManagedObject* object : faults)  // rows that are gone: the single load names the error
    if (Expected<void> single = object->fulfillFault(); !single) return single;
  return {};
}

Expected<void> ManagedObjectContext::fulfillFaultsFromStore(const ObjectList& faults) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  std::unordered_map<const EntityDescription*, std::vector<std::int64_t>> keysByEntity;
  for (const ManagedObject* object : faults) keysByEntity[&object->entity()].push_back(object->primaryKey_);
  for (const auto& [entity, keys] : keysByEntity) {
    Expected<std::vector<PersistentStore::Row>> rows = (*store)->fetchRows(*entity, keys);
    if (!rows) return unexpected(rows.error());
    for (PersistentStore::Row& row : *rows) {
      ManagedObject* object = findRegistered(*entity, row.primaryKey);
      if (object != nullptr && object->isFault_) fulfillFaultFromRow(*object, std::move(row));
    }
  }
  return {};
}

// One call on the parent's queue for every fault held unsaved above (see invariant 5); a state the
// parent cannot give is left for the single load to report. The rows the parent would read from the
// store (held neither by it nor above it any more) are read in one statement per entity, as stateOf
// would read them one by one.
Expected<void> ManagedObjectContext::fulfillFaultsFromParent(const ObjectList& faults) {
  std::vector<std::optional<ObjectState>> states(faults.size());
  Expected<void> asked = parent_->performAndWait([&] {
    ManagedObjectContext& parent = *parent_;
    std::unordered_map<const EntityDescription*, std::vector<std::size_t>> storedByEntity;
    for (std::size_t i = 0; i < faults.size(); ++i) {
      const ManagedObject* registered = parent.findRegistered(faults[i]->entity(), faults[i]->primaryKey_);
      const bool answeredAbove = registered != nullptr && (registered->isDeleted_ || !registered->isFault_);
      if (!answeredAbove && !parent.ancestorsHoldPending(faults[i]->entity(), faults[i]->primaryKey_)) {
        storedByEntity[&faults[i]->entity()].push_back(i);
      } else if (Expected<ObjectState> state = parent.stateOf(faults[i]->entity(), faults[i]->primaryKey_)) {
        states[i] = std::move(*state);
      }
    }
    Expected<PersistentStore*> store = parent.store();
    if (!store) return;
    for (const auto& [entity, positions] : storedByEntity) {
      std::vector<std::int64_t> keys;
      keys.reserve(positions.size());
      for (std::size_t i : positions) keys.push_back(faults[i]->primaryKey_);
      Expected<std::vector<PersistentStore::Row>> rows = (*store)->fetchRows(*entity, keys);
      if (!rows) continue;
      std::unordered_map<std::int64_t, std::size_t> positionOfKey;
      for (std::size_t i : positions) positionOfKey.emplace(faults[i]->primaryKey_, i);
      for (PersistentStore::Row& row : *rows)
        if (auto found = positionOfKey.find(row.primaryKey); found != positionOfKey.end())
          states[found->second] = stateOfRow(std::move(row));
    }
  });
  if (!asked) return asked;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    if (!states[i] || !faults[i]->isFault_) continue;
    takeState(*faults[i], std::move(*states[i]));
    faults[i]->awakeFromFetch();
  }
  return {};
}

// Runs on the parent's queue (see invariant 5).
Expected<ObjectState> ManagedObjectContext::stateFromParent(const EntityDescription& entity, std::int64_t primaryKey) {
  Expected<ObjectState> state = unexpected(Error::internal("the parent context did not answer"));
  Expected<void> asked = parent_->performAndWait([&] { state = parent_->stateOf(entity, primaryKey); });
  if (!asked) return unexpected(asked.error());
  return state;
}

// The values this context sees for a row: its own loaded object's, an ancestor's, or the store's.
Expected<ObjectState> ManagedObjectContext::stateOf(const EntityDescription& entity, std::int64_t primaryKey) {
  if (ManagedObject* registered = findRegistered(entity, primaryKey)) {
    if (registered->isDeleted_)
      return unexpected(Error::notFound(
          fmt::format("{}: the object is deleted", registered->objectID().uriRepresentation())));
    if (!registered->isFault_) {
      // A child sees the values as the object would save them now.
      for (const AttributeDescription* attribute : registered->entity().attributes())
        registered->willAccessValueForKey(attribute->name());
      return stateOfLoaded(*registered);
    }
  }
  if (ancestorsHoldPending(entity, primaryKey)) return stateFromParent(entity, primaryKey);
  return storedState(entity, primaryKey);
}

Expected<ObjectState> ManagedObjectContext::storedState(const EntityDescription& entity, std::int64_t primaryKey) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::optional<PersistentStore::Row>> row = (*store)->fetchRow(entity, primaryKey);
  if (!row) return unexpected(row.error());
  if (!row->has_value())
    return unexpected(Error::notFound(fmt::format("{}: the object does not exist in the store",
                                                  ManagedObjectID((*store)->identifier(), entity, primaryKey).uriRepresentation())));
  return stateOfRow(std::move(**row));
}

ObjectState ManagedObjectContext::stateOfRow(PersistentStore::Row row) {
  ObjectState state{row.version, std::move(row.attributes), {}, {}};
  state.toOnes.resize(row.toOneKeys.size());
  state.toManys.resize(row.toOneKeys.size());
  for (std::size_t i = 0; i < row.toOneKeys.size(); ++i) state.toOnes[i].primaryKey = row.toOneKeys[i];
  return state;
}

void ManagedObjectContext::fulfillFaultFromRow(ManagedObject& object, PersistentStore::Row row) {
  takeState(object, stateOfRow(std::move(row)));
  object.awakeFromFetch();
}

ObjectState ManagedObjectContext::stateOfLoaded(const ManagedObject& object) const {
  ObjectState state{object.rowVersion_, object.attributes_.copy(), {}, {}};
  state.toOnes.resize(object.relationships_.size());
  state.toManys.resize(object.relationships_.size());
  for (std::size_t i = 0; i < object.relationships_.size(); ++i) {
    const ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    if (slot.object != nullptr)
      state.toOnes[i] = {&slot.object->entity(), slot.object->primaryKey_};
    else
      state.toOnes[i].primaryKey = slot.unresolvedKey;
    if (slot.members == nullptr) continue;
    std::vector<ObjectReference>& members = state.toManys[i].emplace();
    for (const ManagedObject* member : slot.members->list()) members.push_back({&member->entity(), member->primaryKey_});
  }
  return state;
}

// The members that joined the fault's unread sets (ManagedObject::joinInverse) stay with it.
void ManagedObjectContext::takeState(ManagedObject& object, ObjectState state) {
  std::vector<std::unique_ptr<ToManyMembers>> joinedUnread(object.relationships_.size());
  for (std::size_t i = 0; i < joinedUnread.size(); ++i) joinedUnread[i] = std::move(object.relationships_[i].joinedUnread);
  object.rowVersion_ = state.version;
  object.attributes_.assign(std::move(state.attributes));
  object.relationships_.makeEmpty(object.entity().relationships().size());
  for (std::size_t i = 0; i < state.toOnes.size(); ++i) {
    ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    if (state.toOnes[i].entity != nullptr)
      slot.object = objectForReference(state.toOnes[i]);
    else
      slot.unresolvedKey = state.toOnes[i].primaryKey;
    if (!state.toManys[i]) continue;
    ObjectList members;
    members.reserve(state.toManys[i]->size());
    for (const ObjectReference& member : *state.toManys[i]) members.push_back(objectForReference(member));
    slot.members = std::make_unique<ToManyMembers>(std::move(members));
  }
  for (std::size_t i = 0; i < joinedUnread.size(); ++i) {
    if (joinedUnread[i] == nullptr) continue;
    ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    if (slot.members == nullptr) {
      slot.joinedUnread = std::move(joinedUnread[i]);
      continue;
    }
    for (ManagedObject* member : joinedUnread[i]->list()) slot.members->insert(member);
  }
  object.isFault_ = false;
}

// Requires: reference.entity, or key 0.
ManagedObject* ManagedObjectContext::objectForReference(const ObjectReference& reference) {
  if (reference.primaryKey == 0) return nullptr;
  return &registeredObject(*reference.entity, reference.primaryKey);
}

Expected<ManagedObject*> ManagedObjectContext::objectForKey(const EntityDescription& entity, std::int64_t primaryKey) {
  if (ManagedObject* registered = findRegistered(entity, primaryKey)) return registered;
  if (entity.subEntities().empty()) return &registeredObject(entity, primaryKey);
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::optional<const EntityDescription*>> exact = (*store)->entityOfRow(entity, primaryKey);
  if (!exact) return unexpected(exact.error());
  if (!exact->has_value())
    return unexpected(Error::notFound(fmt::format("{}: no {} with key {}", (*store)->path().string(), entity.name(), primaryKey)));
  return &registeredObject(***exact, primaryKey);
}

Expected<ObjectList> ManagedObjectContext::destinations(const RelationshipDescription& relationship, std::int64_t ownerKey) {
  Expected<std::vector<ObjectReference>> references = memberReferences(relationship, relationship.entity(), ownerKey);
  if (!references) return unexpected(references.error());
  ObjectList objects;
  objects.reserve(references->size());
  for (const ObjectReference& reference : *references) objects.push_back(objectForReference(reference));
  return objects;
}

Expected<void> ManagedObjectContext::loadMembers(const ObjectList& objects, std::string_view key) {
  std::unordered_map<const RelationshipDescription*, ObjectList> ownersByRelationship;
  std::unordered_set<const ManagedObject*> seen;
  for (ManagedObject* object : objects) {
    if (object == nullptr || object->isFault_ || object->isInserted_ || !seen.insert(object).second) continue;
    const RelationshipDescription* relationship = object->entity().relationship(key);
    if (relationship == nullptr || !relationship->isToMany() || object->relationships_[relationship->index()].members)
      continue;
    ownersByRelationship[relationship].push_back(object);
  }
  for (const auto& [relationship, owners] : ownersByRelationship) {
    std::vector<ObjectReference> references;
    references.reserve(owners.size());
    for (const ManagedObject* owner : owners) references.push_back({&owner->entity(), owner->primaryKey_});
    Expected<MembersByOwner> members = memberReferencesOfOwners(*relationship, references);
    if (!members) return unexpected(members.error());
    for (ManagedObject* owner : owners) {
      ObjectList list;
      if (auto found = members->find(owner->primaryKey_); found != members->end()) {
        list.reserve(found->second.size());
        for (const ObjectReference& member : found->second) list.push_back(objectForReference(member));
      }
      owner->takeStoredMembers(*relationship, std::move(list));
    }
  }
  return {};
}

// As memberReferences, for many owners of one relationship at once.
Expected<ManagedObjectContext::MembersByOwner> ManagedObjectContext::memberReferencesOfOwners(
    const RelationshipDescription& relationship, const std::vector<ObjectReference>& owners) {
  MembersByOwner members;
  std::vector<ObjectReference> above;
  for (const ObjectReference& owner : owners) {
    const ManagedObject* registered = findRegistered(*owner.entity, owner.primaryKey);
    if (registered != nullptr && !registered->isFault_) {
      if (const auto& loaded = registered->relationships_[relationship.index()].members) {
        std::vector<ObjectReference>& list = members[owner.primaryKey];
        for (const ManagedObject* member : loaded->list()) list.push_back({&member->entity(), member->primaryKey_});
        continue;
      }
    }
    above.push_back(owner);
  }
  if (above.empty()) return members;
  Expected<MembersByOwner> answer = memberReferencesOfOwnersAbove(relationship, above);
  if (!answer) return answer;
  for (const ObjectReference& owner : above)
    if (const ManagedObject* registered = findRegistered(*owner.entity, owner.primaryKey))
      addJoinedUnread(registered->membersJoinedUnread(relationship), (*answer)[owner.primaryKey]);
  members.merge(*answer);
  return members;
}

// The members of the owners as the ancestors hold them unsaved, else as the store lists them: a
// change of an owner's members (an inverse set, a join, a nullified or cascaded deletion) changes
// the owner too, so an owner no ancestor holds unsaved has its stored members.
Expected<ManagedObjectContext::MembersByOwner> ManagedObjectContext::memberReferencesOfOwnersAbove(
    const RelationshipDescription& relationship, const std::vector<ObjectReference>& above) {
  std::vector<ObjectReference> heldAbove;
  std::vector<std::int64_t> keys;
  for (const ObjectReference& owner : above) {
    if (ancestorsHoldPending(*owner.entity, owner.primaryKey))
      heldAbove.push_back(owner);
    else
      keys.push_back(owner.primaryKey);
  }
  MembersByOwner members;
  if (!heldAbove.empty()) {
    Expected<MembersByOwner> answer = unexpected(Error::internal("the parent context did not answer"));
    Expected<void> asked =
        parent_->performAndWait([&] { answer = parent_->memberReferencesOfOwners(relationship, heldAbove); });
    if (!asked) return unexpected(asked.error());
    if (!answer) return answer;
    members = std::move(*answer);
  }
  if (keys.empty()) return members;
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::vector<PersistentStore::OwnedReference>> rows = (*store)->fetchDestinationsOfOwners(relationship, keys);
  if (!rows) return unexpected(rows.error());
  for (const PersistentStore::OwnedReference& row : *rows)
    members[row.ownerKey].push_back({row.destination.entity, row.destination.primaryKey});
  return members;
}

// The members this context sees: its own loaded set's, an ancestor's, or the store's.
Expected<std::vector<ObjectReference>> ManagedObjectContext::memberReferences(const RelationshipDescription& relationship,
                                                                               const EntityDescription& ownerEntity,
                                                                               std::int64_t ownerKey) {
  if (const ManagedObject* owner = findRegistered(ownerEntity, ownerKey); owner != nullptr && !owner->isFault_) {
    if (const auto& members = owner->relationships_[relationship.index()].members) {
      std::vector<ObjectReference> references;
      for (const ManagedObject* member : members->list()) references.push_back({&member->entity(), member->primaryKey_});
      return references;
    }
  }
  Expected<std::vector<ObjectReference>> references = memberReferencesAbove(relationship, ownerEntity, ownerKey);
  if (!references) return references;
  if (const ManagedObject* owner = findRegistered(ownerEntity, ownerKey))
    addJoinedUnread(owner->membersJoinedUnread(relationship), *references);
  return references;
}

// Adds the objects that joined an unread set in this context to the references read above it.
void ManagedObjectContext::addJoinedUnread(const ToManyMembers* joined, std::vector<ObjectReference>& references) {
  if (joined == nullptr) return;
  std::unordered_set<std::int64_t> known;
  for (const ObjectReference& reference : references) known.insert(reference.primaryKey);
  for (const ManagedObject* member : joined->list())
    if (known.insert(member->primaryKey_).second) references.push_back({&member->entity(), member->primaryKey_});
}

// The members the ancestors hold unsaved, else the store's (see memberReferencesOfOwnersAbove).
Expected<std::vector<ObjectReference>> ManagedObjectContext::memberReferencesAbove(
    const RelationshipDescription& relationship, const EntityDescription& ownerEntity, std::int64_t ownerKey) {
  if (ancestorsHoldPending(ownerEntity, ownerKey)) {
    Expected<std::vector<ObjectReference>> answer = unexpected(Error::internal("the parent context did not answer"));
    Expected<void> asked =
        parent_->performAndWait([&] { answer = parent_->memberReferences(relationship, ownerEntity, ownerKey); });
    if (!asked) return unexpected(asked.error());
    return answer;
  }
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::vector<PersistentStore::RowReference>> rows = (*store)->fetchDestinations(relationship, ownerKey);
  if (!rows) return unexpected(rows.error());
  std::vector<ObjectReference> references;
  references.reserve(rows->size());
  for (const PersistentStore::RowReference& row : *rows) references.push_back({row.entity, row.primaryKey});
  return references;
}

void ManagedObjectContext::noteUpdated(ManagedObject& object) {
  if (writingChanges_ && (object.isInserted_ || object.isUpdated_))
    changesMadeWhileWriting_.changedListed.push_back(&object);
  if (object.isInserted_ || object.isUpdated_) return;
  object.isUpdated_ = true;
  listPending(updated_, object);
}

void ManagedObjectContext::noteJoinChange(const RelationshipDescription& relationship, const ManagedObject& owner,
                                          const ManagedObject& member, bool linked) {
  const RelationshipDescription& ownerSide = StoreSchema::joinOwnerSide(relationship);
  JoinKey key = &ownerSide == &relationship ? JoinKey{&ownerSide, owner.primaryKey_, member.primaryKey_}
                                            : JoinKey{&ownerSide, member.primaryKey_, owner.primaryKey_};
  if (writingChanges_) changesMadeWhileWriting_.joins.emplace_back(key, linked);
  recordJoinChange(key, linked);
}

void ManagedObjectContext::recordJoinChange(const JoinKey& key, bool linked) {
  auto [change, isNew] = joinChanges_.try_emplace(key, linked);
  if (!isNew && change->second != linked) joinChanges_.erase(change);  // linked, then unlinked again
}

// The failures are kept whole: the object may be gone by the time save() names it.
void ManagedObjectContext::noteAccessorFailure(const ManagedObject& object, std::string_view key, Error error) {
  const std::string uri = object.objectID().uriRepresentation();
  logError("store", fmt::format("{}: \"{}\" was not changed, and the next save will fail: {}", uri, key,
                                error.description()));
  accessorFailures_.push_back({uri, std::string(key), std::move(error)});
}

Expected<void> ManagedObjectContext::checkAccessorFailures() const {
  if (accessorFailures_.empty()) return {};
  std::vector<Error> failures;
  failures.reserve(accessorFailures_.size());
  for (const AccessorFailure& failure : accessorFailures_)
    failures.push_back(failure.error.withContext(fmt::format("{} \"{}\"", failure.objectURI, failure.key)));
  if (failures.size() == 1)
    return unexpected(failures.front().withContext("A change could not be made, so nothing was saved"));
  std::string summary =
      fmt::format("{} changes could not be made, so nothing was saved (rollback drops them)", failures.size());
  const std::int64_t code = failures.front().code();
  std::string domain = failures.front().domain();
  return unexpected(Error(std::move(domain), code, std::move(summary), std::move(failures)));
}

void ManagedObjectContext::noteReadError(Error error) {
  logError("store", error.description());
  lastReadError_ = std::move(error);
  ++readErrorCount_;
}

bool ManagedObjectContext::hasChanges() const {
  return !inserted_.empty() || !updated_.empty() || !deleted_.empty() || !joinChanges_.empty() ||
         !accessorFailures_.empty();
}

ObjectList ManagedObjectContext::registeredObjects() const {
  ObjectList objects;
  objects.reserve(registered_.size());
  for (const RegisteredObjects::Entry& entry : registered_) objects.push_back(entry.object.get());
  return objects;
}


// ---- deletion

Expected<void> ManagedObjectContext::deleteObject(ManagedObject* object) {
  if (object == nullptr) return unexpected(Error::invalidArgument("no object to delete"));
  if (object->context_ != this)
    return unexpected(Error::invalidArgument(
        fmt::format("{}: the object belongs to another context", object->objectID().uriRepresentation())));
  if (object->isDiscarded_ || object->isDeleted_)
    return unexpected(Error::invalidArgument(
        fmt::format("{}: the object is already deleted", object->objectID().uriRepresentation())));
  markDeleted(*object);
  return {};
}

void ManagedObjectContext::markDeleted(ManagedObject& object) {
  object.isDeleted_ = true;
  listPending(deleted_, object);
  pendingDeletions_.push_back(&object);
}

Expected<void> ManagedObjectContext::processPendingChanges() {
  while (!pendingDeletions_.empty()) {
    ObjectList batch;
    batch.swap(pendingDeletions_);
    for (ManagedObject* object : batch)
      if (Expected<void> applied = applyDeleteRules(*object); !applied) return applied;
  }
  return {};
}

// Deny and no-action links stay: the save checks deny, and no action is the caller's business.
Expected<void> ManagedObjectContext::applyDeleteRules(ManagedObject& object) {
  object.prepareForDeletion();
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    DeleteRule rule = relationship->deleteRule();
    if (rule == DeleteRule::deny || rule == DeleteRule::noAction) continue;
    Expected<ObjectList> destinations = destinationsOf(object, *relationship);
    if (!destinations) return unexpected(destinations.error());
    for (ManagedObject* destination : *destinations) {
      if (rule == DeleteRule::cascade && !destination->isDeleted_) markDeleted(*destination);
      Expected<void> detached = relationship->isToMany() ? object.removeMember(*relationship, destination)
                                                         : object.linkToOne(*relationship, nullptr);
      if (!detached) return detached;
    }
  }
  return {};
}

Expected<ObjectList> ManagedObjectContext::destinationsOf(ManagedObject& object, const RelationshipDescription& relationship) {
  if (relationship.isToMany()) {
    Expected<const ObjectList*> members = object.loadToMany(relationship);
    if (!members) return unexpected(members.error());
    return **members;
  }
  Expected<ManagedObject*> destination = object.resolveToOne(relationship);
  if (!destination) return unexpected(destination.error());
  return *destination == nullptr ? ObjectList() : ObjectList{*destination};
}

// ---- validation

// Each property an object holds in memory is checked by the object's validateValue: every stored
// property of an inserted object, the changed ones of an updated object. A to-one not yet resolved
// and a to-many whose members were never read come unchanged from the store and are left out.
Expected<void> ManagedObjectContext::validateForSave() {
  std::vector<Error> failures;
  auto validate = [&](const ManagedObject& object) {
    if (object.isDeleted_) return;
    const bool whole = object.isInserted_;
    for (const AttributeDescription* attribute : object.entity().attributes()) {
      if (attribute->isTransient() || (!whole && !object.isAttributeChanged(*attribute))) continue;
      if (Expected<void> valid = object.validateValue(attribute->name(), object.attributes_[attribute->index()]); !valid)
        failures.push_back(valid.error());
    }
    for (const RelationshipDescription* relationship : object.entity().relationships()) {
      if (!whole && !object.isRelationshipChanged(*relationship)) continue;
      const ManagedObject::RelationshipSlot& slot = object.relationships_[relationship->index()];
      PropertyValue value;
      if (relationship->isToMany()) {
        if (slot.members != nullptr) value = slot.members->list();
        else if (whole) value = ObjectList();
        else continue;
      } else if (slot.object != nullptr) {
        value = slot.object;
      } else if (slot.unresolvedKey != 0) {
        continue;
      }
      if (Expected<void> valid = object.validateValue(relationship->name(), value); !valid)
        failures.push_back(valid.error());
    }
  };
  for (const ManagedObject* object : inserted_) validate(*object);
  for (const ManagedObject* object : updated_) validate(*object);
  for (ManagedObject* object : deleted_)
    if (Expected<void> deletable = validateDeletion(*object); !deletable) failures.push_back(deletable.error());
  if (failures.empty()) return {};
  if (failures.size() == 1) return unexpected(failures.front());
  // The count is taken before the list moves into the error.
  std::string summary = fmt::format("{} objects failed validation; nothing was saved", failures.size());
  return unexpected(Error(std::string(Error::platformDomain), static_cast<std::int64_t>(Error::Code::invalidArgument),
                          std::move(summary), std::move(failures)));
}

Expected<void> ManagedObjectContext::validateDeletion(ManagedObject& object) {
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    if (relationship->deleteRule() != DeleteRule::deny) continue;
    Expected<ObjectList> destinations = destinationsOf(object, *relationship);
    if (!destinations) return unexpected(destinations.error());
    auto kept = std::count_if(destinations->begin(), destinations->end(), [](const ManagedObject* destination) {
      return !destination->isDeleted_;
    });
    if (kept > 0)
      return unexpected(Error::invalidArgument(fmt::format("{}: {} cannot be deleted while \"{}\" holds {} object(s)",
                                                           object.objectID().uriRepresentation(), object.entity().name(),
                                                           relationship->name(), kept)));
  }
  return {};
}

// ---- save

Expected<void> ManagedObjectContext::save() {
  if (writingChanges_) return askToSaveAgain(/*throughToStore=*/false);
  if (Expected<void> applied = checkAccessorFailures(); !applied) return applied;
  if (Expected<void> processed = processPendingChanges(); !processed) return processed;
  if (!hasChanges()) return {};
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  NotificationCenter::defaultCenter().post(std::string(willSaveNotification), this);
  callWillSave();
  if (Expected<void> processed = processPendingChanges(); !processed) return processed;
  if (Expected<void> valid = validateForSave(); !valid) return valid;
  // The IDs of a large save take long to gather: only a write past the parent or an observer uses them.
  const bool reportsChanges = (parent_ != nullptr && savesThroughToStore_) ||
                              NotificationCenter::defaultCenter().hasObserverFor(didSaveNotification, this);
  const ObjectIDChanges changes = reportsChanges ? savedChanges() : ObjectIDChanges{};
  ++savingDepth_;
  writingChanges_ = true;
  Expected<void> saved = parent_ == nullptr       ? saveToStore(**store)
                         : savesThroughToStore_ ? writeThroughParent(**store, changes)
                                                : pushToParent();
  writingChanges_ = false;
  if (!saved) {
    mergedRows_.clear();
    changesMadeWhileWriting_ = {};
    saveAgain_ = SaveAgain::no;
    endSaving();
    return saved;
  }
  ChangesMadeWhileWriting madeMeanwhile = setAsideChangesMadeWhileWriting();
  ObjectList written = inserted_;
  written.insert(written.end(), updated_.begin(), updated_.end());
  if (!deleted_.empty()) {
    std::unordered_set<const ManagedObject*> listed(written.begin(), written.end());
    for (ManagedObject* object : deleted_)
      if (!listed.contains(object)) written.push_back(object);
  }
  didSave();
  takeMergedValues();
  for (ManagedObject* object : written) object->didSave();
  keepChangesMadeWhileWriting(std::move(madeMeanwhile));
  postDidSave(changes);
  endSaving();
  return saveAgainIfAsked();
}

// Objects listed meanwhile leave the lists. Which properties of an object changed again while
// listed were the save's and which came later is not told apart (nor are an inserted object's
// changes tracked): the next save writes all of its row.
ManagedObjectContext::ChangesMadeWhileWriting ManagedObjectContext::setAsideChangesMadeWhileWriting() {
  ChangesMadeWhileWriting made = std::exchange(changesMadeWhileWriting_, {});
  std::unordered_set<const ManagedObject*> listedMeanwhile;
  const std::pair<ObjectList*, const ObjectList*> lists[] = {
      {&inserted_, &made.inserted}, {&updated_, &made.updated}, {&deleted_, &made.deleted}};
  for (const auto& [list, meanwhile] : lists) {
    if (meanwhile->empty()) continue;
    const std::unordered_set<const ManagedObject*> leaving(meanwhile->begin(), meanwhile->end());
    unlistPending(*list, [&](const ManagedObject* object) { return leaving.contains(object); });
    listedMeanwhile.insert(leaving.begin(), leaving.end());
  }
  std::unordered_set<const ManagedObject*> seen;
  std::erase_if(made.changedListed, [&](const ManagedObject* object) {
    return listedMeanwhile.contains(object) || !seen.insert(object).second;
  });
  return made;
}

void ManagedObjectContext::keepChangesMadeWhileWriting(ChangesMadeWhileWriting made) {
  for (ManagedObject* object : made.changedListed) {
    if (object->isDiscarded_ || object->isDeleted_) continue;
    const std::size_t attributeCount = object->entity().attributes().size();
    for (const AttributeDescription* attribute : object->entity().attributes())
      if (!attribute->isTransient()) object->changedProperties_.set(attribute->index());
    for (const RelationshipDescription* relationship : object->entity().relationships())
      if (!relationship->isToMany()) object->changedProperties_.set(attributeCount + relationship->index());
    object->keepCommittedValues();
    if (!object->isUpdated_) {
      object->isUpdated_ = true;
      listPending(updated_, *object);
    }
  }
  for (ManagedObject* object : made.inserted) listPending(inserted_, *object);
  for (ManagedObject* object : made.updated) listPending(updated_, *object);
  for (ManagedObject* object : made.deleted) listPending(deleted_, *object);
  for (const auto& [key, linked] : made.joins) recordJoinChange(key, linked);
}

Expected<void> ManagedObjectContext::saveThroughToStore() {
  if (writingChanges_) return askToSaveAgain(/*throughToStore=*/true);
  savesThroughToStore_ = true;
  wroteStoreThroughParent_ = false;
  Expected<void> saved = save();
  savesThroughToStore_ = false;
  wroteStoreThroughParent_ = false;
  return saved;
}

Expected<void> ManagedObjectContext::askToSaveAgain(bool throughToStore) {
  const SaveAgain asked = throughToStore ? SaveAgain::throughToStore : SaveAgain::toParent;
  saveAgain_ = std::max(saveAgain_, asked);
  return {};
}

// Runs once the outermost save has ended and the changes that children pushed in meanwhile are
// applied; a failure goes to the caller of the save under way, the one still waiting.
Expected<void> ManagedObjectContext::saveAgainIfAsked() {
  const SaveAgain asked = std::exchange(saveAgain_, SaveAgain::no);
  if (asked == SaveAgain::no) return {};
  if (savesThroughToStore_) {
    wroteStoreThroughParent_ = false;
    return save();
  }
  return asked == SaveAgain::throughToStore ? saveThroughToStore() : save();
}

// A deletion's hooks (files of deleted objects) act only in a context without a parent, so a
// deletion goes the ordinary way, as does a change of an object the root holds unsaved (its save
// would then meet a row newer than its own).
Expected<void> ManagedObjectContext::writeThroughParent(PersistentStore& store, const ObjectIDChanges& changes) {
  if (parent_->parent_ != nullptr || !deleted_.empty()) return pushToParent();
  // The rows are made and their archives encoded here, so that the parent's queue only writes them.
  StoreSave save = storeSave();
  store.encodeAhead(save.request);
  std::optional<Expected<void>> written;
  Expected<void> asked =
      parent_->performAndWait([&] { written = parent_->writeChildChanges(*this, store, save.request, changes); });
  if (!asked) return asked;
  if (written && *written) {
    wroteStoreThroughParent_ = true;
    return {};
  }
  if (written)
    logWarning("store", fmt::format("Changes written past the parent context go into it instead: {}",
                                    written->error().message()));
  mergedRows_.clear();
  return pushToParent();
}

std::optional<Expected<void>> ManagedObjectContext::writeChildChanges(ManagedObjectContext& child,
                                                                     PersistentStore& store,
                                                                     const PersistentStore::SaveRequest& request,
                                                                     const ObjectIDChanges& changes) {
  if (savingDepth_ > 0 || holdsPendingAnyChangedObjectOf(child)) return std::nullopt;
  NotificationCenter::defaultCenter().post(std::string(willSaveNotification), this);
  if (holdsPendingAnyChangedObjectOf(child)) return std::nullopt;
  if (Expected<void> written = store.save(request); !written) return written;
  mergeChanges(changes);
  postDidSave(changes);
  return Expected<void>{};
}

// The child's inserted objects have keys no other context has used; a join change marks both of
// its objects changed.
bool ManagedObjectContext::holdsPendingAnyChangedObjectOf(const ManagedObjectContext& child) const {
  if (pendingObjects_.empty()) return false;
  return std::ranges::any_of(child.updated_, [&](const ManagedObject* object) {
    return pendingObjects_.holds(object->entity().rootEntity(), object->primaryKey_);
  });
}

void ManagedObjectContext::endSaving() {
  if (--savingDepth_ > 0) return;
  std::vector<ObjectChanges> arrived = std::exchange(childChangesDuringSave_, {});
  for (ObjectChanges& changes : arrived) {
    if (Expected<void> applied = applyChildChangesNow(std::move(changes)); !applied)
      logError("ManagedObjectContext",
               fmt::format("Changes saved by a child context during a save were lost: {}", applied.error().description()));
  }
}

void ManagedObjectContext::callWillSave() {
  ObjectList objects = inserted_;
  for (ManagedObject* object : updated_)
    if (!object->isDeleted_) objects.push_back(object);  // a deleted one comes below, once
  for (ManagedObject* object : deleted_)
    if (!object->isInserted_) objects.push_back(object);
  for (ManagedObject* object : objects) object->willSave();
}

Expected<void> ManagedObjectContext::saveToStore(PersistentStore& store) {
  return store.save(storeSave().request);
}

ManagedObjectContext::StoreSave ManagedObjectContext::storeSave() {
  StoreSave save;
  PersistentStore::SaveRequest& request = save.request;
  request.inserts.reserve(inserted_.size());
  request.updates.reserve(updated_.size());
  // The to-one keys of all rows in one buffer, sized first: the rows point into it.
  std::size_t keyCount = 0;
  for (const ObjectList* list : {&inserted_, &updated_})
    for (const ManagedObject* object : *list) keyCount += object->relationships_.size();
  save.toOneKeys.resize(keyCount);
  std::span<std::int64_t> unusedKeys(save.toOneKeys);
  auto keysOf = [&](const ManagedObject& object) {
    std::span<std::int64_t> keys = unusedKeys.first(object.relationships_.size());
    unusedKeys = unusedKeys.subspan(keys.size());
    object.copyToOneKeys(keys);
    return std::span<const std::int64_t>(keys);
  };
  for (const ManagedObject* object : inserted_)
    if (!object->isDeleted_)
      request.inserts.push_back({&object->entity(), object->primaryKey_, 1, 0, object->attributes_.values(), keysOf(*object)});
  for (const ManagedObject* object : updated_)
    if (!object->isDeleted_ && !keepsStoredRow(*object))
      request.updates.push_back({&object->entity(), object->primaryKey_, object->rowVersion_ + 1, object->rowVersion_,
                                 object->attributes_.values(), keysOf(*object), &object->changedProperties_});
  for (const ManagedObject* object : deleted_)
    if (!object->isInserted_) request.deletes.push_back({&object->entity(), object->primaryKey_, 0, object->rowVersion_, {}, {}});
  for (const auto& [key, linked] : joinChanges_)
    request.joinChanges.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), linked});
  if (mergePolicy_ != MergePolicy::error)
    request.resolveConflict = [this](const PersistentStore::RowWrite& attempt, const PersistentStore::Row& stored) {
      return resolveConflict(attempt, stored);
    };
  return save;
}

bool ManagedObjectContext::keepsStoredRow(const ManagedObject& object) {
  if (!object.hasChangedProperties()) return false;
  for (const AttributeDescription* attribute : object.entity().attributes())
    if (object.isAttributeChanged(*attribute)) return false;
  for (const RelationshipDescription* relationship : object.entity().relationships())
    if (!relationship->isToMany() && object.isRelationshipChanged(*relationship)) return false;
  return true;
}

ObjectIDChanges ManagedObjectContext::savedChanges() const {
  ObjectIDChanges changes;
  changes.inserted.reserve(inserted_.size());
  changes.updated.reserve(updated_.size());
  for (const ManagedObject* object : inserted_)
    if (!object->isDeleted_) changes.inserted.push_back(object->objectID());
  for (const ManagedObject* object : updated_)
    if (!object->isDeleted_) changes.updated.push_back(object->objectID());
  for (const ManagedObject* object : deleted_)
    if (!object->isInserted_) changes.deleted.push_back(object->objectID());
  return changes;
}

// A child's objects keep the versions they were read at: only the root's save reaches the store.
void ManagedObjectContext::didSave() {
  const bool wroteStore = parent_ == nullptr || wroteStoreThroughParent_;
  for (ManagedObject* object : inserted_) {
    object->isInserted_ = false;
    if (wroteStore) object->rowVersion_ = 1;
  }
  for (ManagedObject* object : updated_) {
    object->isUpdated_ = false;
    if (wroteStore && !keepsStoredRow(*object)) object->rowVersion_ += 1;
  }
  for (ManagedObject* object : inserted_) object->forgetChanges();
  for (ManagedObject* object : updated_) object->forgetChanges();
  ObjectList deleted;
  deleted.swap(deleted_);
  for (ManagedObject* object : deleted) discard(*object);
  inserted_.clear();
  updated_.clear();
  joinChanges_.clear();
  pendingObjects_.clear();
}

void ManagedObjectContext::discard(ManagedObject& object) {
  if (object.isDiscarded_) return;
  object.isDiscarded_ = true;
  object.isInserted_ = false;
  object.isUpdated_ = false;
  object.forgetChanges();
  std::unique_ptr<ManagedObject> taken = registered_.take(ObjectKey{&object.entity().rootEntity(), object.primaryKey_}, &object);
  if (taken == nullptr) return;
  if (taken->hearsMergedChanges()) std::erase(mergeListeners_, taken.get());
  discarded_.push_back(std::move(taken));
}

// The URIs are made only for an observer to read.
void ManagedObjectContext::postDidSave(const ObjectIDChanges& changes) {
  NotificationCenter& center = NotificationCenter::defaultCenter();
  if (!center.hasObserverFor(didSaveNotification, this)) return;
  auto uris = [](const std::vector<ManagedObjectID>& ids) {
    Value::Array array;
    array.reserve(ids.size());
    for (const ManagedObjectID& id : ids) array.emplace_back(id.uriRepresentation());
    return Value(std::move(array));
  };
  Value::Dictionary userInfo{{"inserted", uris(changes.inserted)},
                             {"updated", uris(changes.updated)},
                             {"deleted", uris(changes.deleted)}};
  center.post(std::string(didSaveNotification), this, Value(std::move(userInfo)));
}

// ---- child contexts

Expected<void> ManagedObjectContext::pushToParent() {
  changesMadeWhileWriting_ = {};  // in the changes now
  ObjectChanges changes = changesForParent();
  Expected<void> applied = unexpected(Error::internal("the parent context did not answer"));
  Expected<void> asked = parent_->performAndWait([&] { applied = parent_->applyChildChanges(std::move(changes)); });
  if (!asked) return asked;
  return applied;
}

ObjectChanges ManagedObjectContext::changesForParent() const {
  ObjectChanges changes;
  auto describe = [&](const ManagedObject& object, bool inserted) {
    ObjectChanges::Changed changed{{&object.entity(), object.primaryKey_}, inserted, {}, {}};
    for (const AttributeDescription* attribute : object.entity().attributes())
      if (inserted || object.isAttributeChanged(*attribute))
        changed.attributes.emplace_back(attribute->index(), object.attributes_[attribute->index()]);
    for (const RelationshipDescription* relationship : object.entity().relationships()) {
      if (relationship->isToMany() || !(inserted || object.isRelationshipChanged(*relationship))) continue;
      const ManagedObject::RelationshipSlot& slot = object.relationships_[relationship->index()];
      ObjectReference destination{nullptr, slot.unresolvedKey};
      if (slot.object != nullptr) destination = {&slot.object->entity(), slot.object->primaryKey_};
      changed.toOnes.emplace_back(relationship->index(), destination);
    }
    changes.changed.push_back(std::move(changed));
  };
  for (const ManagedObject* object : inserted_)
    if (!object->isDeleted_) describe(*object, true);
  for (const ManagedObject* object : updated_)
    if (!object->isDeleted_) describe(*object, false);
  for (const auto& [key, linked] : joinChanges_) {
    const auto& [relationship, ownerKey, memberKey] = key;
    const ManagedObject* owner = findRegistered(relationship->entity(), ownerKey);
    const ManagedObject* member = findRegistered(relationship->destinationEntity(), memberKey);
    if (owner == nullptr || member == nullptr) continue;
    changes.joins.push_back({relationship, {&owner->entity(), ownerKey}, {&member->entity(), memberKey}, linked});
  }
  for (const ManagedObject* object : deleted_)
    if (!object->isInserted_) changes.deleted.push_back({&object->entity(), object->primaryKey_});
  return changes;
}

// Runs on this (the parent) context's queue. The changes go through the ordinary accessors, so the
// parent's observers hear them and the inverses stay in step.
Expected<void> ManagedObjectContext::applyChildChanges(ObjectChanges&& changes) {
  if (savingDepth_ > 0) {
    childChangesDuringSave_.push_back(std::move(changes));
    return {};
  }
  return applyChildChangesNow(std::move(changes));
}

Expected<void> ManagedObjectContext::applyChildChangesNow(ObjectChanges&& changes) {
  for (const ObjectChanges::Changed& changed : changes.changed) {
    if (!changed.inserted) continue;
    const ObjectKey key{&changed.object.entity->rootEntity(), changed.object.primaryKey};
    if (registered_.find(key) != nullptr) continue;
    std::unique_ptr<ManagedObject> object = changed.object.entity->makeObject(
        ManagedObjectInit(*changed.object.entity, *this, changed.object.primaryKey, /*withValueRoom=*/true));
    object->becomeInserted();
    listPending(inserted_, adopt(key, std::move(object)));
  }
  // An object changed in its to-many sets only needs nothing here: the to-ones and joins of the
  // other side bring those changes. The others that are faults here are read in one request rather
  // than one by one.
  auto setsValues = [](const ObjectChanges::Changed& changed) {
    return changed.inserted || !changed.attributes.empty() || !changed.toOnes.empty();
  };
  ObjectList changedObjects;
  changedObjects.reserve(changes.changed.size());
  for (const ObjectChanges::Changed& changed : changes.changed)
    if (setsValues(changed)) changedObjects.push_back(objectForReference(changed.object));
  if (Expected<void> loaded = fulfillFaults(changedObjects); !loaded) return loaded;
  for (ObjectChanges::Changed& changed : changes.changed) {
    if (!setsValues(changed)) continue;
    ManagedObject* object = objectForReference(changed.object);
    if (Expected<void> loaded = object->fulfillFault(); !loaded) return loaded;
    for (auto& [index, value] : changed.attributes)
      object->storeAttribute(*object->entity().attributes()[index], std::move(value));
    for (const auto& [index, reference] : changed.toOnes) {
      const RelationshipDescription& relationship = *object->entity().relationships()[index];
      Expected<ManagedObject*> destination = reference.primaryKey == 0 ? nullptr
                                             : reference.entity != nullptr
                                                 ? Expected<ManagedObject*>(objectForReference(reference))
                                                 : objectForKey(relationship.destinationEntity(), reference.primaryKey);
      if (!destination) return unexpected(destination.error());
      if (Expected<void> linked = object->linkToOne(relationship, *destination); !linked) return linked;
    }
  }
  for (const ObjectChanges::Join& join : changes.joins) {
    ManagedObject* owner = objectForReference(join.owner);
    ManagedObject* member = objectForReference(join.member);
    Expected<void> done = join.linked ? owner->addMember(*join.relationship, member)
                                      : owner->removeMember(*join.relationship, member);
    if (!done) return done;
  }
  for (const ObjectReference& reference : changes.deleted)
    if (ManagedObject* object = objectForReference(reference); !object->isDeleted_) markDeleted(*object);
  return processPendingChanges();  // the child ran the rules already; this brings the parent's graph in step
}

Expected<ManagedObjectContext::PendingReferences> ManagedObjectContext::ancestorsPendingReferences(
    const EntityDescription& root) {
  if (!ancestorsHoldPendingOf(root)) return PendingReferences{};
  Expected<PendingReferences> answer = unexpected(Error::internal("the parent context did not answer"));
  Expected<void> asked = parent_->performAndWait([&] { answer = parent_->pendingReferencesFromHereUp(root); });
  if (!asked) return unexpected(asked.error());
  return answer;
}

// Runs on this context's queue; the nearest context's references come first.
Expected<ManagedObjectContext::PendingReferences> ManagedObjectContext::pendingReferencesFromHereUp(
    const EntityDescription& root) {
  PendingReferences references;
  auto inTree = [&](const ManagedObject* object) { return &object->entity().rootEntity() == &root; };
  for (const ObjectList* list : {&inserted_, &updated_})
    for (const ManagedObject* object : *list)
      if (inTree(object) && !object->isDeleted_) references.changed.push_back({&object->entity(), object->primaryKey_});
  for (const ManagedObject* object : deleted_)
    if (inTree(object) && !object->isInserted_) references.deleted.push_back({&object->entity(), object->primaryKey_});
  Expected<PendingReferences> above = ancestorsPendingReferences(root);
  if (!above) return unexpected(above.error());
  references.changed.insert(references.changed.end(), above->changed.begin(), above->changed.end());
  references.deleted.insert(references.deleted.end(), above->deleted.begin(), above->deleted.end());
  return references;
}

bool ManagedObjectContext::ancestorsHoldPending(const EntityDescription& entity, std::int64_t primaryKey) const {
  const EntityDescription& root = entity.rootEntity();
  for (const ManagedObjectContext* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_)
    if (ancestor->pendingObjects_.holds(root, primaryKey)) return true;
  return false;
}

bool ManagedObjectContext::ancestorsHoldPendingOf(const EntityDescription& root) const {
  for (const ManagedObjectContext* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_)
    if (ancestor->pendingObjects_.holdsAnyOf(root)) return true;
  return false;
}

void ManagedObjectContext::listPending(ObjectList& list, ManagedObject& object) {
  if (writingChanges_) {
    ChangesMadeWhileWriting& made = changesMadeWhileWriting_;
    (&list == &inserted_ ? made.inserted : &list == &updated_ ? made.updated : made.deleted).push_back(&object);
  }
  list.push_back(&object);
  pendingObjects_.add(object.entity().rootEntity(), object.primaryKey_);
}

void ManagedObjectContext::unlistPending(ObjectList& list, const std::function<bool(const ManagedObject*)>& leaves) {
  std::erase_if(list, [&](const ManagedObject* object) {
    if (!leaves(object)) return false;
    pendingObjects_.remove(object->entity().rootEntity(), object->primaryKey_);
    return true;
  });
}

// ---- discarding changes

void ManagedObjectContext::rollback() {
  ObjectList inserted, changed;
  inserted.swap(inserted_);
  changed.swap(updated_);
  changed.insert(changed.end(), deleted_.begin(), deleted_.end());
  deleted_.clear();
  pendingDeletions_.clear();
  joinChanges_.clear();
  pendingObjects_.clear();
  accessorFailures_.clear();
  for (ManagedObject* object : inserted) discard(*object);
  for (ManagedObject* object : inserted) object->didDiscardUnsavedInsert();
  for (ManagedObject* object : changed) {
    if (object->isDiscarded_) continue;
    object->isDeleted_ = false;
    object->turnIntoFault();
  }
}

void ManagedObjectContext::reset() {
  discardUnsavedInserts();
  updated_.clear();
  deleted_.clear();
  pendingDeletions_.clear();
  joinChanges_.clear();
  pendingObjects_.clear();
  accessorFailures_.clear();
  mergedRows_.clear();
  mergeListeners_.clear();
  registered_.clear();
  discarded_.clear();
  objectBlocks_.reuse();  // the objects are gone
}

Expected<void> ManagedObjectContext::refreshObject(ManagedObject* object) {
  if (object == nullptr || object->context_ != this)
    return unexpected(Error::invalidArgument("refreshObject: the object is not one of this context's"));
  if (object->isInserted_ || object->isDiscarded_) return {};
  unlistPending(updated_, [object](const ManagedObject* listed) { return listed == object; });
  object->turnIntoFault();
  return {};
}

void ManagedObjectContext::refreshAllObjects() {
  for (RegisteredObjects::Entry& entry : registered_)
    if (!entry.object->hasChanges()) entry.object->turnIntoFault();
}

}  // namespace tessivane
