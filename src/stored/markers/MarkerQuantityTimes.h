// MarkerQuantityTimes - the times at which the quantities of molecular markers and marker fragments
// are normalised: the marker's correlation-based time in the quantity's chromatogram (for a
// fragment, that of the marker its fragment group belongs to), in that chromatogram's own time.
//
// The answer QuantifiedObjectTimes gives while no other is installed; quantities of anything else
// get the ions' answer (IonQuantityTimes), which passes on to the peptides'. Asked on the thread of
// the context.
#pragma once

#include "stored/groups/QuantifiedObjectTimes.h"

namespace tessivane {

class MarkerQuantityTimes : public QuantifiedObjectTimes {
public:
  std::optional<QuantifiedObjectTime> timeOfQuantifiedObject(const IonVolume& volume,
                                                             ManagedObjectContext& context) const override;
  static const MarkerQuantityTimes& shared();
};

}  // namespace tessivane
