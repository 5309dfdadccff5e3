// NoiseLevel: the estimate from a trace (windows, padding, smoothing, traces it must leave alone),
// the clamped linear lookup, and the encoded form.
#include "stored/runs/NoiseLevel.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/ValueCodec.h"

namespace tessivane {
namespace {

using Entry = NoiseLevel::Entry;
using ::testing::HasSubstr;

// One trace point. packed() copies the two doubles one by one, so the encoded layout does not
// depend on how the compiler lays out this struct.
struct Point {
  double time;
  double intensity;
};

// Builds the byte form estimateFrom reads: 16 bytes a point in host byte order, the time at offset
// 0 and the intensity at offset 8. The buffer is sized by bytesPerPoint while the offsets are
// written out, so both have to change together.
Data packed(const std::vector<Point>& points) {
  Data bytes(points.size() * NoiseLevel::bytesPerPoint);
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::memcpy(bytes.data() + i * 16, &points[i].time, sizeof(double));
    std::memcpy(bytes.data() + i * 16 + 8, &points[i].intensity, sizeof(double));
  }
  return bytes;
}

// Times are i * step rather than a running sum, so rounding does not build up along the trace. The
// intensity is a plain function pointer, which only a lambda without captures converts to.
std::vector<Point> evenlySpaced(std::size_t count, double step, double (*intensity)(std::size_t)) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < count; ++i) points.push_back({static_cast<double>(i) * step, intensity(i)});
  return points;
}

// The mean of the even positions of the intensities padded to a power of two with their mirror.
double evenMeanOfMirrorPadded(const std::vector<Point>& points, std::size_t begin, std::size_t end) {
  // Needs begin < end, because the padding reads backwards from points[end - 1].
  std::vector<double> padded;
  for (std::size_t i = begin; i < end; ++i) padded.push_back(points[i].intensity);
  // Starting at 2 makes a single point y into (y, y), whose even mean is y itself. That is why the
  // last window of the 151-point trace can be expected as its bare intensity.
  std::size_t size = 2;
  while (size < padded.size()) size *= 2;
  // The mirror repeats the last value first: 150 points grow to 256 by taking points 149, 148 and
  // so on down to 44. The size stays below twice the count for two points or more, so the mirror
  // does not reach back before begin.
  for (std::size_t k = 0; padded.size() < size; ++k) padded.push_back(points[end - 1 - k].intensity);
  double sum = 0.0;
  for (std::size_t i = 0; i < size; i += 2) sum += padded[i];
  return sum / static_cast<double>(size / 2);
}

// The size is asserted first because the loop indexes both lists. A failed assertion leaves only
// this helper, and the calling test goes on.
void expectTable(const NoiseLevel& level, const std::vector<Entry>& expected, const char* what) {
  ASSERT_EQ(level.noiseLevels().size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(level.noiseLevels()[i].time, expected[i].time, 1e-9) << what << " entry " << i;
    EXPECT_NEAR(level.noiseLevels()[i].intensity, expected[i].intensity, 1e-9) << what << " entry " << i;
  }
}

TEST(NoiseLevel, EstimateRepresentsEachFifteenMinuteWindowAndSmoothsTheList) {
  // The times run from 0 to 15.0 min. At a step of 0.1 min a window holds 150 points, so the 151st
  // opens a second window.
  std::vector<Point> trace = evenlySpaced(151, 0.1, [](std::size_t i) { return 100.0 + 37.0 * std::sin(0.3 * i); });
  NoiseLevel level;
  level.estimateFrom(packed(trace));
  // Two windows: 150 points represented at their middle point, then the last point alone.
  Entry first{trace[75].time, evenMeanOfMirrorPadded(trace, 0, 150)};
  Entry second{trace[150].time, trace[150].intensity};
  // Smoothing keeps the first entry and moves the second halfway towards it, in time as well as in
  // intensity: times 7.5 and 15.0 give 11.25.
  expectTable(level, {first, {(first.time + second.time) / 2, (first.intensity + second.intensity) / 2}},
              "151 points every 0.1 min");

  NoiseLevel constant;
  // 400 points fill windows of 150, 150 and 100. Padding, averaging and smoothing equal values
  // must all give that value back.
  constant.estimateFrom(packed(evenlySpaced(400, 0.1, [](std::size_t) { return 42.0; })));
  ASSERT_EQ(constant.noiseLevels().size(), 3u);
  for (const Entry& entry : constant.noiseLevels()) EXPECT_NEAR(entry.intensity, 42.0, 1e-9);

  NoiseLevel threePoints;  // a step of 5 min makes windows of 3 points: (y0, y1, y2) padded with y2
  // The padded window is (10, 99, 30, 30). Its even positions hold 10 and 30, hence 20, and the 99
  // at an odd position has no influence. The entry's time is that of the middle point, 5.0.
  threePoints.estimateFrom(packed({{0.0, 10.0}, {5.0, 99.0}, {10.0, 30.0}}));
  expectTable(threePoints, {{5.0, 20.0}}, "window of three points");
}

