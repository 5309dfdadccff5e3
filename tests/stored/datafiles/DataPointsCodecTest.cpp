// DataPointsCodec: hand-made files of the edge cases match byte for byte and decode back; every
// way a file can be damaged is an error, never a read past its end.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsPreparation.h"
#include "stored/datafiles/DataPointsSummary.h"
#include "stored/datafiles/DataPointsThreshold.h"

namespace tessivane {
namespace {

// The grid x = c0 + c1 i.
SpectrumModel linearGrid(double c0, double c1) {
  // Both coefficients are handed over in one call, lowest power first, so linearGrid(300.0, 0.004)
  // puts index 1000 at x = 304.
  SpectrumModel model;
  model.setXAxisModelCoefficients({c0, c1});
  return model;
}

// "0A 00 FF" -> {0x0A, 0x00, 0xFF}; spaces and '|' separate nothing.
Data hex(std::string_view text) {
  Data bytes;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  // Two digits make one byte, and a last digit without a partner is left out, so a pattern has to
  // spell each byte with both digits.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Files are compared as text rather than as byte vectors, so a failing comparison prints readable
// hex that can be held against the pattern.
std::string hexOf(const Data& bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) text += fmt::format("{:02X} ", byte);
  return text;
}

// Index i lies at x = i here, so the x values in the cases can be read directly as grid indexes.
// The model is built on the first call and shared by reference afterwards.
const SpectrumModel& unitGrid() {
  static const SpectrumModel model = linearGrid(0.0, 1.0);
  return model;
}

// The writer's whole path for x and y values on the unit grid: prepare, summarise, encode.
struct WrittenFile {
  // These are the points after preparation, not the x and y handed in: equal x are already merged
  // and a lone point already has its companion.
  std::vector<XYPoint> points;
  DataPointsSummary summary;
  Data bytes;
};

// The threshold S is taken from the prepared points and is not part of the bytes, so a caller has
// to decode with summary.storedYMax of the same result. A failed encode is recorded as a test
// failure and leaves the bytes empty, and the test then goes on.
WrittenFile written(std::vector<double> x, std::vector<double> y,
                    ZeroIntensityPoints zeros = ZeroIntensityPoints::dropped) {
  WrittenFile file;
  file.points = preparedDataPoints(x, y, zeros, nullSpectrumDataPoints(unitGrid().xForIndex(0), std::nullopt));
  file.summary = DataPointsSummary::of(file.points);
  Expected<Data> bytes = DataPointsCodec::encode(file.points, file.summary.storedYMax, unitGrid());
  EXPECT_TRUE(bytes.has_value()) << bytes.error().description();
  if (bytes) file.bytes = *bytes;
  return file;
}

// A file starts with the first point's grid index in 8 bytes, lowest byte first, followed by a
// 4-byte float for each point. A point on the very next index follows directly. Before a gap, the
// intensity is moved away from zero by 2S, which puts it beyond S, and 2-byte words then count the
// empty indexes. This is why decoding needs the very S used for encoding.
TEST(DataPointsCodec, EdgeCaseFilesMatchByteForByteAndDecodeBack) {
  struct Case {
    const char* what;
    std::vector<double> x;
    std::vector<double> y;
    const char* file;
    std::vector<XYPoint> decoded;
    ZeroIntensityPoints zeros = ZeroIntensityPoints::dropped;
  };
  // The file keeps intensities as 32-bit floats, so the expected value has to be narrowed the same
  // way before it is compared as a double.
  const double companion = static_cast<float>(lonePointCompanionIntensity());
  // With S = 5, the point (10, 5) before (12, 2) is stored as 5 + 2 * 5 = 15, bytes 00 00 70 41,
  // and word 1 stands for the empty index 11. With S = 3, -3 becomes -9. One word counts at most
  // 32767; 01 80 counts 32767 and says that another word follows, so a gap of 65535 is 32767 +
  // 32767 + 1.
  const Case cases[] = {
      {"one point gets a companion at x + 1",
       {10.0},
       {4.0},
       "0A 00 00 00 00 00 00 00 | 00 00 80 40 | 01 00 20 01",
       {{10, 4}, {11, companion}}},
      {"equal x merge to the largest intensity",
       {12.0, 10.0, 10.0},
       {2.0, 3.0, 5.0},
       "0A 00 00 00 00 00 00 00 | 00 00 70 41 | 01 00 | 00 00 00 40",
       {{10, 5}, {12, 2}}},
      {"gap of 32767 empty indexes is one word",
       {0.0, 32768.0},
       {1.0, 2.0},
       "00 00 00 00 00 00 00 00 | 00 00 A0 40 | FF 7F | 00 00 00 40",
       {{0, 1}, {32768, 2}}},
      {"gap of 32768 needs a second word",
       {0.0, 32769.0},
       {1.0, 2.0},
       "00 00 00 00 00 00 00 00 | 00 00 A0 40 | 01 80 01 00 | 00 00 00 40",
       {{0, 1}, {32769, 2}}},
      {"gap of 65535 takes three words",
       {0.0, 65536.0},
       {1.0, 2.0},
       "00 00 00 00 00 00 00 00 | 00 00 A0 40 | 01 80 01 80 01 00 | 00 00 00 40",
       {{0, 1}, {65536, 2}}},
      {"negative intensity before a gap",
       {0.0, 5.0},
       {-3.0, 1.0},
       "00 00 00 00 00 00 00 00 | 00 00 10 C1 | 04 00 | 00 00 80 3F",
       {{0, -3}, {5, 1}}},
      {"two x on one grid index keep the larger intensity",
       {10.2, 10.4},
       {3.0, 5.0},
       "0A 00 00 00 00 00 00 00 | 00 00 A0 40",
       {{10, 5}}},
      {"zero intensities of kept points before a gap",
       {3.0, 4.0, 9.0},
       {0.0, -0.0, 2.0},
       "03 00 00 00 00 00 00 00 | 00 00 00 00 | 00 00 80 C0 | 04 00 | 00 00 00 40",
       {{3, 0}, {4, -0.0}, {9, 2}},
       ZeroIntensityPoints::kept},
  };
  for (const Case& c : cases) {
    // The points 10.2 and 10.4 reach the encoder as two and meet on index 10 only there, which is
    // why that file holds one record and no companion.
    WrittenFile file = written(c.x, c.y, c.zeros);
    EXPECT_EQ(hexOf(file.bytes), hexOf(hex(c.file))) << c.what;
    Expected<std::vector<XYPoint>> points = DataPointsCodec::decode(file.bytes, file.summary.storedYMax, unitGrid());
    ASSERT_TRUE(points.has_value()) << c.what << ": " << points.error().description();
    EXPECT_EQ(*points, c.decoded) << c.what;
  }
}

// Centroids are peaks of their own: on the centroided model's grid of 1 ppm steps, those that meet on
// one grid point move to free neighbours within 1 ppm, a cluster of three within 1 ppm too, and
// read back each at its own point; profile points, and centroids on the standard 0.01 grid, share
// the grid point with the larger intensity, as ever.
TEST(DataPointsCodec, CentroidsThatMeetOnAGridPointAreKeptApartWithin1ppm) {
  using Placement = DataPointsCodec::Placement;
  // Several cases hold this model by reference, so it has to outlive the table below.
  const SpectrumModel centroided = SpectrumModel::centroidedSpectrumModel();
  // At x = 500 a step of 1 ppm is 0.0005, so two peaks 0.00015 apart can fall on one grid point
  // and one of them has to move. On the standard grid the next point is 0.01 away, about 64 ppm at
  // x = 157, so moving there would break the 1 ppm limit and the two peaks share a point instead.
  const struct {
    const char* what;
    std::vector<XYPoint> points;
    const SpectrumModel& model;
    Placement placement;
    std::size_t stored;
  } cases[] = {
      {"a pair 0.3 ppm apart", {{500.0, 10}, {500.00015, 20}, {800.0, 5}}, centroided, Placement::keepCentroidsApart, 3},
      {"a cluster of three within 1 ppm", {{597.30878956, 7}, {597.30910568, 9}, {597.30939687, 8}},
       centroided, Placement::keepCentroidsApart, 3},
      {"a pair on the grid's first point", {{0.2, 3}, {0.5000003, 4}}, centroided, Placement::keepCentroidsApart, 2},
      {"profile points", {{500.0, 10}, {500.00015, 20}}, centroided, Placement::shareGridIndex, 1},
      {"centroids on the standard grid", {{157.10810, 30}, {157.10882, 25}}, SpectrumModel::standardSpectrumModel(),
       Placement::keepCentroidsApart, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The threshold covers the peaks before placement. Moving a peak changes its x alone, so the
    // same value serves for encoding and decoding.
    const float threshold = DataPointsSummary::of(c.points).storedYMax;
    Expected<Data> bytes = DataPointsCodec::encode(c.points, threshold, c.model, c.placement);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().description();
    Expected<std::vector<XYPoint>> decoded = DataPointsCodec::decode(*bytes, threshold, c.model);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
    ASSERT_EQ(decoded->size(), c.stored);
    // The cases that store fewer points than they are given have exactly two points meeting on one
    // index, so the maximum of the first two is the whole expectation.
    if (c.stored != c.points.size()) {
      EXPECT_EQ(decoded->front().y, std::max(c.points[0].y, c.points[1].y)) << "the larger intensity";
      continue;
    }
    for (std::size_t i = 0; i < c.stored; ++i) {
      // A peak below the start of the centroid grid has no grid point near it, so the 1 ppm limit
      // cannot hold for it and its intensity alone is checked.
      if (c.points[i].x >= SpectrumModel::centroidGridStart) {
        EXPECT_LE(std::abs((*decoded)[i].x - c.points[i].x), 1e-6 * c.points[i].x) << i;
      }
      // Exact comparison works because these intensities are small whole numbers: they and their
      // sums with 2S, such as 10 + 2 * 20 = 50, fit a float without rounding.
      EXPECT_EQ((*decoded)[i].y, c.points[i].y) << i;
    }
  }
}

// An intensity above S would be taken for the mark of a gap, and the bytes after it for gap words.
// Encoding therefore limits each value to the range from -S to S before any mark is added.
TEST(DataPointsCodec, IntensitiesBeyondTheThresholdAreStoredAtIt) {
  const std::vector<XYPoint> points{{0, 7.0}, {1, -9.0}, {3, 1.0}, {4, 0.5}};
  Expected<Data> bytes = DataPointsCodec::encode(points, 2.0f, unitGrid());
  ASSERT_TRUE(bytes.has_value());
  // 2, then -2 flagged as -(2 + 4) with one empty index, 1, 0.5.
  EXPECT_EQ(hexOf(*bytes), hexOf(hex("00 00 00 00 00 00 00 00 | 00 00 00 40 | 00 00 C0 C0 | 01 00 | 00 00 80 3F | "
                                     "00 00 00 3F")));
  // Going back, -6 lies beyond 2 and gives -6 + 4 = -2 with a gap word after it, while 2 equals
  // the threshold and is still a plain intensity.
  Expected<std::vector<XYPoint>> decoded = DataPointsCodec::decode(*bytes, 2.0f, unitGrid());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (std::vector<XYPoint>{{0, 2}, {1, -2}, {3, 1}, {4, 0.5}}));
}

TEST(DataPointsCodec, SpectrumWithoutStoredThresholdIsReadWithItsYMax) {
  const Data file = hex("0A 00 00 00 00 00 00 00 | 00 00 70 41 | 01 00 | 00 00 00 40");
  // With no stored threshold the spectrum's largest intensity takes its place: 15 lies beyond 5,
  // so it reads as 15 - 10 = 5 followed by a gap. A stored threshold goes first, and with neither
  // value there is no threshold at all.
  const std::optional<float> threshold = thresholdOfStoredSpectrum(std::nullopt, 5.0);
  ASSERT_EQ(threshold, 5.0f);
  Expected<std::vector<XYPoint>> points = DataPointsCodec::decode(file, *threshold, unitGrid());
  ASSERT_TRUE(points.has_value());
  EXPECT_EQ(*points, (std::vector<XYPoint>{{10, 5}, {12, 2}}));
  EXPECT_EQ(thresholdOfStoredSpectrum(3.0f, 5.0), 3.0f);
  EXPECT_EQ(thresholdOfStoredSpectrum(std::nullopt, std::nullopt), std::nullopt);
}

// Indexes follow from the bytes alone: 5 lies beyond S = 2 and gives 5 - 4 = 1, and the words add
// 32767 + 1 empty indexes, which puts the next point at 0 + 32768 + 1 = 32769.
TEST(DataPointsCodec, IndexedDecodingNeedsNoGrid) {
  const Data file = hex("00 00 00 00 00 00 00 00 | 00 00 A0 40 | 01 80 01 00 | 00 00 00 40");
  Expected<std::vector<IndexedDataPoint>> points = DataPointsCodec::decodeIndexed(file, 2.0f);
  ASSERT_TRUE(points.has_value());
  EXPECT_EQ(*points, (std::vector<IndexedDataPoint>{{0, 1}, {32769, 2}}));
}

// Pairs decoded into one buffer from file to file are those of a fresh decode, and back at their
// grid's x they are the points decode gives.
TEST(DataPointsCodec, IndexedDecodingIntoAReusedBufferGivesTheFilesPairs) {
  const SpectrumModel grid = linearGrid(300.0, 0.004);
  std::mt19937_64 random(11);
  std::vector<XYPoint> points;
  std::uint64_t index = 500;
  for (int i = 0; i < 3000; ++i) {
    // About one step in five jumps by up to 40000, so the file holds runs of neighbours, gaps of
    // one word and gaps beyond 32767 that need a second word.
    index += random() % 5 == 0 ? 1 + random() % 40000 : 1;
    points.push_back({grid.xForIndex(static_cast<std::int64_t>(index)), static_cast<double>(random() % 1000)});
  }
  const float threshold = DataPointsSummary::of(points).storedYMax;
  Expected<Data> large = DataPointsCodec::encode(points, threshold, grid);
  ASSERT_TRUE(large.has_value());
  const Data small = hex("00 00 00 00 00 00 00 00 | 00 00 A0 40 | 01 80 01 00 | 00 00 00 40");
  std::vector<IndexedDataPoint> reused;
  // The short file stands between two decodes of the long one, so pairs left over from a longer
  // file would show. The long file also has to come last, because the comparison below uses what
  // the buffer then holds.
  for (const auto& [bytes, fileThreshold] : {std::pair{*large, threshold}, std::pair{small, 2.0f},
                                             std::pair{*large, threshold}}) {
    ASSERT_TRUE(DataPointsCodec::decodeIndexedInto(bytes, fileThreshold, reused).has_value());
    EXPECT_EQ(reused, DataPointsCodec::decodeIndexed(bytes, fileThreshold).value());
  }
  Expected<std::vector<XYPoint>> decoded = DataPointsCodec::decode(*large, threshold, grid);
  ASSERT_TRUE(decoded.has_value());
  const std::vector<XYPoint> back = DataPointsCodec::pointsOfIndexed(reused, grid);
  ASSERT_EQ(back.size(), decoded->size());
  // Both sides get their x from the same grid and index, so they have to be equal to the last bit
  // and no tolerance is used.
  for (std::size_t i = 0; i < back.size(); ++i) {
    ASSERT_EQ(back[i].x, (*decoded)[i].x) << i;
    ASSERT_EQ(back[i].y, (*decoded)[i].y) << i;
  }
}

TEST(DataPointsCodec, AllZeroSpectrumWithGapsRoundTrips) {
  // Every intensity 0 gives S = 0, which cannot mark gaps; the smallest normal float stands in.
  WrittenFile file = written({1.0, 2.0, 50.0}, {0.0, 0.0, 0.0}, ZeroIntensityPoints::kept);
  // With this S the zero at x = 2 is written as 2S, which is greater than S and so can mark the
  // gap of 47 empty indexes before x = 50; decoding takes 2S off again and gives exactly 0.
  EXPECT_EQ(file.summary.storedYMax, std::numeric_limits<float>::min());
  Expected<std::vector<XYPoint>> points = DataPointsCodec::decode(file.bytes, file.summary.storedYMax, unitGrid());
  ASSERT_TRUE(points.has_value());
  EXPECT_EQ(*points, (std::vector<XYPoint>{{1, 0}, {2, 0}, {50, 0}}));
}

TEST(DataPointsCodec, RandomProfileRoundTripsAndReencodesIdentically) {
  const SpectrumModel grid = linearGrid(300.0, 0.004);
  std::mt19937_64 random(7);
  std::vector<XYPoint> points;
  std::uint64_t index = 1000;
  for (int i = 0; i < 20000; ++i) {
    // A jump of up to 70000 leaves up to 69999 empty indexes, which takes three gap words. The
    // index grows by at least 1 each time, so no two points merge and the sizes can be compared.
    index += random() % 4 == 0 ? 1 + random() % 70000 : 1;
    // Scaling by 2 to the power -3 gives eighths up to 12499.875, which a float holds exactly. Any
    // rounding seen later comes from adding 2S before a gap.
    const double y = std::ldexp(static_cast<double>(random() % 100000), -3) * (random() % 9 == 0 ? -1 : 1);
    points.push_back({grid.xForIndex(static_cast<std::int64_t>(index)), y});
  }
  const float threshold = DataPointsSummary::of(points).storedYMax;
  Expected<Data> bytes = DataPointsCodec::encode(points, threshold, grid);
  ASSERT_TRUE(bytes.has_value());
  Expected<std::vector<XYPoint>> decoded = DataPointsCodec::decode(*bytes, threshold, grid);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_EQ((*decoded)[i].x, points[i].x) << i;
    // A value before a gap is stored near 2S to 3S, where a float is exact to about 1.2e-7 of its
    // size. With S near 12500 this allows a difference of about 0.003.
    ASSERT_NEAR((*decoded)[i].y, points[i].y, 2.0 * threshold * 1.2e-7) << i;
  }
  // The rounding must not build up: a file that is read and written again with the same threshold
  // has to keep its bytes.
  Expected<Data> again = DataPointsCodec::encode(*decoded, threshold, grid);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *bytes);
}

