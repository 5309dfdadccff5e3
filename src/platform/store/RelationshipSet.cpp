// RelationshipSet - a live, mutable view of one to-many relationship of one object.
#include "platform/store/RelationshipSet.h"

#include "platform/core/Log.h"
#include "platform/store/ManagedObject.h"

namespace tessivane {

// Passes each change or read on to the owning object and keeps no members itself. insert and erase
// hand errors to the caller, whereas the reading calls log a failed load and answer as if the set
// were empty.
Expected<void> RelationshipSet::insert(ManagedObject* member) { return owner_->addMember(*relationship_, member); }

Expected<void> RelationshipSet::erase(ManagedObject* member) { return owner_->removeMember(*relationship_, member); }

bool RelationshipSet::contains(const ManagedObject* member) const {
  Expected<ToManyMembers*> loaded = owner_->loadedMembers(*relationship_);
  if (!loaded) {
    logError("store", loaded.error().message());
    return false;
  }
  return (*loaded)->contains(member);
}

// This copies the whole list to count it, and 0 may also mean that loading failed.
std::size_t RelationshipSet::size() const { return objects().size(); }

ObjectList RelationshipSet::objects() const {
  Expected<const ObjectList*> loaded = owner_->loadToMany(*relationship_);
  if (!loaded) {
    logError("store", loaded.error().message());
    return {};
  }
  return **loaded;
}

}  // namespace tessivane
