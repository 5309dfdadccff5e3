/*
 * Paints map intensities into a bitmap and works out the intensity interval that the colours span.
 * colourMapRows first translates the bitmap's columns and rows into cell indices of each source,
 * then cuts a row into spans that belong to one source, and colours each span through a table of
 * ready-made pixels. Rows are painted from the bottom up, so a row that shows the same cells as
 * the one before it is copied instead of coloured again. The interval functions work apart from
 * the painting: their result is a lower bound and a width, which the caller passes in as interval.
 */
#include "tessivane/displays/chromatogram/rules/MapColouring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace tessivane {
namespace {

constexpr int lightFullScale = 255;
constexpr int darkFullScale = 230;
// Where a pixel column or row lies relative to a source: outside its range, inside its range but
// off its grid (stains nothing), or on a cell.
constexpr std::int64_t outsideRange = -2;
// Both markers are negative so that they cannot collide with a cell index. They must stay
// distinct: offGrid still claims the pixel for its source, outsideRange leaves it to the next one.
constexpr std::int64_t offGrid = -1;

// Drops the fraction instead of rounding (254.9 gives 254) and clamps before the cast, because
// converting a double outside the byte's range is undefined.
std::uint8_t byteOf(double value) { return static_cast<std::uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0)); }

// Per pixel column (or row): the cell of the source along that axis, offGrid or outsideRange.
std::vector<std::int64_t> cellsAlongAxis(double start, double step, std::uint64_t first, std::uint64_t end,
                                         double origin, double extent, std::uint64_t count) {
  std::vector<std::int64_t> cells;
  cells.reserve(static_cast<std::size_t>(end - first));
  for (std::uint64_t pixel = first; pixel < end; ++pixel) {
    // Multiplies the absolute pixel index instead of adding up steps, so a slice that starts at
    // row 500 gets the same points as a run over the whole bitmap.
    const double point = start + static_cast<double>(pixel) * step;
    // The range is half open, so of two sources that touch, only the upper one holds the shared
    // edge. The negated test also sends a NaN point to outsideRange.
    if (!(point >= origin && point < origin + extent)) {
      cells.push_back(outsideRange);
      continue;
    }
    // Cells are found by rounding, so the last half bin of a range has none: with origin 400,
    // extent 100 and 100 cells, the point 499.6 rounds to index 100 and becomes offGrid.
    const std::optional<std::uint64_t> cell = mapCellIndex(point, origin, extent, count);
    cells.push_back(cell ? static_cast<std::int64_t>(*cell) : offGrid);
  }
  return cells;
}

// The lookups of one source: columns covers the full bitmap width, while rows begins at the
// slice's first row and is indexed relative to it.
struct SourceAxes {
  const MapDataGrid* grid;
  std::vector<std::int64_t> columns;
  std::vector<std::int64_t> rows;
};

// A run of pixel columns of one row whose points lie first in one source (none: in no source).
struct ColumnSpan {
  std::uint64_t begin;
  std::uint64_t end;
  // Points into the axes vector of colourMapRows, which therefore must not grow or move while
  // spans are in use.
  const SourceAxes* source;
};

// The spans of a row where the sources marked in rowHolds hold the row's points.
std::vector<ColumnSpan> columnSpans(const std::vector<SourceAxes>& axes, const std::vector<bool>& rowHolds,
                                    std::uint64_t width) {
  // The spans cover 0 to width without gaps or overlaps: columns held by A, A and no source give
  // {0, 2, A} and {2, 3, null}.
  std::vector<ColumnSpan> spans;
  for (std::uint64_t column = 0; column < width; ++column) {
    const SourceAxes* holder = nullptr;
    for (std::size_t index = 0; index < axes.size() && holder == nullptr; ++index) {
      // The first source in the list wins. An offGrid column counts as held, so it shows the
      // background even where a later source has a cell.
      if (rowHolds[index] && axes[index].columns[static_cast<std::size_t>(column)] != outsideRange)
        holder = &axes[index];
    }
    if (!spans.empty() && spans.back().source == holder)
      spans.back().end = column + 1;
    else
      spans.push_back(ColumnSpan{column, column + 1, holder});
  }
  return spans;
}

