// ManagedObjectContext - merging: rows saved by others since they were read (at save, invariant 4),
// and changes made elsewhere that a context is told of by ID (mergeChanges).
#include "platform/store/ManagedObjectContext.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/store/ContextObjects.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/ResolvedRow.h"
#include "platform/store/RowCodec.h"

namespace tessivane {
namespace {

// Decides whether two values count as the same. Values of different kinds differ at once, which
// also protects the std::get calls below, as they throw on the wrong alternative. A std::any has
// no equality, so those are compared by their encoded bytes; if either fails to encode, they count
// as different.
bool sameAttributeValue(const AttributeDescription& attribute, const PropertyValue& left, const PropertyValue& right) {
  if (left.index() != right.index()) return false;
  if (const std::any* leftValue = std::get_if<std::any>(&left)) {
    Expected<Data> leftBytes = encodeTransformable(attribute, *leftValue);
    Expected<Data> rightBytes = encodeTransformable(attribute, std::get<std::any>(right));
    return leftBytes && rightBytes && *leftBytes == *rightBytes;
  }
  return std::visit(
      [&](const auto& value) -> bool {
        using T = std::decay_t<decltype(value)>;
        // std::visit instantiates this lambda for all alternatives, so std::any needs a branch
        // that compiles. It is not reached at run time, because such values returned above.
        if constexpr (std::is_same_v<T, std::any>) return false;
        else return value == std::get<T>(right);
      },
      left);
}

// Keeps order and length, zeros included, so the keys of toOnes can still be indexed by
// relationship.
std::vector<std::int64_t> keysOf(const std::vector<ObjectReference>& references) {
  std::vector<std::int64_t> keys;
  keys.reserve(references.size());
  for (const ObjectReference& reference : references) keys.push_back(reference.primaryKey);
  return keys;
}

}  // namespace

// ---- rows saved by others since they were read (invariant 4)

PersistentStore::ResolvedRow ManagedObjectContext::mergedValues(const ManagedObject& object,
                                                                const PersistentStore::Row& stored, MergePolicy policy) {
  // Under these two policies the object's value wins when both sides changed a property. Under the
  // others the stored value wins.
  const bool objectTrumps = policy == MergePolicy::mergeByPropertyObjectTrump || policy == MergePolicy::overwrite;
  const ManagedObject::CommittedValues* committed = object.committed_.get();
  // The result starts out as the stored row, and the loops below lay the object's values over it
  // where they win. A property they leave alone is therefore the stored one.
  PersistentStore::ResolvedRow merged{stored.version, stored.attributes, stored.toOneKeys};
  std::vector<std::int64_t> ownKeys = object.toOneKeys();
  for (const AttributeDescription* attribute : object.entity().attributes()) {
    std::size_t i = attribute->index();
    // Overwrite treats each property as changed here, so the object's whole state goes on top,
    // even values it never touched.
    bool ours = policy == MergePolicy::overwrite || object.isAttributeChanged(*attribute);
    // The other side changed a value if the store differs from what this object last read. Without
    // committed values there is nothing to compare with, so a change is assumed.
    bool theirs =
        committed == nullptr || !sameAttributeValue(*attribute, object.committedAttribute(i), stored.attributes[i]);
    // Say the object read "A", now has "C", and the store says "B": object-trump gives "C",
    // store-trump "B". If the store still says "A", both give "C". Rollback takes the stored value
    // in either case. Transient attributes keep the object's value under any policy, as the store
    // has none to offer.
    if (attribute->isTransient() || (policy != MergePolicy::rollback && ours && (objectTrumps || !theirs)))
      merged.attributes[i] = object.attributes_[i];
  }
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    std::size_t i = relationship->index();
    // To-many members are not part of this merge, so their slots stay as stored. To-ones follow
    // the attribute rule, compared by key.
    if (relationship->isToMany()) continue;
    bool ours = policy == MergePolicy::overwrite || object.isRelationshipChanged(*relationship);
    bool theirs = committed == nullptr || committed->toOneKeys[i] != stored.toOneKeys[i];
    if (policy != MergePolicy::rollback && ours && (objectTrumps || !theirs)) merged.toOneKeys[i] = ownKeys[i];
  }
  return merged;
}

