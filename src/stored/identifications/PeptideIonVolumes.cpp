// PeptideIonVolumes - a peptide's quantities per chromatogram and reference object.
#include "stored/identifications/PeptideIonVolumes.h"

#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"

namespace tessivane {

// Finds, stores, copies and removes the ion volumes that hold a peptide's quantities inside an ion
// volume group. Storing first looks the volume up through peptideIonVolume and, on a miss, gets or
// inserts the container's group and builds the volume there; type and value are then set on
// whichever volume came out. Quantities for a reference object hang below the peptide's plain
// volume, so the plain one has to exist before a reference one can be attached. Copying and
// removing work on the plain volume and so take its related volumes along.
IonVolumeGroup* ionVolumeGroupForChromatogram(const std::vector<IonVolumeGroup*>& groups,
                                              const Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return nullptr;
  for (IonVolumeGroup* group : groups)
    if (group != nullptr && group->chromatogram() == chromatogram) return group;
  return nullptr;
}

std::shared_ptr<IonVolume> peptideIonVolume(const IonVolumeGroup* group, const ManagedObjectID& peptide,
                                            const std::optional<ManagedObjectID>& referenceObjectID) {
  if (group == nullptr) return nullptr;
  // The plain volume is needed in both cases: it is the answer without a reference, and the holder
  // to search with one. A peptide without a plain volume therefore has no reference quantity
  // either.
  std::shared_ptr<IonVolume> plain = group->ionVolumeFor(peptide);
  if (!plain || !referenceObjectID) return plain;
  return plain->relatedIonVolumeWithAttributes(
      {.referenceObjectID = referenceObjectID, .objectID = IonVolumeObjectKey{peptide}});
}

namespace {

Expected<IonVolumeGroup*> containerGroupForPeptideQuantity(const PeptideQuantityTarget& target) {
  // An existing group is used as it stands, so joinContainer may be empty for a peptide whose
  // group was already found; it is needed only to relate a new group.
  if (target.group != nullptr) return target.group;
  if (!target.joinContainer)
    return unexpected(
        Error::invalidArgument(fmt::format("{}: the peptide belongs to no search result or protein group, so "
                                           "its quantity has no ion volume group to go to",
                                           target.peptide.objectID().uriRepresentation())));
  // The group is inserted into the peptide's own context, so that it can be related to the
  // container and chromatogram that the target names.
  ManagedObjectContext* context = target.peptide.managedObjectContext();
  Expected<IonVolumeGroup*> group = context->insertNewObject<IonVolumeGroup>("IonVolumeGroup");
  if (!group) return unexpected(group.error());
  target.joinContainer(**group);
  (*group)->setChromatogram(&target.chromatogram);
  return *group;
}

std::shared_ptr<IonVolume> newPeptideIonVolume(const PeptideQuantityTarget& target, IonVolumeGroup& group) {
  // The volume starts with the value 0.0, not without one; a caller that wants an empty holder has
  // to clear it.
  auto volume = std::make_shared<IonVolume>(0.0, group.objectID(), target.peptide.managedObjectContext());
  volume->setObjectInfo(target.peptide.objectID());
  if (target.quantificationInfo) volume->setQuantificationInfo(target.quantificationInfo());
  return volume;
}

}  // namespace

Expected<std::shared_ptr<IonVolume>> storePeptideIonVolume(const PeptideQuantityTarget& target,
                                                           std::optional<double> value,
                                                           std::uint64_t typeOfQuantification,
                                                           const std::optional<ManagedObjectID>& referenceObjectID) {
  const ManagedObjectID peptide = target.peptide.objectID();
  std::shared_ptr<IonVolume> volume = peptideIonVolume(target.group, peptide, referenceObjectID);
  if (!volume) {
    Expected<IonVolumeGroup*> group = containerGroupForPeptideQuantity(target);
    if (!group) return unexpected(group.error());
    // Looked up again because the first search also fails when the plain volume exists but has no
    // related volume for this reference. That plain volume is then reused, so the peptide does not
    // get a second one.
    std::shared_ptr<IonVolume> plain = (*group)->ionVolumeFor(peptide);
    if (!referenceObjectID) {
      volume = plain ? plain : newPeptideIonVolume(target, **group);
      if (!plain) (*group)->addIonVolumes({volume});
    } else {
      // A reference quantity lives inside the plain one, which holds no quantity of its own until
      // one is stored for it.
      if (!plain) {
        plain = newPeptideIonVolume(target, **group);
        // Clears the initial 0.0. The missing value is what marks a pure holder, and a later plain
        // store tests for it to turn the acceptable quality back on.
        plain->setValue(std::nullopt);
        plain->setAcceptableQuality(false);
        (*group)->addIonVolumes({plain});
      }
      volume = newPeptideIonVolume(target, **group);
      volume->setReferenceObjectID(referenceObjectID);
      plain->addRelatedIonVolume(volume);
    }
  } else if (!referenceObjectID && !volume->value()) {
    volume->setAcceptableQuality(true);  // a holder of reference quantities gets its own
  }
  volume->setTypeOfQuantification(typeOfQuantification);
  const double given = value.value_or(0.0);
  if (typeOfQuantification == IonVolume::relativeQuantificationType) {
    std::shared_ptr<IonVolume> norm = volume->normIonVolume();
    // The given number is a ratio to the norm: 1.5 with a norm value of 2000 stores 3000. The
    // related volume must already be attached at this point, since the norm is asked of the volume
    // itself.
    volume->setValue(norm && norm->value() ? given * *norm->value() : 0.0);
  } else {
    volume->setValue(given);
  }
  return volume;
}

void copyPeptideIonVolume(const IonVolumeGroup& from, IonVolumeGroup& into, const ManagedObjectID& source,
                          const ManagedObjectID& copy) {
  const IonVolumeObjectKey sourceKey{source};
  std::shared_ptr<IonVolume> volume = from.ionVolumeFor(sourceKey);
  if (!volume) return;
  std::shared_ptr<IonVolume> copied = volume->copy();
  // The copy must carry the new peptide's ID before it is added, or the target group would receive
  // it under the source peptide's ID.
  copied->setObjectInfo(copy);
  // Only related volumes that belong to the source peptide are renamed; one that carries another
  // object's ID keeps it.
  for (const std::shared_ptr<IonVolume>& related : copied->relatedIonVolumes())
    if (related->objectID() == sourceKey) related->setObjectInfo(copy);
  into.addIonVolumes({copied});
}

void removePeptideIonVolumes(IonVolumeGroup& group, const std::vector<ManagedObjectID>& peptides) {
  IonVolumeSet volumes;
  // Peptides without a volume in the group are skipped, and the found volumes are collected so
  // that the group is changed by one call, or not touched at all when there are none.
  for (const ManagedObjectID& peptide : peptides)
    if (std::shared_ptr<IonVolume> volume = group.ionVolumeFor(IonVolumeObjectKey{peptide})) volumes.push_back(std::move(volume));
  if (!volumes.empty()) group.removeIonVolumes(volumes);
}

}  // namespace tessivane
