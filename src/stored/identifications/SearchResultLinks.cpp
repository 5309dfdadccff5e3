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

// Works without an ion volume group too: the proteins' own quantities for the chromatogram are
// removed whether or not a group was found. A null chromatogram changes nothing.
void DatabaseSearchResult::removeQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (IonVolumeGroup* group = ionVolumeGroupForChromatogram(chromatogram))
    deleteIonVolumeGroups(*managedObjectContext(), {group});
  for (ProteinID* protein : proteinID()) removeOwnProteinQuantity(*protein, *chromatogram);
}

void DatabaseSearchResult::removeQuantifications() {
  // Groups and chromatograms are both read before the deletion, because the chromatograms are
  // derived from the groups. Read afterwards, the list would no longer name those whose protein
  // quantities still have to go.
  const std::vector<IonVolumeGroup*> groups = ionVolumeGroups();
  const std::vector<Chromatogram*> chromatograms = chromatogramsOfIonVolumeGroups(groups);
  deleteIonVolumeGroups(*managedObjectContext(), groups);
  // Each protein is asked for each chromatogram, so 3 proteins and 4 chromatograms make 12 calls.
  for (ProteinID* protein : proteinID())
    for (Chromatogram* chromatogram : chromatograms) protein->removeQuantitiesForChromatogram(chromatogram);
}

Expected<void> DatabaseSearchResult::unlinkFromAllChromatograms() {
  // The proteins are listed before any unlinking starts, and the second callback refers to this
  // local list. Both callbacks must therefore have run by the time this method returns; keeping
  // one for later would leave it with a dangling reference.
  const std::vector<ProteinID*> proteins = proteinID();
  return unlinkContainerFromAllChromatograms(
      *this,
      [this] {
        for (PeptideID* peptide : peptideID()) clearCorrelationOfPeptide(*peptide);
      },
      [this, &proteins] { recomputeQuantitiesAndUnlinkChromatogram(*this, proteins); },
      {StoredErrorCodes::code("searchFragmentSpectraUnlinkNotSaved"),
       "Error when unlinking fragment spectra. Could not save the store after unlining peptides from their fragment "
       "spectra."});
}

Expected<void> DatabaseSearchResult::unlinkFromChromatogramGroup() {
  return unlinkContainerFromChromatogramGroup(
      *this, proteinID(),
      {StoredErrorCodes::code("searchChromatogramGroupUnlinkNotSaved"),
       "Error when unlinking chromatograms. Could not save the store after unlining a database search group from its "
       "chromatograms."});
}

}  // namespace tessivane