Expected<const PersistentStore::ResolvedRow*> ManagedObjectContext::resolveConflict(const PersistentStore::RowWrite& attempt,
                                                                                    const PersistentStore::Row& stored) {
  // Called for a row whose stored version is not the one the object was read with. It works out
  // what to write instead and remembers it, because the object itself must not change before the
  // save has succeeded.
  ManagedObject* object = findRegistered(*attempt.entity, attempt.primaryKey);
  if (object == nullptr) return unexpected(Error::internal("a conflicting row has no object in the saving context"));
  PersistentStore::ResolvedRow merged = mergedValues(*object, stored, mergePolicy_);
  // The new write goes on top of the row just read: with a stored version of 7 it is written as 8,
  // and takeMergedValues later gives the object that same number.
  merged.version = stored.version + 1;
  // Filed under the root entity, so that one row has one key whichever sub-entity names it. A
  // second conflict on the row replaces the first result. The pointer returned refers to this
  // entry, so it must not be used after takeMergedValues has cleared the map.
  auto [slot, isNew] = objects_->mergedRows.insert_or_assign({&object->entity().rootEntity(), object->primaryKey_}, std::move(merged));
  return &slot->second;
}

// Runs after didSave: the objects take the values the store now holds. A to-one that the merge
// changed is read again by key on next access.
void ManagedObjectContext::takeMergedValues() {
  for (auto& [key, row] : objects_->mergedRows) {
    ManagedObject* object = findRegistered(*key.first, key.second);
    if (object == nullptr || object->isFault_) continue;
    // Taken before any slot is edited, so the loop over to-ones compares against the keys the
    // object had at the start.
    std::vector<std::int64_t> ownKeys = object->toOneKeys();
    for (const AttributeDescription* attribute : object->entity().attributes()) {
      std::size_t i = attribute->index();
      // Equal values are skipped, so observers hear just of real changes.
      if (sameAttributeValue(*attribute, object->attributes_[i], row.attributes[i])) continue;
      // The qualified call is not dispatched virtually: it runs Observable's version and passes
      // over an override in ManagedObject. Observers are told of the new value without going
      // through the object's own handling of an edit.
      object->Observable::willChangeValueForKey(attribute->name());
      object->attributes_[i] = std::move(row.attributes[i]);
      object->Observable::didChangeValueForKey(attribute->name());
    }
    for (std::size_t i = 0; i < ownKeys.size(); ++i) {
      const RelationshipDescription& relationship = *object->entity().relationships()[i];
      if (ownKeys[i] == row.toOneKeys[i] || relationship.isToMany()) continue;
      // Both halves of the slot must change together. A pointer left behind would win over the new
      // key, since readers of the slot look at the object first.
      object->relationships_[i].object = nullptr;
      object->relationships_[i].unresolvedKey = row.toOneKeys[i];
      object->didChangeRelationship(relationship.name());
    }
    // The next save compares this version with the store's, so without it the object would
    // conflict with its own last save.
    object->rowVersion_ = row.version;
  }
  // Emptied so that results of this save are not applied again after the next one.
  objects_->mergedRows.clear();
}

// ---- changes made elsewhere, known by ID

Expected<void> ManagedObjectContext::mergeChangesFromRemoteContextSave(const ObjectIDChanges& changes,
                                                                      std::span<ManagedObjectContext* const> contexts) {
  // Applies the same changes to one context after another, each on its own queue. A failure does
  // not stop the rest: they are still told, and the first error is the one returned.
  Expected<void> answer;
  for (ManagedObjectContext* context : contexts) {
    Expected<void> merged = context->performAndWait([&] { context->mergeChanges(changes); });
    if (!merged && answer) answer = merged;
  }
  return answer;
}

