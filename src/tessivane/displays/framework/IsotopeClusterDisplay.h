// IsotopeClusterDisplay - a pane that shows the isotope cluster of one of its ions in a
// chromatogram, as the isotope distribution window asks it to: the panes of search results, search
// groups, protein groups and marker groups. Main thread only.
#pragma once

#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class ManagedObject;
class MolecularReferenceGroup;

class IsotopeClusterDisplay {
public:
  virtual ~IsotopeClusterDisplay() = default;

  // Whether the pane is shown in a window (only then does it show clusters).
  virtual bool isShownInWindow() const = 0;
  // Shows the isotope cluster of ion in chromatogram, measured against referenceGroup when it is
  // given; an error with the reason when it cannot.
  virtual Expected<void> displayIsotopicDistribution(ManagedObject& ion, MolecularReferenceGroup* referenceGroup,
                                                     Chromatogram& chromatogram) = 0;
};

}  // namespace tessivane
