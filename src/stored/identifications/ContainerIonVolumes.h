// ContainerIonVolumes - what the quantified containers of peptides (search results, search groups,
// protein groups) share in undoing their quantities: the chromatograms of their ion volume groups,
// deleting those groups, removing a protein's own quantity for a chromatogram and clearing what a
// correlation measured on a peptide identification. Used on the thread of the objects' context;
// nothing is saved.
#pragma once

#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {

class Chromatogram;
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

}  // namespace tessivane