// Takes in changes made elsewhere in a fixed order: updated objects are noted, deleted ones
// dropped, links to them cut, and only then are the noted objects read again. Refreshing earlier
// could read objects that are about to go. Inserted IDs need no work here; the listeners get them
// with the rest.
void ManagedObjectContext::mergeChanges(const ObjectIDChanges& changes) {
  ObjectList toRefresh;
  // An object can be both updated and linked to a deleted one; the set makes sure that it is
  // refreshed once.
  std::unordered_set<const ManagedObject*> chosen;
  auto refreshLater = [&](ManagedObject* object) {
    if (object != nullptr && chosen.insert(object).second) toRefresh.push_back(object);
  };
  for (const ManagedObjectID& id : changes.updated) refreshLater(objectRegisteredForID(id));
  RowKeys deleted = rowKeysOfThisStore(changes.deleted);
  if (!deleted.empty()) {
    dropDeletedObjects(deleted);
    // Registered objects can point to deleted ones without being listed as updated, so all of them
    // are checked.
    for (ManagedObject* object : registeredObjects())  // a copy: observers may register more objects
      if (letGoOfDeleted(*object, deleted)) refreshLater(object);
  }
  // An ID may be listed as updated and deleted. Its object was noted before dropDeletedObjects
  // discarded it, so it has to be passed over here.
  for (ManagedObject* object : toRefresh)
    if (!object->isDiscarded_) refreshUnderMergePolicy(*object);
  const ObjectList listeners = mergeListeners_;  // a copy: a listener may register more objects
  for (ManagedObject* object : listeners) object->didMergeChanges(changes);
}

namespace {

// Requires sortedKeys in ascending order, which rowKeysOfThisStore ensures.
bool contains(const std::vector<std::pair<const EntityDescription*, std::int64_t>>& sortedKeys,
              const std::pair<const EntityDescription*, std::int64_t>& key) {
  return std::ranges::binary_search(sortedKeys, key);
}

}  // namespace

// Keeps the IDs of this context's store and reduces them to root entity and key. A row deleted as
// a sub-entity is then matched by links and registrations that know it under a base entity.
// Without a coordinator there is no store to compare with, and the result is empty.
ManagedObjectContext::RowKeys ManagedObjectContext::rowKeysOfThisStore(const std::vector<ManagedObjectID>& ids) const {
  RowKeys keys;
  if (coordinator_ == nullptr) return keys;
  keys.reserve(ids.size());
  for (const ManagedObjectID& id : ids)
    if (id.storeIdentifier() == coordinator_->storeIdentifier()) keys.emplace_back(&id.entity().rootEntity(), id.primaryKey());
  // The sort has to come before unique, which removes just neighbouring duplicates, and contains
  // relies on it as well.
  std::ranges::sort(keys);
  keys.erase(std::ranges::unique(keys).begin(), keys.end());
  return keys;
}

// Removes the objects of rows deleted elsewhere: first from the pending work, then from the
// context, so that a later save does not try to write or delete rows that are gone.
void ManagedObjectContext::dropDeletedObjects(const RowKeys& deleted) {
  // A pending join change needs both of its ends. If either the owner or the member was deleted,
  // the change has nothing left to act on.
  std::erase_if(joinChanges_, [&](const auto& change) {
    const auto& [relationship, ownerKey, memberKey] = change.first;
    return contains(deleted, {&relationship->entity().rootEntity(), ownerKey}) ||
           contains(deleted, {&relationship->destinationEntity().rootEntity(), memberKey});
  });
  // By key, whichever of the two is shorter is walked.
  std::vector<std::pair<RowKey, ManagedObject*>> leavingByKey;
  // With 50 registered objects and 10,000 deleted keys this makes 50 binary searches; with 10,000
  // objects and 3 keys, the other branch makes 3 lookups.
  if (objects_->registered.size() < deleted.size()) {
    for (const auto& [key, object] : objects_->registered)
      if (contains(deleted, {key.root, key.primaryKey})) leavingByKey.emplace_back(RowKey{key.root, key.primaryKey}, object.get());
    // Puts the result in key order. The other branch walks the sorted keys and has that order
    // already, so observers are told in the same order either way.
    std::ranges::sort(leavingByKey, {}, &std::pair<RowKey, ManagedObject*>::first);
  } else {
    for (const RowKey& key : deleted)
      if (ManagedObject* object = findRegistered(*key.first, key.second)) leavingByKey.emplace_back(key, object);
  }
  if (leavingByKey.empty()) return;
  ObjectList leaving;
  leaving.reserve(leavingByKey.size());
  for (const auto& [key, object] : leavingByKey) leaving.push_back(object);
  std::unordered_set<const ManagedObject*> gone(leaving.begin(), leaving.end());
  auto isGone = [&](const ManagedObject* object) { return gone.contains(object); };
  // These lists hold plain pointers, so the objects must be taken out before discard gives them up
  // below.
  for (ObjectList* list : {&inserted_, &updated_, &deleted_}) unlistPending(*list, isGone);
  std::erase_if(pendingDeletions_, isGone);
  // The notifications enclose both the flag and the discard, so an observer hears of the deletion
  // after it is complete.
  for (ManagedObject* object : leaving) {
    object->Observable::willChangeValueForKey(ManagedObject::isDeletedKey);
    object->isDeleted_ = true;
    discard(*object);
    object->Observable::didChangeValueForKey(ManagedObject::isDeletedKey);
  }
}

