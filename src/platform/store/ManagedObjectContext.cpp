// ManagedObjectContext - a scratch pad of stored objects: inserts, changes, faults and saves.
#include "platform/store/ManagedObjectContext.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ContextObjects.h"
#include "platform/store/FetchRequestExecution.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/RowCodec.h"
#include "platform/store/StoreSchema.h"
#include "platform/observe/NotificationCenter.h"

namespace tessivane {

// A null mainQueue falls back to the shared one. The main queue is resolved before the type is
// looked at because a private queue is built over it as well.
ManagedObjectContext::ManagedObjectContext(ConcurrencyType type, MainQueue* mainQueue)
    : type_(type), objects_(std::make_unique<ContextObjects>()) {
  MainQueue& main = mainQueue != nullptr ? *mainQueue : MainQueue::shared();
  queue_ = type == ConcurrencyType::mainQueue ? ContextQueue::makeMain(main) : ContextQueue::makePrivate(main);
}

// The body runs before any member is destroyed, so the unsaved inserts hear of their end while the
// context's tables still exist.
ManagedObjectContext::~ManagedObjectContext() { discardUnsavedInserts(); }

// The list is swapped out first, so inserted_ is already empty when the objects are told. The
// pending index is cleared for the whole batch before the first didDiscardUnsavedInsert() call.
// The objects stay registered here; reset() drops them itself.
void ManagedObjectContext::discardUnsavedInserts() {
  ObjectList inserted;
  inserted.swap(inserted_);
  for (const ManagedObject* object : inserted) objects_->pending.remove(object->entity().rootEntity(), object->primaryKey_);
  for (ManagedObject* object : inserted) object->didDiscardUnsavedInsert();
}

void ManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator) {
  coordinator_ = std::move(coordinator);
  // The cache holds addresses of entities from the former model. Left in place, it would let
  // isEntityOfModel() accept an entity that the new coordinator's model does not own.
  entitiesOfModel_.clear();
}

// A child takes the coordinator its parent has at this moment. A coordinator given to the parent
// later is not passed down by this method, so the parent is set up first. A null parent also takes
// the coordinator away.
void ManagedObjectContext::setParentContext(ManagedObjectContext* parent) {
  parent_ = parent;
  coordinator_ = parent != nullptr ? parent->coordinator_ : nullptr;
  entitiesOfModel_.clear();
}

// Success means that coordinator_ is set and has a store, which is why the methods that call this
// first go on to use coordinator_ without a test of their own.
Expected<PersistentStore*> ManagedObjectContext::store() const {
  if (coordinator_ == nullptr || coordinator_->persistentStore() == nullptr)
    return unexpected(Error::unsupported("the context has no store: set a coordinator with a store first"));
  return coordinator_->persistentStore();
}

// The store is asked, under the key, only if neither this context nor an ancestor has pending
// changes or deletions in the entity's inheritance tree. Otherwise derive runs here and its value
// goes to the caller alone, since a value that may reflect unsaved objects must not pass for the
// store's.
Expected<std::shared_ptr<const void>> ManagedObjectContext::storeDerivedValue(
    std::string_view entityName, const std::string& key,
    const std::function<Expected<StoreDerivedValue>()>& derive) {
  Expected<PersistentStore*> persistentStore = store();
  if (!persistentStore) return unexpected(persistentStore.error());
  Expected<const EntityDescription*> entity = (*persistentStore)->model().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  Expected<PendingReferences> pending = pendingReferencesFromHereUp((*entity)->rootEntity());
  if (!pending) return unexpected(pending.error());
  if (pending->changed.empty() && pending->deleted.empty()) return (*persistentStore)->derivedValue((*entity)->rootEntity(), key, derive);
  Expected<PersistentStore::DerivedValue> own = derive();
  if (!own) return unexpected(own.error());
  return std::move(own->value);
}

Error ManagedObjectContext::classMismatch(std::string_view entityName) const {
  return Error::internal(fmt::format("objects of entity {} are not of the class asked for", entityName));
}

// The entity is looked up in the model itself, so the membership check that
// insertNewObjectForEntity() makes is not needed here.
Expected<ManagedObject*> ManagedObjectContext::insertNewObjectForEntityForName(std::string_view entityName) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<const EntityDescription*> entity = coordinator_->managedObjectModel().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  return insertNewObjectOfModelEntity(**store, **entity);
}

