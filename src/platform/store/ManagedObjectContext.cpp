// ManagedObjectContext - a scratch pad of stored objects: inserts, changes, faults and saves.
#include "platform/store/ManagedObjectContext.h"

#include <fmt/format.h>

#include "platform/ops/MainQueue.h"
#include "platform/store/FetchRequestExecution.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreSchema.h"

namespace tessivane {

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type) : type_(type) {}

ManagedObjectContext::~ManagedObjectContext() = default;

void ManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator) {
  coordinator_ = std::move(coordinator);
}

Expected<PersistentStore*> ManagedObjectContext::store() const {
  if (coordinator_ == nullptr || coordinator_->persistentStore() == nullptr)
    return unexpected(Error::unsupported("the context has no store: set a coordinator with a store first"));
  return coordinator_->persistentStore();
}

Error ManagedObjectContext::classMismatch(std::string_view entityName) const {
  return Error::internal(fmt::format("objects of entity {} are not of the class asked for", entityName));
}

Expected<ManagedObject*> ManagedObjectContext::insertNewObjectForEntityForName(std::string_view entityName) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<const EntityDescription*> entity = coordinator_->managedObjectModel().entityNamed(entityName);
  if (!entity) return unexpected(entity.error());
  Expected<std::int64_t> primaryKey = (*store)->reservePrimaryKey(**entity);
  if (!primaryKey) return unexpected(primaryKey.error());
  std::unique_ptr<ManagedObject> object = (*entity)->makeObject(ManagedObjectInit(**entity, *this, *primaryKey));
  object->becomeInserted();
  ManagedObject* inserted = object.get();
  registered_.emplace(ObjectKey{&(*entity)->rootEntity(), *primaryKey}, std::move(object));
  inserted_.push_back(inserted);
  return inserted;
}

ManagedObject* ManagedObjectContext::findRegistered(const EntityDescription& entity, std::int64_t primaryKey) const {
  auto found = registered_.find(ObjectKey{&entity.rootEntity(), primaryKey});
  return found == registered_.end() ? nullptr : found->second.get();
}

ManagedObject& ManagedObjectContext::registeredObject(const EntityDescription& entity, std::int64_t primaryKey) {
  auto [slot, isNew] = registered_.try_emplace(ObjectKey{&entity.rootEntity(), primaryKey});
  if (isNew) slot->second = entity.makeObject(ManagedObjectInit(entity, *this, primaryKey));
  return *slot->second;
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
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::optional<PersistentStore::Row>> row = (*store)->fetchRow(object.entity(), object.primaryKey_);
  if (!row) return unexpected(row.error());
  if (!row->has_value())
    return unexpected(Error::notFound(
        fmt::format("{}: the object does not exist in the store", object.objectID().uriRepresentation())));
  PersistentStore::Row& loaded = **row;
  object.rowVersion_ = loaded.version;
  object.attributes_ = std::move(loaded.attributes);
  object.relationships_.clear();
  object.relationships_.resize(object.entity().relationships().size());
  for (std::size_t i = 0; i < loaded.toOneKeys.size(); ++i) object.relationships_[i].unresolvedKey = loaded.toOneKeys[i];
  object.isFault_ = false;
  return {};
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
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::vector<PersistentStore::RowReference>> rows = (*store)->fetchDestinations(relationship, ownerKey);
  if (!rows) return unexpected(rows.error());
  ObjectList objects;
  objects.reserve(rows->size());
  for (const PersistentStore::RowReference& row : *rows) objects.push_back(&registeredObject(*row.entity, row.primaryKey));
  return objects;
}

void ManagedObjectContext::noteUpdated(ManagedObject& object) {
  if (object.isInserted_ || object.isUpdated_) return;
  object.isUpdated_ = true;
  updated_.push_back(&object);
}

