// GridXTable - the x of every grid index in a span of one m/z axis, computed once and shared.
//
// Decoding a stored spectrum turns each point's grid index into its x; on a generic axis that is a
// power per point, most of a decode's time. Every spectrum of a run lies on the same axis, so the
// x of its grid indexes are kept in a table that all decodes on that axis share. The table holds
// exactly what the axis function answers, so a decode through it gives the same points.
//
// Threading: tables are immutable once made; tableCovering may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "numerics/spectrum/XAxisFunctions.h"

namespace tessivane {

class GridXTable {
public:
  // The most grid indexes one table holds (64 MiB of x); longer spans are left to the caller.
  static constexpr std::uint64_t largestSpan = std::uint64_t{1} << 23;

  // A table of the axis (function and coefficients) covering the grid indexes first to last
  // (first <= last), from a small process-wide cache of recently used axes, made or widened when
  // needed; null for a span longer than largestSpan or beyond the signed index range.
  static std::shared_ptr<const GridXTable> tableCovering(XForIndexFunction xForIndex,
                                                         const XAxisCoefficients& coefficients, std::uint64_t first,
                                                         std::uint64_t last);

  // Requires: covers(index).
  double x(std::uint64_t index) const { return xValues_[index - first_]; }
  bool covers(std::uint64_t index) const { return index >= first_ && index - first_ < xValues_.size(); }
  std::uint64_t firstIndex() const { return first_; }
  std::uint64_t lastIndex() const { return first_ + xValues_.size() - 1; }

  GridXTable(XForIndexFunction xForIndex, const XAxisCoefficients& coefficients, std::uint64_t first,
             std::uint64_t last);

private:
  std::uint64_t first_;
  std::vector<double> xValues_;
};

}  // namespace tessivane
