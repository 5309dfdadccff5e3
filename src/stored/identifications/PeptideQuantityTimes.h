// PeptideQuantityTimes - the times at which the quantities of peptide identifications and protein
// group peptides are normalised: an identification's retention time in its search result's
// chromatogram group, a peptide's static retention time in the chromatogram of the quantity.
//
// The answer QuantifiedObjectTimes gives while no other is installed. Other quantified objects
// have no time here (their factor stays 1.0). Asked on the thread of the context.
#pragma once

#include "stored/groups/QuantifiedObjectTimes.h"

namespace tessivane {

class PeptideQuantityTimes : public QuantifiedObjectTimes {
public:
  std::optional<QuantifiedObjectTime> timeOfQuantifiedObject(const IonVolume& volume,
                                                             ManagedObjectContext& context) const override;
  static const PeptideQuantityTimes& shared();
};

}  // namespace tessivane
