// The time transformator between two aligned members of a group: why it cannot be enabled, the
// tables it copies, conversions through spline tables and through straight-line segments, and
// copies that load the alignments anew.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/groups/AlignmentFits.h"
#include "stored/groups/ChromatogramTimeTransformator.h"
#include "support/stored/GroupStoreFixture.h"

namespace tessivane {
namespace {

// The spline transformation of a member whose own time is warp(norm time), fitted to anchors
// every minute from 0 to 60.
ChromatogramAxisTransformation splineWarp(const std::function<double(double)>& warp) {
  // Sixty-one anchors, one for each minute with both ends included. The warp gives the aligned
  // time, so toEigenTime follows the warp and toNormTime its inverse.
  AnchorSeries series;
  for (int t = 0; t <= 60; ++t) {
    series.normTimes.push_back(t);
    series.alignedTimes.push_back(warp(t));
  }
  Expected<ChromatogramAxisTransformation> fitted = splineAxisTransformation(series);
  // The streamed text is evaluated only when the expectation fails, so error() is not read from a
  // successful fit.
  EXPECT_TRUE(fitted.has_value()) << fitted.error().description();
  // ASSERT macros need a function that returns void. A failed fit is therefore reported by the
  // EXPECT above and replaced by an empty transformation, so the test can go on.
  return fitted.value_or(ChromatogramAxisTransformation{});
}

// Fills in the linear segments only and leaves the spline tables empty, which forces the
// transformator onto its straight-line path. Eigen time is norm time plus shift.
ChromatogramAxisTransformation linearShift(double shift) {
  ChromatogramAxisTransformation transformation;
  transformation.normToEigenTimeLinear = std::vector<AxisSegment>{{.startX = 0, .slope = 1, .abcissa = shift}};
  transformation.eigenToNormTimeLinear = std::vector<AxisSegment>{{.startX = 0, .slope = 1, .abcissa = -shift}};
  return transformation;
}

class ChromatogramTimeTransformatorTest : public testing::GroupStoreFixture {
protected:
  void SetUp() override {
    GroupStoreFixture::SetUp();
    group = insert<ChromatogramGroup>("ChromatogramGroup");
    for (Chromatogram*& member : members) member = insert<Chromatogram>("Chromatogram");
    group->addChromatograms({members[0], members[1], members[2]});
  }

  // Each alignment made here has members[0] as its reference, so all transformations share one
  // norm time and can be chained. The pointer is returned for tests that change the alignment
  // later.
  ChromatogramAlignment* align(Chromatogram* aligned, const std::optional<ChromatogramAxisTransformation>& transformation) {
    auto* alignment = insert<ChromatogramAlignment>("ChromatogramAlignment");
    alignment->setChromatogramGroup(group);
    alignment->setAlignedChromatogram(aligned);
    alignment->setReferenceChromatogram(members[0]);
    alignment->setAxisTransformation(transformation);
    return alignment;
  }

