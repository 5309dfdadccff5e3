// SpectrumValueChecks - what every reader checks of a spectrum's values before it stores them:
// times and m/z values finite and not negative, intensities finite, and as many m/z values as
// intensities. A NaN, an infinity or a negative m/z stored as it stands turns into a run at time 0,
// a range of 1e308 or a point no display can place. The errors say which value is wrong; the
// caller names the spectrum or the file.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class SpectrumValueChecks {
public:
  // A time (in minutes) or an m/z value; what names it in the error ("scan start time").
  [[nodiscard]] static Expected<void> checkNonNegative(double value, std::string_view what);
  // The points of a spectrum: m/z values finite and not negative, intensities finite, as many of
  // each.
  [[nodiscard]] static Expected<void> checkPoints(std::span<const double> mzValues,
                                                  std::span<const double> intensities);
};

}  // namespace tessivane
