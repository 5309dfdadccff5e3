// ContainerIonVolumes - what the quantified containers of peptides (search results, search groups,
// protein groups) share in undoing their quantities: the chromatograms of their ion volume groups,
// deleting those groups, removing a protein's own quantity for a chromatogram, clearing what a
// correlation measured on a peptide identification, and the unlinks from the chromatogram group
// and from all chromatograms. Used on the thread of the objects' context; only the unlinks save.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ErrorSupport.h"
#include "platform/core/Error.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {

class IonVolumeGroup;
class PeptideID;

// The chromatogram of every group, each once, in the groups' order; groups without one are skipped.
std::vector<Chromatogram*> chromatogramsOfIonVolumeGroups(const std::vector<IonVolumeGroup*>& groups);

// Deletes each group from context and lets the delete rules run (nothing is saved); a group that
// cannot be deleted is logged and left.
void deleteIonVolumeGroups(ManagedObjectContext& context, const std::vector<IonVolumeGroup*>& groups);

// Removes peptide's links to fragment spectra and sets its measured elution time and m/z to 0.
void clearCorrelationOfPeptide(PeptideID& peptide);

// Replaces protein's quantities by a copy without the chromatogram's own key; keys that name a
// reference object after the chromatogram stay. Nothing changes when there is no such key.
template <typename Protein> void removeOwnProteinQuantity(Protein& protein, const Chromatogram& chromatogram) {
  ProteinQuantityMap quantities = decodedProteinQuantities(protein.quantity(), protein);
  if (quantities.erase(proteinQuantityKey(chromatogram)) == 0) return;
  protein.setQuantity(std::nullopt);  // observers hear of a new dictionary, never of one changed in place
  protein.setQuantity(archivedProteinQuantities(quantities));
}

// The save that ends an unlink: an error with code and message, made from the save's error, when
// it fails.
[[nodiscard]] Expected<void> saveAfterUnlinking(ManagedObjectContext& context, std::int64_t code,
                                                std::string message);

// The error an unlink answers when its closing save fails.
struct UnlinkSaveError {
  std::int64_t code = 0;
  std::string_view message;
};

// The unlink of container (a search result, search group or protein group) from its chromatogram
// group: the ion volume groups of the group's chromatograms other than the container's own are
// deleted and the quantities of proteins (the container's) recomputed there, without them; the
// group link goes. The container's own chromatogram keeps its volumes and quantities. The context
// then processes its pending changes and is saved, also without a group link.
template <typename Container, typename Protein>
[[nodiscard]] Expected<void> unlinkContainerFromChromatogramGroup(Container& container,
                                                                  const std::vector<Protein*>& proteins,
                                                                  UnlinkSaveError saveError) {
  ManagedObjectContext& context = *container.managedObjectContext();
  if (ChromatogramGroup* group = container.chromatogramGroup()) {
    std::vector<Chromatogram*> others = group->chromatograms();
    std::erase(others, container.chromatogram());
    for (Chromatogram* other : others)
      if (IonVolumeGroup* volumes = container.ionVolumeGroupForChromatogram(other))
        deleteIonVolumeGroups(context, {volumes});
    for (Chromatogram* other : others)
      for (Protein* protein : proteins) protein->calculateQuantityForChromatogram(other);
    container.setChromatogramGroup(nullptr);
  }
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  return saveAfterUnlinking(context, saveError.code, std::string(saveError.message));
}

// The unlink of container from all chromatograms: first from its chromatogram group (whose error
// stops the rest), then every ion volume group is deleted and clearMeasuredValues() undoes what the
// correlation measured on the peptides; once the context has processed the deletions,
// settleProteinQuantities() brings the proteins' quantities in line and the context is saved.
template <typename Container, typename ClearMeasuredValues, typename SettleProteinQuantities>
[[nodiscard]] Expected<void> unlinkContainerFromAllChromatograms(Container& container,
                                                                 ClearMeasuredValues clearMeasuredValues,
                                                                 SettleProteinQuantities settleProteinQuantities,
                                                                 UnlinkSaveError saveError) {
  if (container.chromatogramGroup() != nullptr)
    if (Expected<void> unlinked = container.unlinkFromChromatogramGroup(); !unlinked) return unlinked;
  ManagedObjectContext& context = *container.managedObjectContext();
  deleteIonVolumeGroups(context, container.ionVolumeGroups());
  clearMeasuredValues();
  ignoreResult(context.processPendingChanges(), "the deletions' rules run again with the save below");
  settleProteinQuantities();
  return saveAfterUnlinking(context, saveError.code, std::string(saveError.message));
}

// The quantities of proteins in the container's linked chromatogram are recomputed without the
// volumes just deleted, and the chromatogram link goes; nothing without a link.
template <typename Container, typename Protein>
void recomputeQuantitiesAndUnlinkChromatogram(Container& container, const std::vector<Protein*>& proteins) {
  Chromatogram* linked = container.chromatogram();
  if (linked == nullptr) return;
  for (Protein* protein : proteins) protein->calculateQuantityForChromatogram(linked);
  container.setChromatogram(nullptr);
}

}  // namespace tessivane
