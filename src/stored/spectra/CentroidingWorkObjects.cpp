// CentroidingWorkObjects - allocation of the peak-fit state of centroiding.
#include "stored/spectra/CentroidingWorkObjects.h"

#include <utility>

namespace tessivane {

Expected<PeakFittingWorkObjects> PeakFittingWorkObjects::allocate() {
  Expected<FitWorkObjects> fit = FitWorkObjects::allocateForFittingFunction(FittingFunction::peakShapeFitFunction);
  if (!fit) return unexpected(fit.error());
  PeakFittingWorkObjects workObjects;
  workObjects.fit = std::move(*fit);
  return workObjects;
}

}  // namespace tessivane
