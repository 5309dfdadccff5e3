// MapDataPiece - one piece of a run's intensity map: a rectangle of m/z and time at a resolution,
// either a request still to be filled or a piece filled earlier with its cells.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

struct MapDataPiece {
  MapRect xyRange;
  MapSize mapSize;
  // The cells, rows x (columns + 1) floats with each row's end marker; absent in a request.
  std::optional<std::vector<float>> mapData;
  // The rectangle's start time, by which pieces are composed (the earliest wins).
  float yStart = 0.0f;
  // A piece filled earlier may come with its cells in the stored form instead (a pane's map as its
  // ChromatogramMap holds it): the composition reads them row by row on the fill's thread.
  std::shared_ptr<const Data> storedMapData = nullptr;
};

}  // namespace tessivane
