// XYValues - x values and y values as two arrays of equal meaning ({"xValues", "yValues"}).
#pragma once

#include <vector>

namespace tessivane {

struct XYValues {
  std::vector<double> xValues;
  std::vector<double> yValues;
  friend bool operator==(const XYValues&, const XYValues&) = default;
};

}  // namespace tessivane
