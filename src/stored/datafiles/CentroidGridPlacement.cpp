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
    if (taken < static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) && indexTakes(model, taken + 1, points[k].x)) {
      indexes.push_back(taken + 1);
      continue;
    }
    const bool belowIsFree = taken > 0 && (k < 2 || indexes[k - 2] < taken - 1);
    if (nearest == taken && belowIsFree && indexTakes(model, taken - 1, points[k - 1].x)) indexes.back() = taken - 1;
    indexes.push_back(taken);
  }
  return indexes;
}

}  // namespace tessivane