// A range's points decoded from the part of a file around it are those of the whole decode:
// the points inside, the last one below and the first two above, on a generic (orbitrap-like)
// axis whose bounds fall between, on and beyond the points.
TEST(DataPointsCodec, DecodingAroundARangeGivesTheWholeDecodesNeighbourhood) {
  SpectrumModel grid;
  grid.setXAxisModelCoefficients({12.5, 1.0e5, 0.5});
  // Both directions are switched to the generic functions, as points are placed by index here and
  // their index is found again from x when encoding. The assertions stop the test if a name is not
  // accepted.
  ASSERT_TRUE(grid.setXForIndexSelector(xAxisFunctionNames::xForIndexGeneric));
  ASSERT_TRUE(grid.setIndexForXSelector(xAxisFunctionNames::indexForXGeneric));
  std::vector<XYPoint> points;
  for (std::int64_t index : {5000, 5001, 5002, 5010, 5011, 5300, 5301, 5302, 5303, 9000})
    points.push_back({grid.xForIndex(index), static_cast<double>(index % 97 + 1)});
  const float threshold = DataPointsSummary::of(points).storedYMax;
  const Data bytes = DataPointsCodec::encode(points, threshold, grid).value();
  const std::vector<XYPoint> whole = DataPointsCodec::decode(bytes, threshold, grid).value();
  auto x = [&](std::int64_t index) { return grid.xForIndex(index); };
  // The expectation is built from the whole decode, whose points ascend in x. Each point under lo
  // replaces the one before, so the nearest is left, and the counter moves only for points above
  // hi, so it lets through two. For x(5100) to x(5101) this gives 5011, 5300 and 5301.
  auto expected = [&](double lo, double hi) {
    std::vector<XYPoint> near;
    std::optional<XYPoint> below;
    int above = 0;
    for (const XYPoint& point : whole) {
      if (point.x < lo) below = point;
      else if (point.x <= hi || above++ < 2) near.push_back(point);
    }
    if (below) near.insert(near.begin(), *below);
    return near;
  };
  struct Case {
    const char* what;
    double lo, hi;
  };
  // The offset of 1e-6 moves a bound just off its point: from above 5002 to below 5300 nothing
  // lies inside, so 5002 is the point below and 5300 and 5301 are the two above. The empty range
  // on 5302 still holds that point, with 5301 below and 5303 and 9000 above.
  const Case cases[] = {
      {"bounds on points", x(5001), x(5010)},
      {"bounds between points", x(5002) + 1e-6, x(5300) - 1e-6},
      {"one grid step inside a gap", x(5100), x(5101)},
      {"below every point", x(10), x(4000)},
      {"above every point", x(9001), x(9500)},
      {"around the last point", x(8000), x(9000)},
      {"an empty range on a point", x(5302), x(5302)},
      {"everything", x(0), x(20000)},
  };
  for (const Case& c : cases) {
    Expected<std::vector<XYPoint>> near = DataPointsCodec::decodeAround(bytes, threshold, grid, c.lo, c.hi);
    ASSERT_TRUE(near.has_value()) << c.what;
    EXPECT_EQ(*near, expected(c.lo, c.hi)) << c.what;
  }
  EXPECT_EQ(DataPointsCodec::decodeAround(bytes, threshold, grid, 2.0, 1.0).value(), whole)
      << "a reversed range decodes the whole file";
}

