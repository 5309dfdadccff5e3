// The counting of coinciding fragment peak starts: the axis, the votes of one fragment, the
// collapse of clusters into single counts, and what bad widths, measurements and short
// chromatograms do to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "platform/store/EntityDescription.h"
#include "operations/correlation/FragmentPeakCoincidence.h"
#include "operations/correlation/ScriptedPeakModel.h"

namespace tessivane {
namespace {

using testing::ScriptedPeakModel;

constexpr double axisStep = 0.25;  // exact in binary, so that times compare exactly

// Gives n points with times from 0 and counts of zero, the state a histogram must have before
// votes are added to it.
std::vector<XYPoint> axisOf(std::size_t n) {
  std::vector<XYPoint> histogram(n);
  fillTimeAxis(histogram, n, 0.0, axisStep);
  return histogram;
}

// A chromatogram on the axis: background everywhere, the given intensities from index first on.
std::vector<XYPoint> chromatogramOf(std::size_t n, double background, std::size_t first = 0,
                                    const std::vector<double>& peak = {}) {
  std::vector<XYPoint> points = axisOf(n);
  for (std::size_t i = 0; i < n; ++i) points[i].y = background;
  // Peak values that would fall behind the last point are dropped, so the length stays n.
  for (std::size_t k = 0; k < peak.size() && first + k < n; ++k) points[first + k].y = peak[k];
  return points;
}

std::vector<double> countsOf(const std::vector<XYPoint>& histogram) {
  std::vector<double> counts;
  for (const XYPoint& point : histogram) counts.push_back(point.y);
  return counts;
}

// Keeps the index of each count, so comparing with an expected map checks the positions and also
// that no other point has a count.
std::map<std::size_t, double> nonZeroCounts(const std::vector<XYPoint>& histogram) {
  std::map<std::size_t, double> counts;
  for (std::size_t i = 0; i < histogram.size(); ++i)
    if (histogram[i].y != 0.0) counts[i] = histogram[i].y;
  return counts;
}

// Packs chromatograms into the byte form that countCoincidentPeaks reads. The order of add()
// matters to the tests, because a tie in intensity goes to the earlier fragment.
class CoincidenceFragments {
public:
  CoincidenceFragments() : entity_("PrecursorSelection"), window_(Uuid::random(), entity_, 1) {}

  void add(const std::vector<XYPoint>& points, std::optional<NoiseLevel> noise = std::nullopt) {
    FragmentCharacteristics fragment(window_, Uuid::random(), window_);
    fragment.noiseFilteredFragChromData.resize(points.size() * sizeof(XYPoint));
    // The data pointer of an empty vector may be null, which memcpy must not be given even for a
    // length of 0.
    if (!points.empty()) std::memcpy(fragment.noiseFilteredFragChromData.data(), points.data(), points.size() * 16);
    fragment.fragChromNoiseLevel = std::move(noise);
    list.push_back(std::move(fragment));
  }

