// MapDataSlicing - how one request of a map is cut into horizontal slices that are filled in
// parallel: no more slices than threads, and at least 50 rows a slice.
#pragma once

#include <cstdint>
#include <vector>

#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

struct MapDataSlice {
  MapRect xyRange;
  MapSize mapSize;
  friend bool operator==(const MapDataSlice&, const MapDataSlice&) = default;
};

inline constexpr std::uint64_t smallestRowsPerMapSlice = 50;

// The slices of a request of range at size: min(threads, ceil(rows / 50)) slices of
// ceil(rows / slices) rows from the start time up, the last cut at the range's end; every slice
// over the full width with all columns. No rows, no slices. A column count of 0 counts as 1.
std::vector<MapDataSlice> mapDataSlices(const MapRect& range, MapSize size, std::uint64_t maximumNumberOfThreads);

}  // namespace tessivane
