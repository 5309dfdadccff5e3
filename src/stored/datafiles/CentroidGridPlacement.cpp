// CentroidGridPlacement - centroids on grid indexes of their own.
#include "stored/datafiles/CentroidGridPlacement.h"

#include <cmath>
#include <limits>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/XAxisIndexSequence.h"

namespace tessivane {
namespace {

bool indexTakes(const SpectrumModel& model, std::uint64_t index, double x) {
  return std::fabs(model.xForIndex(static_cast<std::int64_t>(index)) - x) <= CentroidGridPlacement::keptWithin * x;
}

// Whether the run of centroids that ends at last, on consecutive grid indexes, can each move one index
// down, the index below the run being free; when so they move.
bool movedDown(std::vector<std::uint64_t>& indexes, std::span<const XYPoint> points, const SpectrumModel& model,
               std::size_t last) {
  std::size_t first = last;
  while (first > 0 && indexes[first - 1] + 1 == indexes[first]) --first;
  if (indexes[first] == 0 || (first > 0 && indexes[first - 1] + 1 >= indexes[first])) return false;
  for (std::size_t k = first; k <= last; ++k)
    if (!indexTakes(model, indexes[k] - 1, points[k].x)) return false;
  for (std::size_t k = first; k <= last; ++k) --indexes[k];
  return true;
}

}  // namespace

std::vector<std::uint64_t> CentroidGridPlacement::indexesOf(std::span<const XYPoint> points, const SpectrumModel& model) {
  std::vector<std::uint64_t> indexes;
  indexes.reserve(points.size());
  XAxisIndexSequence sequence(model);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::uint64_t nearest = sequence.indexForX(points[k].x);
    if (k == 0 || nearest > indexes.back()) {
      indexes.push_back(nearest);
      continue;
    }
    const std::uint64_t taken = indexes.back();
    if (taken < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
        indexTakes(model, taken + 1, points[k].x)) {
      indexes.push_back(taken + 1);
      continue;
    }
    // The centroids below make room where they can all move, else the two share the index.
    const bool roomBelow = indexTakes(model, taken, points[k].x) && movedDown(indexes, points, model, k - 1);
    indexes.push_back(roomBelow ? taken : indexes.back());
  }
  return indexes;
}

}  // namespace tessivane