  std::vector<FragmentCharacteristics> list;

private:
  EntityDescription entity_;
  ManagedObjectID window_;
};

TEST(CorrelationAxis, PointCountRoundsUpAndRefusesUnusableSteps) {
  EXPECT_EQ(correlationAxisPointCount(0.0, 10.0, 0.25), 40u);
  // 10.1 / 0.25 is 40.4, and the part of a step at the end gets a point of its own, hence 41.
  EXPECT_EQ(correlationAxisPointCount(0.0, 10.1, 0.25), 41u);
  EXPECT_EQ(correlationAxisPointCount(2.0, 2.0, 0.5), 0u);
  // An end at or before the start is an axis without points, which is a valid answer of 0. Having
  // no value is kept for steps and bounds that cannot be used.
  EXPECT_EQ(correlationAxisPointCount(5.0, 1.0, 0.5), 0u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // An infinite step is refused as well, although dividing by it would give a plausible 0.
  for (double step : {0.0, -0.25, nan, infinity}) EXPECT_EQ(correlationAxisPointCount(0.0, 10.0, step), std::nullopt);
  EXPECT_EQ(correlationAxisPointCount(0.0, nan, 0.25), std::nullopt);
  EXPECT_EQ(correlationAxisPointCount(0.0, 1e12, 0.25), std::nullopt) << "more points than a chromatogram may have";
}

TEST(CorrelationAxis, FillTimeAxisWritesTimesOnly) {
  // The fourth point lies behind the three asked for and must keep its time, and the second values
  // must survive, since the function may be used on a histogram that already has counts.
  std::vector<XYPoint> points{{0, 7}, {0, 8}, {0, 9}, {-1, 1}};
  fillTimeAxis(points, 3, 10.0, 0.1);
  EXPECT_DOUBLE_EQ(points[0].x, 10.0);
  EXPECT_DOUBLE_EQ(points[1].x, 10.1);
  EXPECT_DOUBLE_EQ(points[2].x, 10.2);
  EXPECT_EQ(points[3], (XYPoint{-1, 1}));
  EXPECT_EQ(points[1].y, 8.0);
  // A count of 0 must not write even the first time, which therefore stays 10.0.
  fillTimeAxis(points, 0, 99.0, 1.0);
  EXPECT_DOUBLE_EQ(points[0].x, 10.0);
}

TEST(FragmentPeakVotes, MarksAroundEachPeakStartAndResumesBehindItsMiddle) {
  struct Case {
    const char* name;
    std::size_t n;
    std::map<std::size_t, ScriptedPeakModel::Peak> script;
    std::map<std::size_t, double> votes;
    std::vector<std::size_t> asked;  // the first localisations
  };
  // A script entry maps a scan index to a peak given as its maximum and its range of start L and
  // length N. Votes go to L - 1 to L + 2, cut to the axis. The scan goes on at L + N / 2 + 2, but
  // at L + 3 at the earliest: for L = 10, N = 7 gives 10 + 3 + 2 = 15, while N = 1 would give 12,
  // which is still marked, so it becomes 13.
  const Case cases[] = {
      {"peak at L = 0 marks 0-2", 10, {{0, {2, {0, 3}}}}, {{0, 1}, {1, 1}, {2, 1}}, {0, 3, 4}},
      {"peak at L = n - 2 marks up to n - 1", 10, {{5, {9, {8, 2}}}}, {{7, 1}, {8, 1}, {9, 1}}, {0, 1, 2, 3, 4, 5}},
      {"L = 10, N = 7 resumes at 15", 20, {{9, {12, {10, 7}}}}, {{9, 1}, {10, 1}, {11, 1}, {12, 1}}, {9, 15, 16}},
      {"L = 10, N = 1 resumes at 13", 20, {{9, {10, {10, 1}}}}, {{9, 1}, {10, 1}, {11, 1}, {12, 1}}, {9, 13, 14}},
      {"a maximum at the scan index moves it by one", 10, {{3, {3, {2, 4}}}}, {}, {3, 4, 5}},
      {"a maximum before the scan index moves it by one", 10, {{3, {1, {0, 4}}}}, {}, {3, 4, 5}},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.name);
    ScriptedPeakModel model;
    model.script = example.script;
    // Scan indices without an entry then find no peak, so the scan passes them one by one.
    model.scriptOnly = true;
    std::vector<XYPoint> histogram = axisOf(example.n);
    const std::vector<XYPoint> chromatogram = chromatogramOf(example.n, 0.5);
    addPeakVotes(chromatogram, std::nullopt, histogram, model);
    EXPECT_EQ(nonZeroCounts(histogram), example.votes);
    const std::size_t first = example.asked.front();
    std::vector<std::size_t> asked;
    // Drops the steps before the scripted index and keeps as many as the case lists, so a case
    // need not spell out the whole scan.
    for (std::size_t start : model.asked)
      if (start >= first && asked.size() < example.asked.size()) asked.push_back(start);
    EXPECT_EQ(asked, example.asked);
  }
}

TEST(FragmentPeakVotes, APeakStartingWellBeforeTheScanIndexCannotHoldTheScan) {
  ScriptedPeakModel model;
  model.scriptOnly = true;
  // Whatever the scan index, the model reports the same peak at 2-3, with a maximum just ahead of
  // the scan. The rule for resuming gives 5 each time, so from index 5 on it would point backwards
  // or stand still, and the scan has to advance by one instead.
  for (std::size_t i = 0; i + 1 < 20; ++i) model.script[i] = {i + 1, {2, 2}};
  std::vector<XYPoint> histogram = axisOf(20);
  addPeakVotes(chromatogramOf(20, 0.5), std::nullopt, histogram, model);
  std::vector<std::size_t> expected{0};
  for (std::size_t i = 5; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(model.asked, expected);
  EXPECT_EQ(histogram[0].y, 0.0);
  EXPECT_EQ(nonZeroCounts(histogram), (std::map<std::size_t, double>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}))
      << "found again from every scan point, the peak still has one vote of the fragment";
}

TEST(FragmentPeakVotes, APeakStartsWhereItsChromatogramHasIntensity) {
  // The model's range reaches over the empty stretches on both sides; the peak is 12-18.
  ScriptedPeakModel model;
  model.scriptOnly = true;
  // The scripted range of 0 to 39 has to be trimmed to the points with intensity, 12-18. That
  // makes L = 12 and N = 7, so the votes are 11-14 and the scan goes on at 12 + 3 + 2 = 17.
  model.script[12] = {15, {0, 40}};
  std::vector<XYPoint> histogram = axisOf(40);
  addPeakVotes(chromatogramOf(40, 0.0, 12, {2, 4, 6, 9, 6, 4, 2}), std::nullopt, histogram, model);
  EXPECT_EQ(nonZeroCounts(histogram), (std::map<std::size_t, double>{{11, 1}, {12, 1}, {13, 1}, {14, 1}}));
  // The scan went through 0 to 11 singly, so entry 12 of the list is index 12 and the next entry
  // shows where it resumed.
  EXPECT_EQ(std::vector<std::size_t>(model.asked.begin() + 12, model.asked.begin() + 14),
            (std::vector<std::size_t>{12, 17}))
      << "on behind the middle of 12-18";
}

TEST(FragmentPeakVotes, AChromatogramBelowItsNoiseAddsNothing) {
  ScriptedPeakModel model;
  NoiseLevel noise;
  // A flat noise line of 10 over the whole axis. The peak's maximum of 9.5 stays just below it.
  noise.setNoiseLevels({{0.0, 10.0}, {100.0, 10.0}});
  std::vector<XYPoint> histogram = axisOf(30);
  addPeakVotes(chromatogramOf(30, 0.5, 10, {2, 5, 9.5, 5, 2}), noise, histogram, model);
  EXPECT_TRUE(nonZeroCounts(histogram).empty());
  EXPECT_TRUE(model.asked.empty()) << "nothing reaches the noise, so no peak is looked for";
}

TEST(FragmentPeakVotes, PointsTheChromatogramLacksCountAsZero) {
  ScriptedPeakModel model;
  std::vector<XYPoint> histogram = axisOf(40);
  // Only 8 of the 40 axis points have data. The peak at 2-4 lies within them and votes as usual
  // for 1-4, and the rest must be read as zero and not past the end.
  const std::vector<XYPoint> shortChromatogram = chromatogramOf(8, 0.0, 2, {2, 6, 3});
  addPeakVotes(shortChromatogram, std::nullopt, histogram, model);
  EXPECT_EQ(nonZeroCounts(histogram), (std::map<std::size_t, double>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

// Fragment A has a peak from index 10 (maximum 15), B one from index 11 (maximum 16); both lie on
// a background of 0.5, so that either may dominate where no peak is.
class CoincidentPeaksTest : public ::testing::Test {
protected:
  static constexpr std::size_t n = 40;
  void SetUp() override {
    fragments.add(chromatogramOf(n, 0.5, 10, {2, 3, 4, 6, 8, 10, 8, 6, 4, 3, 2}));
    fragments.add(chromatogramOf(n, 0.5, 11, {2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2}));
  }
  // Starts from a new histogram on each call, so a test can count again after changing the
  // fragments or the measurement. What the model has recorded does carry over between calls.
  std::vector<XYPoint> counted() {
    std::vector<XYPoint> histogram = axisOf(n);
    countCoincidentPeaks(histogram, fragments.list, model);
    return histogram;
  }
  CoincidenceFragments fragments;
  ScriptedPeakModel model;
};

// Shows the input of the collapse that the following tests rely on: A votes for 9-12 and B for
// 10-13, so three neighbouring points hold 2 and the cluster starts at index 9.
TEST_F(CoincidentPeaksTest, VotesOfTwoFragmentsOverlapBeforeTheCollapse) {
  std::vector<XYPoint> histogram = axisOf(n);
  for (const FragmentCharacteristics& fragment : fragments.list) {
    std::vector<XYPoint> points(fragment.numberOfPoints());
    std::memcpy(points.data(), fragment.noiseFilteredFragChromData.data(), fragment.noiseFilteredFragChromData.size());
    addPeakVotes(points, std::nullopt, histogram, model);
  }
  EXPECT_EQ(nonZeroCounts(histogram), (std::map<std::size_t, double>{{9, 1}, {10, 2}, {11, 2}, {12, 2}, {13, 1}}));
}

TEST_F(CoincidentPeaksTest, AClusterCollapsesAtTheMeasuredMaximum) {
  model.measurement = [](std::span<const XYPoint>, double position) -> Expected<PeakWidthMeasurement> {
    return PeakWidthMeasurement{position, Interval{3.0, 2.0}};
  };
  // The count moves to index 15, the measured 3.75 / 0.25, where neither fragment had voted. The
  // votes at 9-13 are cleared, so one coincidence is counted once.
  EXPECT_EQ(nonZeroCounts(counted()), (std::map<std::size_t, double>{{15, 2}}));
  ASSERT_EQ(model.measuredAt.size(), 1u);
  EXPECT_EQ(model.measuredAt[0], 3.75) << "the time of the dominant fragment's maximum";
  ASSERT_FALSE(model.measuredPoints.empty());
  // The cluster starts at index 9, which is time 2.25. The points handed over thus run from 1.25
  // up to but not including 5.25, and the last of them is at 5.0.
  EXPECT_EQ(model.measuredPoints.front().x, 1.25) << "from the cluster's time - 1";
  EXPECT_EQ(model.measuredPoints.back().x, 5.0) << "to before its time + 3";
}

TEST_F(CoincidentPeaksTest, AFailedOrEmptyMeasurementKeepsTheFirstLargestCountWithinOneAndAHalfWidths) {
  const std::vector<std::pair<const char*, ScriptedPeakModel::Measurement>> measurements{
      {"failed", nullptr},
      {"without maximum and range",
       [](std::span<const XYPoint>, double) -> Expected<PeakWidthMeasurement> { return PeakWidthMeasurement{}; }},
  };
  for (const auto& [name, measurement] : measurements) {
    SCOPED_TRACE(name);
    model.measurement = measurement;
    // Without a usable maximum the count stays within the votes. Indices 10, 11 and 12 all hold 2,
    // and the first of them wins.
    EXPECT_EQ(nonZeroCounts(counted()), (std::map<std::size_t, double>{{10, 2}}));
  }
}

TEST_F(CoincidentPeaksTest, ATrailingHalfWiderThanTheLeadingOneIsCutToItsLength) {
  // Maximum 3.75, measured from 3.5 to 10: the cluster ends at 4.0, not at 10, so the count of 3
  // at 4.0 (index 16) is not taken into it; behind the maximum, it then goes.
  model.width = 0.25;
  model.measurement = [](std::span<const XYPoint>, double) -> Expected<PeakWidthMeasurement> {
    // The leading half is 3.75 - 3.5 = 0.25 and the trailing one 6.25, so the latter is cut to
    // 0.25. Were it kept, the 3 at index 16 would be the largest count of the cluster and end up
    // at index 15.
    return PeakWidthMeasurement{3.75, Interval{3.5, 6.5}};
  };
  std::vector<XYPoint> histogram = axisOf(n);
  histogram[16].y = 3.0;
  countCoincidentPeaks(histogram, fragments.list, model);
  EXPECT_EQ(nonZeroCounts(histogram), (std::map<std::size_t, double>{{15, 2}}));
  // A single measurement shows that index 16 was cleared without being treated as a cluster of its
  // own.
  EXPECT_EQ(model.measuredAt.size(), 1u);
}

TEST_F(CoincidentPeaksTest, TiesForTheDominantFragmentGoToTheEarlierOne) {
  // At index 9 both lie at 0.5: the first fragment's maximum (A 15, B 16) receives the count.
  model.measurement = [](std::span<const XYPoint>, double position) -> Expected<PeakWidthMeasurement> {
    return PeakWidthMeasurement{position, Interval{position - 0.5, 1.0}};
  };
  EXPECT_EQ(nonZeroCounts(counted()), (std::map<std::size_t, double>{{15, 2}}));
  // Only the order of the fragments changes, and the count moves from A's maximum at 15 to B's at
  // 16. The dominant fragment is chosen at the cluster's first point, as from index 10 on A would
  // win by intensity.
  std::swap(fragments.list[0], fragments.list[1]);
  EXPECT_EQ(nonZeroCounts(counted()), (std::map<std::size_t, double>{{16, 2}}));
}

// Counts are put into the histogram beforehand at points no fragment voted for, to see which of
// them the collapse removes. The peak's own votes at 7-10 become a single 1 at index 7.
TEST(CoincidentPeaks, APointBehindTheDominantMaximumOrWithoutIntensityLosesItsCount) {
  ScriptedPeakModel model;
  CoincidenceFragments fragments;
  // A peak from index 8 with its maximum at 10, background 0.5 up to index 29, nothing from 30 on.
  std::vector<XYPoint> points = chromatogramOf(40, 0.5, 8, {2, 4, 9, 4, 2, 1.5, 1.2});
  for (std::size_t i = 30; i < 40; ++i) points[i].y = 0.0;
  fragments.add(points);
  std::vector<XYPoint> histogram = axisOf(40);
  // Index 12 lies before index 20, so the point sits on the falling side of what dominates there.
  // Its count is dropped and not moved to the maximum.
  histogram[20].y = 3.0;  // behind the maximum: [3, 9] around it holds index 12 as its largest
  histogram[33].y = 2.0;  // no fragment has intensity there
  countCoincidentPeaks(histogram, fragments.list, model);
  EXPECT_EQ(nonZeroCounts(histogram), (std::map<std::size_t, double>{{7, 1}}));
}

// A width that is zero, negative or not finite gives no usable end for a cluster, and the walk
// must still move on, so returning at all is part of what is tested. Two fragments can give a
// count of at most 2.
TEST(CoincidentPeaks, UnusableWidthEstimatesStillEndEveryCluster) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double width : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(width);
    ScriptedPeakModel model;
    model.width = width;
    CoincidenceFragments fragments;
    fragments.add(chromatogramOf(40, 0.5, 10, {2, 3, 6, 3, 2}));
    fragments.add(chromatogramOf(40, 0.5, 11, {2, 3, 6, 3, 2}));
    std::vector<XYPoint> histogram = axisOf(40);
    countCoincidentPeaks(histogram, fragments.list, model);
    for (double count : countsOf(histogram)) EXPECT_LE(count, 2.0);
    EXPECT_FALSE(nonZeroCounts(histogram).empty());
  }
}

TEST(CoincidentPeaks, ShortLongAndEmptyChromatogramsAreReadWithinTheirPoints) {
  ScriptedPeakModel model;
  model.measurement = [](std::span<const XYPoint>, double) -> Expected<PeakWidthMeasurement> {
    // Time 100.0 would be index 400 of a histogram with 40 points, so the measured position must
    // be checked before a count is written there.
    return PeakWidthMeasurement{100.0, Interval{99.0, 2.0}};  // beyond the axis
  };
  CoincidenceFragments fragments;
  // This chromatogram ends with the peak's maximum at index 11. Its votes for 9-12 reach one point
  // further than its data, which is fine because they are bounded by the axis.
  fragments.add(chromatogramOf(12, 0.5, 10, {3, 6}));
  fragments.add({});
  // Longer than the axis and dominant: its maximum's index lies beyond the axis, so the count
  // stays at the cluster's first largest.
  fragments.add(chromatogramOf(60, 0.6, 10, {3, 6, 3}));
  std::vector<XYPoint> histogram = axisOf(40);
  countCoincidentPeaks(histogram, fragments.list, model);
  // Both peaks start at index 10, so 9-12 all hold 2 and the first, index 9, keeps the count. The
  // empty fragment adds nothing.
  EXPECT_EQ(nonZeroCounts(histogram), (std::map<std::size_t, double>{{9, 2}}));
}

}  // namespace
}  // namespace tessivane