// The description comes from the caller, so it must first prove to be the very instance the
// context's model holds.
Expected<ManagedObject*> ManagedObjectContext::insertNewObjectForEntity(const EntityDescription& entity) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  if (!isEntityOfModel(entity))
    return unexpected(Error::invalidArgument(fmt::format("the entity {} is not of the context's model", entity.name())));
  return insertNewObjectOfModelEntity(**store, entity);
}

// Entities are compared by address, and those accepted once are kept in a short list, so repeated
// inserts skip the lookup by name. coordinator_ must be set; the caller has made sure of it
// through store().
bool ManagedObjectContext::isEntityOfModel(const EntityDescription& entity) {
  if (std::ranges::find(entitiesOfModel_, &entity) != entitiesOfModel_.end()) return true;
  // Another model may have an entity of the same name, but at another address, and that one is
  // refused.
  if (coordinator_->managedObjectModel().entity(entity.name()) != &entity) return false;
  entitiesOfModel_.push_back(&entity);
  return true;
}

// Sets aside a range of keys for later inserts of the entity's whole tree, as ranges are held by
// root entity. The range is half-open: with a first key of 41 and a count of 3, next is 41 and end
// is 44, so inserts get 41, 42 and 43. A second call for the same root replaces the range, and
// keys left over from the earlier one are not handed out here.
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

// Takes the next key of a held range, or asks the store for a single one when there is no range or
// it is spent. The store is compared too, because the coordinator may have changed since the range
// was reserved, and keys of one store mean nothing in another.
Expected<std::int64_t> ManagedObjectContext::newPrimaryKey(PersistentStore& store, const EntityDescription& entity) {
  auto held = std::ranges::find(consecutiveKeys_, &entity.rootEntity(), &ConsecutiveKeys::root);
  if (held == consecutiveKeys_.end() || held->store != &store || held->next == held->end)
    return store.reservePrimaryKey(entity);
  return held->next++;
}

// The key comes first, so a failure there leaves the context untouched. awakeFromInsert() comes
// last, when the object is registered and listed as pending, so that code run from it meets a
// context that already knows the object.
Expected<ManagedObject*> ManagedObjectContext::insertNewObjectOfModelEntity(PersistentStore& store,
                                                                           const EntityDescription& entity) {
  Expected<std::int64_t> primaryKey = newPrimaryKey(store, entity);
  if (!primaryKey) return unexpected(primaryKey.error());
  std::unique_ptr<ManagedObject> object =
      entity.makeObject(ManagedObjectInit(entity, *this, *primaryKey, /*withValueRoom=*/true));
  object->becomeInserted();
  ManagedObject* inserted = &adopt(std::move(object));
  listPending(inserted_, *inserted);
  inserted->awakeFromInsert();
  return inserted;
}

// The count is added to what is already listed: with 10 unsaved inserts and a count of 100,
// inserted_ gets room for 110. This prepares memory only; keys are set aside by
// reserveConsecutiveKeys().
void ManagedObjectContext::reserveForInsertedObjects(std::size_t count) {
  objects_->registered.reserveInRuns(count);
  inserted_.reserve(inserted_.size() + count);
  prepareMemoryForInsertedObjects();
}

void ManagedObjectContext::prepareMemoryForInsertedObjects() { objects_->blocks.prepareBlocksAhead(); }

// The rows go to the store through insertRows(), which calls back to have each one filled and
// checked. No ManagedObject is made and no pending list is touched here, so rollback() has nothing
// of this to drop. The caller gets IDs, in the order of the returned keys.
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
        // Adds the row's index to whatever went wrong. The wording relies on insertRows() keeping
        // none of the rows once a callback has failed.
        auto rowError = [&](const Error& error) {
          return unexpected(error.withContext(fmt::format("row {} of a bulk insert; nothing was inserted", index)));
        };
        if (Expected<void> filled = fill(index, row); !filled) return rowError(filled.error());
        // An empty destination is passed over. Destinations and members are both held to this
        // store before the row's own validation runs.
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

// The key is the root entity plus the primary key, so an object is found whether it is asked for
// by its own entity or by another of the same tree.
ManagedObject* ManagedObjectContext::findRegistered(const EntityDescription& entity, std::int64_t primaryKey) const {
  return objects_->registered.find(RegisteredObjects::Key{&entity.rootEntity(), primaryKey});
}