// The pixel of a cell's intensity: s = round((v - lower) / width x b) looked up in the stain table.
class CellStainer {
public:
  CellStainer(const MapStainTable& table, double lower, double width)
      : lower_(lower), width_(width), fullScale_(table.fullScale()) {
    // fullScale_ is at most 255, so the index stays inside the 256 entries; in the dark appearance
    // the entries above 230 stay unused.
    for (int stain = 0; stain <= fullScale_; ++stain) {
      const PixelColor color = table.colorOfStain(stain);
      // Copying the bytes keeps the order red, green, blue, alpha in memory whatever the byte
      // order of the machine.
      std::memcpy(&pixels_[static_cast<std::size_t>(stain)], &color, 4);
    }
    background_ = pixels_[0];
  }
  std::uint32_t pixelOf(float cell) const {
    const double b = fullScale_;
    const double steps = (static_cast<double>(cell) - lower_) / width_ * b;
    // The negated test catches NaN as well as negative steps, and the upper test catches infinity,
    // so the cast only sees values inside 0..b. With lower 100, width 200 and b 255, a cell of 150
    // gives 63.75 steps and stain 64.
    const int stain = !(steps > 0.0) ? 0 : steps >= b ? fullScale_ : static_cast<int>(steps + 0.5);
    return pixels_[static_cast<std::size_t>(stain)];
  }
  std::uint32_t background() const { return background_; }

private:
  double lower_;
  double width_;
  int fullScale_;
  std::uint32_t background_ = 0;
  std::array<std::uint32_t, 256> pixels_{};
};

void fillPixels(std::uint8_t* pixels, std::uint64_t count, std::uint32_t pixel) {
  for (std::uint64_t index = 0; index < count; ++index) std::memcpy(pixels + index * 4, &pixel, 4);
}

// Colours one span of a row; neighbouring pixels of one cell (a zoomed-in map) share its colour.
void colourSpan(std::uint8_t* rowPixels, const ColumnSpan& span, std::int64_t cellRow, const CellStainer& stainer) {
  std::uint8_t* pixels = rowPixels + span.begin * 4;
  // A cellRow of outsideRange does not get past this test, because a source is named in a span
  // only if it holds the row.
  if (span.source == nullptr || cellRow == offGrid) {
    fillPixels(pixels, span.end - span.begin, stainer.background());
    return;
  }
  const MapDataGrid& grid = *span.source->grid;
  // The stride is columns + 1 because each stored row ends with a marker; a stride of columns
  // would shift every row after the first.
  const std::uint8_t* cells = grid.cellBytes + (grid.columns + 1) * static_cast<std::uint64_t>(cellRow) * sizeof(float);
  const std::int64_t* cellColumns = span.source->columns.data();
  // Starts as a matching pair, offGrid with the background, so a span that begins off the grid is
  // right without a lookup.
  std::int64_t lastColumn = offGrid;
  std::uint32_t lastPixel = stainer.background();
  for (std::uint64_t column = span.begin; column < span.end; ++column, pixels += 4) {
    const std::int64_t cellColumn = cellColumns[column];
    if (cellColumn != lastColumn) {
      lastColumn = cellColumn;
      if (cellColumn == offGrid) {
        lastPixel = stainer.background();
      } else {
        float value;
        // The cells are plain bytes with no promised float alignment, so the value is copied out
        // instead of read through a cast pointer.
        std::memcpy(&value, cells + static_cast<std::uint64_t>(cellColumn) * sizeof(float), sizeof(float));
        lastPixel = stainer.pixelOf(value);
      }
    }
    std::memcpy(pixels, &lastPixel, 4);
  }
}

}  // namespace

// Blends linearly from the tone g to the basic colour: in the dark appearance a basic red of 30 at
// stain 115 gives 230 - 200 x 0.5 = 130.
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
    // An overlay ignores the alpha of the basic colour: its alpha climbs with the stain from 0 to
    // b, thus to 230 at most in the dark appearance.
    color.alpha = style.overlay ? byteOf(fraction * b) : basic.alpha;
  }
}

// Without overlay each table entry carries the alpha of the basic colour, so one test settles them
// all; an overlay starts at alpha 0.
bool stainsOpaquely(const MapColouringStyle& style) { return !style.overlay && style.basicColor.alpha == 255; }

