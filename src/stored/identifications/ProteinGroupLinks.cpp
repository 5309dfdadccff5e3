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

// Takes back what quantification stored on a protein group, for one chromatogram or for all that
// its ion volume groups lead to. Removal has two halves: the ion volume groups are deleted through
// the object context, and the proteins are then told to give up their own quantities for the
// chromatograms concerned. The unlink methods pass the group's proteins, or callbacks that work on
// them, to shared container helpers, with the error to report for a failed save.
std::vector<Chromatogram*> ProteinGroup::allIonVolumeChromatograms() const {
  return chromatogramsOfIonVolumeGroups(ionVolumeGroups());
}

void ProteinGroup::removeQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  // Having no ion volume group for the chromatogram does not end the method: the proteins below
  // are still cleared of their quantities for it.
  if (IonVolumeGroup* group = ionVolumeGroupForChromatogram(chromatogram))
    deleteIonVolumeGroups(*chromatogram->managedObjectContext(), {group});
  for (Protein* protein : proteins()) removeOwnProteinQuantity(*protein, *chromatogram);
}

void ProteinGroup::removeQuantifications() {
  const std::vector<IonVolumeGroup*> groups = ionVolumeGroups();
  // The chromatograms are found through the ion volume groups, so they have to be collected before
  // the groups are deleted in the next step.
  const std::vector<Chromatogram*> chromatograms = chromatogramsOfIonVolumeGroups(groups);
  deleteIonVolumeGroups(*managedObjectContext(), groups);
  for (Protein* protein : proteins())
    for (Chromatogram* chromatogram : chromatograms) protein->removeQuantitiesForChromatogram(chromatogram);
}

Expected<void> ProteinGroup::unlinkFromAllChromatograms() {
  // Both callbacks refer to this local list, so they are valid only while this method runs.
  const std::vector<Protein*> groupProteins = proteins();
  return unlinkContainerFromAllChromatograms(
      *this,
      [&groupProteins] {
        for (Protein* protein : groupProteins)
          for (Peptide* peptide : protein->peptides()) peptide->setElutionTimeMeasured(0.0);
      },
      [this, &groupProteins] { recomputeQuantitiesAndUnlinkChromatogram(*this, groupProteins); },
      {StoredErrorCodes::code("proteinGroupUnlinkNotSaved"),
       "Error when unlinking a protein group from its chromatograms. The store could not be saved."});
}

Expected<void> ProteinGroup::unlinkFromChromatogramGroup() {
  return unlinkContainerFromChromatogramGroup(
      *this, proteins(),
      {StoredErrorCodes::code("proteinGroupChromatogramGroupUnlinkNotSaved"),
       "Error when unlinking a protein group from its chromatogram group. The store could not be saved."});
}

}  // namespace tessivane