// Keeps to one object per row: a registered object is returned as it is, and a new one is made
// from the key alone, leaving its values to be loaded later.
ManagedObject& ManagedObjectContext::registeredObject(const EntityDescription& entity, std::int64_t primaryKey) {
  if (ManagedObject* registered = findRegistered(entity, primaryKey)) return *registered;
  // Made before its entry: an entry's place holds only until the table changes.
  return adopt(entity.makeObject(ManagedObjectInit(entity, *this, primaryKey)));
}

// Registers the object and makes the context its owner. An object already held under the same key
// would be replaced and destroyed, so callers pass a key that is free: registeredObject() looks
// first, and inserts use a new key. The reference is taken before the move and stays good, as only
// the pointer moves and not the object.
ManagedObject& ManagedObjectContext::adopt(std::unique_ptr<ManagedObject> object) {
  ManagedObject& adopted = *object;
  if (adopted.hearsMergedChanges()) mergeListeners_.push_back(&adopted);
  const RegisteredObjects::Key key{&adopted.entity().rootEntity(), adopted.primaryKey_};
  objects_->registered.tryEmplace(key).first->object = std::move(object);
  return adopted;
}

Expected<FetchResult> ManagedObjectContext::execute(const FetchRequest& request) {
  return FetchRequestExecution(*this, request).run();
}

namespace {

// The request is taken by value, so setting the result type does not alter the caller's copy. T
// and type must belong together, as std::size_t does with count, because std::get throws if the
// result holds another alternative.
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

// The store deletes by ID directly. This method does not change the registered objects or the
// pending lists, so an object held for a deleted row is still registered afterwards.
Expected<std::vector<ManagedObjectID>> ManagedObjectContext::executeBatchDeleteRequest(const BatchDeleteRequest& request) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  return (*store)->batchDelete(request.objectIDs);
}

// The posted block has only a weak hold on lifetime_ and does not keep the context alive. If the
// context is gone when the block's turn comes, it returns before touching this, and the completion
// is not called.
void ManagedObjectContext::executeAsynchronousFetchRequest(FetchRequest request,
                                                           std::function<void(Expected<FetchResult>)> completion) {
  MainQueue::shared().post([this, alive = std::weak_ptr<int>(lifetime_), request = std::move(request),
                            completion = std::move(completion)] {
    if (alive.expired()) return;
    completion(execute(request));
  });
}

// Does not check that the row exists: a key unknown to the store still yields an object. Null
// means that there is no store or that the ID belongs to another one. Use existingObjectWithID()
// when the row has to be there.
ManagedObject* ManagedObjectContext::objectWithID(const ManagedObjectID& id) {
  Expected<PersistentStore*> store = this->store();
  if (!store || (*store)->identifier() != id.storeIdentifier()) return nullptr;
  return &registeredObject(id.entity(), id.primaryKey());
}

// Looks only among the objects already registered and, unlike objectWithID(), never makes one.
ManagedObject* ManagedObjectContext::objectRegisteredForID(const ManagedObjectID& id) const {
  Expected<PersistentStore*> store = this->store();
  if (!store || (*store)->identifier() != id.storeIdentifier()) return nullptr;
  return findRegistered(id.entity(), id.primaryKey());
}

Expected<ManagedObject*> ManagedObjectContext::existingObjectWithID(const ManagedObjectID& id) {
  // This has to be asked before objectWithID(), which registers the object and would make the
  // answer true in either case.
  const bool wasRegistered = objectRegisteredForID(id) != nullptr;
  ManagedObject* object = objectWithID(id);
  if (object == nullptr)
    return unexpected(Error::notFound(fmt::format("{}: the object belongs to another store", id.uriRepresentation())));
  if (Expected<void> loaded = object->fulfillFault(); !loaded) {
    // A fault made only for this question must not stay registered as if its row existed.
    if (!wasRegistered) discard(*object);
    return unexpected(loaded.error());
  }
  return object;
}

void ManagedObjectContext::noteUpdated(ManagedObject& object) {
  // An object that is already listed does not reach listPending(), which records newly listed ones
  // during a write. Its further change is therefore recorded here, ahead of the early return
  // below.
  if (writingChanges_ && (object.isInserted_ || object.isUpdated_))
    changesMadeWhileWriting_.changedListed.push_back(&object);
  if (object.isInserted_ || object.isUpdated_) return;
  object.isUpdated_ = true;
  listPending(updated_, object);
}

