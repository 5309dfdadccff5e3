// IsotopePeakExtension - the m/z borders of one isotope peak of a model pattern (location = left
// border, length = width) and the isotope's relative intensity.
#pragma once

#include "foundations/Interval.h"

namespace tessivane {

struct IsotopePeakExtension {
  Interval mzInterval;
  double relativeIntensity = 0.0;
};

}  // namespace tessivane
