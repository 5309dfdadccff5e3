// CorrelationTimePoint - a moment at which the peaks of several fragment chromatograms coincide:
// its time (the mean centroid time of the peaks) and the peaks, ordered by centroid time.
//
// A value record. Its JSON form: {"timePoint": t, "correlatedFragmentPeaks": [peak, ...]}; both
// members are required.
#pragma once

#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "operations/correlation/ChromatographicFragmentPeak.h"

namespace tessivane {

struct CorrelationTimePoint {
  double timePoint = 0;
  std::vector<ChromatographicFragmentPeak> correlatedFragmentPeaks;

  [[nodiscard]] Expected<Value> jsonValue() const;
  [[nodiscard]] static Expected<CorrelationTimePoint> fromJsonValue(const Value& value);
};

}  // namespace tessivane
