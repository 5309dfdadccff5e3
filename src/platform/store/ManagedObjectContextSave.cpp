// ManagedObjectContext - the save pipeline: validation, the write to the store or the push into the
// parent, and what a save leaves behind (saved flags, notifications, merged values).
#include "platform/store/ManagedObjectContext.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/store/ContextObjects.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/RowCodec.h"
#include "platform/store/StoreSaveRequest.h"
#include "platform/store/StoreSchema.h"
#include "platform/observe/NotificationCenter.h"

namespace tessivane {

// The store's request for this context's changes, with the buffer its rows' to-one keys lie in.
struct ManagedObjectContext::StoreSave {
  StoreSaveRequest request;
  std::vector<std::int64_t> toOneKeys;
};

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
    objects_->mergedRows.clear();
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
  objects_->mergedRows.clear();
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
  if (objects_->pending.empty()) return false;
  return std::ranges::any_of(child.updated_, [&](const ManagedObject* object) {
    return objects_->pending.holds(object->entity().rootEntity(), object->primaryKey_);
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
  objects_->pending.clear();
}

void ManagedObjectContext::discard(ManagedObject& object) {
  if (object.isDiscarded_) return;
  object.isDiscarded_ = true;
  object.isInserted_ = false;
  object.isUpdated_ = false;
  object.forgetChanges();
  std::unique_ptr<ManagedObject> taken = objects_->registered.take(RegisteredObjects::Key{&object.entity().rootEntity(), object.primaryKey_}, &object);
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

// ---- pushing changes into the parent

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
    const RegisteredObjects::Key key{&changed.object.entity->rootEntity(), changed.object.primaryKey};
    if (objects_->registered.find(key) != nullptr) continue;
    std::unique_ptr<ManagedObject> object = changed.object.entity->makeObject(
        ManagedObjectInit(*changed.object.entity, *this, changed.object.primaryKey, /*withValueRoom=*/true));
    object->becomeInserted();
    listPending(inserted_, adopt(std::move(object)));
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

}  // namespace tessivane
