// MapDataSmoothing - a four-cell moving average over the region of a map that a coarse piece
// covers, along m/z, time or both; the rest of the map is left as it is.
#pragma once

#include <vector>

#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

// The block (MapDataBlock layout, size cells over range) smoothed over the cells that region
// covers: in x each cell takes the mean of its row's values from one before to two after it, in y
// the same along its column (x first when both). The two cells at either end of the region take
// the nearest full mean. A region less than five cells long along a direction is not smoothed in
// it. Without a direction the block comes back unchanged.
// Requires: block holds size.height x (size.width + 1) floats.
std::vector<float> smoothMapData(std::vector<float> block, MapSize size, const MapRect& range, bool inX, bool inY,
                                 const MapRect& region);

}  // namespace tessivane
