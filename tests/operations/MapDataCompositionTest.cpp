// Map requests cut into slices, and maps composed from pieces of other resolutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "operations/MapDataBlock.h"
#include "operations/MapDataComposition.h"
#include "operations/MapDataSlicing.h"

namespace tessivane {
namespace {

TEST(MapDataSlicing, SlicesHaveAtLeastFiftyRowsAndNoMoreThanThreads) {
  struct Case {
    const char* what;
    std::uint64_t rows;
    std::uint64_t threads;
    std::vector<std::uint64_t> sliceRows;
  };
  // The expected numbers follow from rows / 50 rounded up, capped by the threads, and rows per
  // slice rounded up. 120 rows give 3 slices of 40; 101 rows also give 3, of 34, 34 and the
  // remaining 33; 1000 rows would give 20, but two threads allow 2.
  const Case cases[] = {
      {"120 rows on 8 threads", 120, 8, {40, 40, 40}},
      {"30 rows: one slice", 30, 8, {30}},
      {"no rows: no slice", 0, 8, {}},
      {"the last slice is cut at the end", 101, 8, {34, 34, 33}},
      {"two threads", 1000, 2, {500, 500}},
      {"no threads counts as one", 80, 0, {80}},
  };
  for (const Case& c : cases) {
    const MapRect range{400, 10, 100, 30};
    const std::vector<MapDataSlice> slices = mapDataSlices(range, {0, c.rows}, c.threads);
    ASSERT_EQ(slices.size(), c.sliceRows.size()) << c.what;
    // For no rows this is infinite, which does no harm: the list of slices is then empty and the
    // loop that uses the height does not run.
    const double rowHeight = range.height / static_cast<double>(c.rows);
    double start = range.y;
    for (std::size_t i = 0; i < slices.size(); ++i) {
      // The request has a width of 0, which comes back as 1 in the slices.
      EXPECT_EQ(slices[i].mapSize, (MapSize{1, c.sliceRows[i]})) << c.what << ", slice " << i;
      EXPECT_DOUBLE_EQ(slices[i].xyRange.y, start) << c.what << ", slice " << i;
      EXPECT_DOUBLE_EQ(slices[i].xyRange.x, range.x);
      EXPECT_DOUBLE_EQ(slices[i].xyRange.width, range.width);
      start += static_cast<double>(c.sliceRows[i]) * rowHeight;
    }
    if (!slices.empty()) {
      const MapRect& last = slices.back().xyRange;
      EXPECT_NEAR(last.y + last.height, range.y + range.height, 1e-9) << c.what;
    }
  }
}

// A filled piece over range whose cell (r, c) holds base + 10 r + c.
MapDataPiece pieceOf(const MapRect& range, MapSize size, float base) {
  // The block comes with a marker at the end of each row. The loops below fill the columns before
  // it and leave the marker alone, so the piece counts as complete.
  MapDataPiece piece{range, size, emptyMapBlock(size), static_cast<float>(range.y)};
  for (std::size_t r = 0; r < size.height; ++r)
    for (std::size_t c = 0; c < size.width; ++c)
      (*piece.mapData)[r * mapRowStride(size.width) + c] = base + static_cast<float>(10 * r + c);
  return piece;
}

float cellOf(const std::vector<float>& block, MapSize size, std::size_t r, std::size_t c) {
  return block[r * mapRowStride(size.width) + c];
}

TEST(MapDataComposition, EarliestPieceWinsAndUncoveredCellsStayZero) {
  // Map over x 0 ... 10, y 0 ... 10 in cells of 1. Piece A covers y 2 ... 8, piece B y 4 ... 10
  // over x 0 ... 5 only; both have cells of 1.
  const std::vector<MapDataPiece> pieces{pieceOf({0, 2, 5, 6}, {5, 6}, 100), pieceOf({0, 4, 5, 6}, {5, 6}, 500)};
  const MapSize size{10, 10};
  const std::vector<float> block = composeMapData(pieces, {0, 0, 10, 10}, size);
  ASSERT_EQ(block.size(), 110u);
  EXPECT_EQ(cellOf(block, size, 1, 0), 0.0f) << "below every piece";
  EXPECT_EQ(cellOf(block, size, 5, 7), 0.0f) << "right of every piece";
  // Map row 5 is y = 5, which is row 5 - 2 = 3 of piece A, hence 100 + 30 + 2. In row 8 piece A
  // has ended at y = 8, and B gives its row 8 - 4 = 4.
  EXPECT_EQ(cellOf(block, size, 5, 2), 100 + 30 + 2) << "A, with the lower start, covers the overlap";
  EXPECT_EQ(cellOf(block, size, 8, 1), 500 + 40 + 1) << "above A only B";
  for (std::size_t r = 0; r < 10; ++r) EXPECT_EQ(cellOf(block, size, r, 10), endOfRowMarker) << r;
}

TEST(MapDataComposition, PointInTheLastHalfCellTakesTheLastColumn) {
  // A piece of 4 columns of width 1 over x 0 ... 4, composed at the same cell width from x 0.6:
  // the point 3.6 rounds to column 4, one past the piece's last, and takes column 3.
  const std::vector<MapDataPiece> pieces{pieceOf({0, 0, 4, 1}, {4, 1}, 0)};
  const MapSize size{4, 1};
  const std::vector<float> block = composeMapData(pieces, {0.6, 0, 4, 1}, size);
  // The points 0.6, 1.6, 2.6 and 3.6 round to columns 1, 2, 3 and 4, and the last is held at 3.
  EXPECT_EQ(block, (std::vector<float>{1, 2, 3, 3, endOfRowMarker}));
}

TEST(MapDataComposition, CoarsePiecesAreSmoothed) {
  // A piece of 100 columns into 300 (ratio 3) is smoothed; one of 110 into 120 (ratio 1.09) is not.
  const std::vector<MapDataPiece> coarse{pieceOf({0, 0, 300, 1}, {100, 1}, 0)};
  const std::vector<float> smoothed = composeMapData(coarse, {0, 0, 300, 1}, {300, 1});
  EXPECT_NEAR(cellOf(smoothed, {300, 1}, 0, 150), (50 + 50 + 50 + 51) / 4.0f, 1e-4)
      << "cells 149 ... 152 from piece columns 50, 50, 50, 51 (nearest of 49.67, 50, 50.33, 50.67)";

  const std::vector<MapDataPiece> fine{pieceOf({0, 0, 120, 1}, {110, 1}, 0)};
  const std::vector<float> unsmoothed = composeMapData(fine, {0, 0, 120, 1}, {120, 1});
  for (std::size_t c = 0; c < 120; ++c) {
    // The nearest piece column for a map column: 10 / 1.0909 = 9.17 gives column 9. Exact equality
    // holds because no averaging follows at this ratio.
    const double source = std::min(109.0, std::round(static_cast<double>(c) / (120.0 / 110.0)));
    EXPECT_EQ(cellOf(unsmoothed, {120, 1}, 0, c), static_cast<float>(source)) << c;
  }
}

TEST(MapDataComposition, IncompletePiecesAreRecognised) {
  MapDataPiece piece = pieceOf({0, 0, 4, 2}, {4, 2}, 0);
  EXPECT_TRUE(hasCompleteMapData(piece));
  // Two rows of four columns and a marker make 10 floats; 9 are left, which no longer fit the
  // size.
  piece.mapData->pop_back();
  EXPECT_FALSE(hasCompleteMapData(piece)) << "a row's marker missing";
  piece.mapData.reset();
  EXPECT_FALSE(hasCompleteMapData(piece)) << "a request";
}

TEST(MapDataComposition, PiecesInTheStoredFormComposeAsInMemory) {
  // The third piece has 3 columns over a width of 5 and 7 rows over a height of 10, so resampling
  // is compared too.
  const std::vector<MapDataPiece> inMemory{pieceOf({0, 2, 5, 6}, {5, 6}, 100), pieceOf({0, 4, 5, 6}, {5, 6}, 500),
                                           pieceOf({5, 0, 5, 10}, {3, 7}, 900)};
  std::vector<MapDataPiece> stored;
  for (const MapDataPiece& piece : inMemory)
    stored.push_back(
        MapDataPiece{piece.xyRange, piece.mapSize, std::nullopt, piece.yStart, storedCellBytes(*piece.mapData)});
  // One of each form too, the stored one first.
  std::vector<MapDataPiece> mixed{stored[0], inMemory[1], stored[2]};
  const MapSize size{10, 10};
  const std::vector<float> expected = composeMapData(inMemory, {0, 0, 10, 10}, size);
  EXPECT_EQ(composeMapData(stored, {0, 0, 10, 10}, size), expected);
  EXPECT_EQ(composeMapData(mixed, {0, 0, 10, 10}, size), expected);

  for (const MapDataPiece& piece : stored) EXPECT_TRUE(hasCompleteMapData(piece));
  MapDataPiece shortened = stored[0];
  // Works on a copy, since the piece shares its bytes as const with stored[0].
  Data bytes = *shortened.storedMapData;
  bytes.pop_back();
  shortened.storedMapData = std::make_shared<const Data>(std::move(bytes));
  EXPECT_FALSE(hasCompleteMapData(shortened)) << "stored bytes that are not rows x (columns + 1) floats";
}

}  // namespace
}  // namespace tessivane
