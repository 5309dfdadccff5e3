#include "tessivane/displays/chromatogram/rules/MapColouring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tessivane {
namespace {

constexpr int lightFullScale = 255;
constexpr int darkFullScale = 230;
// Where a pixel column or row lies relative to a source: outside its range, inside its range but
// off its grid (stains nothing), or on a cell.
constexpr std::int64_t outsideRange = -2;
constexpr std::int64_t offGrid = -1;

std::uint8_t byteOf(double value) { return static_cast<std::uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0)); }

// Per pixel column (or row): the cell of the source along that axis, offGrid or outsideRange.
std::vector<std::int64_t> cellsAlongAxis(double start, double step, std::uint64_t first, std::uint64_t end,
                                         double origin, double extent, std::uint64_t count) {
  std::vector<std::int64_t> cells;
  cells.reserve(static_cast<std::size_t>(end - first));
  for (std::uint64_t pixel = first; pixel < end; ++pixel) {
    const double point = start + static_cast<double>(pixel) * step;
    if (!(point >= origin && point < origin + extent)) {
      cells.push_back(outsideRange);
      continue;
    }
    const std::optional<std::uint64_t> cell = mapCellIndex(point, origin, extent, count);
    cells.push_back(cell ? static_cast<std::int64_t>(*cell) : offGrid);
  }
  return cells;
}

struct SourceAxes {
  const MapDataGrid* grid;
  std::vector<std::int64_t> columns;
  std::vector<std::int64_t> rows;
};

}  // namespace

MapStainTable::MapStainTable(const MapColouringStyle& style)
    : fullScale_(style.darkAppearance ? darkFullScale : lightFullScale) {
  const double b = fullScale_;
  const double g = style.overlay ? 0.0 : b;
  const PixelColor& basic = style.basicColor;
  for (int stain = 0; stain <= fullScale_; ++stain) {
    const double fraction = stain / b;
    PixelColor& color = colors_[static_cast<std::size_t>(stain)];
    color.red = byteOf(g - (g - basic.red) * fraction);
    color.green = byteOf(g - (g - basic.green) * fraction);
    color.blue = byteOf(g - (g - basic.blue) * fraction);
    color.alpha = style.overlay ? byteOf(fraction * b) : basic.alpha;
  }
}

void colourMapRows(const RgbaBitmap& bitmap, std::span<const MapDataGrid> sources, const Rect& dataRect,
                   Interval interval, const MapColouringStyle& style, std::uint64_t firstRow, std::uint64_t endRow) {
  endRow = std::min(endRow, bitmap.height);
  if (bitmap.bits == nullptr || bitmap.width == 0 || firstRow >= endRow) return;
  const MapStainTable table(style);
  const double b = table.fullScale();
  const double lower = std::max(0.0, interval.location);
  const double width = std::max(1.0, interval.length);
  const double xStep = dataRect.width / static_cast<double>(bitmap.width);
  const double yStep = dataRect.height / static_cast<double>(bitmap.height);

  std::vector<SourceAxes> axes;
  axes.reserve(sources.size());
  for (const MapDataGrid& source : sources) {
    axes.push_back({&source,
                    cellsAlongAxis(dataRect.x, xStep, 0, bitmap.width, source.xyRange.x, source.xyRange.width,
                                   source.columns),
                    cellsAlongAxis(dataRect.y, yStep, firstRow, endRow, source.xyRange.y, source.xyRange.height,
                                   source.rows)});
  }
  const PixelColor background = table.background();
  for (std::uint64_t row = firstRow; row < endRow; ++row) {
    std::uint8_t* pixel = bitmap.bits + (bitmap.height - 1 - row) * bitmap.bytesPerLine;
    const std::size_t rowInSlice = static_cast<std::size_t>(row - firstRow);
    for (std::uint64_t column = 0; column < bitmap.width; ++column, pixel += 4) {
      PixelColor color = background;
      for (const SourceAxes& source : axes) {
        const std::int64_t cellRow = source.rows[rowInSlice];
        const std::int64_t cellColumn = source.columns[static_cast<std::size_t>(column)];
        if (cellRow == outsideRange || cellColumn == outsideRange) continue;
        if (cellRow != offGrid && cellColumn != offGrid) {
          const double value = source.grid->cell(static_cast<std::uint64_t>(cellColumn),
                                                 static_cast<std::uint64_t>(cellRow));
          const double steps = (value - lower) / width * b;
          const int stain = !(steps > 0.0) ? 0 : steps >= b ? static_cast<int>(b) : static_cast<int>(steps + 0.5);
          color = table.colorOfStain(stain);
        }
        break;
      }
      std::memcpy(pixel, &color, 4);
    }
  }
}

void colourMap(const RgbaBitmap& bitmap, std::span<const MapDataGrid> sources, const Rect& dataRect, Interval interval,
               const MapColouringStyle& style) {
  colourMapRows(bitmap, sources, dataRect, interval, style, 0, bitmap.height);
}

Interval stainingIntervalFromCells(const MapDataGrid& map, const Rect& dataRect) {
  const auto binOf = [](double extent, std::uint64_t count) {
    const double bin = extent / static_cast<double>(count);
    return bin == 0.0 ? 0.1 : bin;
  };
  const double binWidth = binOf(map.xyRange.width, map.columns);
  const double binHeight = binOf(map.xyRange.height, map.rows);
  const auto firstCell = [](double edge, double origin, double bin) {
    return std::max(0.0, std::round((edge - origin) / bin));
  };
  const auto lastCell = [&](double edge, double origin, double bin, std::uint64_t count) {
    return std::min(firstCell(edge, origin, bin), static_cast<double>(count) - 1.0);
  };
  const Rect& range = map.xyRange;
  const double columnFrom = firstCell(dataRect.x, range.x, binWidth);
  const double columnTo = lastCell(dataRect.maxX(), range.x, binWidth, map.columns);
  const double rowFrom = firstCell(dataRect.y, range.y, binHeight);
  const double rowTo = lastCell(dataRect.maxY(), range.y, binHeight, map.rows);
  double lower = std::numeric_limits<float>::max();
  double upper = 0.0;
  if (std::isfinite(columnFrom) && std::isfinite(columnTo) && std::isfinite(rowFrom) && std::isfinite(rowTo)) {
    for (auto row = static_cast<std::uint64_t>(rowFrom); static_cast<double>(row) <= rowTo; ++row) {
      for (auto column = static_cast<std::uint64_t>(columnFrom); static_cast<double>(column) <= columnTo; ++column) {
        const double value = map.cell(column, row);
        if (value < lower) lower = value;
        if (value > upper) upper = value;
      }
    }
  }
  return stainingInterval(lower, upper);
}

Interval stainingInterval(double lower, double upper) {
  const double width = upper - lower;
  return Interval{lower, width == 0.0 ? 1.0 : width};
}

}  // namespace tessivane
