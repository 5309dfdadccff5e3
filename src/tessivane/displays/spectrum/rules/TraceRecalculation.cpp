/*
 * Picks the way to derive a trace again by testing the special values of startX2 first, since each
 * would otherwise pass as an ordinary m/z range.
 */
#include "tessivane/displays/spectrum/rules/TraceRecalculation.h"

#include <limits>

namespace tessivane {

Recalculation recalculationFor(const RecalculationInput& input) {
  constexpr double largestFloat = std::numeric_limits<float>::max();
  if (input.isChromatogramTrace) {
    if (input.startX2 == -largestFloat) return BasePeakTrace{};
    if (input.startX2 == largestFloat) return TotalIonTrace{};
    if (input.startX2 == 0.0 && input.endX2 == 0.0) return EmptyTrace{};
    ExtractedIonTrace trace{.fromX = input.startX2, .toX = input.endX2, .aroundTime = std::nullopt};
    // With uncertainty 0.1 and chromatogram width 2, a trace over 10 to 12 is extracted around 11,
    // while one over 10 to 13 gets no time.
    if (input.endX - input.startX <= input.uncertaintyAtEndX + input.widthOfChromatogram)
      trace.aroundTime = (input.startX + input.endX) / 2.0;
    return trace;
  }
  if (input.isExactlySpectrum) return SumOfSpectra{.fromTime = input.startX2, .toTime = input.endX2};
  return NoRecalculation{};
}

}  // namespace tessivane
