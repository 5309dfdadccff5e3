/*
 * Deletes the selected rows of a list as one batch: deleteSelected remembers the rows, announces
 * the deletion to the collection, passes each object to deleteFromCollection, takes the rows out
 * and then saves once. An object first loses its panes, and a run its group memberships; only then
 * do the delete rules decide whether it is kept, marked or deleted. A failed save is rolled back
 * and the remembered rows return. After a successful one, the marks and a user default decide
 * whether the deletion program is launched.
 */
#include "tessivane/windows/collection/CollectionRowDeletion.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/RelationshipDescription.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/collections/DataCollectionPanes.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/DataCollectionTableView.h"
#include "tessivane/windows/collection/rules/CollectionListTables.h"

namespace tessivane {

namespace {

// The delete rules of the collection's relationships whose destination is the object's entity.
std::vector<DeleteRule> deleteRulesTowards(const DataCollection& collection, const ManagedObject& object) {
  // One rule is collected per matching relationship, so two relationships to the same entity give
  // two rules and none gives an empty list. Names must be equal: a relationship declared towards a
  // parent entity does not count.
  std::vector<DeleteRule> rules;
  for (const RelationshipDescription* relationship : collection.entity().relationships())
    if (relationship->destinationEntityName() == object.entity().name()) rules.push_back(relationship->deleteRule());
  return rules;
}

// The run leaves every group of the collection, those its panes show (here and in its proxies'
// windows) among them.
void removeRunFromGroups(DataCollection& collection, Chromatogram& run) {
  if (PaneArrangement* panes = PaneArrangement::of(&collection))
    panes->removeChromatogramFromAllChromatogramGroups(&run);
  for (PaneArrangement* proxy : PaneArrangement::proxiesOf(collection))
    proxy->removeChromatogramFromAllChromatogramGroups(&run);
  for (ChromatogramGroup* group : collection.chromatogramGroups()) {
    RelationshipSet members = group->mutableChromatograms();
    // A group that never held the run, or lost it through one of the arrangements above, is passed
    // over without an erase.
    if (!members.contains(&run)) continue;
    if (Expected<void> removed = members.erase(&run); !removed)
      logWarning(windowsLogCategory,
                 "A deleted run stays in a group of its collection: " + removed.error().description());
  }
}

}  // namespace

CollectionRowDeletion::CollectionRowDeletion(DataCollectionListViewController& list, Rows& rows)
    : list_(list), rows_(rows) {}

bool CollectionRowDeletion::deleteFromCollection(DataCollection& collection, ManagedObject& object) {
  ManagedObjectContext* context = collection.managedObjectContext();
  DataCollectionPanes::of(*context).removeAllPanesForDataObject(collection, object, true);
  if (auto* run = dynamic_cast<Chromatogram*>(&object)) removeRunFromGroups(collection, *run);
  auto* join = dynamic_cast<DatabaseSearchJoin*>(&object);
  // The marking case uses join unchecked, so disposalOfObject must answer markForDeletionProgram
  // only when its second argument is true.
  switch (CollectionListTables::disposalOfObject(deleteRulesTowards(collection, object), join != nullptr)) {
    case CollectionListTables::Disposal::keep:
      return false;
    case CollectionListTables::Disposal::markForDeletionProgram:
      join->setDestinedForDeletion(true);
      return true;
    case CollectionListTables::Disposal::deleteNow:
      break;
  }
  if (auto* stored = dynamic_cast<StoredObject*>(&object)) {
    // Dependants are dealt with before the object itself. A failure here skips only this object:
    // the caller goes on with the next one and still saves.
    BatchDeletionResult prepared = stored->willBeDeleted(nullptr);
    if (!prepared.succeeded()) {
      logWarning(windowsLogCategory,
                 fmt::format("{} is not deleted: its dependants could not all be deleted. Reason: {}",
                             object.objectID().uriRepresentation(), prepared.error->description()));
      return false;
    }
  }
  if (Expected<void> deleted = context->deleteObject(&object); !deleted)
    logWarning(windowsLogCategory, fmt::format("{} is not deleted. Reason: {}", object.objectID().uriRepresentation(),
                                               deleted.error().description()));
  // The answer tells of marks only, so an outright deletion gives false whether or not it
  // succeeded.
  return false;
}

void CollectionRowDeletion::deleteSelected(const std::vector<ManagedObject*>& selected) {
  DataCollection* collection = list_.representedCollection();
  ManagedObjectContext* context = collection != nullptr ? collection->managedObjectContext() : nullptr;
  // context is null for a missing collection too, so isDeleted is reached only when there is a
  // collection.
  if (context == nullptr || collection->isDeleted()) return;
  if (selected.empty()) return;
  // Selection and handles are taken while the indexes still fit the rows; after the removal below,
  // the same indexes would name other rows or none.
  const Rows::IndexSet selection = rows_.selectionIndexes();
  std::vector<ManagedObjectHandle> removed;
  for (std::size_t row : selection) removed.push_back(rows_.objectAtArrangedIndex(row));

  collection->dataLibraryObjectsWillBeDeleted(selected);
  bool marked = false;
  // The call stands left of the ||: with marked first, the short circuit would skip every object
  // after the first marked one, so of three objects with the first marked, two would be left
  // untouched.
  for (ManagedObject* object : selected) marked = deleteFromCollection(*collection, *object) || marked;
  rows_.removeObjectsAtArrangedObjectIndexes(selection);

  DataCollectionListViewController::Services& services = list_.services();
  if (Expected<void> saved = services.save(*context); !saved) {
    const std::string reason = saved.error().description();
    logWarning(windowsLogCategory,
               "Error while saving the store after object delete from a data collection. Reason: " + reason);
    // The rollback comes before the rows, since restoreRowsAfterFailedSave leaves out objects that
    // still count as deleted.
    context->rollback();
    restoreRowsAfterFailedSave(removed);
    if (services.showAlert) services.showAlert(DataCollectionTableView::saveErrorMessage, reason);
    return;
  }
  // Without a boolDefault service, the launch counts as not postponed.
  const bool postpone = services.boolDefault && services.boolDefault(CollectionListTables::postponeDeleteOperationsKey);
  switch (CollectionListTables::deletionProgramStep(marked, postpone)) {
    case CollectionListTables::DeletionProgramStep::none:
      return;
    case CollectionListTables::DeletionProgramStep::keepProcessFromEndingSuddenly:
      if (services.disableSuddenTermination) services.disableSuddenTermination(*context);
      return;
    case CollectionListTables::DeletionProgramStep::launchNow:
      if (services.launchDeletionProgram) services.launchDeletionProgram(*context);
      return;
  }
}

// The rollback brought the objects back into the collection: so come their rows at once, and the
// collection's lists, which followed the removals, are fetched anew.
void CollectionRowDeletion::restoreRowsAfterFailedSave(const std::vector<ManagedObjectHandle>& removed) {
  if (DataCollection* collection = list_.representedCollection()) {
    collection->refreshLibraryObjects();
    collection->refreshDataObjects();
  }
  std::vector<ManagedObjectHandle> back;
  // A handle that no longer leads to an object, or leads to one still deleted, gets no row back.
  for (const ManagedObjectHandle& handle : removed)
    if (ManagedObject* object = handle.get(); object != nullptr && !object->isDeleted()) back.push_back(handle);
  if (back.empty()) return;
  rows_.addObjects(std::move(back));
  if (!rows_.sortDescriptors().empty()) rows_.rearrangeObjects();
}

}  // namespace tessivane
