// NumericVector - a zero-filled vector of doubles addressed v[low] ... v[high] (every caller uses
// low = 1), the form the fitting routines and model functions work on.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class NumericVector {
public:
  NumericVector() = default;

  // Requires 0 <= low <= high + 1; other bounds or a failed allocation answer the routine error
  // "allocation failure in vector()".
  [[nodiscard]] static Expected<NumericVector> allocate(std::int64_t low, std::int64_t high);

  std::int64_t lowIndex() const { return low_; }
  std::int64_t highIndex() const { return high_; }
  std::int64_t count() const { return high_ - low_ + 1; }

  double& operator[](std::int64_t index) { return values_[static_cast<std::size_t>(index)]; }
  double operator[](std::int64_t index) const { return values_[static_cast<std::size_t>(index)]; }

  // p[i] is element i for low <= i <= high; the slots below low exist but are not elements, so the
  // pointer is valid for 1-based model functions.
  double* indexedData() { return values_.data(); }
  const double* indexedData() const { return values_.data(); }

private:
  std::vector<double> values_;
  std::int64_t low_ = 1;
  std::int64_t high_ = 0;
};

}  // namespace tessivane