// The store has already let go (a batch deletion clears keys and join rows, a save ran the delete
// rules), so these edits are not changes of this context.
bool ManagedObjectContext::letGoOfDeleted(ManagedObject& object, const RowKeys& deleted) {
  // An object without relationship slots holds no links to cut.
  if (object.relationships_.size() == 0) return false;  // a fault, unless members joined its unread sets
  bool toOnePointed = false;
  // Cuts links to the deleted rows in whichever form they are held: a resolved object, a bare key,
  // a loaded set, or members waiting for an unread set.
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    ManagedObject::RelationshipSlot& slot = object.relationships_[relationship->index()];
    const EntityDescription* root = &relationship->destinationEntity().rootEntity();
    if (!relationship->isToMany()) {
      // A to-one may not be resolved yet, so the key is taken from the object if there is one,
      // else from the slot. Zero means that it points nowhere.
      std::int64_t key = slot.object != nullptr ? slot.object->primaryKey_ : slot.unresolvedKey;
      if (key == 0 || !contains(deleted, {root, key})) continue;
      object.Observable::willChangeValueForKey(relationship->name());
      slot.object = nullptr;
      slot.unresolvedKey = 0;
      object.Observable::didChangeValueForKey(relationship->name());
      object.didChangeRelationship(relationship->name());
      toOnePointed = true;
    } else if (ToManyMembers* members = slot.members != nullptr ? slot.members.get() : slot.joinedUnread.get()) {
      // The leaving members are collected first, because erasing them during the walk would change
      // the list being iterated.
      ObjectList gone;
      for (ManagedObject* member : members->list())
        if (contains(deleted, {root, member->primaryKey_})) gone.push_back(member);
      for (ManagedObject* member : gone) {
        // Observers get one removal per member, each with its own will and did pair.
        object.Observable::willChangeValueForKey(relationship->name(), ChangeKind::removal);
        members->erase(member);
        object.Observable::didChangeValueForKey(relationship->name(), ChangeKind::removal);
        object.didChangeRelationship(relationship->name());
      }
    }
  }
  // Reports to-ones only. Their key is part of the object's own row, so the caller reads that row
  // again; a to-many is already up to date once the members are erased.
  return toOnePointed;
}

