// ChromatographicFragmentPeak - the chromatographic peak of a characterised fragment at a moment
// where several fragments peak together: the apex index, the points of the peak, and its centroid
// (x the intensity-weighted mean time, y the summed intensity).
//
// A value record. Its JSON form: {"fragmentCharacteristics": {...stored form...},
// "maxIndexInChromatogram": n, "peakIndexRange": [location, length], "centroidedPeak": [x, y]};
// every member is required.
#pragma once

#include <cstdint>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "operations/correlation/FragmentCharacteristics.h"

namespace tessivane {

struct ChromatographicFragmentPeak {
  FragmentCharacteristics fragmentCharacteristics;
  std::int64_t maxIndexInChromatogram = 0;
  IndexRange peakIndexRange;
  XYPoint centroidedPeak;

  // An error for a number that is not finite, here or in the characteristics.
  [[nodiscard]] Expected<Value> jsonValue() const;
  [[nodiscard]] static Expected<ChromatographicFragmentPeak> fromJsonValue(const Value& value);
};

}  // namespace tessivane
