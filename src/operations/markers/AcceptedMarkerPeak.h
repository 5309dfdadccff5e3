// AcceptedMarkerPeak - a peak of a marker chromatogram that the marker-fragment correlation
// accepted: the index of its maximum and its index range, in points of the marker chromatogram.
#pragma once

#include <cstddef>

#include "numerics/IndexRange.h"

namespace tessivane {

struct AcceptedMarkerPeak {
  std::size_t markerPeakMaxIndex = 0;
  IndexRange markerPeakIndexRange;
};

}  // namespace tessivane
