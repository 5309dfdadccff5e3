// MarkerQuantityTimes - the times at which marker and marker fragment quantities are normalised.
#include "stored/markers/MarkerQuantityTimes.h"

#include "platform/store/ManagedObjectContext.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/IonQuantityTimes.h"

namespace tessivane {
namespace {

// Both fragments and markers end up here, so a missing marker or a missing volume group gives no
// time instead of an error. The chromatogram comes from the volume group, which is why a marker
// alone is not enough to answer.
std::optional<QuantifiedObjectTime> correlationTimeOfMarker(const MolecularMarker* marker, const IonVolumeGroup* volumes) {
  if (marker == nullptr || volumes == nullptr) return std::nullopt;
  std::optional<double> time = marker->correlationBasedTimeInChromatogram(volumes->chromatogram());
  if (!time) return std::nullopt;
  return QuantifiedObjectTime{*time, nullptr};
}

}  // namespace

// The kind of identifier in the volume's object info picks the path. A Uuid stands for a marker
// fragment, a ManagedObjectID for a stored object that may or may not be a marker, and anything
// else goes straight to the ions' answer.
std::optional<QuantifiedObjectTime> MarkerQuantityTimes::timeOfQuantifiedObject(const IonVolume& volume,
                                                                                ManagedObjectContext& context) const {
  const bool ofStoredObject = std::holds_alternative<ManagedObjectID>(volume.objectInfo());
  const bool ofFragment = std::holds_alternative<Uuid>(volume.objectInfo());
  if (!ofStoredObject && !ofFragment) return IonQuantityTimes::shared().timeOfQuantifiedObject(volume, context);
  // Stays null when the volume names no group or the context has none registered under that ID; a
  // marker or fragment then gets no time and is not passed on to the ions.
  IonVolumeGroup* volumes = nullptr;
  if (volume.ionVolumeGroupID())
    volumes = dynamic_cast<IonVolumeGroup*>(context.objectRegisteredForID(*volume.ionVolumeGroupID()));
  if (ofFragment) {
    // A fragment has no time of its own here, so the way leads from the volume group through its
    // fragment group to the marker, and each link may be null.
    MarkerFragmentGroup* fragments = volumes != nullptr ? volumes->markerFragmentGroup() : nullptr;
    return correlationTimeOfMarker(fragments != nullptr ? fragments->molecularMarker() : nullptr, volumes);
  }
  // The cast fails for stored objects of other types, and those fall through to the ions' answer
  // below.
  if (auto* marker = dynamic_cast<MolecularMarker*>(volume.objectInObjectContext(context)))
    return correlationTimeOfMarker(marker, volumes);
  return IonQuantityTimes::shared().timeOfQuantifiedObject(volume, context);
}

const MarkerQuantityTimes& MarkerQuantityTimes::shared() {
  static const MarkerQuantityTimes times;
  return times;
}

}  // namespace tessivane
