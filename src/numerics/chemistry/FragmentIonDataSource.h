// FragmentIonDataSource - what a fragment ion row asks of the display that owns it: the residues
// of the sequence, and whether its masses must be computed again.
#pragma once

#include "numerics/chemistry/Residue.h"

namespace tessivane {

class FragmentIonDataSource {
public:
  virtual ~FragmentIonDataSource() = default;
  virtual Residues sequenceOfResidues() const = 0;
  virtual bool requiresRecalculation() const = 0;
};

}  // namespace tessivane
