// SpectrumValueChecks - finite, non-negative times and m/z values, finite intensities.
#include "stored/spectra/SpectrumValueChecks.h"

#include <fmt/format.h>

#include <cmath>

namespace tessivane {

// Both checks stop at the first bad value and return an error that quotes it, or an empty success;
// they change nothing they are given.
Expected<void> SpectrumValueChecks::checkNonNegative(double value, std::string_view what) {
  if (std::isfinite(value) && value >= 0) return {};
  return unexpected(Error::malformedInput(fmt::format("its {} is {}, not a finite number of at least 0", what, value)));
}

Expected<void> SpectrumValueChecks::checkPoints(std::span<const double> mzValues, std::span<const double> intensities) {
  // Comes first because the loop below reads intensities by the index of mzValues. Two empty lists
  // pass.
  if (mzValues.size() != intensities.size())
    return unexpected(Error::malformedInput(fmt::format("it has {} m/z values but {} intensities", mzValues.size(),
                                                        intensities.size())));
  for (std::size_t i = 0; i < mzValues.size(); ++i) {
    // NaN needs isfinite, since NaN < 0 is false. Errors count points from 1, so index 0 is point
    // 1.
    if (!std::isfinite(mzValues[i]) || mzValues[i] < 0)
      return unexpected(Error::malformedInput(
          fmt::format("its m/z value {} of point {} is not a finite number of at least 0", mzValues[i], i + 1)));
    // Negative intensities pass.
    if (!std::isfinite(intensities[i]))
      return unexpected(Error::malformedInput(
          fmt::format("its intensity {} of point {} is not a finite number", intensities[i], i + 1)));
  }
  return {};
}

}  // namespace tessivane
