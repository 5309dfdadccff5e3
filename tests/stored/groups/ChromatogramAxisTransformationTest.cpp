// Time conversion through axis transformations, the anchor fits that make them, and their archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundations/ErrorDomains.h"
#include "platform/archive/KeyedArchiver.h"
#include "stored/groups/AlignmentFits.h"
#include "stored/groups/ChromatogramAxisTransformation.h"

namespace tessivane {
namespace {

// Builds axis transformations by hand or by fitting anchor pairs, then checks the times they
// convert in both directions. The small helpers make segments, transformations and anchor series;
// the fits turn a series into either line segments or spline tables, and eigenTimeForNormTime and
// normTimeForEigenTime evaluate whichever form is present. The tests cover the conversion itself,
// the archive round trip with its size limit, and the linear and spline fits with the anchors they
// refuse.
AxisSegment line(double startX, double slope, double abcissa) {
  return {.startX = startX, .slope = slope, .abcissa = abcissa};
}

ChromatogramAxisTransformation linear(std::vector<AxisSegment> normToEigen, std::vector<AxisSegment> eigenToNorm) {
  ChromatogramAxisTransformation transformation;
  // Both directions are set even when a list is empty, so a test passing {} gets a direction that
  // is present but has no segments, unlike a default-made transformation.
  transformation.normToEigenTimeLinear = std::move(normToEigen);
  transformation.eigenToNormTimeLinear = std::move(eigenToNorm);
  return transformation;
}

// Norm times come first and their aligned partners second, matched by position.
AnchorSeries series(std::vector<double> normTimes, std::vector<double> alignedTimes) {
  return {std::move(normTimes), std::move(alignedTimes)};
}

std::vector<double> startsOf(const std::vector<AxisSegment>& segments) {
  std::vector<double> starts;
  for (const AxisSegment& segment : segments) starts.push_back(segment.startX);
  return starts;
}

TEST(ChromatogramAxisTransformation, PicksTheSegmentWhoseRangeHoldsTheTime) {
  // Offsets 100, 200, 300 tell the segments apart.
  const ChromatogramAxisTransformation transformation =
      linear({line(0, 1, 100), line(20, 1, 200), line(40, 1, 300)}, {});
  struct Case { const char* what; double normTime; double eigenTime; };
  // A segment holds from its startX up to the next one, and its offset counts from time 0 and not
  // from startX: 25 lies in the second, so 1 * 25 + 200 = 225. Times before the first start use
  // the first segment, as in -5 + 100 = 95, and times after the last start use the last.
  const Case cases[] = {
      {"inside the second", 25, 225}, {"exactly at a start", 20, 220}, {"after the last start", 50, 350},
      {"before the first", -5, 95},   {"first segment", 0, 100},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(transformation.eigenTimeForNormTime(c.normTime), c.eigenTime) << c.what;
}

TEST(ChromatogramAxisTransformation, ClampsNegativeResultsAndNeverAnswersNaN) {
  ChromatogramAxisTransformation transformation = linear({line(0, 1, -10)}, {});
  // The line gives 5 - 10 = -5, and a negative time is raised to 0.
  EXPECT_EQ(transformation.eigenTimeForNormTime(5), 0);
  // A direction without segments, or with a line that is not a number, maps a time onto itself.
  EXPECT_EQ(transformation.normTimeForEigenTime(7), 7);
  // The clamp also applies when a time maps onto itself.
  EXPECT_EQ(transformation.normTimeForEigenTime(-7), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  transformation.eigenToNormTimeLinear = std::vector<AxisSegment>{line(0, nan, nan)};
  EXPECT_EQ(transformation.normTimeForEigenTime(7), 7);
}

TEST(ChromatogramAxisTransformation, IdentityMapsBothWays) {
  const ChromatogramAxisTransformation identity = ChromatogramAxisTransformation::identity(0);
  for (double t : {0.0, 3.5, 120.0}) {
    EXPECT_EQ(identity.normTimeForEigenTime(t), t);
    EXPECT_EQ(identity.eigenTimeForNormTime(t), t);
  }
}

TEST(ChromatogramAxisTransformation, ArchiveKeepsBothForms) {
  // The second list is the inverse of the first segment, from y = 1.1x + 2 to x = y / 1.1 - 2 /
  // 1.1, and starts at 2, where that line begins. The two directions differ in length, so mixing
  // them up would show.
  ChromatogramAxisTransformation linearForm = linear({line(0, 1.1, 2), line(20, 0.9, 4.5)}, {line(2, 1 / 1.1, -2 / 1.1)});
  // Set on one segment only, so the archive must keep both a given uncertainty and its absence
  // from the next segment.
  linearForm.normToEigenTimeLinear->front().slopeUncertainty = 0.01;
  Expected<ChromatogramAxisTransformation> spline =
      splineAxisTransformation(series({0, 5, 10, 15}, {1, 6.5, 11, 16.2}));
  ASSERT_TRUE(spline.has_value()) << spline.error().description();
  // The default-made transformation has neither form and must come back that way, not as an error.
  for (const ChromatogramAxisTransformation& original : {linearForm, *spline, ChromatogramAxisTransformation{}}) {
    Expected<ChromatogramAxisTransformation> read = ChromatogramAxisTransformation::fromArchive(original.archived());
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_TRUE(*read == original);
  }
  // No bytes at all is an error, in contrast to the archive of an empty transformation.
  EXPECT_TRUE(ChromatogramAxisTransformation::fromArchive(ArchivedBytes{}).has_value() == false);
}

// A stored value is outside input: its archive may hold no more than a transformation can, so a
// crafted one cannot take memory out of proportion to it.
TEST(ChromatogramAxisTransformation, ArchiveBeyondWhatATransformationHoldsIsAnError) {
  // A transformation with 4096 segments in each direction must still pass the limit that refuses
  // the crafted archive below.
  std::vector<AxisSegment> many(4096, line(0, 1, 0));
  Expected<ChromatogramAxisTransformation> read =
      ChromatogramAxisTransformation::fromArchive(linear(many, many).archived());
  ASSERT_TRUE(read.has_value()) << read.error().description();

  KeyedArchiver crafted;
  crafted.encodeValue(ChromatogramAxisTransformation::normToEigenTimeLinearKey,
                      ArchiveValue::Array(200'000, ArchiveValue(std::int64_t{0})));
  read = ChromatogramAxisTransformation::fromArchive(ArchivedBytes{crafted.encodedData()});
  ASSERT_FALSE(read.has_value());
  // The elements are integers and not segments, so the read could also fail on their type. The
  // message shows that the count stopped it.
  EXPECT_THAT(read.error().message(), ::testing::HasSubstr("archive: CBOR data holds more than"));
}

TEST(LinearAxisTransformation, WindowsOfTwentyMinutesMakeTheSegments) {
  struct Case { const char* what; std::vector<double> normTimes; std::vector<double> starts; };
  // Each expected start is the norm time of an anchor, not a multiple of 20: the anchors every 5
  // minutes give 25, 45 and 55 after the first.
  const Case cases[] = {
      {"three anchors share one segment", {0, 5, 10}, {0}},
      {"anchors every 5 minutes", {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}, {0, 25, 45, 55}},
      {"a gap widens the pending window", {0, 1, 2, 50, 51, 52}, {0, 50}},
      {"unsorted anchors are sorted first", {10, 0, 5}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<double> aligned;
    // Every pair lies on the line t + 1, so the time check below holds however the anchors are
    // divided, and only the starts depend on the windows.
    for (double t : c.normTimes) aligned.push_back(t + 1);
    Expected<ChromatogramAxisTransformation> transformation = linearAxisTransformation(series(c.normTimes, aligned));
    ASSERT_TRUE(transformation.has_value()) << c.what << ": " << transformation.error().description();
    // The fit sets this list on success, and the comparison is exact because the starts are anchor
    // times taken over unchanged.
    EXPECT_EQ(startsOf(*transformation->normToEigenTimeLinear), c.starts) << c.what;
    EXPECT_NEAR(transformation->eigenTimeForNormTime(c.normTimes.front()), c.normTimes.front() + 1, 1e-9) << c.what;
  }
}

TEST(LinearAxisTransformation, InverseSegmentsMapEigenTimeBack) {
  // aligned = 1.1 * norm + 2
  Expected<ChromatogramAxisTransformation> transformation =
      linearAxisTransformation(series({0, 5, 10}, {2, 7.5, 13}));
  ASSERT_TRUE(transformation.has_value());
  ASSERT_EQ(transformation->eigenToNormTimeLinear->size(), 1u);
  // Solving y = 1.1x + 2 for x gives the slope 1 / 1.1, about 0.909, and the offset -2 / 1.1,
  // about -1.818. The inverse starts at 2, the aligned time of the first anchor.
  const AxisSegment& inverse = transformation->eigenToNormTimeLinear->front();
  EXPECT_NEAR(inverse.slope, 1 / 1.1, 1e-12);
  EXPECT_NEAR(inverse.abcissa, -2 / 1.1, 1e-12);
  EXPECT_EQ(inverse.startX, 2);
  // 17.0 lies beyond the last aligned time of 13, so the round trip also covers the extension of
  // the last segment.
  for (double eigenTime : {3.0, 9.25, 17.0})
    EXPECT_NEAR(transformation->eigenTimeForNormTime(transformation->normTimeForEigenTime(eigenTime)), eigenTime, 1e-9);

  // Inverting a slope of 0 would divide by zero, so the fit succeeds with an empty inverse list.
  // As the clamp test shows, such a direction maps a time onto itself.
  Expected<ChromatogramAxisTransformation> flat = linearAxisTransformation(series({0, 5, 10}, {4, 4, 4}));
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->normToEigenTimeLinear->size(), 1u);
  EXPECT_TRUE(flat->eigenToNormTimeLinear->empty()) << "a slope of 0 has no inverse";
}

TEST(LinearAxisTransformation, AnchorsAtOneNormTimeWidenTheirWindowInsteadOfGivingNaN) {
  // The first window (0 ... 20) holds three anchors at norm time 3: no line runs through them.
  Expected<ChromatogramAxisTransformation> transformation =
      linearAxisTransformation(series({3, 3, 3, 30, 40, 50, 60}, {4, 5, 6, 31, 41, 51, 61}));
  ASSERT_TRUE(transformation.has_value()) << transformation.error().description();
  // Both lists are checked, since a slope that is not finite would carry over into its inverse.
  for (const std::vector<AxisSegment>* segments :
       {&*transformation->normToEigenTimeLinear, &*transformation->eigenToNormTimeLinear})
    for (const AxisSegment& segment : *segments) {
      EXPECT_TRUE(std::isfinite(segment.slope));
      EXPECT_TRUE(std::isfinite(segment.abcissa));
    }
  EXPECT_EQ(startsOf(*transformation->normToEigenTimeLinear).front(), 3);
  // 0.0 lies before the first start, so the first segment is used outside its own range as well.
  for (double t : {0.0, 3.0, 25.0, 55.0}) {
    EXPECT_TRUE(std::isfinite(transformation->eigenTimeForNormTime(t)));
    EXPECT_TRUE(std::isfinite(transformation->normTimeForEigenTime(t)));
  }

  // The last two anchors at one time join the segment before them.
  Expected<ChromatogramAxisTransformation> tail =
      linearAxisTransformation(series({0, 5, 10, 30, 30}, {0, 5, 10, 30, 31}));
  ASSERT_TRUE(tail.has_value()) << tail.error().description();
  // A segment of its own at 30 would have no slope, so only the start at 0 remains.
  EXPECT_EQ(startsOf(*tail->normToEigenTimeLinear), std::vector<double>{0});
}

TEST(LinearAxisTransformation, RefusesTooFewOrUnfittableAnchors) {
  struct Case { const char* what; AnchorSeries anchors; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Two anchors are refused although a line runs through them; three, as in the tests above, are
  // enough. In the last case only the pair (0, 0) has both times finite.
  const Case cases[] = {
      {"none", series({}, {})},
      {"two anchors", series({0, 30}, {0, 30})},
      {"all at one norm time", series({5, 5, 5, 5}, {1, 2, 3, 4})},
      {"not finite", series({0, nan, 10}, {0, 5, nan})},
  };
  for (const Case& c : cases) {
    Expected<ChromatogramAxisTransformation> transformation = linearAxisTransformation(c.anchors);
    ASSERT_FALSE(transformation.has_value()) << c.what;
    // Code numbers are unique only within a domain, so both are checked.
    EXPECT_EQ(transformation.error().domain(), tessivaneErrorDomain) << c.what;
    EXPECT_EQ(transformation.error().code(), tooFewAnchorPointsErrorCode) << c.what;
  }
}

TEST(SplineAxisTransformation, BinsOfTwoMinutesGiveTablesBothWays) {
  // The anchors are 10 minutes apart and so fall into two bins, the least a table can have.
  // Between two points the curve is the straight line t + 1, which takes 5 to 6 and back.
  Expected<ChromatogramAxisTransformation> transformation = splineAxisTransformation(series({0, 10}, {1, 11}));
  ASSERT_TRUE(transformation.has_value()) << transformation.error().description();
  EXPECT_NEAR(transformation->eigenTimeForNormTime(5), 6, 1e-9);
  EXPECT_NEAR(transformation->normTimeForEigenTime(6), 5, 1e-9);

  // Anchors in one bin give their mean time against the median partner.
  Expected<ChromatogramAxisTransformation> binned =
      splineAxisTransformation(series({0, 0.5, 1, 10}, {1, 9, 2, 11}));
  ASSERT_TRUE(binned.has_value());
  // The first three anchors share a bin: their mean norm time is (0 + 0.5 + 1) / 3 = 0.5. The
  // median of the partners 1, 9 and 2 is 2, where a mean would give 4, so the outlier 9 does not
  // pull the curve.
  EXPECT_NEAR(binned->toEigenTime->xValues.front(), 0.5, 1e-12);
  EXPECT_NEAR(binned->toEigenTime->yValues.front(), 2, 1e-12);
}

TEST(SplineAxisTransformation, NeedsTwoBinsEachWay) {
  EXPECT_FALSE(splineAxisTransformation(series({3}, {3})).has_value());
  Expected<ChromatogramAxisTransformation> oneBin = splineAxisTransformation(series({3, 3.5, 4}, {3, 3.5, 4}));
  ASSERT_FALSE(oneBin.has_value());
  // Too few bins in norm time and too few in eigen time end in different codes, so a caller that
  // tests only for tooFewAnchorPointsErrorCode misses this case.
  EXPECT_EQ(oneBin.error().code(), 88) << "the spline check's own error";
  // Two norm-time bins but one eigen-time bin.
  Expected<ChromatogramAxisTransformation> oneEigenBin = splineAxisTransformation(series({0, 10}, {5, 5.5}));
  ASSERT_FALSE(oneEigenBin.has_value());
  EXPECT_EQ(oneEigenBin.error().code(), tooFewAnchorPointsErrorCode);
}

}  // namespace
}  // namespace tessivane
