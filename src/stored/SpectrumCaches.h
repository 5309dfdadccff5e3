// SpectrumCaches - what a spectrum (SpectrumSingle) keeps in memory for the roles that work on it:
// its decoded points, the modelled profile of its centroids, its data file's location and the
// search hint of its point queries.
//
// Per spectrum object and unsynchronised, like the object itself; never stored. The points and the
// profile are dropped when the points are written again, the file is removed or the object turns
// into a fault, and made again at their next use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

struct SpectrumCaches {
  std::vector<XYPoint> dataArray;         // empty: decoded at the next use
  std::vector<XYPoint> modeledDataArray;  // empty: made at the next use
  std::optional<std::filesystem::path> dataFileURL;
  std::int64_t lastAccessedPointIndex = -1;  // the left neighbour found last; -1 for none
};

}  // namespace tessivane