// A file of many points on a grid of 0.01: runs of neighbours, short and long gaps (continued gap
// words included) and negative intensities, the same for every seed.
struct ManyPointsFile {
  SpectrumModel grid = linearGrid(0.0, 0.01);
  std::vector<XYPoint> points;
  // Zero is not a usable threshold; manyPointsFile sets it from the points before it encodes them.
  float threshold = 0;
  Data bytes;
};

ManyPointsFile manyPointsFile() {
  ManyPointsFile file;
  // The seed is fixed, but standard libraries may turn the same random numbers into different
  // distribution values. Tests should therefore compare decodes of this file with each other and
  // not with written-out bytes.
  std::mt19937 random(59);
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_real_distribution<double> intensity(-50.0, 100.0);
  std::int64_t index = 1000;
  for (int i = 0; i < 1500; ++i) {
    const int k = kind(random);
    // At i = 250, 750 and 1250 the index jumps by 40000, leaving 39999 empty indexes, which are
    // the two words 32767 and 7232. Otherwise about 60 in 100 steps go to the next index, 32 go 2
    // to 10 ahead and 8 go 376 to 397 ahead.
    index += i % 500 == 250 ? 40000 : k < 60 ? 1 : k < 92 ? 2 + k % 9 : 100 + 3 * k;
    file.points.push_back({file.grid.xForIndex(index), intensity(random)});
  }
  file.threshold = DataPointsSummary::of(file.points).storedYMax;
  file.bytes = DataPointsCodec::encode(file.points, file.threshold, file.grid).value();
  return file;
}

