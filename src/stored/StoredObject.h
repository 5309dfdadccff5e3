// StoredObject - the base of every stored entity class of the system.
//
// What all stored objects share is added here as the features that need it arrive; so far the
// deletion protocol, through which code about to delete a large object (a chromatogram with its
// spectra, a search result with its identifications, a protein or marker group) has what hangs on
// it batch-deleted instead of deleted one by one:
//
//   object->willBeDeleted(progress)   batch-deletes the object's dependants (overrides also
//                                     prepare: set a progress line, remove a data folder)
//   then delete the object itself     an ordinary delete and save, or a batch delete of its ID,
//                                     in the same store, only when willBeDeleted succeeded
//
// The default cascade reads the model at run time: for each relationship whose delete rule is
// cascade, it batch-deletes the destinations whose inverse points at the object (fetched by
// "<inverse> == object"). Batch deletion runs no delete rules, so entities whose dependants own
// dependants of their own override the order or delete those first.
//
// Objects belong to their ManagedObjectContext and are used on its queue only; so are these calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/BatchDeletionResult.h"
#include "foundations/PropertyDescriptor.h"
#include "platform/store/ManagedObject.h"

namespace tessivane {

class ProgressManager;

class StoredObject : public ManagedObject {
public:
  using ManagedObject::ManagedObject;

  // How the object shows itself in the library, the collection lists and the properties pane. The
  // defaults are empty, so that a list can take any entity; entities that are shown override them.
  virtual std::string kindOfObject() const { return {}; }
  virtual std::string objectName() const { return {}; }
  // Renames the object where a list lets the user edit its name; nothing by default.
  virtual void setObjectName(std::string /*name*/) {}
  virtual std::string objectDescription() const { return {}; }
  virtual std::string shortObjectDescription() const { return {}; }
  // The rows of the properties pane, built anew on each call (rows may write edits back, so the
  // object is not const here).
  virtual std::vector<PropertyDescriptor> propertiesDescription() { return {}; }

  // The number of the entity's relationships (inherited ones included) whose delete rule is
  // cascade.
  std::int64_t numberOfCascadingRelationships() const;

  // Prepares the object's deletion; by default does nothing and answers no IDs. With an error the
  // object's dependants are not all gone, and the caller must not delete the object.
  virtual BatchDeletionResult willBeDeleted(ProgressManager* progress);

  // Batch-deletes every object the cascading relationships reach, one relationship after another,
  // advancing progress (when given) by 1 per relationship. A relationship that fails is logged and
  // the others still go; the answer holds the IDs of every object deleted and the last error.
  virtual BatchDeletionResult batchDeleteCascadingRelationshipObjects(ProgressManager* progress);

protected:
  // The default cascade, with the cascading relationship named first (when it is one) before the
  // others.
  BatchDeletionResult batchDeleteCascadingRelationshipsFirst(std::string_view firstRelationshipName,
                                                             ProgressManager* progress);
  // Writes the diagnostic line of a cascading relationship whose batch deletion failed.
  virtual void logCascadeFailure(const RelationshipDescription& relationship, const Error& error) const;
  // The library-relative data folder that goes with the object once its rows are gone: the data
  // files of deleted derived spectra inside it are left to go with it. None by default.
  virtual std::optional<std::string> dataFolderRemovedWithObject() const { return std::nullopt; }

private:
  std::vector<const RelationshipDescription*> cascadingRelationships(std::string_view firstRelationshipName) const;
  BatchDeletionResult batchDeleteDestinations(const RelationshipDescription& relationship);
};

}  // namespace tessivane
