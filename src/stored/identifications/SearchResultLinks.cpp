// DatabaseSearchResult - undoing its quantification: the quantities of its chromatograms and its
// links to them.
#include <algorithm>

#include "foundations/ErrorSupport.h"
#include "platform/core/ResultIntent.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ErrorCodes.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/ContainerIonVolumes.h"

namespace tessivane {

std::vector<Chromatogram*> DatabaseSearchResult::allIonVolumeChromatograms() const {
  return chromatogramsOfIonVolumeGroups(ionVolumeGroups());
}

void DatabaseSearchResult::removeQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (IonVolumeGroup* group = ionVolumeGroupForChromatogram(chromatogram))
    deleteIonVolumeGroups(*managedObjectContext(), {group});
  for (ProteinID* protein : proteinID()) removeOwnProteinQuantity(*protein, *chromatogram);
}

void DatabaseSearchResult::removeQuantifications() {
  const std::vector<IonVolumeGroup*> groups = ionVolumeGroups();
  const std::vector<Chromatogram*> chromatograms = chromatogramsOfIonVolumeGroups(groups);
  deleteIonVolumeGroups(*managedObjectContext(), groups);
  for (ProteinID* protein : proteinID())
    for (Chromatogram* chromatogram : chromatograms) protein->removeQuantitiesForChromatogram(chromatogram);
}

Expected<void> DatabaseSearchResult::unlinkFromAllChromatograms() {
  if (chromatogramGroup() != nullptr)
    if (Expected<void> unlinked = unlinkFromChromatogramGroup(); !unlinked) return unlinked;
  ManagedObjectContext& context = *managedObjectContext();
  deleteIonVolumeGroups(context, ionVolumeGroups());
  for (PeptideID* peptide : peptideID()) clearCorrelationOfPeptide(*peptide);
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  if (Chromatogram* linked = chromatogram()) {
    // The quantities of the linked chromatogram, without the volumes just deleted.
    for (ProteinID* protein : proteinID()) protein->calculateQuantityForChromatogram(linked);
    setChromatogram(nullptr);
  }
  return saveAfterUnlinking(context, StoredErrorCodes::code("searchFragmentSpectraUnlinkNotSaved"),
                            "Error when unlinking fragment spectra. Could not save the store after unlining peptides "
                            "from their fragment spectra.");
}

Expected<void> DatabaseSearchResult::unlinkFromChromatogramGroup() {
  ManagedObjectContext& context = *managedObjectContext();
  if (ChromatogramGroup* group = chromatogramGroup()) {
    std::vector<Chromatogram*> others = group->chromatograms();
    std::erase(others, chromatogram());
    for (Chromatogram* other : others)
      if (IonVolumeGroup* volumes = ionVolumeGroupForChromatogram(other)) deleteIonVolumeGroups(context, {volumes});
    for (Chromatogram* other : others)
      for (ProteinID* protein : proteinID()) protein->calculateQuantityForChromatogram(other);
    setChromatogramGroup(nullptr);
  }
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  return saveAfterUnlinking(context, StoredErrorCodes::code("searchChromatogramGroupUnlinkNotSaved"),
                            "Error when unlinking chromatograms. Could not save the store after unlining a database "
                            "search group from its chromatograms.");
}

}  // namespace tessivane
