// NumericMatrix - a zero-filled matrix of doubles addressed m[r][c] over rows [rowLow, rowHigh]
// and columns [columnLow, columnHigh] (every caller uses 1 as both low indexes). All values lie in
// one block in which row r + 1 starts columnCount values after row r.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class NumericMatrix {
public:
  NumericMatrix() = default;

  // Requires 0 <= rowLow <= rowHigh + 1 (else "allocation failure 1 in matrix()") and
  // 0 <= columnLow <= columnHigh + 1 (else, or when the block cannot be had, "allocation failure 2
  // in matrix()").
  [[nodiscard]] static Expected<NumericMatrix> allocate(std::int64_t rowLow, std::int64_t rowHigh,
                                                        std::int64_t columnLow, std::int64_t columnHigh);

  std::int64_t rowLowIndex() const { return rowLow_; }
  std::int64_t rowHighIndex() const { return rowHigh_; }
  std::int64_t columnLowIndex() const { return columnLow_; }
  std::int64_t columnHighIndex() const { return columnHigh_; }
  std::int64_t rowCount() const { return rowHigh_ - rowLow_ + 1; }
  std::int64_t columnCount() const { return columnHigh_ - columnLow_ + 1; }

  // row(r)[c] is the element (r, c) for columnLow <= c <= columnHigh.
  double* row(std::int64_t r) { return values_.data() + (r - rowLow_) * columnCount(); }
  const double* row(std::int64_t r) const { return values_.data() + (r - rowLow_) * columnCount(); }
  double& operator()(std::int64_t r, std::int64_t c) { return row(r)[c]; }
  double operator()(std::int64_t r, std::int64_t c) const { return row(r)[c]; }

private:
  std::vector<double> values_;  // columnLow unused slots, then the rows
  std::int64_t rowLow_ = 1;
  std::int64_t rowHigh_ = 0;
  std::int64_t columnLow_ = 1;
  std::int64_t columnHigh_ = 0;
};

}  // namespace tessivane