// Points and errors both become text, so one comparison covers two decodes whether they succeed or
// fail, message included. The format {} writes a double with enough digits to tell it from any
// other, so equal text means equal values.
std::string outcomeOf(const Expected<std::vector<XYPoint>>& points) {
  if (!points) return "error: " + points.error().message();
  std::string text;
  for (const XYPoint& point : *points) text += fmt::format("{} {}\n", point.x, point.y);
  return text;
}

// The points before a range are stepped over, not decoded: what is left is the whole decode's
// neighbourhood of the range, for ranges on and beside points, in gaps of every length (continued
// gap words included) and at both ends of the file.
TEST(DataPointsCodec, DecodingAroundStepsOverThePointsBeforeTheRange) {
  const ManyPointsFile file = manyPointsFile();
  const std::vector<XYPoint> whole = DataPointsCodec::decode(file.bytes, file.threshold, file.grid).value();
  // A point merged with its neighbour would shift the places the ranges are built from, so each
  // has to come back first.
  ASSERT_EQ(whole.size(), file.points.size());
  std::vector<std::pair<double, double>> ranges{{-5.0, -1.0}, {whole.back().x + 1.0, whole.back().x + 2.0}};
  // The loop starts at 1 because each round also uses the point before. The 7 keeps the number of
  // ranges moderate while still passing through runs and gaps.
  for (std::size_t i = 1; i < whole.size(); i += 7) {
    const double x = whole[i].x;
    const double between = (whole[i - 1].x + x) / 2.0;
    // The four ranges lie on a point, between two points, from between them to two grid steps past
    // the point, and from just past it. In the last, x + 1e-9 makes the point itself the one below
    // the range.
    ranges.insert(ranges.end(), {{x, x}, {between, between}, {between, x + 0.02}, {x + 1e-9, x + 0.5}});
  }
  for (const auto& [lo, hi] : ranges) {
    std::vector<XYPoint> expected;
    std::optional<XYPoint> below;
    int above = 0;
    for (const XYPoint& point : whole) {
      if (point.x < lo) below = point;
      else if (point.x <= hi || above++ < 2) expected.push_back(point);
    }
    if (below) expected.insert(expected.begin(), *below);
    Expected<std::vector<XYPoint>> near = DataPointsCodec::decodeAround(file.bytes, file.threshold, file.grid, lo, hi);
    ASSERT_TRUE(near.has_value()) << lo << " to " << hi;
    ASSERT_EQ(*near, expected) << lo << " to " << hi;
  }
}

