// IonQuantityTimes - the time at which an ion's quantity is normalised: the elution time the
// quantification measured the ion at in the quantity's chromatogram (kept with the quantity), else
// the ion's own retention time, both in that chromatogram's own time.
//
// Part of the answer QuantifiedObjectTimes gives while no other is installed (after the markers',
// MarkerQuantityTimes); quantities of anything but ions get the peptides' answer
// (PeptideQuantityTimes). Asked on the thread of the context.
#pragma once

#include "stored/groups/QuantifiedObjectTimes.h"

namespace tessivane {

class IonQuantityTimes : public QuantifiedObjectTimes {
public:
  std::optional<QuantifiedObjectTime> timeOfQuantifiedObject(const IonVolume& volume,
                                                             ManagedObjectContext& context) const override;
  static const IonQuantityTimes& shared();
};

}  // namespace tessivane
