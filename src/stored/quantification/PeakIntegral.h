// PeakIntegral - the area of a chromatographic peak in extracted data: the trapezoid sum between
// the points where the signal falls below 5 % of the peak's maximum for three points in a row.
#pragma once

#include <optional>
#include <span>

#include "foundations/Interval.h"

namespace tessivane {

struct PeakIntegral {
  double quantity = 0.0;     // rounded to a whole number, held at float precision
  Interval integratedRange;  // (time at the left end, time at the right end - that time)
};

// The integral of (times, intensities) over the peak around timeRange (start, width). Each end
// moves out from the bisection of its time to the point nearest the peak of the first run of three
// consecutive intensities below 0.05 times the largest intensity inside timeRange; to the first
// (last) point without such a run. With both ends on one point, its intensity times
// deltaTimeMin (1/60 when deltaTimeMin is not above 0). nullopt without points; extra values of the
// longer array are ignored.
std::optional<PeakIntegral> integratePeak(Interval timeRange, std::span<const double> times,
                                          std::span<const double> intensities, double deltaTimeMin);

}  // namespace tessivane