void ManagedObjectContext::refreshUnderMergePolicy(ManagedObject& object) {
  // A fault will read current values when it is used, an inserted object has no row to read, and a
  // deleted one is on its way out.
  if (object.isFault_ || object.isInserted_ || object.isDeleted_) return;
  const bool changed = object.hasChanges();
  // Under the error policy an object with unsaved changes is left exactly as it is, old row
  // version included.
  if (changed && mergePolicy_ == MergePolicy::error) return;
  // With no changes to lose and nobody watching, it is cheaper to drop the values and load them on
  // demand. An observed object has to be read now, since its observers must learn which values
  // changed.
  if (!changed && !object.hasObservers()) {
    object.turnIntoFault();
    return;
  }
  // What is merged are the values the object would save now (one it keeps encoded lazily included).
  if (changed)
    for (const AttributeDescription* attribute : object.entity().attributes())
      object.willAccessValueForKey(attribute->name());
  // A child context reads through its parent, whose values may be newer than the store's; a
  // context without a parent reads the store.
  Expected<ObjectState> state = parent_ != nullptr ? stateFromParent(object.entity(), object.primaryKey_)
                                                   : storedState(object.entity(), object.primaryKey_);
  // One object that cannot be read does not stop the merge: it keeps its values and the rest go
  // on.
  if (!state) {
    logWarning("store", fmt::format("{}: not refreshed: {}", object.objectID().uriRepresentation(), state.error().message()));
    return;
  }
  // Recasts the state as a stored row, because mergedValues compares against one. The attributes
  // are copied, not moved, as the state is used again in the next call.
  PersistentStore::Row stored{&object.entity(), object.primaryKey_, state->version, state->attributes, keysOf(state->toOnes)};
  // An object without changes has nothing to defend, so rollback is passed and it takes the stored
  // values whatever the context's policy is.
  takeRefreshedValues(object, mergedValues(object, stored, changed ? mergePolicy_ : MergePolicy::rollback), *state);
}

// Observers hear each property that takes another value; what the object changed and kept stays
// its unsaved change, now against the stored row.
void ManagedObjectContext::takeRefreshedValues(ManagedObject& object, PersistentStore::ResolvedRow merged,
                                               const ObjectState& stored) {
  // This hook and the one at the end enclose the refresh as they would a turn into a fault, though
  // the object stays loaded throughout.
  object.willTurnIntoFault();
  std::vector<std::int64_t> ownKeys = object.toOneKeys();
  for (const AttributeDescription* attribute : object.entity().attributes()) {
    std::size_t i = attribute->index();
    if (sameAttributeValue(*attribute, object.attributes_[i], merged.attributes[i])) continue;
    object.Observable::willChangeValueForKey(attribute->name());
    object.attributes_[i] = std::move(merged.attributes[i]);
    object.Observable::didChangeValueForKey(attribute->name());
  }
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    std::size_t i = relationship->index();
    if (relationship->isToMany()) {
      // An unread set will be current when it is fetched, and a set changed here keeps its unsaved
      // edits.
      if (object.relationships_[i].members == nullptr || object.isRelationshipChanged(*relationship)) continue;
      if (Expected<void> refreshed = refreshToMany(object, *relationship, stored); !refreshed)
        logWarning("store", fmt::format("{}: \"{}\" not refreshed: {}", object.objectID().uriRepresentation(),
                                        relationship->name(), refreshed.error().message()));
      continue;
    }
    // mergedValues picks either the object's key or the stored one. If the result differs from the
    // object's key it is the stored one, which is why the reference can be taken from stored
    // below.
    if (ownKeys[i] == merged.toOneKeys[i]) continue;
    ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    object.Observable::willChangeValueForKey(relationship->name());
    const ObjectReference& reference = stored.toOnes[i];
    // A state from a parent may name the entity, and the destination is then registered right
    // away. One read from the store has the bare key, which is resolved on next access.
    slot.object = reference.entity != nullptr ? objectForReference(reference) : nullptr;
    slot.unresolvedKey = reference.entity != nullptr ? 0 : reference.primaryKey;
    object.Observable::didChangeValueForKey(relationship->name());
    object.didChangeRelationship(relationship->name());
  }
  object.rowVersion_ = stored.version;
  // The stored row becomes the new baseline, so what remains changed is measured against the
  // latest values. Without this the next merge would take the changes just received for someone
  // else's again.
  if (object.committed_ != nullptr) {
    object.committed_ = std::make_unique<ManagedObject::CommittedValues>(
        ManagedObject::CommittedValues{stored.attributes, PropertyBits(), keysOf(stored.toOnes)});
    // The baseline now has a value for each attribute, so all of their kept bits are set.
    for (std::size_t i = 0; i < stored.attributes.size(); ++i) object.committed_->kept.set(i);
    // changedProperties_ lists the attributes first and the relationships after them: with 5
    // attributes, the relationship at index 2 has bit 7.
    const std::size_t attributeCount = object.entity().attributes().size();
    // An edit that now equals the stored value is no longer a change. If both sides set a name to
    // "B", its bit is cleared.
    for (const AttributeDescription* attribute : object.entity().attributes())
      if (object.isAttributeChanged(*attribute) &&
          sameAttributeValue(*attribute, object.attributes_[attribute->index()], stored.attributes[attribute->index()]))
        object.changedProperties_.reset(attribute->index());
    // Read again, because the loop above may have replaced to-ones since the first copy was taken.
    const std::vector<std::int64_t> ownKeys = object.toOneKeys();
    for (const RelationshipDescription* relationship : object.entity().relationships())
      if (object.isRelationshipChanged(*relationship) && !relationship->isToMany() &&
          ownKeys[relationship->index()] == stored.toOnes[relationship->index()].primaryKey)
        object.changedProperties_.reset(attributeCount + relationship->index());
  }
  // When no change is left, the object must also leave updated_, or a save would write a row that
  // has nothing new in it.
  if (object.isUpdated_ && !object.hasChangedProperties()) {
    object.isUpdated_ = false;
    object.committed_.reset();
    unlistPending(updated_, [&object](const ManagedObject* listed) { return listed == &object; });
  }
  object.didTurnIntoFault();
}

