// LogValueTransformer - puts an intensity on a logarithmic scale for the normalisation sliders of
// the map displays: ln(1 + x) for a positive x, no value otherwise; back from a slider position,
// e^y - 1 for a finite y >= 0, no value otherwise. Every positive intensity gives a positive value,
// also where 1 + x rounds to 1.
#pragma once

#include <optional>

namespace tessivane {

class LogValueTransformer {
public:
  std::optional<double> transformedValue(double intensity) const;
  std::optional<double> reverseTransformedValue(double position) const;
};

}  // namespace tessivane
