// Tests of the colouring of map data: the staining examples in both appearances, overlays, the
// second source, the row order, zoomed, panned and sliced images against the rule pixel by pixel,
// and cells and bounds that would overflow a byte.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/chromatogram/rules/MapColouring.h"

namespace tessivane::testing {
namespace {

// Builds small maps in memory, colours them into pixel buffers and compares single pixels with the
// colours expected from the cell values. MapRecord packs rows of floats into the stored layout and
// has them checked into a grid; Pixels owns the buffer that colourMap or colourMapRows writes to.
// The simpler tests give a map as many pixels as cells, so a pixel can be matched to its cell by
// eye. The zoomed and panned images are compared with pixelByTheRule, a slow second implementation
// working point by point. This value closes a row in the stored layout.
constexpr float endOfRow = -3.4028234663852886e38f;

// A record of rows of cells over range, each row given without its end marker.
struct MapRecord {
  ChromatogramMapDataDictionary dictionary;
  MapDataGrid grid;

  // There must be at least one row, since the column count is read from the first, and the rows
  // must be equally long for the cells to line up with it. The range has to pass checkMapData,
  // because its grid is dereferenced without a test.
  MapRecord(const std::vector<std::vector<float>>& rows, Rect range) {
    std::vector<float> floats;
    for (const auto& row : rows) {
      floats.insert(floats.end(), row.begin(), row.end());
      floats.push_back(endOfRow);
    }
    auto bytes = std::make_shared<Data>(floats.size() * sizeof(float));
    std::memcpy(bytes->data(), floats.data(), bytes->size());
    dictionary = {bytes, MapSize{rows.front().size(), rows.size()}, mapRectOfRect(range)};
    grid = *checkMapData(dictionary).grid;
  }
};

// The bitmap points into bytes, so a copied Pixels would still draw into the original's buffer.
// The 0x5a fill marks bytes that colouring did not write.
struct Pixels {
  std::vector<std::uint8_t> bytes;
  RgbaBitmap bitmap;
  Pixels(std::uint64_t width, std::uint64_t height) : bytes(width * height * 4, 0x5a) {
    // Rows follow each other without padding, so a line is exactly width * 4 bytes.
    bitmap = RgbaBitmap{bytes.data(), width * 4, width, height};
  }
  // Pixel (i, j) with j = 0 the top row.
  PixelColor at(std::uint64_t i, std::uint64_t j) const {
    PixelColor color;
    // Copies the four bytes as they stand, which relies on PixelColor having the bitmap's byte
    // order. The indices are not checked.
    std::memcpy(&color, bytes.data() + j * bitmap.bytesPerLine + i * 4, 4);
    return color;
  }
};

TEST(MapColouring, CellsStainFromTheBackgroundToTheBasicColourInBothAppearances) {
  const std::vector<float> cells{50, 100, 550, 1000, 5000, std::nanf(""), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
  // The range is as wide as the number of cells, so pixel i falls at x = i and shows cell i.
  const MapRecord map({cells}, Rect{0, 0, static_cast<double>(cells.size()), 1});
  struct Case {
    bool dark;
    std::vector<PixelColor> colors;
  };
  const PixelColor white{255, 255, 255, 255};
  const PixelColor grey{230, 230, 230, 255};
  const PixelColor blue{0, 0, 255, 255};
  // The interval runs from 100 to 1000. 550 lies 450 / 900 = half way, which gives 127 between
  // white's 255 and blue's 0, and 115 between the dark grey's 230 and 0. Values at or below 100,
  // NaN and minus infinity show the background; 1000 and above, infinity included, show full blue.
  const Case cases[] = {
      {false, {white, white, {127, 127, 255, 255}, blue, blue, white, blue, white}},
      {true, {grey, grey, {115, 115, 242, 255}, blue, blue, grey, blue, grey}},
  };
  for (const Case& c : cases) {
    Pixels pixels(cells.size(), 1);
    colourMap(pixels.bitmap, {&map.grid, 1}, map.grid.xyRange, Interval{100, 900},
              MapColouringStyle{.basicColor = {}, .darkAppearance = c.dark});
    for (std::size_t i = 0; i < cells.size(); ++i)
      EXPECT_EQ(pixels.at(i, 0), c.colors[i]) << (c.dark ? "dark, cell " : "light, cell ") << cells[i];
  }
}

TEST(MapColouring, AnOverlayRunsFromTransparentToTheBasicColour) {
  const MapRecord map({{0, 1000}}, Rect{0, 0, 2, 1});
  struct Case {
    bool dark;
    PixelColor full;
  };
  for (const Case& c : {Case{false, {200, 40, 0, 255}}, Case{true, {180, 36, 0, 230}}}) {
    Pixels pixels(2, 1);
    colourMap(pixels.bitmap, {&map.grid, 1}, map.grid.xyRange, Interval{0, 900},
              MapColouringStyle{.basicColor = {200, 40, 0, 255}, .darkAppearance = c.dark, .overlay = true});
    EXPECT_EQ(pixels.at(0, 0), (PixelColor{0, 0, 0, 0})) << c.dark;
    EXPECT_EQ(pixels.at(1, 0).alpha, c.full.alpha) << c.dark;
    // The colour is not multiplied by its alpha: in the dark case alpha drops to 230 while red
    // stays 200, where a premultiplied red would be 180.
    EXPECT_EQ(pixels.at(1, 0).red, 200) << "the basic colour at full staining";
  }
}

TEST(MapColouring, TheFirstSourceHoldingAPointColoursItAndPointsInNoneShowTheBackground) {
  // The present map covers the left half of the shown rectangle; the run's own map all of it.
  const MapRecord present({{1000, 1000}}, Rect{0, 0, 2, 1});
  const MapRecord wholeRun({{0, 0, 1000, 550}}, Rect{0, 0, 4, 1});
  const PixelColor blue{0, 0, 255, 255};
  const PixelColor white{255, 255, 255, 255};

  Pixels both(4, 1);
  // The order is the precedence. Pixel 1 lies in both maps, with 1000 in the first and 0 in the
  // second, so blue proves that the first won. Pixel 2 lies at x = 2, where the first range has
  // just ended because its upper edge is excluded.
  const MapDataGrid sources[] = {present.grid, wholeRun.grid};
  colourMap(both.bitmap, sources, Rect{0, 0, 4, 1}, Interval{100, 900}, MapColouringStyle{});
  EXPECT_EQ(both.at(1, 0), blue);
  EXPECT_EQ(both.at(2, 0), blue) << "from the run's map";
  EXPECT_EQ(both.at(3, 0), (PixelColor{127, 127, 255, 255})) << "from the run's map";

  Pixels presentOnly(4, 1);
  colourMap(presentOnly.bitmap, {&present.grid, 1}, Rect{0, 0, 4, 1}, Interval{100, 900}, MapColouringStyle{});
  EXPECT_EQ(presentOnly.at(1, 0), blue);
  EXPECT_EQ(presentOnly.at(2, 0), white) << "outside every source: background";
}

TEST(MapColouring, TheLowestTimeIsTheBottomRowAndARowSliceColoursOnlyItsRows) {
  const MapRecord map({{1000}, {0}, {0}}, Rect{0, 0, 1, 3});
  Pixels pixels(1, 3);
  // The slice 0 to 2 excludes its end and counts from the lowest time, whereas Pixels counts from
  // the top: data row 0 is pixel row 2, and pixel row 0 is left alone.
  colourMapRows(pixels.bitmap, {&map.grid, 1}, map.grid.xyRange, Interval{0, 100}, MapColouringStyle{}, 0, 2);
  EXPECT_EQ(pixels.at(0, 2), (PixelColor{0, 0, 255, 255})) << "row 0 of the data at the bottom";
  EXPECT_EQ(pixels.at(0, 1), (PixelColor{255, 255, 255, 255}));
  EXPECT_EQ(pixels.at(0, 0).red, 0x5a) << "outside the slice: untouched";
}

TEST(MapColouring, BoundsAndCellsBeyondAByteAreClampedNotConverted) {
  const MapRecord map({{3.0e38f, 0, 1}}, Rect{0, 0, 3, 1});
  struct Case {
    const char* what;
    Interval interval;
    PixelColor first;
    PixelColor last;
  };
  const PixelColor white{255, 255, 255, 255};
  const PixelColor blue{0, 0, 255, 255};
  // 3.0e38 times the colour steps is far outside an int, and converting such a value is undefined,
  // so clamping has to come before the conversion. In the first case the lower bound is the
  // largest float, which no cell here exceeds, so nothing is stained.
  const Case cases[] = {
      {"an empty block's bounds stain nothing", stainingInterval(std::numeric_limits<float>::max(), 0), white, white},
      {"a huge cell stains fully", Interval{0, 1}, blue, blue},
      {"a negative width counts as 1", Interval{0, -5}, blue, blue},
  };
  for (const Case& c : cases) {
    Pixels pixels(3, 1);
    colourMap(pixels.bitmap, {&map.grid, 1}, map.grid.xyRange, c.interval, MapColouringStyle{});
    EXPECT_EQ(pixels.at(0, 0), c.first) << c.what;
    EXPECT_EQ(pixels.at(2, 0), c.last) << c.what;
  }
}

// Cells of many values, a NaN among them, so that a pixel taken from the wrong cell shows.
MapRecord variedMap(std::size_t columns, std::size_t rows, Rect range) {
  std::vector<std::vector<float>> cells(rows, std::vector<float>(columns));
  // The values run from 0 to 96 * 11 = 1056, on both sides of the staining interval. 37 has no
  // factor in common with 97, so a row of up to 97 cells holds no value twice and a wrong column
  // shows.
  for (std::size_t row = 0; row < rows; ++row)
    for (std::size_t column = 0; column < columns; ++column)
      cells[row][column] = static_cast<float>((column * 37 + row * 101) % 97) * 11.0f;
  cells[rows / 2][columns / 3] = std::nanf("");
  return MapRecord(cells, range);
}

// The rule pixel by pixel: pixel (i, j) shows the point at its lower left corner, from the first
// source whose range holds it; the background where none does or the point is off that grid.
PixelColor pixelByTheRule(std::span<const MapDataGrid> sources, double x, double y, Interval interval,
                          const MapStainTable& table) {
  for (const MapDataGrid& source : sources) {
    const Rect& range = source.xyRange;
    // The upper edges are excluded, so a point on the border of two adjoining ranges belongs to
    // one of them.
    if (!(x >= range.x && x < range.maxX() && y >= range.y && y < range.maxY())) continue;
    const std::optional<std::uint64_t> column = mapCellIndex(x, range.x, range.width, source.columns);
    const std::optional<std::uint64_t> row = mapCellIndex(y, range.y, range.height, source.rows);
    // A point in the upper half of the last cell rounds to an index past the grid. With 40 columns
    // over 100 to 110, x = 109.9 gives 39.6, rounded to 40. It shows the background and does not
    // fall through to the next source.
    if (!column || !row) return table.background();
    const double b = table.fullScale();
    const double steps = (source.cell(*column, *row) - std::max(0.0, interval.location)) /
                         std::max(1.0, interval.length) * b;
    // The negated comparison sends NaN to 0 along with the negative values. The cap is tested
    // before the cast, so the cast sees a value below full scale.
    return table.colorOfStain(!(steps > 0.0) ? 0 : steps >= b ? table.fullScale() : static_cast<int>(steps + 0.5));
  }
  return table.background();
}

TEST(MapColouring, ZoomedPannedAndSlicedImagesFollowThePixelRule) {
  // The present map over 100 to 110 m/z and 20 to 30 min; the run's own map over all of the run.
  const MapRecord present = variedMap(40, 20, Rect{100, 20, 10, 10});
  const MapRecord wholeRun = variedMap(60, 30, Rect{90, 0, 30, 60});
  const MapDataGrid sources[] = {present.grid, wholeRun.grid};
  struct Case {
    const char* what;
    Rect shown;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t slices;
  };
  // The first case gives a cell four pixels in both directions. The second has the present map in
  // its lower left quarter and the run's map in the rest. The third leaves a border of background
  // around both maps.
  const Case cases[] = {
      {"zoomed in on the present map", {102, 22, 2.5, 2.5}, 40, 20, 1},
      {"panned over the present map's corner", {105, 25, 10, 10}, 40, 20, 3},
      {"zoomed out past every source", {80, -10, 50, 80}, 50, 40, 4},
      {"finer than both maps, in uneven slices", {99, 19, 12, 12}, 97, 53, 5},
  };
  const Interval interval{50, 700};
  const MapColouringStyle style{.basicColor = {10, 20, 200, 255}, .darkAppearance = false};
  const MapStainTable table(style);
  for (const Case& c : cases) {
    Pixels pixels(c.width, c.height);
    // Multiplying before dividing makes the slices meet without gap or overlap: 53 rows in 5
    // slices are cut at 0, 10, 21, 31, 42 and 53.
    for (std::uint64_t slice = 0; slice < c.slices; ++slice)
      colourMapRows(pixels.bitmap, sources, c.shown, interval, style, c.height * slice / c.slices,
                    c.height * (slice + 1) / c.slices);
    const double xStep = c.shown.width / static_cast<double>(c.width);
    const double yStep = c.shown.height / static_cast<double>(c.height);
    int wrong = 0;
    for (std::uint64_t j = 0; j < c.height; ++j) {
      for (std::uint64_t i = 0; i < c.width; ++i) {
        const PixelColor expected = pixelByTheRule(sources, c.shown.x + static_cast<double>(i) * xStep,
                                                   c.shown.y + static_cast<double>(j) * yStep, interval, table);
        // The rule counts rows from the bottom and Pixels from the top, hence the flip. The
        // counter rises for a mismatch alone, and the first three are reported singly.
        if (pixels.at(i, c.height - 1 - j) != expected && ++wrong <= 3)
          ADD_FAILURE() << c.what << ": pixel " << i << ", " << j << " from the bottom";
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST(MapColouring, BoundsFromTheCellsInsideTheShownRectangle) {
  const MapRecord map({{5, 7, 900}, {3, 20, 4000}}, Rect{0, 0, 3, 2});
  struct Case {
    const char* what;
    Rect shown;
    Interval interval;
  };
  // The result is the smallest cell and the distance to the largest: 3 and 4000 give a width of
  // 3997. The cell at the right edge counts too, so a rectangle from 0 to 1 takes in columns 0 and
  // 1. A single cell would give width 0, which becomes 1.
  const Case cases[] = {
      {"all cells", {0, 0, 3, 2}, {3, 3997}},
      {"the left two columns", {0, 0, 1, 2}, {3, 17}},
      {"one cell: width 1", {0, 0, 0.2, 0.2}, {5, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(stainingIntervalFromCells(map.grid, c.shown), c.interval) << c.what;
}

}  // namespace
}  // namespace tessivane::testing