// Brings a loaded set in line with the members above this context. Requires that the set is
// loaded, which takeRefreshedValues has checked. On failure the set is left as it was.
Expected<void> ManagedObjectContext::refreshToMany(ManagedObject& object, const RelationshipDescription& relationship,
                                                   const ObjectState& stored) {
  // A parent that had the set loaded sent its members along with the state. Otherwise they are
  // read separately, past this context's own set, which is the one being replaced.
  std::size_t i = relationship.index();
  Expected<std::vector<ObjectReference>> members =
      stored.toManys[i] ? Expected<std::vector<ObjectReference>>(*stored.toManys[i])
                        : memberReferencesAbove(relationship, object.entity(), object.primaryKey_);
  if (!members) return unexpected(members.error());
  ToManyMembers& current = *object.relationships_[i].members;
  // Both sides are sorted before the comparison, so order alone does not count as a change: {3, 1}
  // against {1, 3} returns without telling observers.
  std::vector<std::int64_t> now, then = keysOf(*members);
  for (const ManagedObject* member : current.list()) now.push_back(member->primaryKey_);
  std::sort(now.begin(), now.end());
  std::sort(then.begin(), then.end());
  if (now == then) return {};
  object.Observable::willChangeValueForKey(relationship.name());
  // Built from the unsorted references, so the set takes the order in which the members were read.
  ObjectList refreshed;
  refreshed.reserve(members->size());
  for (const ObjectReference& member : *members) refreshed.push_back(objectForReference(member));
  current.assign(std::move(refreshed));
  object.Observable::didChangeValueForKey(relationship.name());
  object.didChangeRelationship(relationship.name());
  return {};
}

// Turns the URI texts of a save notification back into IDs, in the form that mergeChanges takes.
// Anything that cannot be read is left out, so the result may be partly or wholly empty, but there
// is no error.
ObjectIDChanges ManagedObjectContext::changesFromDidSaveNotification(const Notification& notification) const {
  ObjectIDChanges changes;
  const Value::Dictionary* userInfo = notification.userInfo.dictionaryValue();
  // Without a coordinator the URIs cannot be resolved to IDs, and without a dictionary there is
  // nothing to read.
  if (userInfo == nullptr || coordinator_ == nullptr) return changes;
  auto read = [&](std::string_view key, std::vector<ManagedObjectID>& ids) {
    // A missing key, or one whose value is not an array, leaves its list empty; the other two are
    // still read.
    auto found = userInfo->find(key);
    if (found == userInfo->end() || found->second.arrayValue() == nullptr) return;
    // Entries that are not text, or whose URI the coordinator does not resolve, are skipped one by
    // one.
    for (const Value& uri : *found->second.arrayValue())
      if (const std::string* text = uri.stringValue())
        if (std::optional<ManagedObjectID> id = coordinator_->managedObjectIDForURIRepresentation(*text)) ids.push_back(*id);
  };
  read("inserted", changes.inserted);
  read("updated", changes.updated);
  read("deleted", changes.deleted);
  return changes;
}

}  // namespace tessivane
