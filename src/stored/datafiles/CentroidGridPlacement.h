// CentroidGridPlacement - the grid indexes the centroids of a spectrum are stored on.
//
// Each point goes to the grid index nearest its m/z. Two centroids are two peaks: where they fall on
// one grid index, the later one moves up to the next index, or else the earlier ones (the run of
// them on consecutive indexes) each move one index down, when every index taken lies within
// keptWithin of its centroid's m/z (relative), so that none is lost; only a centroid that no such
// move can place shares its index, and the writer keeps the larger intensity there. On a grid
// finer than keptWithin every pair stays apart, and a cluster of centroids closer than that does
// where the grid has room around it.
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
