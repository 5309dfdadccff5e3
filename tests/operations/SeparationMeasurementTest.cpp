// Peak widths measured in windows along a run, and condensed into a width table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stored/runs/NoiseLevel.h"
#include "operations/SeparationBinning.h"
#include "operations/SeparationWindows.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

// Records the windows: the times measured (each answered with width) and the windows counted.
struct WindowRecorder {
  std::vector<double> measuredTimes;
  int windows = 0;
  // Set to 1, the first check answers false (1 > 1) and the second true (2 > 1).
  int cancelAfterChecks = -1;  // negative: never cancelled
  int checks = 0;
  std::optional<double> width = 0.5;

  // The lambdas hold this, so the recorder has to stay in place for as long as the callbacks are
  // used.
  SeparationWindowCallbacks callbacks() {
    return {.measureWidthsAt =
                [this](std::span<const double> times) {
                  measuredTimes.insert(measuredTimes.end(), times.begin(), times.end());
                  return std::vector<std::optional<double>>(times.size(), width);
                },
            .windowDone = [this] { ++windows; },
            .isCancelled = [this] { return cancelAfterChecks >= 0 && ++checks > cancelAfterChecks; }};
  }
};

// Each time is computed from i rather than summed up, so rounding does not build up along the
// points. The one intensity puts all of them on the same side of a constant noise.
std::vector<XYPoint> pointsFrom(double first, double step, std::size_t count, double intensity) {
  std::vector<XYPoint> points;
  for (std::size_t i = 0; i < count; ++i) points.push_back({first + step * static_cast<double>(i), intensity});
  return points;
}

NoiseLevel constantNoise(double intensity) {
  NoiseLevel noise;
  noise.setNoiseLevels({{0.0, intensity}});
  return noise;
}

// The span is cut into about 79 windows whatever its length, so a length of 79.0 makes each about
// 1 minute wide. The points reach 99.75, past the span's end, and at 1000 against a noise of 10
// every window finds something to measure.
TEST(SeparationWindows, EveryWindowIsCountedAndMeasuredAboveTheNoise) {
  WindowRecorder recorder;
  const std::vector<XYPoint> points = pointsFrom(0.0, 0.25, 400, 1000.0);
  const SeparationWindowMeasurements result =
      measureSeparationWindows(points, {0.0, 79.0}, constantNoise(10.0), recorder.callbacks());
  EXPECT_FALSE(result.cancelled);
  EXPECT_GE(recorder.windows, 79);
  EXPECT_LE(recorder.windows, 80) << "at most one short window from rounding";
  EXPECT_EQ(result.measurements.size(), static_cast<std::size_t>(recorder.windows));
  EXPECT_TRUE(std::is_sorted(recorder.measuredTimes.begin(), recorder.measuredTimes.end()))
      << "each window searches behind the one before";
}

// Nothing measured is not the same as nothing counted: without points, or with maxima that only
// equal the noise, the windows still pass and are counted, while a span of length 0 has none. The
// equal case fixes the comparison as strictly above.
TEST(SeparationWindows, NothingIsMeasuredWithoutDurationPointsOrPeaksAboveNoise) {
  struct Case {
    const char* what;
    std::vector<XYPoint> points;
    Interval span;
    double noise;
    int windows;
  };
  const Case cases[] = {
      {"duration 0", pointsFrom(0.0, 1.0, 10, 1000.0), {0.0, 0.0}, 0.0, 0},
      {"no base peak points", {}, {0.0, 30.0}, 0.0, 79},
      {"maxima equal to the noise", pointsFrom(0.0, 0.5, 100, 100.0), {0.0, 50.0}, 100.0, 79},
  };
  for (const Case& c : cases) {
    WindowRecorder recorder;
    const SeparationWindowMeasurements result =
        measureSeparationWindows(c.points, c.span, constantNoise(c.noise), recorder.callbacks());
    EXPECT_TRUE(result.measurements.empty()) << c.what;
    EXPECT_TRUE(recorder.measuredTimes.empty()) << c.what;
    EXPECT_GE(recorder.windows, c.windows) << c.what;
    EXPECT_LE(recorder.windows, c.windows == 0 ? 0 : c.windows + 1) << c.what;
  }
}

TEST(SeparationWindows, WindowsBeforeTheFirstPointMeasureItAgain) {
  WindowRecorder recorder;
  // The points lie at 5.5, 6.5 ... 78.5. The five windows of about 1 minute up to 5.0 hold none of
  // them and are expected to measure the first point ahead, so 5.5 turns up at least five times.
  const std::vector<XYPoint> points = pointsFrom(5.5, 1.0, 74, 1000.0);
  (void)measureSeparationWindows(points, {0.0, 79.0}, constantNoise(0.0), recorder.callbacks());
  EXPECT_GE(std::count(recorder.measuredTimes.begin(), recorder.measuredTimes.end(), 5.5), 5);
}