void colourMapRows(const RgbaBitmap& bitmap, std::span<const MapDataGrid> sources, const Rect& dataRect,
                   Interval interval, const MapColouringStyle& style, std::uint64_t firstRow, std::uint64_t endRow) {
  endRow = std::min(endRow, bitmap.height);
  // Also covers a height of 0, since endRow is then 0, so the divisions by width and height below
  // have nonzero divisors.
  if (bitmap.bits == nullptr || bitmap.width == 0 || firstRow >= endRow) return;
  const MapStainTable table(style);
  const CellStainer stainer(table, std::max(0.0, interval.location), std::max(1.0, interval.length));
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
  // A row takes the same pixels as the row below when every source gives it the same cell row; the
  // spans change only where a source's range begins or ends along the rows.
  std::vector<std::int64_t> cellRows(axes.size());
  // Empty until a row is painted. An empty optional equals no vector, so the first row of a slice
  // is coloured and never copied from a row outside the slice.
  std::optional<std::vector<std::int64_t>> previousCellRows;
  std::vector<bool> rowHolds(axes.size());
  std::vector<bool> spansHolds;
  std::vector<ColumnSpan> spans;
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
  for (std::uint64_t row = firstRow; row < endRow; ++row) {
    std::uint8_t* rowPixels = bitmap.bits + (bitmap.height - 1 - row) * bitmap.bytesPerLine;
    const std::size_t rowInSlice = static_cast<std::size_t>(row - firstRow);
    for (std::size_t index = 0; index < axes.size(); ++index) {
      cellRows[index] = axes[index].rows[rowInSlice];
      rowHolds[index] = cellRows[index] != outsideRange;
    }
    if (previousCellRows == cellRows) {
      // The row painted just before lies one line further on in memory.
      std::memcpy(rowPixels, rowPixels + bitmap.bytesPerLine, rowBytes);
      continue;
    }
    // Without sources both flag lists are empty and thus equal, so only the test for empty spans
    // triggers the first build.
    if (spans.empty() || rowHolds != spansHolds) {
      spans = columnSpans(axes, rowHolds, bitmap.width);
      spansHolds = rowHolds;
    }
    for (const ColumnSpan& span : spans)
      colourSpan(rowPixels, span, span.source != nullptr ? span.source->rows[rowInSlice] : offGrid, stainer);
    previousCellRows = cellRows;
  }
}

void colourMap(const RgbaBitmap& bitmap, std::span<const MapDataGrid> sources, const Rect& dataRect, Interval interval,
               const MapColouringStyle& style) {
  colourMapRows(bitmap, sources, dataRect, interval, style, 0, bitmap.height);
}

Interval stainingIntervalFromCells(const MapDataGrid& map, const Rect& dataRect) {
  const auto binOf = [](double extent, std::uint64_t count) {
    const double bin = extent / static_cast<double>(count);
    // Stands in for a bin of zero size, which would otherwise divide by zero in firstCell.
    return bin == 0.0 ? 0.1 : bin;
  };
  const double binWidth = binOf(map.xyRange.width, map.columns);
  const double binHeight = binOf(map.xyRange.height, map.rows);
  const auto firstCell = [](double edge, double origin, double bin) {
    return std::max(0.0, std::round((edge - origin) / bin));
  };
  // The last index is included in the scan. Over a range from 400 with 100 bins of width 1, a
  // rectangle from 410.4 to 420.6 scans columns 10 to 21; one that starts beyond the range gets a
  // first index above the last and scans nothing.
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
  // An infinite index cannot be converted to an integer, so the scan is skipped and the starting
  // bounds stand.
  if (std::isfinite(columnFrom) && std::isfinite(columnTo) && std::isfinite(rowFrom) && std::isfinite(rowTo)) {
    // The comparison stays in double because the last index is -1 for a count of 0, which would
    // become a huge number if unsigned.
    for (auto row = static_cast<std::uint64_t>(rowFrom); static_cast<double>(row) <= rowTo; ++row) {
      for (auto column = static_cast<std::uint64_t>(columnFrom); static_cast<double>(column) <= columnTo; ++column) {
        const double value = map.cell(column, row);
        // NaN cells fail both comparisons and leave the bounds alone. As upper starts at 0, it
        // does not drop below 0 for negative cells.
        if (value < lower) lower = value;
        if (value > upper) upper = value;
      }
    }
  }
  return stainingInterval(lower, upper);
}

// An upper bound below the lower one gives a negative width, as after a scan of no cells;
// colourMapRows raises that to 1.
Interval stainingInterval(double lower, double upper) {
  const double width = upper - lower;
  return Interval{lower, width == 0.0 ? 1.0 : width};
}

}  // namespace tessivane
