// ManagedObjectContext - loading faults: an object's row, its destinations and a to-many's members,
// from the store or from the values the ancestors hold unsaved.
#include "platform/store/ManagedObjectContext.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/RowCodec.h"
#include "platform/store/StoreSchema.h"
#include "platform/observe/NotificationCenter.h"

namespace tessivane {

// Loads one object. When the read fails, the object is left untouched and is still a fault, so a
// later access can try again.
Expected<void> ManagedObjectContext::fulfillFault(ManagedObject& object) {
  // The object's own registration is a fault (possibly already marked deleted, when a cascade or a
  // nullify reaches it), so its values come from the parent or the store.
  Expected<ObjectState> state = ancestorsHoldPending(object.entity(), object.primaryKey_)
                                    ? stateFromParent(object.entity(), object.primaryKey_)
                                    : storedState(object.entity(), object.primaryKey_);
  if (!state) return unexpected(state.error());
  // takeState clears isFault_ before the hook runs, so awakeFromFetch finds loaded values and does
  // not start another load.
  takeState(object, std::move(*state));
  object.awakeFromFetch();
  return {};
}

// The bulk form of fulfillFault. It sorts the faults by where their values are held, loads each
// group with few calls, and then goes over them singly so that one the bulk reads left behind gets
// its own error.
Expected<void> ManagedObjectContext::fulfillFaults(const ObjectList& objects) {
  ObjectList faults;
  // The same object may be listed twice: for {a, a, b}, with both being faults, two are loaded,
  // and awakeFromFetch is not run again for the repeat.
  std::unordered_set<const ManagedObject*> seen;
  for (ManagedObject* object : objects)
    if (object->isFault_ && seen.insert(object).second) faults.push_back(object);
  if (faults.empty()) return {};
  // Values that an ancestor holds unsaved are newer than the row in the store, so those objects
  // must not be filled from the store.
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

// Reads one batch of rows per entity. A key without a row is no error here: its object just stays
// a fault, which the caller deals with.
Expected<void> ManagedObjectContext::fulfillFaultsFromStore(const ObjectList& faults) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  // fetchRows takes a single entity, so the keys are grouped by the exact entity of the object,
  // not by its root.
  std::unordered_map<const EntityDescription*, std::vector<std::int64_t>> keysByEntity;
  for (const ManagedObject* object : faults) keysByEntity[&object->entity()].push_back(object->primaryKey_);
  for (const auto& [entity, keys] : keysByEntity) {
    Expected<std::vector<PersistentStore::Row>> rows = (*store)->fetchRows(*entity, keys);
    if (!rows) return unexpected(rows.error());
    for (PersistentStore::Row& row : *rows) {
      // Rows are matched by key, so their order does not matter. The fault flag is tested again
      // because awakeFromFetch of an earlier row runs inside this loop and may have loaded this
      // object; filling it again would overwrite what it holds now.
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
  // Runs parallel to faults: states[i] belongs to faults[i], and an empty entry means that nothing
  // was found for it.
  std::vector<std::optional<ObjectState>> states(faults.size());
  // The block collects ObjectState values, which name other objects by entity and key, and hands
  // out none of the parent's own objects. They are put into this context's objects after the call,
  // back on this side.
  Expected<void> asked = parent_->performAndWait([&] {
    ManagedObjectContext& parent = *parent_;
    std::unordered_map<const EntityDescription*, std::vector<std::size_t>> storedByEntity;
    for (std::size_t i = 0; i < faults.size(); ++i) {
      const ManagedObject* registered = parent.findRegistered(faults[i]->entity(), faults[i]->primaryKey_);
      // A registration in the parent settles the matter if it is deleted or loaded. A deleted one
      // makes stateOf return an error, so its entry stays empty and the store's row is not used in
      // its place.
      const bool answeredAbove = registered != nullptr && (registered->isDeleted_ || !registered->isFault_);
      // Neither the parent nor anything above it has a say on this row, so it can join the batch
      // read below. The others go through stateOf one at a time.
      if (!answeredAbove && !parent.ancestorsHoldPending(faults[i]->entity(), faults[i]->primaryKey_)) {
        storedByEntity[&faults[i]->entity()].push_back(i);
      } else if (Expected<ObjectState> state = parent.stateOf(faults[i]->entity(), faults[i]->primaryKey_)) {
        states[i] = std::move(*state);
      }
    }
    // The return leaves the block, not the method: states already gathered from the parent are
    // still applied.
    Expected<PersistentStore*> store = parent.store();
    if (!store) return;
    for (const auto& [entity, positions] : storedByEntity) {
      std::vector<std::int64_t> keys;
      keys.reserve(positions.size());
      for (std::size_t i : positions) keys.push_back(faults[i]->primaryKey_);
      Expected<std::vector<PersistentStore::Row>> rows = (*store)->fetchRows(*entity, keys);
      // A failed read leaves the entries of this entity empty, and the remaining entities are
      // still tried.
      if (!rows) continue;
      // Leads from a row's key back to its place in faults. If positions 2 and 5 have keys 40 and
      // 41, the row with key 41 fills states[5], whatever order the rows come in.
      std::unordered_map<std::int64_t, std::size_t> positionOfKey;
      for (std::size_t i : positions) positionOfKey.emplace(faults[i]->primaryKey_, i);
      for (PersistentStore::Row& row : *rows)
        if (auto found = positionOfKey.find(row.primaryKey); found != positionOfKey.end())
          states[found->second] = stateOfRow(std::move(row));
    }
  });
  if (!asked) return asked;
  // Skips entries without a state, and objects that an awakeFromFetch earlier in this loop has
  // loaded in the meantime.
  for (std::size_t i = 0; i < faults.size(); ++i) {
    if (!states[i] || !faults[i]->isFault_) continue;
    takeState(*faults[i], std::move(*states[i]));
    faults[i]->awakeFromFetch();
  }
  return {};
}

// Runs on the parent's queue (see invariant 5).
Expected<ObjectState> ManagedObjectContext::stateFromParent(const EntityDescription& entity, std::int64_t primaryKey) {
  // The error is a placeholder for the block to overwrite. Capturing the local by reference works
  // because performAndWait returns only after the block is done.
  Expected<ObjectState> state = unexpected(Error::internal("the parent context did not answer"));
  // There are two results to check: asked tells whether the block could run, state what the parent
  // found. The parent's stateOf may ask its own parent in turn, so the question climbs until some
  // context or the store answers.
  Expected<void> asked = parent_->performAndWait([&] { state = parent_->stateOf(entity, primaryKey); });
  if (!asked) return unexpected(asked.error());
  return state;
}

// The values this context sees for a row: its own loaded object's, an ancestor's, or the store's.
Expected<ObjectState> ManagedObjectContext::stateOf(const EntityDescription& entity, std::int64_t primaryKey) {
  // The nearest holder wins. An object deleted here counts as not found even though its row may
  // still be in the store, so a child cannot bring back values its parent has deleted. A
  // registered fault has no values to give and falls through to the sources below.
  if (ManagedObject* registered = findRegistered(entity, primaryKey)) {
    if (registered->isDeleted_)
      return unexpected(Error::notFound(
          fmt::format("{}: the object is deleted", registered->objectID().uriRepresentation())));
    if (!registered->isFault_) {
      // A child sees the values as the object would save them now.
      for (const AttributeDescription* attribute : registered->entity().attributes())
        registered->willAccessValueForKey(attribute->name());
      // The result is a copy, so the child's later edits do not reach this object.
      return stateOfLoaded(*registered);
    }
  }
  if (ancestorsHoldPending(entity, primaryKey)) return stateFromParent(entity, primaryKey);
  return storedState(entity, primaryKey);
}

// Reads the row past any unsaved change, so callers first check that no ancestor holds one, or, as
// refreshUnderMergePolicy does, have no parent to ask.
Expected<ObjectState> ManagedObjectContext::storedState(const EntityDescription& entity, std::int64_t primaryKey) {
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::optional<PersistentStore::Row>> row = (*store)->fetchRow(entity, primaryKey);
  if (!row) return unexpected(row.error());
  // The outer Expected reports a read that failed, the inner optional a row that is not there.
  // Both end as errors here, but the second one names the object.
  if (!row->has_value())
    return unexpected(Error::notFound(fmt::format("{}: the object does not exist in the store",
                                                  ManagedObjectID((*store)->identifier(), entity, primaryKey).uriRepresentation())));
  return stateOfRow(std::move(**row));
}

// A row knows its to-ones by key alone and says nothing of to-manys. So toOnes get a key with a
// null entity, and toManys stay empty optionals, which takeState reads as "not loaded yet", not as
// "no members". Both vectors have one slot per relationship because takeState indexes them that
// way.
ObjectState ManagedObjectContext::stateOfRow(PersistentStore::Row row) {
  ObjectState state{row.version, std::move(row.attributes), {}, {}};
  state.toOnes.resize(row.toOneKeys.size());
  state.toManys.resize(row.toOneKeys.size());
  for (std::size_t i = 0; i < row.toOneKeys.size(); ++i) state.toOnes[i].primaryKey = row.toOneKeys[i];
  return state;
}

// The same order as in fulfillFault: values first, then the hook.
void ManagedObjectContext::fulfillFaultFromRow(ManagedObject& object, PersistentStore::Row row) {
  takeState(object, stateOfRow(std::move(row)));
  object.awakeFromFetch();
}

// Describes a loaded object by references instead of pointers, because its objects belong to this
// context while the reader is another one that must register its own. The attributes are copied
// for the same reason.
ObjectState ManagedObjectContext::stateOfLoaded(const ManagedObject& object) const {
  ObjectState state{object.rowVersion_, object.attributes_.copy(), {}, {}};
  state.toOnes.resize(object.relationships_.size());
  state.toManys.resize(object.relationships_.size());
  for (std::size_t i = 0; i < object.relationships_.size(); ++i) {
    const ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    // A resolved destination gives its exact entity along with the key. An unresolved one passes
    // on the bare key, with 0 for no destination.
    if (slot.object != nullptr)
      state.toOnes[i] = {&slot.object->entity(), slot.object->primaryKey_};
    else
      state.toOnes[i].primaryKey = slot.unresolvedKey;
    // An unread set is left as an empty optional, while a loaded set without members becomes an
    // empty list through emplace. A child can thus tell "ask further" from "has none".
    if (slot.members == nullptr) continue;
    std::vector<ObjectReference>& members = state.toManys[i].emplace();
    for (const ManagedObject* member : slot.members->list()) members.push_back({&member->entity(), member->primaryKey_});
  }
  return state;
}

// The members that joined the fault's unread sets (ManagedObject::joinInverse) stay with it.
void ManagedObjectContext::takeState(ManagedObject& object, ObjectState state) {
  // Members may have joined a fault's sets before it was loaded. They are moved out first because
  // makeEmpty rebuilds the slots and would drop them.
  std::vector<std::unique_ptr<ToManyMembers>> joinedUnread(object.relationships_.size());
  for (std::size_t i = 0; i < joinedUnread.size(); ++i) joinedUnread[i] = std::move(object.relationships_[i].joinedUnread);
  object.rowVersion_ = state.version;
  object.attributes_.assign(std::move(state.attributes));
  object.relationships_.makeEmpty(object.entity().relationships().size());
  for (std::size_t i = 0; i < state.toOnes.size(); ++i) {
    ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    // With the entity known, the destination is registered at once, usually as a fault. With a
    // bare key it waits in unresolvedKey, because the exact entity may be a sub-entity that has
    // yet to be looked up.
    if (state.toOnes[i].entity != nullptr)
      slot.object = objectForReference(state.toOnes[i]);
    else
      slot.unresolvedKey = state.toOnes[i].primaryKey;
    // Without a member list the slot's members stay null, which marks the set as unread, so that
    // it is fetched when needed.
    if (!state.toManys[i]) continue;
    ObjectList members;
    members.reserve(state.toManys[i]->size());
    for (const ObjectReference& member : *state.toManys[i]) members.push_back(objectForReference(member));
    slot.members = std::make_unique<ToManyMembers>(std::move(members));
  }
  // Puts the joined members back. If the state brought no set, they keep waiting in joinedUnread;
  // if it did, they go into it. Stored members {1, 2} with 3 joined earlier give {1, 2, 3}.
  for (std::size_t i = 0; i < joinedUnread.size(); ++i) {
    if (joinedUnread[i] == nullptr) continue;
    ManagedObject::RelationshipSlot& slot = object.relationships_[i];
    if (slot.members == nullptr) {
      slot.joinedUnread = std::move(joinedUnread[i]);
      continue;
    }
    for (ManagedObject* member : joinedUnread[i]->list()) slot.members->insert(member);
  }
  // Cleared once the slots are filled, so the flag stands for a complete state.
  object.isFault_ = false;
}

// Requires: reference.entity, or key 0.
ManagedObject* ManagedObjectContext::objectForReference(const ObjectReference& reference) {
  // Key 0 stands for no destination, and its reference may have a null entity, so this test must
  // come before the dereference.
  if (reference.primaryKey == 0) return nullptr;
  return &registeredObject(*reference.entity, reference.primaryKey);
}

// Finds the object for a key whose entity may be just a base of the real one. The object has to be
// registered under its exact entity, so when sub-entities exist the store is asked which one the
// row has. Without sub-entities the given entity is exact and no read is needed.
Expected<ManagedObject*> ManagedObjectContext::objectForKey(const EntityDescription& entity, std::int64_t primaryKey) {
  if (ManagedObject* registered = findRegistered(entity, primaryKey)) return registered;
  if (entity.subEntities().empty()) return &registeredObject(entity, primaryKey);
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::optional<const EntityDescription*>> exact = (*store)->entityOfRow(entity, primaryKey);
  if (!exact) return unexpected(exact.error());
  if (!exact->has_value())
    return unexpected(Error::notFound(fmt::format("{}: no {} with key {}", (*store)->path().string(), entity.name(), primaryKey)));
  // The three dereferences unwrap the Expected, the optional and the entity pointer; the first two
  // were checked above.
  return &registeredObject(***exact, primaryKey);
}

// Turns the references into this context's objects in the same order. No values are loaded for
// them: those not yet registered become faults.
Expected<ObjectList> ManagedObjectContext::destinations(const RelationshipDescription& relationship, std::int64_t ownerKey) {
  Expected<std::vector<ObjectReference>> references = memberReferences(relationship, relationship.entity(), ownerKey);
  if (!references) return unexpected(references.error());
  ObjectList objects;
  objects.reserve(references->size());
  for (const ObjectReference& reference : *references) objects.push_back(objectForReference(reference));
  return objects;
}

// Reads one to-many for many owners ahead of use, with one request per relationship instead of one
// per owner.
Expected<void> ManagedObjectContext::loadMembers(const ObjectList& objects, std::string_view key) {
  std::unordered_map<const RelationshipDescription*, ObjectList> ownersByRelationship;
  std::unordered_set<const ManagedObject*> seen;
  for (ManagedObject* object : objects) {
    // Faults are left alone, as this method loads sets and not rows, and inserted objects have no
    // stored members to read yet. The insertion into seen comes last, so it happens just for
    // objects that pass the other tests.
    if (object == nullptr || object->isFault_ || object->isInserted_ || !seen.insert(object).second) continue;
    const RelationshipDescription* relationship = object->entity().relationship(key);
    // The key is looked up per object because the list may mix entities. A set that is already
    // loaded is kept, since it may contain unsaved edits.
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
      // An owner missing from the answer has no members. It still takes an empty list, which marks
      // its set as read and spares another fetch.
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
  // Owners are answered from here or passed upwards, one or the other, so the two partial results
  // joined at the end have no owner in common.
  MembersByOwner members;
  std::vector<ObjectReference> above;
  for (const ObjectReference& owner : owners) {
    const ManagedObject* registered = findRegistered(*owner.entity, owner.primaryKey);
    // A loaded set in this context already includes its unsaved edits and overrides what lies
    // above. A fault, or an object whose set is unread, cannot answer for its members.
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
  // Objects may have joined the unread set in this context, and nothing above knows of them. The
  // index operator creates an entry for an owner the answer lacks, so its joined members still
  // have a place to go.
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
  // Owners held unsaved keep their entity for the parent to look up; for the others the store
  // needs just the keys.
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
    // The parent runs the same method, so it first uses its own loaded sets and then asks further
    // up itself.
    Expected<MembersByOwner> answer = unexpected(Error::internal("the parent context did not answer"));
    Expected<void> asked =
        parent_->performAndWait([&] { answer = parent_->memberReferencesOfOwners(relationship, heldAbove); });
    if (!asked) return unexpected(asked.error());
    if (!answer) return answer;
    members = std::move(*answer);
  }
  // When ancestors hold all the owners, the store is not touched.
  if (keys.empty()) return members;
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::vector<PersistentStore::OwnedReference>> rows = (*store)->fetchDestinationsOfOwners(relationship, keys);
  if (!rows) return unexpected(rows.error());
  // Rows come flat, one per owner and member, and are gathered by owner here. Rows (1, 8), (1, 9)
  // and (2, 8) give 1: {8, 9} and 2: {8}. An owner without rows gets no entry.
  for (const PersistentStore::OwnedReference& row : *rows)
    members[row.ownerKey].push_back({row.destination.entity, row.destination.primaryKey});
  return members;
}

// The members this context sees: its own loaded set's, an ancestor's, or the store's.
Expected<std::vector<ObjectReference>> ManagedObjectContext::memberReferences(const RelationshipDescription& relationship,
                                                                               const EntityDescription& ownerEntity,
                                                                               std::int64_t ownerKey) {
  // The first choice is this context's own loaded set, edits included. An empty set is still an
  // answer, as the pointer is what is tested and not the size.
  if (const ManagedObject* owner = findRegistered(ownerEntity, ownerKey); owner != nullptr && !owner->isFault_) {
    if (const auto& members = owner->relationships_[relationship.index()].members) {
      std::vector<ObjectReference> references;
      for (const ManagedObject* member : members->list()) references.push_back({&member->entity(), member->primaryKey_});
      return references;
    }
  }
  Expected<std::vector<ObjectReference>> references = memberReferencesAbove(relationship, ownerEntity, ownerKey);
  if (!references) return references;
  // Reached when the set is unread here. The owner may be registered all the same and have members
  // waiting that joined in this context.
  if (const ManagedObject* owner = findRegistered(ownerEntity, ownerKey))
    addJoinedUnread(owner->membersJoinedUnread(relationship), *references);
  return references;
}

// Adds the objects that joined an unread set in this context to the references read above it.
void ManagedObjectContext::addJoinedUnread(const ToManyMembers* joined, std::vector<ObjectReference>& references) {
  // Null means that nothing joined the unread set.
  if (joined == nullptr) return;
  // An object may have joined here and be listed above too, so keys are compared before adding.
  // References 4 and 7 with 7 and 9 joined give 4, 7, 9; what was read keeps its order and
  // additions follow.
  std::unordered_set<std::int64_t> known;
  for (const ObjectReference& reference : references) known.insert(reference.primaryKey);
  for (const ManagedObject* member : joined->list())
    if (known.insert(member->primaryKey_).second) references.push_back({&member->entity(), member->primaryKey_});
}

// The members the ancestors hold unsaved, else the store's (see memberReferencesOfOwnersAbove).
Expected<std::vector<ObjectReference>> ManagedObjectContext::memberReferencesAbove(
    const RelationshipDescription& relationship, const EntityDescription& ownerEntity, std::int64_t ownerKey) {
  // An owner changed above must not be read from the store, whose list may be out of date. The
  // parent's memberReferences repeats the whole search at its own level.
  if (ancestorsHoldPending(ownerEntity, ownerKey)) {
    Expected<std::vector<ObjectReference>> answer = unexpected(Error::internal("the parent context did not answer"));
    Expected<void> asked =
        parent_->performAndWait([&] { answer = parent_->memberReferences(relationship, ownerEntity, ownerKey); });
    if (!asked) return unexpected(asked.error());
    return answer;
  }
  // No ancestor has unsaved changes to the owner, so the stored list is current.
  Expected<PersistentStore*> store = this->store();
  if (!store) return unexpected(store.error());
  Expected<std::vector<PersistentStore::RowReference>> rows = (*store)->fetchDestinations(relationship, ownerKey);
  if (!rows) return unexpected(rows.error());
  std::vector<ObjectReference> references;
  references.reserve(rows->size());
  for (const PersistentStore::RowReference& row : *rows) references.push_back({row.entity, row.primaryKey});
  return references;
}

}  // namespace tessivane
