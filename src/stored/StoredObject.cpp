// StoredObject - the base of every stored entity class: the deletion protocol's defaults.
#include "stored/StoredObject.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundations/BatchDeletion.h"
#include "platform/core/Log.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/LogCategory.h"
#include "stored/deletion/DataFileBatchDeletion.h"

namespace tessivane {

// Clears out the objects that an object's cascade relationships lead to, one batch delete per
// relationship, and gathers the outcomes in one result. The relationships come from the entity
// description, so a subclass need not list its own; it can only name one to go first. The count
// taken here uses the same cascade test as the deletion loop, which advances the progress by 1 for
// each relationship, so it can serve as the total number of steps.
std::int64_t StoredObject::numberOfCascadingRelationships() const {
  return std::count_if(entity().relationships().begin(), entity().relationships().end(),
                       [](const RelationshipDescription* r) { return r->deleteRule() == DeleteRule::cascade; });
}

BatchDeletionResult StoredObject::willBeDeleted(ProgressManager*) { return {}; }

BatchDeletionResult StoredObject::batchDeleteCascadingRelationshipObjects(ProgressManager* progress) {
  return batchDeleteCascadingRelationshipsFirst({}, progress);
}

BatchDeletionResult StoredObject::batchDeleteCascadingRelationshipsFirst(std::string_view firstRelationshipName,
                                                                         ProgressManager* progress) {
  BatchDeletionResult result;
  // Must precede the loop, since batchDeleteDestinations dereferences the context. An object
  // without one yields an empty result and no progress steps.
  if (managedObjectContext() == nullptr) return result;
  for (const RelationshipDescription* relationship : cascadingRelationships(firstRelationshipName)) {
    // A failure does not stop the loop: the remaining relationships are still deleted, and the
    // step below counts for the failed one as well.
    result.append(batchDeleteDestinations(*relationship));
    if (progress != nullptr) progress->incrementProgressbarBy(1.0);
  }
  return result;
}

// In the entity's order, with the named one moved to the front.
std::vector<const RelationshipDescription*> StoredObject::cascadingRelationships(std::string_view firstRelationshipName) const {
  std::vector<const RelationshipDescription*> cascading;
  for (const RelationshipDescription* relationship : entity().relationships())
    if (relationship->deleteRule() == DeleteRule::cascade) cascading.push_back(relationship);
  // Stable, so the others keep their order: A, B, C with C named becomes C, A, B. A name that
  // matches no cascade relationship changes nothing.
  std::stable_partition(cascading.begin(), cascading.end(),
                        [&](const RelationshipDescription* r) { return r->name() == firstRelationshipName; });
  return cascading;
}

// The destinations are those whose inverse points at this object (holds it, for a to-many
// inverse); the model gives every relationship its inverse.
BatchDeletionResult StoredObject::batchDeleteDestinations(const RelationshipDescription& relationship) {
  // Searches from the destination's side through the inverse and asks for object IDs only, not for
  // the objects themselves.
  FetchRequest request{
      .entityName = relationship.destinationEntity().name(),
      .predicate = Predicate::keyPath(relationship.inverseRelationship().name(),
                                      relationship.inverseRelationship().isToMany() ? PredicateOperator::contains
                                                                                   : PredicateOperator::equalTo,
                                      this),
      .resultType = FetchRequest::ResultType::managedObjectID};
  BatchDeletionResult deleted = batchDeleteWithDataFiles(*managedObjectContext(), request, dataFolderRemovedWithObject());
  // Logged here because only this place knows the relationship; the error also stays in the
  // returned result for the caller.
  if (deleted.error) logCascadeFailure(relationship, *deleted.error);
  return deleted;
}

void StoredObject::logCascadeFailure(const RelationshipDescription& relationship, const Error& error) const {
  logError(storedLogCategory, fmt::format("An error occurred when cleaning out relationships in course of a batch "
                                          "delete.\nPrimary object: {} - entities: {}\nError:{}",
                                          entity().name(), relationship.destinationEntity().name(), error.message()));
}

}  // namespace tessivane