void ManagedObjectContext::noteJoinChange(const RelationshipDescription& relationship, const ManagedObject& owner,
                                          const ManagedObject& member, bool linked) {
  const RelationshipDescription& ownerSide = StoreSchema::joinOwnerSide(relationship);
  JoinKey key = &ownerSide == &relationship ? JoinKey{&ownerSide, owner.primaryKey_, member.primaryKey_}
                                            : JoinKey{&ownerSide, member.primaryKey_, owner.primaryKey_};
  auto [change, isNew] = joinChanges_.try_emplace(key, linked);
  if (!isNew && change->second != linked) joinChanges_.erase(change);  // linked, then unlinked again
}

bool ManagedObjectContext::hasChanges() const {
  return !inserted_.empty() || !updated_.empty() || !joinChanges_.empty();
}

ObjectList ManagedObjectContext::registeredObjects() const {
  ObjectList objects;
  objects.reserve(registered_.size());
  for (const auto& [key, object] : registered_) objects.push_back(object.get());
  return objects;
}

Expected<void> ManagedObjectContext::validateForSave() const {
  std::vector<Error> failures;
  auto validate = [&](const ManagedObject& object) {
    for (const AttributeDescription* attribute : object.entity().attributes())
      if (!attribute->isOptional() && !attribute->isTransient() && isNil(object.attributes_[attribute->index()]))
        failures.push_back(Error::invalidArgument(fmt::format("{}: {} \"{}\" needs a value", object.objectID().uriRepresentation(),
                                                              object.entity().name(), attribute->name())));
    for (const RelationshipDescription* relationship : object.entity().relationships()) {
      const ManagedObject::RelationshipSlot& slot = object.relationships_[relationship->index()];
      if (!relationship->isOptional() && !relationship->isToMany() && slot.object == nullptr && slot.unresolvedKey == 0)
        failures.push_back(Error::invalidArgument(fmt::format("{}: {} \"{}\" needs an object",
                                                              object.objectID().uriRepresentation(),
                                                              object.entity().name(), relationship->name())));
    }
  };
  for (const ManagedObject* object : inserted_) validate(*object);
  for (const ManagedObject* object : updated_) validate(*object);
  if (failures.empty()) return {};
  if (failures.size() == 1) return unexpected(failures.front());
  return unexpected(Error(std::string(Error::platformDomain), static_cast<std::int64_t>(Error::Code::invalidArgument),
                          fmt::format("{} values are missing; nothing was saved", failures.size()), std::move(failures)));
}

std::vector<std::int64_t> ManagedObjectContext::toOneKeysOf(const ManagedObject& object) const {
  std::vector<std::int64_t> keys(object.relationships_.size(), 0);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    keys[i] = slot.object != nullptr ? slot.object->primaryKey_ : slot.unresolvedKey;
  }
  return keys;
}

Expected<void> ManagedObjectContext::save() {
  if (!hasChanges()) return {};
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  if (Expected<void> valid = validateForSave(); !valid) return valid;
  PersistentStore::SaveRequest request;
  request.inserts.reserve(inserted_.size());
  for (const ManagedObject* object : inserted_)
    request.inserts.push_back({&object->entity(), object->primaryKey_, 1, 0, &object->attributes_, toOneKeysOf(*object)});
  request.updates.reserve(updated_.size());
  for (const ManagedObject* object : updated_)
    request.updates.push_back({&object->entity(), object->primaryKey_, object->rowVersion_ + 1, object->rowVersion_,
                               &object->attributes_, toOneKeysOf(*object)});
  for (const auto& [key, linked] : joinChanges_)
    request.joinChanges.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), linked});
  if (Expected<void> saved = (*store)->save(request); !saved) return saved;
  didSave();
  return {};
}

void ManagedObjectContext::didSave() {
  for (ManagedObject* object : inserted_) {
    object->isInserted_ = false;
    object->rowVersion_ = 1;
  }
  for (ManagedObject* object : updated_) {
    object->isUpdated_ = false;
    object->rowVersion_ += 1;
  }
  inserted_.clear();
  updated_.clear();
  joinChanges_.clear();
}

}  // namespace tessivane