// Brings a link to one key whichever side reports it. If item 5 on the owner side gains tag 9, the
// key is (5, 9); reported from the tag, owner is 9 and member is 5, and the swap gives (5, 9)
// again. Without it, one link could be recorded twice.
void ManagedObjectContext::noteJoinChange(const RelationshipDescription& relationship, const ManagedObject& owner,
                                          const ManagedObject& member, bool linked) {
  const RelationshipDescription& ownerSide = StoreSchema::joinOwnerSide(relationship);
  JoinKey key = &ownerSide == &relationship ? JoinKey{&ownerSide, owner.primaryKey_, member.primaryKey_}
                                            : JoinKey{&ownerSide, member.primaryKey_, owner.primaryKey_};
  // The changes made during a write are kept as a sequence, including those that cancel each other
  // out in joinChanges_.
  if (writingChanges_) changesMadeWhileWriting_.joins.emplace_back(key, linked);
  recordJoinChange(key, linked);
}

// Keeps the net effect per link. Linking and then unlinking leaves no entry, linking twice leaves
// one, and link, unlink, link ends as a single link.
void ManagedObjectContext::recordJoinChange(const JoinKey& key, bool linked) {
  auto [change, isNew] = joinChanges_.try_emplace(key, linked);
  if (!isNew && change->second != linked) joinChanges_.erase(change);  // linked, then unlinked again
}

// The failures are kept whole: the object may be gone by the time save() names it.
void ManagedObjectContext::noteAccessorFailure(const ManagedObject& object, std::string_view key, Error error) {
  const std::string uri = object.objectID().uriRepresentation();
  logError("store", fmt::format("{}: \"{}\" was not changed, and the next save will fail: {}", uri, key,
                                error.description()));
  // From here on hasChanges() is true and checkAccessorFailures() returns an error; rollback() and
  // reset() empty the list.
  accessorFailures_.push_back({uri, std::string(key), std::move(error)});
}

// A single failure is returned as itself with added context. Several are gathered under one
// summary error, which takes its code and domain from the first and carries all of them as
// details.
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
  // Code and domain are copied out first, because the vector they come from is moved away in the
  // call below.
  const std::int64_t code = failures.front().code();
  std::string domain = failures.front().domain();
  return unexpected(Error(std::move(domain), code, std::move(summary), std::move(failures)));
}

// Only the latest error is kept, while the count rises with each one, so a repeated error can
// still be noticed.
void ManagedObjectContext::noteReadError(Error error) {
  logError("store", error.description());
  lastReadError_ = std::move(error);
  ++readErrorCount_;
}

// A failed accessor counts as a change even if nothing else is pending, so a context whose only
// change was refused does not look unchanged.
bool ManagedObjectContext::hasChanges() const {
  return !inserted_.empty() || !updated_.empty() || !deleted_.empty() || !joinChanges_.empty() ||
         !accessorFailures_.empty();
}

// The pointers are borrowed: the context keeps ownership, and reset() makes them all invalid.
ObjectList ManagedObjectContext::registeredObjects() const {
  ObjectList objects;
  objects.reserve(objects_->registered.size());
  for (const RegisteredObjects::Entry& entry : objects_->registered) objects.push_back(entry.object.get());
  return objects;
}


// The pending index is asked first, so the parent's queue is entered only when some ancestor has
// something pending in this tree. The parent then gathers its own references and, through the same
// pair of methods, those above it.
Expected<ManagedObjectContext::PendingReferences> ManagedObjectContext::ancestorsPendingReferences(
    const EntityDescription& root) {
  if (!ancestorsHoldPendingOf(root)) return PendingReferences{};
  // Starts out as an error, so a block that did not run cannot be taken for an empty answer.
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
  // An object that was changed and then deleted is still in its first list, so the flag keeps it
  // from being reported as changed.
  for (const ObjectList* list : {&inserted_, &updated_})
    for (const ManagedObject* object : *list)
      if (inTree(object) && !object->isDeleted_) references.changed.push_back({&object->entity(), object->primaryKey_});
  // An object inserted and deleted without a save in between is reported in neither list, as there
  // is no earlier version for a reader to leave out.
  for (const ManagedObject* object : deleted_)
    if (inTree(object) && !object->isInserted_) references.deleted.push_back({&object->entity(), object->primaryKey_});
  Expected<PendingReferences> above = ancestorsPendingReferences(root);
  if (!above) return unexpected(above.error());
  references.changed.insert(references.changed.end(), above->changed.begin(), above->changed.end());
  references.deleted.insert(references.deleted.end(), above->deleted.begin(), above->deleted.end());
  return references;
}

