// MarkerFragmentGroup - its ion volume groups, one per chromatogram.
#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/MarkerFragmentGroup.h"

namespace tessivane {

// The same stored chromatogram may be an object of another context, so chromatograms are compared
// by object ID. Duplicates are repaired here, synchronously, so that a save that follows sees one.
IonVolumeGroup* MarkerFragmentGroup::ionVolumeGroupFor(const Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return nullptr;
  const ManagedObjectID wanted = chromatogram->objectID();
  // The walk goes on after the first match, so that later groups of the same chromatogram can be
  // folded into it: of A, B and C, A remains and receives copies of the volumes of B and C.
  IonVolumeGroup* first = nullptr;
  for (IonVolumeGroup* group : ionVolumeGroups()) {
    if (group == nullptr || group->isDeleted()) continue;
    Chromatogram* own = group->chromatogram();
    if (own == nullptr || own->objectID() != wanted) continue;
    if (first == nullptr) {
      first = group;
      continue;
    }
    IonVolumeSet moved;
    // The copies are added to the first group before this one is deleted, so the quantities
    // outlive it.
    for (const std::shared_ptr<IonVolume>& volume : group->ionVolumeSet()) moved.push_back(volume->exactCopy());
    first->addIonVolumes(moved);
    if (ManagedObjectContext* context = group->managedObjectContext())
      if (Expected<void> deleted = context->deleteObject(group); !deleted)
        logError(storedLogCategory, fmt::format("A duplicate ion volume group of {} could not be deleted: {}",
                                                objectID().uriRepresentation(), deleted.error().message()));
  }
  return first;
}

Expected<IonVolumeGroup*> MarkerFragmentGroup::ionVolumeGroupCreatingFor(Chromatogram& chromatogram) {
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr)
    return unexpected(Error::invalidArgument("A fragment group that belongs to no store context cannot hold "
                                             "quantities."));
  // Checked before the lookup, because ionVolumeGroupFor matches by object ID and would accept a
  // chromatogram of another context, while a new group must be related to an object of its own
  // context.
  if (chromatogram.managedObjectContext() != context)
    return unexpected(Error::invalidArgument(fmt::format(
        "The quantities of the fragment group {} cannot be related to a chromatogram of another store context.",
        objectID().uriRepresentation())));
  // Looking first keeps to one group per chromatogram, and repairs duplicates on the way.
  if (IonVolumeGroup* existing = ionVolumeGroupFor(&chromatogram)) return existing;
  Expected<IonVolumeGroup*> inserted = context->insertNewObject<IonVolumeGroup>("IonVolumeGroup");
  if (!inserted) return unexpected(inserted.error());
  (*inserted)->setChromatogram(&chromatogram);
  (*inserted)->setMarkerFragmentGroup(this);
  return *inserted;
}

}  // namespace tessivane
