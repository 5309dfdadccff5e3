/*
 * Checks the arithmetic behind overlaid fragment traces: how high each one is drawn, which time
 * and m/z windows it covers, when a shown trace must be rebuilt and how its file and label are
 * named. Each test feeds a table of inputs to pure functions, so no state passes between them. The
 * time windows are chained, as the fragment window is derived from the already cut ion window. An
 * Interval holds a start and a length, whereas a TimeWindow holds two ends.
 */
#include "tessivane/displays/markers/rules/FragmentOverlayRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tessivane {
namespace {

using namespace FragmentOverlayRules;

// The heights of the overlays of count fragments of which those marked false have no trace.
std::vector<double> shownHeights(const std::vector<bool>& traced) {
  std::vector<double> heights;
  // The step comes from the number of all fragments, but the position from the heights given so
  // far. A fragment without a trace therefore narrows the steps yet leaves no gap.
  for (bool hasTrace : traced)
    if (hasTrace) heights.push_back(scaleFactor(traced.size(), heights.size()));
  return heights;
}

TEST(FragmentOverlayHeights, FallByTheStepOfTheFragmentCountAndSkippedFragmentsTakeNoStep) {
  struct Case {
    std::vector<bool> traced;
    std::vector<double> expected;
  };
  // The step is 0.8 divided by one less than the count, but at most 0.2. Three fragments would
  // give 0.4 and are held to 0.2, while nine give 0.1 and end at 0.1.
  const std::vector<Case> cases{
      {{true}, {0.9}},
      {{true, true, true}, {0.9, 0.7, 0.5}},
      {{true, true, true, true, true}, {0.9, 0.7, 0.5, 0.3, 0.1}},
      {std::vector<bool>(9, true), {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}},
      // Seven fragments, two of them without enough points: the step stays 0.8 / 6.
      {{true, false, true, true, false, true, true}, {0.9, 0.76667, 0.63333, 0.5, 0.36667}},
  };
  for (const Case& test : cases) {
    const std::vector<double> heights = shownHeights(test.traced);
    ASSERT_EQ(heights.size(), test.expected.size());
    for (std::size_t index = 0; index < heights.size(); ++index)
      EXPECT_NEAR(heights[index], test.expected[index], 1e-4) << test.traced.size() << " fragments, overlay " << index;
  }
  EXPECT_DOUBLE_EQ(scaleStep(2), 0.2);
  EXPECT_DOUBLE_EQ(scaleStep(0), 0.0);
}

TEST(FragmentOverlayTimeWindow, IsCutAtTheRunsBoundsWhileFragmentTracesReachOneMinuteBeyond) {
  const Interval run{0.0, 30.0};
  struct Case {
    double retentionTime;
    TimeWindow expected;
  };
  // The window reaches 0.75 to either side: 0.2 would start at -0.55 and is cut to 0.0, with its
  // end at 0.95.
  for (const Case& test : {Case{10.0, {9.25, 10.75}}, Case{0.2, {0.0, 0.95}}, Case{29.9, {29.15, 30.0}},
                           Case{0.0, {0.0, 0.75}}, Case{30.0, {29.25, 30.0}}}) {
    EXPECT_EQ(ionChromatogramTimeWindow(run, test.retentionTime), test.expected) << test.retentionTime;
    // The extra minute is not cut at the run, so a window starting at 0.0 gives a fragment window
    // from -1.0.
    const TimeWindow fragments = fragmentTraceTimeWindow(test.expected);
    EXPECT_DOUBLE_EQ(fragments.from, test.expected.from - 1.0);
    EXPECT_DOUBLE_EQ(fragments.to, test.expected.to + 1.0);
  }
}

TEST(FragmentOverlayReuse, KeepsAShownTraceWithinATenthOfTheStartAndTenPercentOfTheWidth) {
  const Interval window{500.0, 0.1};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double start;
    double width;
    bool reconstructs;
  };
  // A start off by 0.09 is kept and one off by 0.11 is not. A width of 0.105 is 5 percent off and
  // kept, 0.115 is 15 percent off. A NaN fails each comparison and so never asks for a rebuild by
  // itself.
  for (const Case& test : {Case{500.0, 0.1, false}, Case{500.09, 0.105, false}, Case{500.11, 0.1, true},
                           Case{499.95, 0.115, true}, Case{0.0, 0.0, true}, Case{nan, 0.1, false},
                           Case{500.0, nan, false}})
    EXPECT_EQ(needsReconstruction(test.start, test.width, window), test.reconstructs) << test.start << " " << test.width;
  // A window of no width makes the width test no number: only the start counts.
  EXPECT_FALSE(needsReconstruction(0.0, 0.0, Interval{0.0, 0.0}));
}

TEST(FragmentOverlayMzWindows, TakeThePeakExtensionElseAWindowOfATenthAroundTheMz) {
  const Interval fallback = mzWindow(std::nullopt, 500.0);
  // The location is the lower edge, 500 - 0.05, and not the centre.
  EXPECT_NEAR(fallback.location, 499.95, 1e-12);
  EXPECT_NEAR(fallback.length, 0.1, 1e-12);
  EXPECT_EQ(mzWindow(Interval{499.98, 0.04}, 500.0), (Interval{499.98, 0.04}));
}

TEST(FragmentOverlayFiles, AreNamedByTheWindowCentreRoundedHalfAwayFromZero) {
  struct Case {
    Interval window;
    const char* stem;
    const char* info;
  };
  // The centre is the start plus half the length: 175.1 + 0.02 = 175.12, written as 17512 in
  // hundredths. The stem is not padded, so zero gives a single digit.
  for (const Case& test : {Case{{500.0, 0.1}, "fragmentChromatogram-50005", "500.05\u00B10.05"},
                           Case{{175.1, 0.04}, "fragmentChromatogram-17512", "175.12\u00B10.02"},
                           Case{{0.0, 0.0}, "fragmentChromatogram-0", "0.00\u00B10.00"}}) {
    EXPECT_EQ(fragmentTraceFileStem(test.window), test.stem);
    EXPECT_EQ(fragmentTraceSelectionInfo(test.window), test.info);
  }
}

}  // namespace
}  // namespace tessivane
