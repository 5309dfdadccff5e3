// ContainerIonVolumes - undoing the quantities of search results, search groups and protein groups.
#include "stored/identifications/ContainerIonVolumes.h"

#include <algorithm>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/RelationshipSet.h"
#include "stored/IonVolumeGroup.h"
#include "stored/LogCategory.h"
#include "stored/PeptideID.h"

namespace tessivane {

// Holds the steps that undoing a container's quantities is built from: finding the chromatograms
// concerned, deleting ion volume groups, resetting a peptide's measured values and saving with a
// caller's error. Deletions and unlinks that fail are logged and passed over, while a failed save
// is returned. Nothing but saveAfterUnlinking saves, so the other steps stay pending in the
// context until then. The group pointers are dereferenced unchecked and must not be null.
std::vector<Chromatogram*> chromatogramsOfIonVolumeGroups(const std::vector<IonVolumeGroup*>& groups) {
  std::vector<Chromatogram*> chromatograms;
  for (const IonVolumeGroup* group : groups) {
    Chromatogram* chromatogram = group->chromatogram();
    if (chromatogram != nullptr && std::ranges::find(chromatograms, chromatogram) == chromatograms.end())
      chromatograms.push_back(chromatogram);
  }
  return chromatograms;
}

void deleteIonVolumeGroups(ManagedObjectContext& context, const std::vector<IonVolumeGroup*>& groups) {
  // Without groups there is nothing to settle, so the context's other pending changes are not
  // processed either.
  if (groups.empty()) return;
  for (IonVolumeGroup* group : groups)
    if (Expected<void> deleted = context.deleteObject(group); !deleted)
      logError(storedLogCategory, "An ion volume group could not be deleted: " + deleted.error().description());
  // The delete rules take the groups out of their container's relationship at once, so that what
  // follows no longer finds them there.
  ignoreResult(context.processPendingChanges(), "the delete rules run again with the next save");
}

// A spectrum that cannot be unlinked does not stop the rest: the remaining links are still tried
// and both measured values are reset.
void clearCorrelationOfPeptide(PeptideID& peptide) {
  RelationshipSet spectra = peptide.mutableFragmentSpectrum();
  for (ManagedObject* spectrum : spectra.objects())
    if (Expected<void> removed = spectra.erase(spectrum); !removed)
      logError(storedLogCategory, "A fragment spectrum could not be unlinked from a peptide identification: " +
                                      removed.error().description());
  peptide.setElutionTimeMeasured(0.0);
  peptide.setMzMeasured(0.0);
}

// The save's own error goes into the new one, so the caller's code and message do not hide the
// cause. The changes are not rolled back here when the save fails.
Expected<void> saveAfterUnlinking(ManagedObjectContext& context, std::int64_t code, std::string message) {
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain), code,
                                                            std::move(message)));
  return {};
}

}  // namespace tessivane
