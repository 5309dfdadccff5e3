// MarkerFragment - its quantities, kept in its group's ion volume group of each chromatogram.
#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/markers/MarkerFragment.h"

namespace tessivane {

// Finds and stores a fragment's quantity for a chromatogram, always by way of its fragment group.
// The group yields the ion volume group of the chromatogram, and the fragment's id selects the
// volume in it. Storing tries that lookup first and creates the missing objects only if it finds
// nothing.
std::shared_ptr<IonVolume> MarkerFragment::ionVolumeFor(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return nullptr;
  MarkerFragmentGroup* group = markerFragmentGroup();
  if (group == nullptr) return nullptr;
  IonVolumeGroup* volumes = group->ionVolumeGroupFor(chromatogram);
  return volumes != nullptr ? volumes->ionVolumeFor(IonVolumeObjectKey{id_}) : nullptr;
}

Expected<std::shared_ptr<IonVolume>> MarkerFragment::setIonVolume(double quantity, std::uint64_t typeOfQuantification,
                                                                  Chromatogram& chromatogram) const {
  // An existing volume gets a new value and type in place; its quantification info stays as it
  // was.
  if (std::shared_ptr<IonVolume> existing = ionVolumeFor(&chromatogram)) {
    existing->setValue(quantity);
    existing->setTypeOfQuantification(typeOfQuantification);
    return existing;
  }
  ManagedObjectContext* context = chromatogram.managedObjectContext();
  if (context == nullptr)
    return unexpected(Error::invalidArgument("The quantity of a marker fragment cannot be stored: the chromatogram "
                                             "belongs to no store context."));
  MarkerFragmentGroup* group = markerFragmentGroup();
  if (group == nullptr)
    return unexpected(Error::invalidArgument(fmt::format(
        "The quantity of the marker fragment {} cannot be stored: it belongs to no fragment group.", id_.string())));
  // May insert the volume group, and fails if the chromatogram and the fragment group are in
  // different contexts.
  Expected<IonVolumeGroup*> volumes = group->ionVolumeGroupCreatingFor(chromatogram);
  if (!volumes) return unexpected(volumes.error());
  auto volume = std::make_shared<IonVolume>(quantity, (*volumes)->objectID(), context);
  // Ties the volume to this fragment's id, the key that ionVolumeFor searches with.
  volume->setObjectInfo(id_);
  // A time of exactly 0 is treated like a missing one and leaves the info unset; a time of 12.5 is
  // stored together with the m/z.
  if (std::optional<double> time = correlationBasedTimeIn(&chromatogram); time && *time != 0)
    volume->setQuantificationInfo({{"mz", ArchiveValue(mzValue_)}, {"retentionTime", ArchiveValue(*time)}});
  (*volumes)->addIonVolumes({volume});
  volume->setValue(quantity);
  volume->setTypeOfQuantification(typeOfQuantification);
  return volume;
}

}  // namespace tessivane
