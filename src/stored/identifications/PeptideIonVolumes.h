// PeptideIonVolumes - a peptide's quantities per chromatogram and reference object: found in and
// stored into the ion volume group that the peptide's quantified container (search result, search
// join or protein group) holds for the chromatogram.
//
// The plain quantity of a peptide is the group's member for the peptide's object ID, without
// reference. A quantity for a reference object (a molecular reference group, a reference peptide)
// is a related volume of that member carrying the reference's ID and the peptide's ID; storing one
// makes the plain member first when there is none yet (a holder without value or acceptable
// quality, which a later plain quantity fills in). Used on the thread of the peptide's context;
// nothing is saved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/archive/ArchiveValue.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {

class Chromatogram;
class IonVolumeGroup;
class ManagedObject;

// The member of a container's ion volume groups whose chromatogram is this very object; nullptr
// for no chromatogram or no such group.
IonVolumeGroup* ionVolumeGroupForChromatogram(const std::vector<IonVolumeGroup*>& groups,
                                              const Chromatogram* chromatogram);

// The quantity of the peptide in group: the plain member without reference, else the member's
// related volume for the reference; nullptr when there is none (or no group).
std::shared_ptr<IonVolume> peptideIonVolume(const IonVolumeGroup* group, const ManagedObjectID& peptide,
                                            const std::optional<ManagedObjectID>& referenceObjectID);

// What storing a quantity needs to know of a peptide class.
struct PeptideQuantityTarget {
  ManagedObject& peptide;
  Chromatogram& chromatogram;
  // The container's group for the chromatogram, or nullptr.
  IonVolumeGroup* group = nullptr;
  // Relates a new group to the container; empty when the peptide has no container.
  std::function<void(IonVolumeGroup&)> joinContainer;
  // The "mz" and "retentionTime" of a new volume.
  std::function<ArchiveValue::Dictionary()> quantificationInfo;
};

// Stores a quantity of a peptide: finds its volume for the chromatogram and reference, else makes
// it (and the container's group for the chromatogram when there is none); then sets the type and
// the value (none counts as 0; type 3: value times the value of the volume's norm ion volume, 0
// without one). An error when a group is needed and the peptide has no container, or the group
// cannot be inserted.
[[nodiscard]] Expected<std::shared_ptr<IonVolume>> storePeptideIonVolume(
    const PeptideQuantityTarget& target, std::optional<double> value, std::uint64_t typeOfQuantification,
    const std::optional<ManagedObjectID>& referenceObjectID);

// Copies the plain quantity of peptide source in from into into, as the quantity of peptide copy:
// the copy's related volumes of source become copy's too. Nothing when from holds none for source.
void copyPeptideIonVolume(const IonVolumeGroup& from, IonVolumeGroup& into, const ManagedObjectID& source,
                          const ManagedObjectID& copy);

// Removes the plain quantities of the peptides (with their related volumes) from group.
void removePeptideIonVolumes(IonVolumeGroup& group, const std::vector<ManagedObjectID>& peptides);

}  // namespace tessivane