// A walk started at a checkpoint gives what a walk from the start gives, for ranges anywhere in a
// file, on and beside the checkpoints, and in files damaged after some of them; checkpoints made
// under another threshold are not used.
TEST(DataPointsCodec, DecodingAroundFromCheckpointsGivesWhatTheWalkFromTheStartGives) {
  const ManyPointsFile file = manyPointsFile();
  const DataPointsCheckpoints checkpoints = DataPointsCodec::checkpoints(file.bytes, file.threshold);
  // A checkpoint follows each full group of spacing points, but none is made after the last point,
  // as no walk could start there. Hence the minus one: a file of exactly two groups has one
  // checkpoint.
  ASSERT_EQ(checkpoints.checkpoints().size(), (file.points.size() - 1) / DataPointsCheckpoints::spacing);
  std::vector<std::pair<double, double>> ranges;
  for (const DataPointsCheckpoints::Checkpoint& checkpoint : checkpoints.checkpoints()) {
    const double x = file.grid.xForIndex(static_cast<std::int64_t>(checkpoint.gridIndex));
    // These ranges lie on the checkpoint's point, start one grid step before or after it, or end
    // before it. A walk that starts too late would lose the point below the range or a point
    // inside.
    ranges.insert(ranges.end(), {{x, x}, {x - 0.01, x + 0.05}, {x + 0.01, x + 0.3}, {x - 2.0, x - 0.5}});
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> anywhere(-100.0, file.points.back().x + 100.0);
  for (int i = 0; i < 100; ++i) {
    const double lo = anywhere(random);
    // The absolute value keeps hi from falling under lo, as a reversed range would decode the
    // whole file. One range in four is up to a hundred times wider than the others.
    ranges.push_back({lo, lo + std::fabs(anywhere(random)) * (i % 4 == 0 ? 0.1 : 1e-3)});
  }

  Data damaged = file.bytes;
  damaged.resize(file.bytes.size() * 2 / 3);
  damaged.push_back(0x01);
  damaged.push_back(0x80);  // a continued gap word to the end: damage where the file was cut
  const DataPointsCheckpoints damagedCheckpoints = DataPointsCodec::checkpoints(damaged, file.threshold);
  // The damaged file needs checkpoints before the cut, so that walks really start from them, and
  // fewer than the whole file, so that the cut took some away.
  ASSERT_GT(damagedCheckpoints.checkpoints().size(), 5u);
  ASSERT_LT(damagedCheckpoints.checkpoints().size(), checkpoints.checkpoints().size());
  // The threshold decides which values mark gaps: if S were 96, a plain 50 would count as a mark
  // under 12 and the next bytes as gap words. Places found under one threshold therefore mean
  // nothing under another, and the result, be it points or an error, has to match the walk from
  // the start.
  const float otherThreshold = file.threshold / 8;

  struct Case {
    const char* what;
    const Data& bytes;
    float threshold;
    const DataPointsCheckpoints& checkpoints;
    bool damaged;
  };
  const Case cases[] = {
      {"a whole file", file.bytes, file.threshold, checkpoints, false},
      {"a file damaged after some checkpoints", damaged, file.threshold, damagedCheckpoints, true},
      {"checkpoints of another threshold", file.bytes, otherThreshold, checkpoints, false},
  };
  for (const Case& c : cases) {
    int errors = 0;
    for (const auto& [lo, hi] : ranges) {
      std::vector<std::uint64_t> walkedIndexes, startedIndexes;
      const std::string walked =
          outcomeOf(DataPointsCodec::decodeAround(c.bytes, c.threshold, file.grid, lo, hi, &walkedIndexes));
      const std::string started = outcomeOf(
          DataPointsCodec::decodeAround(c.bytes, c.threshold, file.grid, lo, hi, &startedIndexes, &c.checkpoints));
      ASSERT_EQ(started, walked) << c.what << ", range " << lo << " to " << hi;
      // The grid indexes are compared after errors too, so a walk from a checkpoint must leave the
      // same indexes behind when it fails.
      ASSERT_EQ(startedIndexes, walkedIndexes) << c.what << ", range " << lo << " to " << hi;
      errors += walked.starts_with("error");
    }
    if (c.damaged) {
      // Without at least one error the damaged case would pass while no range ever reached the
      // damage.
      EXPECT_GT(errors, 0) << "ranges beyond the damage reach it";
    }
  }
}

// A walk given the first bytes of a file answers what the walk over the whole file answers, or
// asks for more; given the whole file it always answers. Ranges anywhere, in a whole file and in
// one damaged where it was cut, every length of first bytes.
TEST(DataPointsCodec, DecodingAroundFromTheFirstBytesGivesWhatTheWholeFileGives) {
  const ManyPointsFile file = manyPointsFile();
  Data damaged = file.bytes;
  damaged.resize(file.bytes.size() * 2 / 3);
  damaged.push_back(0x01);
  damaged.push_back(0x80);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> anywhere(-100.0, file.points.back().x + 100.0);
  // The reversed range needs the whole file, so it asks for more until the end or the damage is
  // reached; the range on the fourth point can be answered from the first few dozen bytes.
  std::vector<std::pair<double, double>> ranges{{2.0, 1.0}, {file.points[3].x, file.points[3].x}};
  for (int i = 0; i < 12; ++i) {
    const double lo = anywhere(random);
    ranges.push_back({lo, lo + std::fabs(anywhere(random)) * (i % 4 == 0 ? 0.1 : 1e-3)});
  }
  const Data* const files[] = {&file.bytes, &damaged};
  for (const Data* bytes : files) {
    for (const auto& [lo, hi] : ranges) {
      std::vector<std::uint64_t> wholeIndexes;
      const std::string whole =
          outcomeOf(DataPointsCodec::decodeAround(*bytes, file.threshold, file.grid, lo, hi, &wholeIndexes));
      bool answered = false;
      // One resume point serves a single range and file, and it starts empty for each of them. It
      // is handed on as the first bytes grow, so a walk may go on from where the shorter one
      // stopped.
      std::optional<DataPointsCheckpoints::Checkpoint> resume;  // carried on, as a reader reading more does
      // Lengths up to 40 are tried one by one, which cuts inside the index, records and gap words.
      // The later steps of 97 are odd, so the cuts go on falling on both even and odd offsets.
      for (std::size_t length = 0; length <= bytes->size(); length += length < 40 ? 1 : 97) {
        const std::span<const std::uint8_t> first(bytes->data(), length);
        std::vector<std::uint64_t> indexes, resumedIndexes;
        // There are three outcomes: an error, a value holding points, and a value holding nothing,
        // which means that more bytes are needed. A test of has_value alone does not tell the last
        // two apart.
        const Expected<std::optional<std::vector<XYPoint>>> points = DataPointsCodec::decodeAroundInStart(
            first, bytes->size(), file.threshold, file.grid, lo, hi, &indexes);
        const Expected<std::optional<std::vector<XYPoint>>> resumed = DataPointsCodec::decodeAroundInStart(
            first, bytes->size(), file.threshold, file.grid, lo, hi, &resumedIndexes, &resume);
        ASSERT_EQ(resumed.has_value() && !*resumed, points.has_value() && !*points)
            << "a walk going on asks for more as one from the start: " << length << ", " << lo << " to " << hi;
        if (points && !*points) {
          ASSERT_FALSE(answered) << "more bytes never ask for more: " << length << ", " << lo << " to " << hi;
          continue;
        }
        answered = true;
        // A cut that comes only from having too few first bytes must not be reported as damage. An
        // error is an answer only if the whole file gives the same one, and it is wrapped again so
        // that outcomeOf can turn it into text.
        ASSERT_EQ(points ? outcomeOf(**points) : outcomeOf(unexpected(points.error())), whole)
            << length << " first bytes, " << lo << " to " << hi;
        ASSERT_EQ(resumed ? outcomeOf(**resumed) : outcomeOf(unexpected(resumed.error())), whole)
            << length << " first bytes going on, " << lo << " to " << hi;
        if (points) {
          ASSERT_EQ(indexes, wholeIndexes);
          ASSERT_EQ(resumedIndexes, wholeIndexes);
        }
      }
      // The steps of 97 may pass over the full length, so it is tried here by itself. An error is
      // accepted as an answer; only the request for more bytes is not.
      const Expected<std::optional<std::vector<XYPoint>>> all =
          DataPointsCodec::decodeAroundInStart(*bytes, bytes->size(), file.threshold, file.grid, lo, hi);
      EXPECT_TRUE(!all || *all) << "the whole file always answers";
    }
  }
  // The bytes handed over must not be longer than the stated file size. This is an error and not a
  // request for more, since further bytes could not settle it.
  EXPECT_FALSE(DataPointsCodec::decodeAroundInStart(file.bytes, file.bytes.size() - 2, file.threshold, file.grid,
                                                    1.0, 2.0)
                   .has_value())
      << "more first bytes than the file holds";
}

// No points give no bytes at all, not even the first index, and no bytes read back as no points. A
// file with some bytes but less than one record is an error instead.
TEST(DataPointsCodec, EmptyInputGivesEmptyOutput) {
  EXPECT_EQ(DataPointsCodec::encode({}, 1.0f, unitGrid()).value(), Data{});
  EXPECT_TRUE(DataPointsCodec::decode({}, 1.0f, unitGrid()).value().empty());
  EXPECT_TRUE(DataPointsCodec::decodeIndexed({}, 1.0f).value().empty());
}

// Tests of all the error paths of decoding follow, each on a damaged copy of a good file.
Data goodFile() {
  return hex("0A 00 00 00 00 00 00 00 | 00 00 70 41 | 01 00 | 00 00 00 40");
}

TEST(DataPointsCodecDamage, DamagedFilesAreErrors) {
  struct Case {
    const char* what;
    Data bytes;
    // Only this part of the error message has to be found, so the rest of its wording may change.
    const char* message;
  };
  Data truncatedRecord = goodFile();
  truncatedRecord.resize(16);
  Data endsInGap = goodFile();
  endsInGap.resize(14);
  Data oddLength = goodFile();
  oddLength.push_back(0);
  Data trailingHalfRecord = goodFile();
  trailingHalfRecord.insert(trailingHalfRecord.end(), {0, 0});
  Data headerOnly = goodFile();
  headerOnly.resize(8);
  Data indexOutOfRange = goodFile();
  // Byte 7 is the highest byte of the index, so 0x80 there sets the sign bit and the index no
  // longer fits a signed 64-bit number.
  indexOutOfRange[7] = 0x80;
  // In the case of the gap leading beyond the grid, the first index is 15 below the largest signed
  // one and the gap word asks for 32767 more. In the last case the first point already has the
  // largest index, so even a record directly after it has no place.
  const Case cases[] = {
      {"header only", headerOnly, "fewer than the index and one record"},
      {"one byte", Data{0x0A}, "fewer than the index and one record"},
      {"odd length", oddLength, "odd length"},
      {"last record cut in half", truncatedRecord, "end within the record at offset 14"},
      {"half a record after the last one", trailingHalfRecord, "end within the record at offset 18"},
      {"file ends in a gap", endsInGap, "ends in the gap after the record at offset 8"},
      {"gap words only, never ended", hex("00 00 00 00 00 00 00 00 | 00 00 70 41 | 01 80 01 80 01 80 01 80"),
       "ends in the gap"},
      {"first index beyond the signed range", indexOutOfRange, "out of range"},
      {"gap leading beyond the grid", hex("F0 FF FF FF FF FF FF 7F | 00 00 70 41 | FF 7F | 00 00 00 40"),
       "gap word at offset 12"},
      {"record after the last grid index", hex("FF FF FF FF FF FF FF 7F | 00 00 00 40 | 00 00 00 40"),
       "record at offset 12 lies beyond the grid"},
  };
  for (const Case& c : cases) {
    Expected<std::vector<XYPoint>> points = DataPointsCodec::decode(c.bytes, 5.0f, unitGrid());
    ASSERT_FALSE(points.has_value()) << c.what;
    EXPECT_TRUE(points.error().is(Error::Code::malformedInput)) << c.what;
    EXPECT_NE(points.error().message().find(c.message), std::string::npos)
        << c.what << ": " << points.error().message();
    EXPECT_FALSE(DataPointsCodec::decodeIndexed(c.bytes, 5.0f).has_value()) << c.what;
    // The buffer starts with a pair in it, so the check below covers both old content and pairs
    // decoded before the damage was met.
    std::vector<IndexedDataPoint> reused{{1, 2.0}};
    EXPECT_FALSE(DataPointsCodec::decodeIndexedInto(c.bytes, 5.0f, reused).has_value()) << c.what;
    EXPECT_TRUE(reused.empty()) << c.what << ": no pair of a damaged file is left behind";
    // A decode around a range may stop before later damage, so the range has to lie far enough out
    // to force the walk through. In the last two cases the first point is already above the range,
    // but two points above are wanted, so the walk still reaches the damage.
    Expected<std::vector<XYPoint>> beyond = DataPointsCodec::decodeAround(c.bytes, 5.0f, unitGrid(), 1.0e9, 2.0e9);
    ASSERT_FALSE(beyond.has_value()) << c.what << ": a range beyond the damage reaches it";
    EXPECT_EQ(beyond.error().message(), points.error().message()) << c.what;
  }
}

TEST(DataPointsCodecDamage, UnusableThresholdsAreErrors) {
  // S has to be positive and finite and at least the smallest normal float, and 3S has to stay
  // finite, since a value before a gap can grow to that: three times the largest float overflows.
  const float unusable[] = {0.0f,
                            -5.0f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()};
  for (float threshold : unusable) {
    EXPECT_FALSE(DataPointsCodec::decode(goodFile(), threshold, unitGrid()).has_value()) << threshold;
    // A single point has no gap to mark, yet encoding still refuses the threshold, so no file is
    // written that decoding would turn down.
    EXPECT_FALSE(DataPointsCodec::encode(std::vector<XYPoint>{{1, 1}}, threshold, unitGrid()).has_value()) << threshold;
  }
}

TEST(DataPointsCodecDamage, HugeGapDecodesWithoutGrowing) {
  // 1000 continued gap words skip 32,767,000 indexes; the output holds just the two points.
  Data file = hex("00 00 00 00 00 00 00 00 | 00 00 70 41");
  for (int i = 0; i < 1000; ++i) file.insert(file.end(), {0x01, 0x80});
  // The zero word ends the gap without adding an index, and the other four bytes are the float 2.
  // The second point thus lies at 0 + 32,767,000 + 1 = 32767001.
  file.insert(file.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x40});
  Expected<std::vector<IndexedDataPoint>> points = DataPointsCodec::decodeIndexed(file, 5.0f);
  ASSERT_TRUE(points.has_value()) << points.error().description();
  EXPECT_EQ(*points, (std::vector<IndexedDataPoint>{{0, 5}, {32767001, 2}}));
}