// Starts at the parent, so this context's own pending objects do not count. The key is looked up
// under the root entity, the same way listPending() adds it.
bool ManagedObjectContext::ancestorsHoldPending(const EntityDescription& entity, std::int64_t primaryKey) const {
  const EntityDescription& root = entity.rootEntity();
  for (const ManagedObjectContext* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_)
    if (ancestor->objects_->pending.holds(root, primaryKey)) return true;
  return false;
}

bool ManagedObjectContext::ancestorsHoldPendingOf(const EntityDescription& root) const {
  for (const ManagedObjectContext* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_)
    if (ancestor->objects_->pending.holdsAnyOf(root)) return true;
  return false;
}

// Keeps a list and the pending index in step, so additions belong here and not in a direct
// push_back. The list is recognised by its address: it must be the member itself, and one that is
// neither inserted_ nor updated_ is recorded as deleted.
void ManagedObjectContext::listPending(ObjectList& list, ManagedObject& object) {
  if (writingChanges_) {
    ChangesMadeWhileWriting& made = changesMadeWhileWriting_;
    (&list == &inserted_ ? made.inserted : &list == &updated_ ? made.updated : made.deleted).push_back(&object);
  }
  list.push_back(&object);
  objects_->pending.add(object.entity().rootEntity(), object.primaryKey_);
}

// The counterpart of listPending(): each object that leaves the list also leaves the pending
// index. The object's own flags are left to the caller.
void ManagedObjectContext::unlistPending(ObjectList& list, const std::function<bool(const ManagedObject*)>& leaves) {
  std::erase_if(list, [&](const ManagedObject* object) {
    if (!leaves(object)) return false;
    objects_->pending.remove(object->entity().rootEntity(), object->primaryKey_);
    return true;
  });
}

// ---- discarding changes

void ManagedObjectContext::rollback() {
  ObjectList inserted, changed;
  // The lists are emptied before any object is touched, so whatever runs from the objects below
  // finds a context without pending changes.
  inserted.swap(inserted_);
  changed.swap(updated_);
  changed.insert(changed.end(), deleted_.begin(), deleted_.end());
  deleted_.clear();
  pendingDeletions_.clear();
  joinChanges_.clear();
  objects_->pending.clear();
  accessorFailures_.clear();
  // All inserts are discarded before the first one is told, so none of them hears of it while
  // others still count as live.
  for (ManagedObject* object : inserted) discard(*object);
  for (ManagedObject* object : inserted) object->didDiscardUnsavedInsert();
  for (ManagedObject* object : changed) {
    // An object inserted and then deleted stands in both lists and was discarded above; it must
    // not come back as a fault.
    if (object->isDiscarded_) continue;
    object->isDeleted_ = false;
    object->turnIntoFault();
  }
}

// Goes further than rollback(): every registered object is destroyed, so pointers obtained from
// this context are no longer valid. Key ranges from reserveConsecutiveKeys() are kept.
void ManagedObjectContext::reset() {
  // Has to come first, since it calls into objects that the clearing of the table below destroys.
  discardUnsavedInserts();
  updated_.clear();
  deleted_.clear();
  pendingDeletions_.clear();
  joinChanges_.clear();
  objects_->pending.clear();
  accessorFailures_.clear();
  objects_->mergedRows.clear();
  // These are plain pointers into the registered objects, so they are dropped before their owners.
  mergeListeners_.clear();
  objects_->registered.clear();
  discarded_.clear();
  objects_->blocks.reuse();  // the objects are gone
}

// Gives up the object's unsaved changes by turning it back into a fault. Only updated_ is cleared
// of it; an object marked for deletion stays in deleted_.
Expected<void> ManagedObjectContext::refreshObject(ManagedObject* object) {
  if (object == nullptr || object->context_ != this)
    return unexpected(Error::invalidArgument("refreshObject: the object is not one of this context's"));
  // An insert has no saved row to fall back on, so it is left as it is and the call still
  // succeeds.
  if (object->isInserted_ || object->isDiscarded_) return {};
  unlistPending(updated_, [object](const ManagedObject* listed) { return listed == object; });
  object->turnIntoFault();
  return {};
}

// Objects with unsaved changes are skipped, so nothing pending is lost, in contrast to
// refreshObject().
void ManagedObjectContext::refreshAllObjects() {
  for (RegisteredObjects::Entry& entry : objects_->registered)
    if (!entry.object->hasChanges()) entry.object->turnIntoFault();
}

}  // namespace tessivane
