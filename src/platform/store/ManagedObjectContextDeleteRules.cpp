// ManagedObjectContext - deletion: marking objects deleted, the delete rules run before a save, and
// the deny rule that fails it.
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

// ---- deletion

Expected<void> ManagedObjectContext::deleteObject(ManagedObject* object) {
  // The null test comes first because the guards after it dereference the object, also to build
  // their messages.
  if (object == nullptr) return unexpected(Error::invalidArgument("no object to delete"));
  // The lists that markDeleted fills belong to this context, so an object of another context must
  // not get into them.
  if (object->context_ != this)
    return unexpected(Error::invalidArgument(
        fmt::format("{}: the object belongs to another context", object->objectID().uriRepresentation())));
  if (object->isDiscarded_ || object->isDeleted_)
    return unexpected(Error::invalidArgument(
        fmt::format("{}: the object is already deleted", object->objectID().uriRepresentation())));
  markDeleted(*object);
  return {};
}

// Puts the object in two lists: deleted_ records it as a pending change, and pendingDeletions_ is
// the work queue that processPendingChanges drains. No delete rule runs here, so links stay intact
// until then.
void ManagedObjectContext::markDeleted(ManagedObject& object) {
  object.isDeleted_ = true;
  listPending(deleted_, object);
  pendingDeletions_.push_back(&object);
}

// Repeats until a pass queues nothing new, because a cascade in applyDeleteRules calls
// markDeleted, which fills the queue again. If A cascades to B and B to C, deleting A takes three
// passes: {A}, {B}, {C}.
Expected<void> ManagedObjectContext::processPendingChanges() {
  while (!pendingDeletions_.empty()) {
    ObjectList batch;
    // The swap gives the loop a list of its own. Cascades push onto pendingDeletions_ meanwhile,
    // which could invalidate iterators into it.
    batch.swap(pendingDeletions_);
    for (ManagedObject* object : batch)
      if (Expected<void> applied = applyDeleteRules(*object); !applied) return applied;
  }
  return {};
}

// Deny and no-action links stay: the save checks deny, and no action is the caller's business.
Expected<void> ManagedObjectContext::applyDeleteRules(ManagedObject& object) {
  // The hook runs before this object's own rules detach anything, so it can still follow the links
  // they are about to cut.
  object.prepareForDeletion();
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    DeleteRule rule = relationship->deleteRule();
    if (rule == DeleteRule::deny || rule == DeleteRule::noAction) continue;
    // This is a copy of the members, so removeMember below can shrink the set without disturbing
    // the loop.
    Expected<ObjectList> destinations = destinationsOf(object, *relationship);
    if (!destinations) return unexpected(destinations.error());
    for (ManagedObject* destination : *destinations) {
      // The isDeleted_ test ends cycles: when A cascades to B and B back to A, A is not queued a
      // second time. Nullify and cascade then both detach the link.
      if (rule == DeleteRule::cascade && !destination->isDeleted_) markDeleted(*destination);
      Expected<void> detached = relationship->isToMany() ? object.removeMember(*relationship, destination)
                                                         : object.linkToOne(*relationship, nullptr);
      if (!detached) return detached;
    }
  }
  return {};
}

// Gives to-one and to-many links the same shape: an unset to-one becomes an empty list, a set one
// a list of one. Reading may load from the store, hence the error path.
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

// Counts the destinations that are not marked deleted themselves. With three members of which two
// are deleted too, kept is 1 and the deletion fails; once the third is deleted as well, it passes.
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

}  // namespace tessivane