TEST(DataPointsCodec, EncodingRefusesWhatCannotBeStored) {
  // A gap of about 1e12 indexes would take some 30.5 million gap words, or 61 MB for two points,
  // so it is refused as over a limit and not as malformed input.
  Expected<Data> farApart = DataPointsCodec::encode(std::vector<XYPoint>{{0, 1}, {1e12, 1}}, 1.0f, unitGrid());
  ASSERT_FALSE(farApart.has_value());
  EXPECT_TRUE(farApart.error().is(Error::Code::limitExceeded));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Here the NaN is alone on its index, so there is no intensity to fall back on and the whole
  // encode fails.
  EXPECT_FALSE(DataPointsCodec::encode(std::vector<XYPoint>{{0, nan}, {2, 1}}, 1.0f, unitGrid()).has_value());
  // A NaN merged into a point on the same grid index leaves the point's intensity.
  Expected<Data> merged = DataPointsCodec::encode(std::vector<XYPoint>{{0, 1}, {0.1, nan}}, 1.0f, unitGrid());
  ASSERT_TRUE(merged.has_value());
  // The result is one record of 12 bytes with no companion: encode itself adds none to a lone
  // point, as that belongs to preparation.
  EXPECT_EQ(hexOf(*merged), hexOf(hex("00 00 00 00 00 00 00 00 | 00 00 80 3F")));
}

}  // namespace
}  // namespace tessivane
