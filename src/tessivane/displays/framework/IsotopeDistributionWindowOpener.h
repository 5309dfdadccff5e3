// IsotopeDistributionWindowOpener - what panes open the isotope distribution window of an ion
// container with (a marker group, search result, search group or protein group): at most one window
// per container, whose rows are replaced on each opening. Reached through the window services.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "operations/peptides/IsotopeDistributionOperation.h"

namespace tessivane {

class IsotopeClusterDisplay;
class ManagedObject;

class IsotopeDistributionWindowOpener {
public:
  using Rows = std::vector<IsotopeDistributionOperation::IonDescription>;

  virtual ~IsotopeDistributionWindowOpener() = default;

  // Shows the window of container with rows; opener shows the clusters the window's buttons ask for.
  virtual void showIsotopeDistributions(ManagedObject& container, std::weak_ptr<IsotopeClusterDisplay> opener,
                                        Rows rows) = 0;
};

}  // namespace tessivane