  ChromatogramGroup* group = nullptr;
  Chromatogram* members[3] = {};
};

TEST_F(ChromatogramTimeTransformatorTest, TellsWhyItCannotBeEnabled) {
  Chromatogram* outsider = insert<Chromatogram>("Chromatogram");
  // Only members[1] gets an alignment. That lets the last two cases leave out the eigen side once
  // and the base side once.
  align(members[1], linearShift(2));
  struct Case {
    const char* what;
    ChromatogramGroup* group;
    Chromatogram* base;
    Chromatogram* eigen;
    std::string reasons;
    std::string suggestion;
  };
  const std::string notAligned = "The chromatograms of the chromatogram group are not aligned.\r";
  const std::string alignAgain = "Align the chromatograms in the group and try again. ";
  // Reasons add up in a fixed order: with nothing given there are four, and two null chromatograms
  // also count as the same one. Missing alignments are reported only when the earlier checks pass,
  // so an outsider, which has no alignment either, gives just the membership reason. A suggestion
  // comes only with that last reason, as it is the one aligning can cure.
  const Case cases[] = {
      {"nothing given", nullptr, nullptr, nullptr,
       "baseChromatogram of ChromatogramTimeTransformator was not defined.\r"
       "eigenChromatogram of ChromatogramTimeTransformator was not defined.\r"
       "eigenChromatogram and baseChromatogram should be different chromatograms.\r"
       "chromatogramGroup of ChromatogramTimeTransformator was not defined.\r",
       ""},
      {"one chromatogram twice", group, members[1], members[1],
       "eigenChromatogram and baseChromatogram should be different chromatograms.\r", ""},
      {"outside the group", group, outsider, members[1],
       "baseChromatogram of ChromatogramTimeTransformator is not part of its chromatogramGroup.\r", ""},
      {"eigen outside the group", group, members[1], outsider,
       "eigenChromatogram of ChromatogramTimeTransformator is not part of its chromatogramGroup.\r", ""},
      {"eigen never aligned", group, members[1], members[2], notAligned, alignAgain},
      {"base without an alignment of its own", group, members[2], members[1], notAligned, alignAgain},
  };
  for (const Case& c : cases) {
    ChromatogramTimeTransformator transformator(c.group, c.base, c.eigen);
    // Starts with a code and texts that differ from the expected ones, so a failure that is not
    // filled in cannot pass.
    TimeTransformatorFailure failure{Error("", 0, ""), "", ""};
    EXPECT_FALSE(transformator.enableTransformator(&failure)) << c.what;
    EXPECT_TRUE(failure.error.is(tessivaneErrorDomain, 1)) << c.what;
    EXPECT_EQ(failure.error.message(), "Chromatogram Map alignment failed. ") << c.what;
    EXPECT_EQ(failure.failureReason, c.reasons) << c.what;
    EXPECT_EQ(failure.recoverySuggestion, c.suggestion) << c.what;
    // A transformator that cannot be enabled still answers: it hands each time back unchanged in
    // both directions and has no tables.
    EXPECT_EQ(transformator.convertBaseTimeToEigenTime(7.5), 7.5) << c.what;
    EXPECT_EQ(transformator.convertEigenTimeToBaseTime(7.5), 7.5) << c.what;
    EXPECT_FALSE(transformator.baseToNormTimeXValues().has_value()) << c.what;
  }
}

TEST_F(ChromatogramTimeTransformatorTest, ConvertsThroughTheSplineTablesOfBothAlignments) {
  // The two warps differ in shape, so a mix-up of the tables would show. At norm time 3 the eigen
  // time is 1.5 + 3.06 + 0.018 = 4.578 and the base time is 2.5, so base 2.5 has to convert to
  // about 4.578.
  const auto eigenWarp = [](double t) { return 1.5 + 1.02 * t + 0.002 * t * t; };
  const auto baseWarp = [](double t) { return t - 0.5; };
  const ChromatogramAxisTransformation eigenFit = splineWarp(eigenWarp);
  const ChromatogramAxisTransformation baseFit = splineWarp(baseWarp);
  align(members[0], splineWarp([](double t) { return t; }));
  align(members[1], eigenFit);
  align(members[2], baseFit);

  ChromatogramTimeTransformator transformator(group, members[2], members[1]);
  EXPECT_TRUE(transformator.enableTransformator());
  // Compared for equality because the tables are copied from the alignments, not fitted again. The
  // eigen tables come from members[1] and the base tables from members[2].
  EXPECT_EQ(transformator.eigenToNormTimeXValues(), eigenFit.toNormTime->xValues);
  EXPECT_EQ(transformator.eigenToNormTimeY2ndValues(), eigenFit.toNormTime->secondDerivative);
  EXPECT_EQ(transformator.normToEigenTimeYValues(), eigenFit.toEigenTime->yValues);
  EXPECT_EQ(transformator.baseToNormTimeXValues(), baseFit.toNormTime->xValues);
  EXPECT_EQ(transformator.normToBaseTimeXValues(), baseFit.toEigenTime->xValues);
  EXPECT_EQ(transformator.normToBaseTimeY2ndValues(), baseFit.toEigenTime->secondDerivative);

  for (double normTime : {3.0, 17.25, 40.0, 58.0}) {
    const double baseTime = baseWarp(normTime);
    // The way goes from base to norm to eigen time, through two tables. The tolerance leaves room
    // for the error of a fitted curve, which also falls between the anchors here, as at 17.25.
    EXPECT_NEAR(transformator.convertBaseTimeToEigenTime(baseTime), eigenWarp(normTime), 0.02) << normTime;
    // The way back uses the two other tables, which were fitted separately, so the round trip is
    // close but not exact.
    const double back = transformator.convertEigenTimeToBaseTime(transformator.convertBaseTimeToEigenTime(baseTime));
    EXPECT_NEAR(back, baseTime, 0.02) << normTime;
  }
  // Before and beyond the tables the end cubics go on, unclamped (the base time here is negative).
  EXPECT_NEAR(transformator.convertEigenTimeToBaseTime(eigenWarp(0.0)), baseWarp(0.0), 0.002);
  // Norm time 75 is base time 74.5, well past the last anchor at 60. Only a lower bound is
  // checked, eigenWarp(60) = 1.5 + 61.2 + 7.2 = 69.9, because a cubic that runs on past its table
  // need not follow the warp.
  const double beyond = transformator.convertBaseTimeToEigenTime(baseWarp(75.0));
  EXPECT_GT(beyond, eigenWarp(60.0)) << "not clamped to the table's end";

  const std::function<double(double)> onAnotherThread = transformator.baseTimeToEigenTimeFunction();
  // Called on the test's own thread. The check is that the function gives exactly the value of the
  // method it stands for.
  EXPECT_EQ(onAnotherThread(12.0), transformator.convertBaseTimeToEigenTime(12.0));
}

TEST_F(ChromatogramTimeTransformatorTest, ConvertsThroughLinearSegmentsWhereAnAlignmentHasNoTables) {
  align(members[1], linearShift(2));
  align(members[2], linearShift(-1));
  ChromatogramTimeTransformator transformator(group, members[2], members[1]);
  EXPECT_TRUE(transformator.enableTransformator());
  // No spline table, yet a conversion exists. Code that wants to know whether times can be
  // converted has to ask hasEigenToNormTime() and not look for the tables.
  EXPECT_FALSE(transformator.eigenToNormTimeXValues().has_value());
  EXPECT_TRUE(transformator.hasEigenToNormTime());
  // Base 9 has shift -1, so norm time is 9 + 1 = 10, and the eigen shift of 2 makes it 12. The
  // next line goes the same way back.
  EXPECT_DOUBLE_EQ(transformator.convertBaseTimeToEigenTime(9.0), 12.0);
  EXPECT_DOUBLE_EQ(transformator.convertEigenTimeToBaseTime(12.0), 9.0);
}

TEST_F(ChromatogramTimeTransformatorTest, AnUnusableTableLeavesTimesUnchanged) {
  ChromatogramAxisTransformation onePoint;
  // A table of one row has no interval to interpolate in. It does not keep the transformator from
  // being enabled, so the conversion itself has to cope with it.
  onePoint.toNormTime = SplineData{{5.0}, {6.0}, {0.0}};
  onePoint.toEigenTime = SplineData{{6.0}, {5.0}, {0.0}};
  align(members[1], onePoint);
  // A shift of 0 on the base side, so any change in the result could only come from the one-row
  // table.
  align(members[2], linearShift(0));
  ChromatogramTimeTransformator transformator(group, members[2], members[1]);
  EXPECT_TRUE(transformator.enableTransformator());
  EXPECT_EQ(transformator.convertBaseTimeToEigenTime(5.5), 5.5) << "not 0";
  EXPECT_EQ(transformator.convertEigenTimeToBaseTime(5.5), 5.5);
}

TEST_F(ChromatogramTimeTransformatorTest, ACopyLoadsTheAlignmentsAnew) {
  ChromatogramAlignment* eigen = align(members[1], linearShift(2));
  align(members[2], linearShift(0));
  // The alignments are loaded on construction: this test never calls enableTransformator(), and
  // the conversions below work all the same.
  ChromatogramTimeTransformator transformator(group, members[2], members[1]);
  // Changed after the first transformator has loaded its data and before the copy is made, which
  // is what tells the two apart.
  eigen->setAxisTransformation(linearShift(5));
  const std::unique_ptr<ChromatogramTimeTransformator> copy = transformator.copy();
  EXPECT_EQ(copy->chromatogramGroup(), group);
  EXPECT_EQ(copy->baseChromatogram(), members[2]);
  EXPECT_DOUBLE_EQ(transformator.convertBaseTimeToEigenTime(10.0), 12.0) << "keeps what it loaded";
  // The base shift is 0, so norm time is 10 in both. The copy adds the new shift of 5 and gets 15,
  // where the first one still adds 2.
  EXPECT_DOUBLE_EQ(copy->convertBaseTimeToEigenTime(10.0), 15.0);
}

}  // namespace
}  // namespace tessivane
