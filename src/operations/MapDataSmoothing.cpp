// MapDataSmoothing - a four-cell moving average over a coarse piece's region of a map.
#include "operations/MapDataSmoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "operations/MapDataBlock.h"

namespace tessivane {
namespace {

// Smooths the part of a map block that a region covers with a running mean of four cells, along
// rows, columns or both. The region is first clipped to the map's range and turned into half-open
// cell bounds, which both passes share. Each pass reads one block and writes a copy of it, so
// cells outside the region keep their values. Without a direction or an overlap the block comes
// back unchanged.
struct CellRegion {
  std::size_t firstColumn = 0;
  std::size_t endColumn = 0;
  std::size_t firstRow = 0;
  std::size_t endRow = 0;
};

// Rectangles that only touch give nullopt, and the negated comparisons make a NaN edge do so too.
std::optional<MapRect> intersection(const MapRect& a, const MapRect& b) {
  const double x0 = std::max(a.x, b.x);
  const double y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width);
  const double y1 = std::min(a.y + a.height, b.y + b.height);
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  return MapRect{x0, y0, x1 - x0, y1 - y0};
}

// The cell index of a position along an axis, clamped to 0 ... count.
std::size_t clampedCell(double cells, std::uint64_t count) {
  // Negative and NaN positions end here, before a cast to an unsigned type that would be undefined
  // for them.
  if (!(cells > 0.0)) return 0;
  if (cells >= static_cast<double>(count)) return static_cast<std::size_t>(count);
  return static_cast<std::size_t>(cells);
}

std::optional<CellRegion> cellRegion(MapSize size, const MapRect& range, const MapRect& region) {
  if (size.width == 0 || size.height == 0) return std::nullopt;
  const double cellWidth = range.width / static_cast<double>(size.width);
  const double cellHeight = range.height / static_cast<double>(size.height);
  if (!(cellWidth > 0.0) || !(cellHeight > 0.0)) return std::nullopt;
  const std::optional<MapRect> covered = intersection(region, range);
  if (!covered) return std::nullopt;
  // Starts round down and ends round up, so partly covered cells count: with cells 2 wide from 0,
  // a region from 3 to 7 gives columns 1 up to, not including, 4.
  return CellRegion{
      clampedCell(std::floor((covered->x - range.x) / cellWidth), size.width),
      clampedCell(std::ceil((covered->x + covered->width - range.x) / cellWidth), size.width),
      clampedCell(std::floor((covered->y - range.y) / cellHeight), size.height),
      clampedCell(std::ceil((covered->y + covered->height - range.y) / cellHeight), size.height),
  };
}

// Moving average of four over the cells first ... end - 1 of a line of the block whose cells lie
// step floats apart, read from source and written to target.
void smoothLine(const float* source, float* target, std::size_t first, std::size_t end, std::size_t step) {
  // Needs at least four cells, and a target apart from source, since the loop still subtracts
  // source cells whose targets are already written.
  const auto at = [&](std::size_t cell) { return source[cell * step]; };
  double mean = (static_cast<double>(at(first)) + static_cast<double>(at(first + 1)) +
                 static_cast<double>(at(first + 2)) + static_cast<double>(at(first + 3))) *
                0.25;
  target[first * step] = static_cast<float>(mean);
  target[(first + 1) * step] = static_cast<float>(mean);
  // Sliding the window makes each cell the mean of the one before it, itself and the two after.
  // Cells 0, 0, 4, 0, 8 start with mean 1, then add (8 - 0) / 4, giving 1, 1, 3, 3, 3.
  for (std::size_t cell = first + 2; cell + 3 <= end; ++cell) {
    const float difference = at(cell + 2) - at(cell - 2);
    mean += difference * 0.25f;
    target[cell * step] = static_cast<float>(mean);
  }
  target[(end - 2) * step] = static_cast<float>(mean);
  target[(end - 1) * step] = static_cast<float>(mean);
}

constexpr std::size_t smallestSmoothedLength = 5;

std::vector<float> smoothedInX(const std::vector<float>& block, MapSize size, const CellRegion& region) {
  std::vector<float> result = block;
  // The unsigned difference cannot wrap, because cellRegion never puts an end before its start.
  if (region.endColumn - region.firstColumn < smallestSmoothedLength) return result;
  const std::size_t stride = mapRowStride(size.width);
  for (std::size_t row = region.firstRow; row < region.endRow; ++row)
    smoothLine(block.data() + row * stride, result.data() + row * stride, region.firstColumn, region.endColumn, 1);
  return result;
}

std::vector<float> smoothedInY(const std::vector<float>& block, MapSize size, const CellRegion& region) {
  std::vector<float> result = block;
  if (region.endRow - region.firstRow < smallestSmoothedLength) return result;
  const std::size_t stride = mapRowStride(size.width);
  for (std::size_t column = region.firstColumn; column < region.endColumn; ++column)
    smoothLine(block.data() + column, result.data() + column, region.firstRow, region.endRow, stride);
  return result;
}

}  // namespace

std::vector<float> smoothMapData(std::vector<float> block, MapSize size, const MapRect& range, bool inX, bool inY,
                                 const MapRect& region) {
  if (!inX && !inY) return block;
  const std::optional<CellRegion> cells = cellRegion(size, range, region);
  if (!cells) return std::vector<float>(block);
  if (inX) block = smoothedInX(block, size, *cells);
  // Works on the result of the x pass, so with both flags a cell away from the region's edges
  // averages four by four cells.
  if (inY) block = smoothedInY(block, size, *cells);
  return block;
}

}  // namespace tessivane
