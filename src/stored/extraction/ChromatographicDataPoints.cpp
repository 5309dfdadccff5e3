#include "stored/extraction/ChromatographicDataPoints.h"

#include <algorithm>
#include <limits>

#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

SpectrumRangeValue spectrumRangeValue(const SpectrumSingle& spectrum, std::span<const IsotopePeakExtension> ranges) {
  SpectrumRangeValue result;
  double smallest = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const IsotopePeakExtension& range = ranges[i];
    double sum = ySumBetweenXAndX(spectrum, range.mzInterval.location, range.mzInterval.end());
    if (range.relativeIntensity > 0.0) sum /= range.relativeIntensity;
    if (i == 0) result.firstRangeValue = sum;
    // One range without more than its expected share silences the whole cluster.
    if (sum <= 1.0) return result;
    smallest = std::min(smallest, sum);
  }
  if (!ranges.empty()) result.value = smallest;
  return result;
}

}  // namespace tessivane
