// SeparationBinning - median peak widths of 5-minute bins as a spline table.
#include "operations/SeparationBinning.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "foundations/ErrorDomains.h"
#include "numerics/ErrorCodes.h"
#include "numerics/Sorting.h"
#include "numerics/Splines.h"

namespace tessivane {

Expected<SeparationCharacterization> separationWidthTable(const std::vector<XYPoint>& measurements) {
  std::vector<double> times;
  std::vector<double> widths;
  for (const XYPoint& measurement : measurements) {
    times.push_back(measurement.x);
    widths.push_back(measurement.y);
  }
  if (Expected<void> sorted = sort2CGFloatArray(times, widths); !sorted) return unexpected(sorted.error());

  std::vector<double> binTimes;
  std::vector<double> binWidths;
  double binEnd = 0.0;
  for (std::size_t index = 0; index < times.size();) {
    if (!std::isfinite(times[index])) {  // would never fall into a bin
      ++index;
      continue;
    }
    // Bins that stay empty add nothing: skip them at once rather than one by one.
    if (times[index] >= binEnd + separationBinMinutes)
      binEnd = std::floor(times[index] / separationBinMinutes) * separationBinMinutes;
    binEnd += separationBinMinutes;
    double timeSum = 0.0;
    std::vector<double> binned;
    for (; index < times.size() && times[index] < binEnd; ++index) {
      timeSum += times[index];
      binned.push_back(widths[index]);
    }
    if (binned.empty()) continue;
    binTimes.push_back(timeSum / static_cast<double>(binned.size()));
    binWidths.push_back(medianOfCGFloatArray(binned));
  }

  // The spline's own words for a table of one bin would not say that the run was too short.
  if (binTimes.size() == 1)
    return unexpected(
        Error(std::string(tessivaneErrorDomain), NumericsErrorCodes::code("splineTooFewPoints"),
              fmt::format("the run is too short: its peak widths are taken per {} minutes of the run, and all of its "
                          "measured peaks lie within one such stretch",
                          separationBinMinutes)));
  Expected<SplineData> table = checkDataForSplineInterpolationFloatX(binTimes, binWidths);
  if (!table) return unexpected(table.error());
  return SeparationCharacterization{std::move(*table), std::move(times), std::move(widths)};
}

}  // namespace tessivane