TEST(SeparationWindows, CancellingStopsAfterTheBatchOfTen) {
  WindowRecorder recorder;
  // The second check is the first to answer true. The 20 windows expected below mean that a check
  // follows each ten windows; a check ahead of them would give 10.
  recorder.cancelAfterChecks = 1;
  const SeparationWindowMeasurements result = measureSeparationWindows(
      pointsFrom(0.0, 0.25, 400, 1000.0), {0.0, 79.0}, constantNoise(0.0), recorder.callbacks());
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(recorder.windows, 20);
}

TEST(SeparationWindows, UnmeasurableWidthsAreLeftOut) {
  WindowRecorder recorder;
  recorder.width = std::nullopt;
  const SeparationWindowMeasurements result = measureSeparationWindows(
      pointsFrom(0.0, 0.25, 400, 1000.0), {0.0, 79.0}, constantNoise(0.0), recorder.callbacks());
  // Shows that widths were asked for, so the empty result comes from the missing widths and not
  // from windows without peaks.
  EXPECT_FALSE(recorder.measuredTimes.empty());
  EXPECT_TRUE(result.measurements.empty());
}

TEST(SeparationBinning, MedianWidthsOfFiveMinuteBins) {
  // 10.0 opens the bin 10 ... 15 rather than closing 5 ... 10, which holds 9.0 alone.
  const Expected<SeparationCharacterization> table =
      separationWidthTable({{11.0, 0.3}, {2.0, 0.1}, {10.0, 0.5}, {9.0, 0.2}, {12.0, 0.4}, {1.0, 0.7}, {3.0, 0.4}});
  ASSERT_TRUE(table.has_value()) << table.error().description();
  // Times and widths get their medians separately. The first bin holds times 1, 2, 3 with widths
  // 0.7, 0.1, 0.4, which gives 2.0 and 0.4, although the width measured at 2.0 was 0.1.
  EXPECT_THAT(table->table.xValues, ElementsAre(2.0, 9.0, 11.0));
  EXPECT_THAT(table->table.yValues, ElementsAre(0.4, 0.2, 0.4));
  EXPECT_EQ(table->table.secondDerivative.size(), 3u);
  // The data points keep every measurement, sorted by time, and each width moves along with its
  // time.
  EXPECT_THAT(table->xDataPoints, ElementsAre(1.0, 2.0, 3.0, 9.0, 10.0, 11.0, 12.0));
  EXPECT_THAT(table->yDataPoints, ElementsAre(0.7, 0.1, 0.4, 0.2, 0.5, 0.3, 0.4));
}

// Bins without a measurement do not enter the table: between 1 and 1e12 lie about 2e11 empty
// 5-minute stretches.
TEST(SeparationBinning, FarApartTimesGiveTwoBins) {
  const Expected<SeparationCharacterization> table = separationWidthTable({{1.0, 0.2}, {1e12, 0.4}});
  ASSERT_TRUE(table.has_value()) << table.error().description();
  EXPECT_THAT(table->table.xValues, ElementsAre(1.0, 1e12));
}

// A run whose measured peaks lie within one 5-minute stretch is too short for a table, and the
// error says so.
TEST(SeparationBinning, OneBinFailsTheSplineCheck) {
  // 4.9 stays just under the edge at 5, so the three times share one bin and the table would have
  // a single point.
  const Expected<SeparationCharacterization> table = separationWidthTable({{1.0, 0.2}, {2.0, 0.3}, {4.9, 0.4}});
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().code(), 88) << "the spline check's code";
  EXPECT_NE(table.error().message().find("the run is too short"), std::string::npos) << table.error().message();
}

TEST(SeparationCharacterization, DictionaryHoldsTheFiveBuffers) {
  const SeparationCharacterization result{{{1.0, 2.0}, {0.2, 0.3}, {0.0, 0.0}}, {1.0, 2.0}, {0.2, 0.3}};
  const Value dictionary = result.dictionary();
  for (const char* key : {"xValues", "yValues", "secondDerivative", "xDataPoints", "yDataPoints"}) {
    const Value* entry = dictionary.find(key);
    ASSERT_NE(entry, nullptr) << key;
    ASSERT_NE(entry->dataValue(), nullptr) << key;
    // Two raw doubles make 16 bytes. The size is checked here, not the contents.
    EXPECT_EQ(entry->dataValue()->size(), 2 * sizeof(double)) << key;
  }
}

}  // namespace
}  // namespace tessivane
