// MapDataGrid - a map data record checked for use: the rectangle of m/z (x) and time (y) it covers,
// its grid and its cells, rows x (columns + 1) floats with the lowest time first and each row's end
// marker last. Records that would be read out of bounds or divide by nothing are refused here, so
// that what draws a map never trusts stored bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct MapDataGrid {
  Rect xyRange;
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  const std::uint8_t* cellBytes = nullptr;

  // The cell's intensity. Requires: column < columns and row < rows.
  float cell(std::uint64_t column, std::uint64_t row) const {
    float value;
    std::memcpy(&value, cellBytes + ((columns + 1) * row + column) * sizeof(float), sizeof(float));
    return value;
  }
};

// The grid of a record, or why it cannot be drawn: a record without cells is no map data; cells
// without a grid or rectangle, a grid of no cells, cells whose count is not rows x (columns + 1) or a
// rectangle of zero, negative or infinite extent make it invalid. The grid points into the
// record's cells, which must outlive it.
struct MapDataCheck {
  std::optional<MapDataGrid> grid;
  std::string_view problem;  // empty when valid or when the record simply has no cells
};
MapDataCheck checkMapData(const ChromatogramMapDataDictionary& record);

// Whether any cell holds a positive intensity.
bool mapDataHasIntensity(const MapDataGrid& grid);

Rect rectOfMapRect(const MapRect& rect);
MapRect mapRectOfRect(const Rect& rect);

// The cell index of value along one axis of a map: round((value - origin) / (extent / count)),
// half away from zero; none when it lies outside 0 <= index < count or is not finite.
std::optional<std::uint64_t> mapCellIndex(double value, double origin, double extent, std::uint64_t count);

}  // namespace tessivane
