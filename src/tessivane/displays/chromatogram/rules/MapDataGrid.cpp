/*
 * Checks a stored map record and turns it into a grid that can be read by column and row, or names
 * the reason for refusing it. The checks run from missing parts over the range to the byte count,
 * and later ones rely on earlier ones. mapCellIndex translates a coordinate into an index of such
 * a grid.
 */
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"

#include <cmath>
#include <limits>

namespace tessivane {
namespace {

bool isFinitePositive(double extent) { return std::isfinite(extent) && extent > 0.0; }

}  // namespace

MapDataCheck checkMapData(const ChromatogramMapDataDictionary& record) {
  if (!record.mapData) return {};
  if (!record.mapSize) return {.grid = std::nullopt, .problem = "map data without a map size"};
  if (!record.xyRange) return {.grid = std::nullopt, .problem = "map data without a data range"};
  const MapSize size = *record.mapSize;
  if (size.width == 0 || size.height == 0) return {.grid = std::nullopt, .problem = "map data of no cells"};
  const Rect range = rectOfMapRect(*record.xyRange);
  if (!std::isfinite(range.x) || !std::isfinite(range.y) || !isFinitePositive(range.width) ||
      !isFinitePositive(range.height))
    return {.grid = std::nullopt, .problem = "map data over an empty or unbounded range"};
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / sizeof(float);
  // most is the number of floats whose bytes fit into 64 bits. Testing the width first keeps width
  // + 1 from wrapping, and dividing avoids an overflow in the product, which the length check
  // below relies on.
  if (size.width >= most || size.height > most / (size.width + 1))
    return {.grid = std::nullopt, .problem = "map data of an impossible size"};
  if (record.mapData->size() != size.height * (size.width + 1) * sizeof(float))
    return {.grid = std::nullopt, .problem = "map data whose length does not fit its map size"};
  return {.grid = MapDataGrid{range, size.width, size.height, record.mapData->data()}, .problem = {}};
}

bool mapDataHasIntensity(const MapDataGrid& grid) {
  for (std::uint64_t row = 0; row < grid.rows; ++row)
    for (std::uint64_t column = 0; column < grid.columns; ++column)
      if (grid.cell(column, row) > 0.0f) return true;
  return false;
}

Rect rectOfMapRect(const MapRect& rect) { return Rect{rect.x, rect.y, rect.width, rect.height}; }

MapRect mapRectOfRect(const Rect& rect) { return MapRect{rect.x, rect.y, rect.width, rect.height}; }

std::optional<std::uint64_t> mapCellIndex(double value, double origin, double extent, std::uint64_t count) {
  if (count == 0) return std::nullopt;
  // Rounding centres a cell on its index: 1.4 bins above the origin is cell 1, 1.6 is cell 2.
  // Values less than half a bin below the origin still give cell 0.
  const double index = std::round((value - origin) / (extent / static_cast<double>(count)));
  // Written as a negation so that a NaN index is refused too.
  if (!(index >= 0.0) || index >= static_cast<double>(count)) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

}  // namespace tessivane