TEST(NoiseLevel, TracesWithoutAWindowLeaveTheTableUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<Point> trace;
  };
  // In the row with equal first times the third time does move on, yet no estimate is expected: a
  // later step does not make up for a first step of zero.
  const Case cases[] = {
      {"no point", {}},
      {"one point", {{1.0, 5.0}}},
      {"a step of 15 min", {{0.0, 1.0}, {15.0, 2.0}, {30.0, 3.0}}},
      {"equal first times", {{1.0, 1.0}, {1.0, 2.0}, {1.1, 3.0}}},
      {"decreasing first times", {{2.0, 1.0}, {1.0, 2.0}, {0.0, 3.0}}},
      {"a time that is no number", {{nan, 1.0}, {0.1, 2.0}, {0.2, 3.0}}},
      {"an infinite time", {{0.0, 1.0}, {infinity, 2.0}}},
  };
  for (const Case& c : cases) {
    NoiseLevel level;
    // A table with an entry tells "left unchanged" from "cleared", which an empty one could not.
    level.setNoiseLevels({{1.0, 7.0}});
    level.estimateFrom(packed(c.trace));
    EXPECT_EQ(level.noiseLevels(), (std::vector<Entry>{{1.0, 7.0}})) << c.what;
  }
  NoiseLevel level;
  Data oneAndAHalfPoints = packed({{0.0, 1.0}, {0.1, 2.0}});
  // 24 bytes are one whole point and half of the next. Only the whole one counts, and one point
  // alone gives no step.
  oneAndAHalfPoints.resize(24);
  level.estimateFrom(oneAndAHalfPoints);
  EXPECT_TRUE(level.noiseLevels().empty()) << "a rest shorter than a point is no point";
}

TEST(NoiseLevel, LookupInterpolatesInsideTheTableAndClampsOutside) {
  NoiseLevel empty;
  EXPECT_EQ(empty.intensityAtTime(3.0), 0.0);
  NoiseLevel single;
  single.setNoiseLevels({{2.0, 8.0}});
  EXPECT_EQ(single.intensityAtTime(-100.0), 8.0);

  NoiseLevel level;
  // The two entries at 2.0 form a jump. At 3.0 the lookup has to start from the later one, (50 +
  // 30) / 2 = 40; starting from the earlier one would give 25. At 7.0 it is 30 + 0.75 * 40 = 60.
  level.setNoiseLevels({{1.0, 10.0}, {2.0, 20.0}, {2.0, 50.0}, {4.0, 30.0}, {8.0, 70.0}});
  struct Case {
    const char* what;
    double time;
    double intensity;
  };
  const Case cases[] = {
      {"before the table", 0.0, 10.0},  {"first time", 1.0, 10.0},        {"between", 1.25, 12.5},
      {"after equal times", 3.0, 40.0}, {"inner entry", 4.0, 30.0},       {"upper half", 7.0, 60.0},
      {"last time", 8.0, 70.0},         {"after the table", 1e6, 70.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(level.intensityAtTime(c.time), c.intensity) << c.what;
}

TEST(NoiseLevel, EncodedFormRoundTripsThroughJson) {
  NoiseLevel level;
  level.setNoiseLevels({{1.5, 210.0}, {16.5, 240.25}});
  std::string json = encodeJsonText(level.encoded());
  // The exact text is pinned: "intensities" comes before "times", and whole numbers keep their
  // ".0".
  EXPECT_EQ(json, R"({"intensities":[210.0,240.25],"times":[1.5,16.5]})");
  Expected<Value> value = decodeJsonText(json);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(NoiseLevel::decoded(*value), level);

  // The decoded JSON is dereferenced unchecked, so the literals here and below must be valid JSON.
  Expected<NoiseLevel> whole = NoiseLevel::decoded(*decodeJsonText(R"({"times": [1, 2], "intensities": [5, 6]})"));
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->noiseLevels(), (std::vector<Entry>{{1.0, 5.0}, {2.0, 6.0}})) << "integers read as numbers";
  // Lists of different length are no error: decoding succeeds with an empty table.
  Expected<NoiseLevel> uneven = NoiseLevel::decoded(*decodeJsonText(R"({"times": [1, 2], "intensities": [5]})"));
  ASSERT_TRUE(uneven.has_value());
  EXPECT_TRUE(uneven->noiseLevels().empty());
}

TEST(NoiseLevel, MalformedEncodingsAreErrors) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Every text is valid JSON, so the error has to come from NoiseLevel::decoded. Positions in the
  // messages count from 0: the string "2" is the second element and is reported as [1].
  const Case cases[] = {
      {R"({"times": [1]})", "\"intensities\" is missing"},
      {R"({"times": 1, "intensities": [1]})", "\"times\" is not an array"},
      {R"({"times": [1, "2"], "intensities": [1, 2]})", "\"times\"[1] is not a number"},
      {R"([1, 2])", "not a dictionary"},
  };
  for (const Case& c : cases) {
    Expected<NoiseLevel> decoded = NoiseLevel::decoded(*decodeJsonText(c.json));
    ASSERT_FALSE(decoded.has_value()) << c.json;
    EXPECT_THAT(decoded.error().message(), HasSubstr(c.message)) << c.json;
  }
}

}  // namespace
}  // namespace tessivane
