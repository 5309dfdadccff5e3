// The four-cell moving average over a coarse piece's region of a map.
#include <gtest/gtest.h>

#include <vector>

#include "operations/MapDataBlock.h"
#include "operations/MapDataSmoothing.h"

namespace tessivane {
namespace {

// A map of rows x columns over (0, 0, columns, rows), so that a cell is 1 by 1; cell (r, c) holds
// value(r, c).
struct TestMap {
  MapSize size;
  MapRect range;
  std::vector<float> block;

  TestMap(std::uint64_t columns, std::uint64_t rows, float (*value)(std::size_t, std::size_t))
      : size{columns, rows},
        range{0, 0, static_cast<double>(columns), static_cast<double>(rows)},
        block(emptyMapBlock(size)) {
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c < columns; ++c) block[r * (columns + 1) + c] = value(r, c);
  }
  float at(const std::vector<float>& data, std::size_t r, std::size_t c) const { return data[r * (size.width + 1) + c]; }
};

float squares(std::size_t r, std::size_t c) { return static_cast<float>(c * c + 10 * r); }
float rowSquares(std::size_t r, std::size_t c) { return static_cast<float>(r * r + 100 * c); }

void expectMarkers(const TestMap& map, const std::vector<float>& data) {
  ASSERT_EQ(data.size(), map.block.size());
  for (std::size_t r = 0; r < map.size.height; ++r) EXPECT_EQ(map.at(data, r, map.size.width), endOfRowMarker) << r;
}

TEST(MapDataSmoothing, WithoutDirectionTheVeryBlockComesBack) {
  TestMap map(8, 3, squares);
  const float* cells = map.block.data();
  std::vector<float> result = smoothMapData(std::move(map.block), map.size, map.range, false, false, map.range);
  EXPECT_EQ(result.data(), cells);
}

TEST(MapDataSmoothing, RegionsTooShortOrOutsideAreLeftAsTheyAre) {
  struct Case {
    const char* what;
    MapRect region;
    bool inX, inY;
  };
  const Case cases[] = {
      {"four columns wide", {2, 0, 4, 3}, true, false},
      {"four rows high", {0, 1, 8, 4}, false, true},
      {"wholly outside the map", {20, 20, 5, 5}, true, true},
      {"touching the map's right edge only", {8, 0, 5, 3}, true, false},
  };
  for (const Case& c : cases) {
    TestMap map(8, 6, squares);
    EXPECT_EQ(smoothMapData(map.block, map.size, map.range, c.inX, c.inY, c.region), map.block) << c.what;
  }
}

TEST(MapDataSmoothing, FiveColumnsTakeTheMovingMeanAndOthersKeepTheirValues) {
  // Region columns 2 ... 6 of rows 1 ... 2 (a region of 5 by 2 cells).
  TestMap map(9, 4, squares);
  const std::vector<float> result = smoothMapData(map.block, map.size, map.range, true, false, {2, 1, 5, 2});
  expectMarkers(map, result);
  for (std::size_t r : {1u, 2u}) {
    const double base = 10.0 * r;
    const double first = (4 + 9 + 16 + 25) / 4.0 + base;       // columns 2 ... 5
    const double moved = first + (36.0 - 4.0) * 0.25;           // one cell on: columns 3 ... 6
    EXPECT_FLOAT_EQ(map.at(result, r, 2), first);
    EXPECT_FLOAT_EQ(map.at(result, r, 3), first);
    EXPECT_FLOAT_EQ(map.at(result, r, 4), moved);
    EXPECT_FLOAT_EQ(map.at(result, r, 5), moved);
    EXPECT_FLOAT_EQ(map.at(result, r, 6), moved);
    for (std::size_t c : {0u, 1u, 7u, 8u}) EXPECT_EQ(map.at(result, r, c), map.at(map.block, r, c)) << r << "," << c;
  }
  for (std::size_t r : {0u, 3u})
    for (std::size_t c = 0; c < 9; ++c) EXPECT_EQ(map.at(result, r, c), map.at(map.block, r, c)) << r << "," << c;
}

TEST(MapDataSmoothing, InnerCellsHoldTheMeanFromOneBeforeToTwoAfter) {
  TestMap map(12, 1, squares);
  const std::vector<float> result = smoothMapData(map.block, map.size, map.range, true, false, map.range);
  for (std::size_t c = 1; c + 2 < 12; ++c) {
    const double mean = ((c - 1) * (c - 1) + c * c + (c + 1) * (c + 1) + (c + 2) * (c + 2)) / 4.0;
    EXPECT_NEAR(map.at(result, 0, c), mean, 1e-4) << c;
  }
}

TEST(MapDataSmoothing, RegionPartlyOutsideIsCutToTheMapAndYFollowsX) {
  // The region reaches below and right of the map: rows 0 ... 5 and columns 3 ... 7 are smoothed.
  TestMap map(8, 6, rowSquares);
  const std::vector<float> inY = smoothMapData(map.block, map.size, map.range, false, true, {3, -4, 20, 20});
  expectMarkers(map, inY);
  EXPECT_FLOAT_EQ(map.at(inY, 0, 3), (0 + 1 + 4 + 9) / 4.0f + 300);
  EXPECT_FLOAT_EQ(map.at(inY, 5, 7), map.at(inY, 4, 7));
  EXPECT_EQ(map.at(inY, 0, 2), map.at(map.block, 0, 2)) << "left of the region";

  // Along x each row is constant per column step of 100, so x smoothing first shifts it by 150;
  // y then smooths the shifted values.
  const std::vector<float> both = smoothMapData(map.block, map.size, map.range, true, true, {3, -4, 20, 20});
  const std::vector<float> xOnly = smoothMapData(map.block, map.size, map.range, true, false, {3, -4, 20, 20});
  EXPECT_EQ(both, smoothMapData(xOnly, map.size, map.range, false, true, {3, -4, 20, 20}));
}

}  // namespace
}  // namespace tessivane
