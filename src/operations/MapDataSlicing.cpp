// MapDataSlicing - horizontal slices of a map request.
#include "operations/MapDataSlicing.h"

#include <algorithm>
#include <cmath>

#include "operations/WorkSlicing.h"

namespace tessivane {

std::vector<MapDataSlice> mapDataSlices(const MapRect& range, MapSize size, std::uint64_t maximumNumberOfThreads) {
  const std::uint64_t rows = size.height;
  const std::uint64_t columns = std::max<std::uint64_t>(size.width, 1);
  const double rowHeight = range.height / static_cast<double>(rows);
  std::vector<MapDataSlice> slices;
  // Counting rows in integers keeps the last slice from losing a row to rounding.
  const auto rowStart = [&](std::uint64_t row) { return range.y + static_cast<double>(row) * rowHeight; };
  for (const WorkSlice& rowSlice : workSlices(rows, smallestRowsPerMapSlice, maximumNumberOfThreads)) {
    const double start = rowStart(rowSlice.first);
    const double next = rowStart(rowSlice.end());
    // A slice ends where the next begins, never a rounding step beyond it: the next slice's first
    // row must not fall into this one when the map is composed.
    double height = next - start;
    if (start + height > next) height = std::nextafter(height, 0.0);
    slices.push_back({MapRect{range.x, start, range.width, height}, MapSize{columns, rowSlice.count}});
  }
  return slices;
}

}  // namespace tessivane
