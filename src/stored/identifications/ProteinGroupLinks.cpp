// ProteinGroup - undoing its quantification: the quantities of its chromatograms and its links to
// them.
#include <algorithm>

#include "foundations/ErrorSupport.h"
#include "platform/core/ResultIntent.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ErrorCodes.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/ContainerIonVolumes.h"

namespace tessivane {

std::vector<Chromatogram*> ProteinGroup::allIonVolumeChromatograms() const {
  return chromatogramsOfIonVolumeGroups(ionVolumeGroups());
}

void ProteinGroup::removeQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (IonVolumeGroup* group = ionVolumeGroupForChromatogram(chromatogram))
    deleteIonVolumeGroups(*chromatogram->managedObjectContext(), {group});
  for (Protein* protein : proteins()) removeOwnProteinQuantity(*protein, *chromatogram);
}

void ProteinGroup::removeQuantifications() {
  const std::vector<IonVolumeGroup*> groups = ionVolumeGroups();
  const std::vector<Chromatogram*> chromatograms = chromatogramsOfIonVolumeGroups(groups);
  deleteIonVolumeGroups(*managedObjectContext(), groups);
  for (Protein* protein : proteins())
    for (Chromatogram* chromatogram : chromatograms) protein->removeQuantitiesForChromatogram(chromatogram);
}

Expected<void> ProteinGroup::unlinkFromAllChromatograms() {
  if (chromatogramGroup() != nullptr)
    if (Expected<void> unlinked = unlinkFromChromatogramGroup(); !unlinked) return unlinked;
  ManagedObjectContext& context = *managedObjectContext();
  deleteIonVolumeGroups(context, ionVolumeGroups());
  for (Protein* protein : proteins())
    for (Peptide* peptide : protein->peptides()) peptide->setElutionTimeMeasured(0.0);
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  if (Chromatogram* linked = chromatogram()) {
    // The quantities of the linked chromatogram, without the volumes just deleted.
    for (Protein* protein : proteins()) protein->calculateQuantityForChromatogram(linked);
    setChromatogram(nullptr);
  }
  return saveAfterUnlinking(context, StoredErrorCodes::code("proteinGroupUnlinkNotSaved"),
                            "Error when unlinking a protein group from its chromatograms. The store could not be saved.");
}

Expected<void> ProteinGroup::unlinkFromChromatogramGroup() {
  ManagedObjectContext& context = *managedObjectContext();
  if (ChromatogramGroup* group = chromatogramGroup()) {
    std::vector<Chromatogram*> others = group->chromatograms();
    std::erase(others, chromatogram());
    for (Chromatogram* other : others)
      if (IonVolumeGroup* volumes = ionVolumeGroupForChromatogram(other)) deleteIonVolumeGroups(context, {volumes});
    for (Chromatogram* other : others)
      for (Protein* protein : proteins()) protein->calculateQuantityForChromatogram(other);
    setChromatogramGroup(nullptr);
  }
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  return saveAfterUnlinking(context, StoredErrorCodes::code("proteinGroupChromatogramGroupUnlinkNotSaved"),
                            "Error when unlinking a protein group from its chromatogram group. The store could not be "
                            "saved.");
}

}  // namespace tessivane
