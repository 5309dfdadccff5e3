// CentroidGridPlacement - the grid indexes the centroids of a spectrum are stored on.
//
// Each point goes to the grid index nearest its m/z. Two centroids are two peaks: where they fall on
// one grid index, one of them moves to a free neighbouring index (the later one up, or else the
// earlier one down) when that index's m/z lies within keptWithin of its own m/z (relative), so that
// neither is lost; only a centroid that no such index can take shares its index, and the writer
// keeps the larger intensity there. On a grid finer than keptWithin every pair stays apart.
//
// Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class SpectrumModel;

class CentroidGridPlacement {
public:
  static constexpr double keptWithin = 1e-6;

  // The grid index of each point (sorted by ascending m/z, no two equal), non-decreasing.
  static std::vector<std::uint64_t> indexesOf(std::span<const XYPoint> points, const SpectrumModel& model);
};

}  // namespace tessivane
