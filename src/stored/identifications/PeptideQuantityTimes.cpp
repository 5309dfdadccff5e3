// PeptideQuantityTimes - the times at which peptide quantities are normalised.
#include "stored/identifications/PeptideQuantityTimes.h"

#include "platform/store/ManagedObjectContext.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {

// Tells at which time a quantity is normalised by resolving the volume's object in the given
// context and asking it according to its class. An identification answers with its retention time
// and its chromatogram group; a protein group peptide needs the chromatogram of the volume's
// group. Unresolved objects or groups give no time.
std::optional<QuantifiedObjectTime> PeptideQuantityTimes::timeOfQuantifiedObject(const IonVolume& volume,
                                                                                 ManagedObjectContext& context) const {
  ManagedObject* object = volume.objectInObjectContext(context);
  if (auto* identification = dynamic_cast<PeptideID*>(object))
    return QuantifiedObjectTime{identification->retentionTime(), identification->ownChromatogramGroup()};
  auto* peptide = dynamic_cast<Peptide*>(object);
  if (peptide == nullptr || !volume.ionVolumeGroupID()) return std::nullopt;
  auto* group = dynamic_cast<IonVolumeGroup*>(context.objectRegisteredForID(*volume.ionVolumeGroupID()));
  if (group == nullptr) return std::nullopt;
  // No chromatogram group is passed on, as this time already belongs to the quantity's
  // chromatogram. In the peptide's own chromatogram the static lookup also resets its measured
  // time.
  return QuantifiedObjectTime{peptide->retentionTimeInChromatogram(group->chromatogram(), true), nullptr};
}

const PeptideQuantityTimes& PeptideQuantityTimes::shared() {
  static const PeptideQuantityTimes times;
  return times;
}

}  // namespace tessivane
