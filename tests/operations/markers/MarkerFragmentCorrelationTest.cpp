// The choice of a marker's elution peak from the coincidence of its fragment traces: the
// coincidence profile and level, the fragment peak test and its bounds, and the choice between
// several accepted peaks (MS1 confirmation, summed fragment intensity, the earlier on ties).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "operations/markers/MarkerFragmentCorrelation.h"

namespace tessivane {
namespace {

constexpr double correlationTestStep = 1.0 / 64.0;  // minutes, exact in binary

struct TestPeak {
  double time = 0;
  double height = 0;
  double sigma = 0.1;
};

// Points every step from start to end (inclusive) with Gaussian peaks on a baseline that
// oscillates by wobble around base (period 0.5 min).
std::vector<XYPoint> correlationTestTrace(double start, double end, std::vector<TestPeak> peaks, double base = 0,
                                          double wobble = 0) {
  std::vector<XYPoint> points;
  const auto count = static_cast<std::size_t>(std::lround((end - start) / correlationTestStep)) + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = start + static_cast<double>(i) * correlationTestStep;
    double y = base + wobble * std::sin(2 * M_PI * t / 0.5);
    for (const TestPeak& peak : peaks)
      y += peak.height * std::exp(-(t - peak.time) * (t - peak.time) / (2 * peak.sigma * peak.sigma));
    points.push_back({t, y});
  }
  return points;
}

MarkerFragmentTrace fragmentTrace(std::vector<XYPoint> points) {
  return MarkerFragmentTrace{Uuid::random(), 300.0, std::move(points)};
}

class MarkerFragmentCorrelationTest : public ::testing::Test {
protected:
  ChromatogramPeakModel peakModel{nullptr, "tessivane-store://S/Chromatogram/p1", {}};  // width 0.2
};

TEST_F(MarkerFragmentCorrelationTest, LevelIsTheLargestCountOfTwoAdjacentPoints) {
  std::vector<double> profile{0, 3, 0, 2, 2, 0};
  EXPECT_EQ(MarkerFragmentCorrelation::coincidenceLevel(profile), 2u);
  // The isolated points that reached a level were pushed down once per pass.
  EXPECT_EQ(profile, (std::vector<double>{0, 1, 0, 2, 1, 0}));

  std::vector<double> single{5};
  EXPECT_EQ(MarkerFragmentCorrelation::coincidenceLevel(single), 0u);
  std::vector<double> isolated{0, 4, 0, 1, 0};
  EXPECT_EQ(MarkerFragmentCorrelation::coincidenceLevel(isolated), 0u);
}

TEST_F(MarkerFragmentCorrelationTest, ProfileCountsFragmentsAboveOneWhereTheMarkerHasIntensity) {
  const std::vector<XYPoint> marker{{1.0, 5}, {2.0, 0}, {3.0, -1}, {4.0, 7}};
  const std::vector<MarkerFragmentTrace> fragments{
      fragmentTrace({{1.0, 3}, {4.0, 0}}),  // 1.0 at 2.5: above 1 at 1.0 only
      fragmentTrace({{0.0, 2}, {5.0, 2}}),  // everywhere
      fragmentTrace({{2.5, 9}, {3.5, 9}}),  // outside the marker's points with intensity
  };
  EXPECT_EQ(MarkerFragmentCorrelation::coincidenceProfile(marker, fragments), (std::vector<double>{2, 0, -1, 1}));
}

// A marker peak at 4.125 whose range runs from 4.0 to 4.75: D = 0.75, so a fragment maximum must
// lie between 3.25 and 5.5.
TEST_F(MarkerFragmentCorrelationTest, FragmentPeakTestBoundsAndIntensities) {
  const std::vector<XYPoint> marker = correlationTestTrace(3.0, 7.0, {{4.125, 1000, 0.1}});
  const std::size_t k = 72;  // 4.125
  const IndexRange range{64, 48};
  ASSERT_EQ(marker[k].x, 4.125);
  ASSERT_EQ(marker[range.location].x, 4.0);
  ASSERT_EQ(marker[range.end()].x, 4.75);

  // Sparse fragment traces, so that the localised fragment peak runs from the first point to the
  // last: the maximum is the given one.
  struct Case {
    const char* name;
    std::vector<XYPoint> fragment;
    double peakTime;
    bool passes;
  };
  const Case cases[] = {
      {"at the marker", {{3.25, 1}, {4.0, 50}, {4.125, 900}, {4.25, 50}, {5.0, 1}}, 4.125, true},
      {"at tLo - D", {{3.0, 1}, {3.25, 500}, {4.125, 100}, {5.0, 1}}, 3.25, true},
      {"at tLo + 2D", {{4.0, 1}, {4.125, 100}, {5.5, 500}, {6.0, 1}}, 5.5, true},
      {"after tLo + 2D", {{4.0, 1}, {4.125, 100}, {5.5625, 500}, {6.0, 1}}, 5.5625, false},
      {"more intense than the marker", {{3.25, 1}, {4.0, 50}, {4.125, 1001}, {4.25, 50}, {5.0, 1}}, 4.125, false},
      {"below 2 at the marker's maximum", {{3.25, 1}, {4.0, 1.2}, {4.125, 1.5}, {4.25, 1.2}, {5.0, 1}}, 4.125, false},
      {"wider than 3D", {{3.25, 1}, {4.0, 50}, {4.125, 900}, {4.25, 50}, {5.75, 1}}, 4.125, false},
  };
  MarkerFragmentCorrelation correlation(&peakModel, false);
  for (const Case& c : cases) {
    const std::size_t j = correlation.fragmentPeakIndex(c.fragment, marker, k, range);
    EXPECT_EQ(j != notFound, c.passes) << c.name;
    if (c.passes && j != notFound) {
      EXPECT_EQ(c.fragment[j].x, c.peakTime) << c.name;
    }
  }

  const std::vector<XYPoint> fragment = cases[0].fragment;
  EXPECT_EQ(correlation.fragmentPeakIndex(fragment, marker, 0, IndexRange{0, 10}), notFound) << "maximum at index 0";
  EXPECT_EQ(correlation.fragmentPeakIndex(fragment, marker, k, IndexRange{64, 0}), notFound) << "empty range";
  EXPECT_EQ(correlation.fragmentPeakIndex(fragment, marker, k, IndexRange{64, marker.size()}), notFound)
      << "range beyond the trace";
  EXPECT_EQ(correlation.fragmentPeakIndex({}, marker, k, range), notFound) << "no fragment points";
}

class MarkerPeakChoiceTest : public MarkerFragmentCorrelationTest {
protected:
  // Two marker peaks of equal height at 3 and 8 minutes; every fragment has a peak at both, of
  // the heights given, on a baseline below 1.
  std::vector<XYPoint> marker = correlationTestTrace(0.0, 12.0, {{3.0, 1000}, {8.0, 1000}});
  std::vector<MarkerFragmentTrace> fragmentsWithHeights(double first, double second, std::size_t count = 3) {
    std::vector<MarkerFragmentTrace> fragments;
    for (std::size_t i = 0; i < count; ++i)
      fragments.push_back(fragmentTrace(correlationTestTrace(0.0, 12.0, {{3.0, first}, {8.0, second}}, 0.5, 0.4)));
    return fragments;
  }
  std::optional<double> chosenTime(const std::vector<MarkerFragmentTrace>& fragments,
                                   const MarkerFragmentCorrelation::MS1Confirmation& confirmation = {}) {
    MarkerFragmentCorrelation correlation(&peakModel, false);
    const std::optional<MarkerFragmentCorrelationResult> result =
        correlation.bestFragmentCorrelation(marker, fragments, confirmation);
    if (result) {
      EXPECT_EQ(result->fragmentTimes.size(), fragments.size());
    }
    return result ? std::optional<double>(result->markerTime) : std::nullopt;
  }
};

TEST_F(MarkerPeakChoiceTest, TheLargerSummedFragmentIntensityDecidesAndTheEarlierOnTies) {
  EXPECT_NEAR(chosenTime(fragmentsWithHeights(200, 400)).value_or(-1), 8.0, correlationTestStep);
  EXPECT_NEAR(chosenTime(fragmentsWithHeights(400, 200)).value_or(-1), 3.0, correlationTestStep);
  EXPECT_NEAR(chosenTime(fragmentsWithHeights(300, 300)).value_or(-1), 3.0, correlationTestStep);
}

TEST_F(MarkerPeakChoiceTest, TheMS1ConfirmationWinsOverTheFragmentSum) {
  const auto onlyTheFirst = [](double time) { return time < 5.0; };
  EXPECT_NEAR(chosenTime(fragmentsWithHeights(200, 400), onlyTheFirst).value_or(-1), 3.0, correlationTestStep);
  const auto both = [](double) { return true; };
  EXPECT_NEAR(chosenTime(fragmentsWithHeights(200, 400), both).value_or(-1), 8.0, correlationTestStep);
  const auto neither = [](double) { return false; };
  EXPECT_NEAR(chosenTime(fragmentsWithHeights(200, 400), neither).value_or(-1), 8.0, correlationTestStep);
}

TEST_F(MarkerPeakChoiceTest, NoTimeWithoutDataOrWhenTheCandidatesFallShortOfTheLevel) {
  EXPECT_FALSE(chosenTime({}));
  marker = {{3.0, 1000}};
  EXPECT_FALSE(chosenTime(fragmentsWithHeights(200, 400)));
  marker = correlationTestTrace(0.0, 12.0, {{3.0, 1000}, {8.0, 1000}});
  // All three fragments show up at both peaks (level 3), but two of them are more intense than
  // the marker there: the peaks are candidates that only one fragment supports.
  std::vector<MarkerFragmentTrace> fragments = fragmentsWithHeights(200, 200, 1);
  for (int i = 0; i < 2; ++i)
    fragments.push_back(fragmentTrace(correlationTestTrace(0.0, 12.0, {{3.0, 2000}, {8.0, 2000}}, 0.5, 0.4)));
  EXPECT_FALSE(chosenTime(fragments));
}

}  // namespace
}  // namespace tessivane
