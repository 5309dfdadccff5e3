// The fragment peaks at a correlation time point: the centroid, the axis index of a time, the
// location and widening of each fragment's peak, the filter against the median centroid, the look
// at the fragments' group, and the confirmation of their m/z in the fragment spectra.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "numerics/spectrum/PeakWidthFunction.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/MarkerFragmentGroup.h"
#include "operations/correlation/CorrelationStoreTest.h"
#include "operations/correlation/FragmentPeaksAtTimePoint.h"
#include "operations/correlation/ScriptedPeakModel.h"

namespace tessivane {
namespace {

using PeaksAxis = FraChroCorrelationOperation::ChromatogramAxisParameters;

// A peak model whose peak is the run of positive points from the first to the last one, with its
// first largest point as maximum, wherever it is asked; none without a positive point.
class PositiveRunPeakModel final : public CoincidencePeakModel {
public:
  // The start index does not steer the search, so tests can ask at index 0 and still find a peak
  // anywhere. Zero points between two positive ones belong to the run: 0, 2, 0, 3, 0 gives the
  // range {1, 3} and the maximum 3.
  std::size_t localizePeak(std::span<const XYPoint> points, std::size_t start, IndexRange& range) const override {
    // A miss leaves an empty range at the start index together with notFound.
    range = {start, 0};
    // The point count is no valid index, so it marks that no positive point has been seen; the
    // first one found brings it down through std::min.
    std::size_t first = points.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      if (points[i].y > 0.0) {
        first = std::min(first, i);
        last = i;
      }
    if (first == points.size()) return notFound;
    range = {first, last - first + 1};
    std::size_t maximum = first;
    // The strict comparison keeps the first of several equal maxima.
    for (std::size_t i = first; i <= last; ++i)
      if (points[i].y > points[maximum].y) maximum = i;
    return maximum;
  }
  double peakWidthEstimationAtTime(double) const override { return 1.0; }
  Expected<PeakWidthMeasurement> measurePeakWidth(std::span<const XYPoint>, double, double) const override {
    return unexpected(Error::invalidArgument("not measured here"));
  }
};

// The points are copied as they lie in memory, which is the form the chromatogram data of a
// fragment is read in. The size is the number of points times sizeof(XYPoint), without a header.
Data pointBytes(const std::vector<XYPoint>& points) {
  Data bytes(points.size() * sizeof(XYPoint));
  // An empty vector may return a null data pointer, which must not be handed to memcpy even for 0
  // bytes.
  if (!points.empty()) std::memcpy(bytes.data(), points.data(), bytes.size());
  return bytes;
}

// A chromatogram of count points from time start in steps of step, all 0 but the given ones.
std::vector<XYPoint> stepChromatogram(std::size_t count, double start, double step,
                                      const std::vector<std::pair<std::size_t, double>>& intensities = {}) {
  std::vector<XYPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {start + step * static_cast<double>(i), 0.0};
  // Entries beyond the last point are skipped, so one list of intensities can be used for
  // chromatograms of different lengths.
  for (const auto& [index, y] : intensities)
    if (index < count) points[index].y = y;
  return points;
}

// These tests need no store: the fragments only carry object IDs, and the one ID made here fills
// both object ID places of every fragment. Peaks are told apart by their random fragment IDs.
class FragmentPeakValues : public ::testing::Test {
protected:
  FragmentPeakValues() : entity_("MarkerFragmentGroup"), group_(Uuid::random(), entity_, 1) {}

  FragmentCharacteristics fragmentWith(const std::vector<XYPoint>& points) const {
    FragmentCharacteristics fragment(group_, Uuid::random(), group_);
    fragment.noiseFilteredFragChromData = pointBytes(points);
    return fragment;
  }

  // A fragment whose chromatogram, in steps of 0.5, is positive only at its point 20, at time.
  FragmentCharacteristics peakAtTime(double time) const {
    // The peak sits at index 20 in every chromatogram and only the time axis is shifted: for time
    // 10.0 the points run from 0.0 to 19.5. With a single positive point the centroid is exactly
    // the given time.
    std::vector<XYPoint> points = stepChromatogram(40, 0.0, 0.5, {{20, 50.0}});
    for (std::size_t i = 0; i < points.size(); ++i) points[i].x = time + 0.5 * (static_cast<double>(i) - 20.0);
    return fragmentWith(points);
  }

  static std::vector<double> centroidTimes(const std::vector<ChromatographicFragmentPeak>& peaks) {
    std::vector<double> times;
    for (const ChromatographicFragmentPeak& peak : peaks) times.push_back(peak.centroidedPeak.x);
    return times;
  }

  // Members are initialised in the order of declaration, and group_ is constructed from entity_,
  // so entity_ must stay first.
  EntityDescription entity_;
  ManagedObjectID group_;
};

TEST(FragmentPeakCentroid, IsTheIntensityWeightedMeanTimeOfTheRangeWithItsSum) {
  const std::vector<XYPoint> points{{1.0, 0.0}, {2.0, 1.0}, {3.0, 3.0}, {4.0, 0.0}, {5.0, 4.0}};
  struct Case {
    const char* name;
    IndexRange range;
    XYPoint centroid;
  };
  // For the range {1, 2} the mean is (2 * 1 + 3 * 3) / 4 = 2.75 and the sum 4. The range {2, 10}
  // is cut to the last three points. A sum of 0 gives {0, 0} instead of a division by 0, and
  // callers can recognise an unusable centroid by that.
  const Case cases[] = {
      {"two points", {1, 2}, {2.75, 4.0}},
      {"one point", {4, 1}, {5.0, 4.0}},
      {"running over the end is cut", {2, 10}, {(3.0 * 3.0 + 5.0 * 4.0) / 7.0, 7.0}},
      {"empty range", {2, 0}, {0.0, 0.0}},
      {"zero sum", {3, 1}, {0.0, 0.0}},
      {"beyond the points", {7, 3}, {0.0, 0.0}},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.name);
    const XYPoint centroid = intensityWeightedCentroid(points, example.range);
    EXPECT_DOUBLE_EQ(centroid.x, example.centroid.x);
    // The sums are of small whole numbers and therefore exact, so they are compared without
    // tolerance, unlike the divided times.
    EXPECT_EQ(centroid.y, example.centroid.y);
  }
}

TEST(FragmentPeakAxisIndex, RoundsHalvesAwayFromZeroAndRefusesUnusableAxes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double time;
    PeaksAxis axis;
    std::optional<std::size_t> index;
  };
  // The index is (time - startX) / deltaX, rounded: 1.25 / 0.5 = 2.5 gives 3. Slightly before the
  // start is accepted, as -0.2 rounds to 0, but -0.5 rounds to -1 and has no index. Steps that are
  // 0, negative or not finite are refused, as are a time that is not a number and a quotient too
  // large for an index.
  const Case cases[] = {
      {1.25, {0.0, 10.0, 0.5}, 3},  {1.2, {0.0, 10.0, 0.5}, 2},      {0.2, {0.0, 10.0, 0.5}, 0},
      {3.0, {1.0, 10.0, 0.25}, 8},  {0.9, {1.0, 10.0, 0.5}, 0},      {-0.25, {0.0, 10.0, 0.5}, std::nullopt},
      {1.0, {0.0, 10.0, 0.0}, {}},  {1.0, {0.0, 10.0, -0.5}, {}},    {1.0, {0.0, 10.0, nan}, {}},
      {1.0, {0.0, 10.0, infinity}, {}}, {nan, {0.0, 10.0, 0.5}, {}}, {1e300, {0.0, 10.0, 0.5}, {}},
  };
  for (const Case& example : cases)
    EXPECT_EQ(correlationAxisIndexNearTime(example.time, example.axis), example.index)
        << example.time << " on (" << example.axis.startX << ", " << example.axis.deltaX << ")";
}

TEST_F(FragmentPeakValues, APeakIsLocatedNearTheIndexCentroidedOnItsOwnRangeAndWidened) {
  testing::ScriptedPeakModel model;
  model.scriptOnly = true;
  // Asked at index 3, the model answers with the maximum 5 and the range of indexes 1 to 10. The
  // length of 10 is widened to 15, and the start stops at 0. The chromatogram of 12 points cuts
  // the widened range to 12.
  model.script[3] = {5, IndexRange{1, 10}};
  std::vector<std::pair<std::size_t, double>> intensities;
  for (std::size_t i = 1; i <= 10; ++i) intensities.emplace_back(i, 1.0);
  // Both large points fall inside the widened range. A centroid taken after the widening would
  // have a sum of 210 instead of 10, so the order of the two steps shows in the result.
  intensities.emplace_back(0, 100.0);  // outside the peak's own range: not in its centroid
  intensities.emplace_back(11, 100.0);
  for (const auto& [points, widened] : {std::pair<std::size_t, IndexRange>{40, {0, 15}}, {12, {0, 12}}}) {
    SCOPED_TRACE(points);
    const FragmentCharacteristics fragment = fragmentWith(stepChromatogram(points, 0.0, 0.5, intensities));
    const std::vector<ChromatographicFragmentPeak> peaks =
        fragmentPeaksNearIndex(3, std::vector{fragment}, model);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].maxIndexInChromatogram, 5);
    EXPECT_EQ(peaks[0].peakIndexRange, widened);
    EXPECT_DOUBLE_EQ(peaks[0].centroidedPeak.x, 2.75) << "the mean of 0.5 ... 5.0";
    EXPECT_EQ(peaks[0].centroidedPeak.y, 10.0);
    EXPECT_EQ(peaks[0].fragmentCharacteristics.fragmentID, fragment.fragmentID);
  }
  // One entry for each of the two chromatograms: the model is asked once per fragment, at the
  // index that was passed in.
  EXPECT_EQ(model.asked, (std::vector<std::size_t>{3, 3}));
}

TEST_F(FragmentPeakValues, ARangeBeyondAShortChromatogramIsReadAsFarAsItGoes) {
  testing::ScriptedPeakModel model;
  model.scriptOnly = true;
  // The range claims indexes 8 to 17 while the chromatogram ends at 11. The centroid uses the four
  // existing points, from 4.0 to 5.5, with mean 4.75. Widening moves the start from 8 to 5, and
  // the end of the chromatogram leaves 7 points.
  model.script[9] = {10, IndexRange{8, 10}};
  const FragmentCharacteristics fragment =
      fragmentWith(stepChromatogram(12, 0.0, 0.5, {{8, 1.0}, {9, 1.0}, {10, 1.0}, {11, 1.0}}));
  const std::vector<ChromatographicFragmentPeak> peaks = fragmentPeaksNearIndex(9, std::vector{fragment}, model);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].peakIndexRange, (IndexRange{5, 7}));
  EXPECT_DOUBLE_EQ(peaks[0].centroidedPeak.x, 4.75);
  EXPECT_EQ(peaks[0].centroidedPeak.y, 4.0);
}

TEST_F(FragmentPeakValues, FragmentsWithoutPeakOrWithAZeroCentroidAreLeftOut) {
  testing::ScriptedPeakModel model;
  model.scriptOnly = true;
  // The script answers by index without regard to the points, so the model reports a peak for all
  // three fragments. The last two are dropped only because their centroid has no intensity.
  model.script[4] = {4, IndexRange{4, 2}};
  const std::vector<FragmentCharacteristics> fragments{
      fragmentWith(stepChromatogram(20, 0.0, 0.5, {{4, 2.0}})),  // found
      fragmentWith(stepChromatogram(20, 0.0, 0.5)),              // found, sums to 0
      fragmentWith({}),                                          // found, no points at all
  };
  const std::vector<ChromatographicFragmentPeak> peaks = fragmentPeaksNearIndex(4, fragments, model);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].fragmentCharacteristics.fragmentID, fragments[0].fragmentID);
  EXPECT_TRUE(fragmentPeaksNearIndex(5, fragments, model).empty()) << "nothing found there";
  EXPECT_TRUE(fragmentPeaksNearIndex(4, {}, model).empty());
}

// The peaks are sorted by centroid time and the one at position n / 2 is the median. The limit is
// two steps of the chromatogram, here 2 * 0.5 = 1.0, and the limit itself still counts as near.
TEST_F(FragmentPeakValues, PeaksAwayFromTheMedianCentroidGo) {
  const PositiveRunPeakModel model;
  struct Case {
    const char* name;
    std::vector<double> times;  // in the fragments' order
    std::vector<double> kept;
  };
  // In the first case the sorted times are 10.0, 10.1, 10.2, 13.0; position 2 gives 10.2, and 13.0
  // lies 2.8 away. With 10.0 and 11.25 the median is 11.25, and the earlier peak is 1.25 away and
  // goes. The kept times are listed in sorted order, not in that of the fragments.
  const Case cases[] = {
      {"the median is the third of four", {13.0, 10.1, 10.0, 10.2}, {10.0, 10.1, 10.2}},
      {"exactly two steps away stay", {11.0, 9.0, 10.0}, {9.0, 10.0, 11.0}},
      {"three steps away go", {8.5, 10.0, 11.5}, {10.0}},
      {"of two, the later is the median", {10.0, 11.25}, {11.25}},
      {"of two within two steps, both stay", {11.0, 10.0}, {10.0, 11.0}},
      {"one peak is its own median", {7.0}, {7.0}},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.name);
    std::vector<FragmentCharacteristics> fragments;
    for (double time : example.times) fragments.push_back(peakAtTime(time));
    EXPECT_EQ(centroidTimes(fragmentPeaksNearIndex(0, fragments, model)), example.kept);
  }
}

TEST_F(FragmentPeakValues, ASinglePointChromatogramGoesAndEqualCentroidsKeepTheirOrder) {
  const PositiveRunPeakModel model;
  // Sorted, the order is 9.5, then the three at 10.0 as they stand here, which puts the single
  // point at position 2, the median. One point has no step from which a distance limit could
  // follow, so it is dropped even at distance 0, while its time still serves as the median for the
  // others.
  const std::vector<FragmentCharacteristics> fragments{peakAtTime(10.0), fragmentWith({{10.0, 5.0}}), peakAtTime(10.0),
                                                       peakAtTime(9.5)};
  const std::vector<ChromatographicFragmentPeak> peaks = fragmentPeaksNearIndex(0, fragments, model);
  ASSERT_EQ(peaks.size(), 3u) << "the single point is the median and still goes";
  EXPECT_EQ(peaks[0].fragmentCharacteristics.fragmentID, fragments[3].fragmentID);
  EXPECT_EQ(peaks[1].fragmentCharacteristics.fragmentID, fragments[0].fragmentID);
  EXPECT_EQ(peaks[2].fragmentCharacteristics.fragmentID, fragments[2].fragmentID);
}

// The steps that read the store: the fragments' group in the thread's context, the fragment spectra
// in the chromatogram's.
class FragmentPeaksInStoreTest : public testing::CorrelationStoreTest {
protected:
  // The base set-up must run first, since it provides the context and the group that the fragments
  // are added to.
  void SetUp() override {
    CorrelationStoreTest::SetUp();
    for (double mz : {500.0, 600.0, 700.0})
      group->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group->objectID()));
    save();
    // A constant width makes the m/z tolerance 0.25 at every m/z, so the expected results do not
    // depend on where a fragment lies.
    model.setPeakWidthCalculation(PeakWidthFunction::fromCalculatorID({"constantPeakWidth", {0.25f}}));
  }

  // The characteristics of the group's fragment of m/z mz: a peak at time 5.0 of a chromatogram in
  // steps of 0.5, most intense in the given spectrum.
  FragmentCharacteristics characteristicsOf(double mz, std::optional<ManagedObjectID> spectrumID) const {
    // If the group has no fragment of this m/z, the random ID stays and the record names a
    // fragment the group does not know. The exact comparison works because the tests pass the same
    // literals that SetUp uses.
    Uuid id = Uuid::random();
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList())
      if (fragment->mzValue() == mz) id = fragment->id();
    FragmentCharacteristics record(group->objectID(), id, window->objectID());
    record.noiseFilteredFragChromData = chromatogramBytes({{4.5, 0.0}, {5.0, 80.0}, {5.5, 0.0}});
    record.fragmentSpectrumIDWithMaxIntensity = std::move(spectrumID);
    return record;
  }

  // The peak is written out to match the three points of characteristicsOf: maximum at index 1,
  // range over all points, centroid at 5.0. The verification can so be tested without locating a
  // peak first.
  ChromatographicFragmentPeak peakOf(double mz, std::optional<ManagedObjectID> spectrumID) const {
    return ChromatographicFragmentPeak{characteristicsOf(mz, std::move(spectrumID)), 1, {0, 3}, {5.0, 80.0}};
  }

  FragmentSpectrum* spectrumWithPoints(std::vector<XYPoint> points) {
    FragmentSpectrum* made = newFragmentSpectrum(run, 5.0, {window});
    made->setMySpectrumModel(std::make_shared<SpectrumModel>());
    // front() and back() are undefined on an empty vector, so a spectrum without points gets no
    // limits here. The points must come in ascending m/z, and the limits must be read before the
    // vector is moved away below.
    if (!points.empty()) {
      made->setStartX(points.front().x);
      made->setEndX(points.back().x);
    }
    made->setDataArray(std::move(points));
    return made;
  }

  // The m/z of the verified peaks and what was written on standard output.
  std::pair<std::vector<double>, std::string> verify(std::vector<ChromatographicFragmentPeak> peaks,
                                                     ManagedObjectContext* in) {
    ::testing::internal::CaptureStdout();
    // The capture has to enclose just this call, because the tests compare the whole output, line
    // ends included.
    const std::vector<ChromatographicFragmentPeak> kept = verifiedFragmentPeaks(in, std::move(peaks), *run, model);
    const std::string written = ::testing::internal::GetCapturedStdout();
    std::vector<double> mzs;
    // The m/z is looked up in the group by fragment ID, so this holds only for peaks whose
    // fragment is still a member, which the verification is expected to ensure.
    for (const ChromatographicFragmentPeak& peak : kept)
      mzs.push_back(group->markerFragmentWith(peak.fragmentCharacteristics.fragmentID)->mzValue());
    return {mzs, written};
  }

  // Its peak width is the tolerance for the m/z check. It is separate from the model each spectrum
  // receives in spectrumWithPoints.
  SpectrumModel model;
};

TEST_F(FragmentPeaksInStoreTest, OnlyFragmentsStillInTheGroupOfTheGivenContextAreLocated) {
  const PositiveRunPeakModel peakModel;
  const PeaksAxis axis{0.0, 10.0, 0.5};
  std::vector<FragmentCharacteristics> fragments{characteristicsOf(500.0, std::nullopt),
                                                 characteristicsOf(600.0, std::nullopt)};
  // The copy keeps the chromatogram and its peak and differs only in the fragment ID, so
  // membership in the group is the only reason it can be missing from the result.
  fragments.push_back(fragments[0]);
  fragments.back().fragmentID = Uuid::random();  // a fragment that left the group
  EXPECT_EQ(fragmentPeaksAtTime(&context(), 5.0, fragments, peakModel, axis).size(), 2u);

  EXPECT_TRUE(fragmentPeaksAtTime(&context(), 5.0, {}, peakModel, axis).empty());
  // With a step of 0 the time has no index on the axis, and the result is empty rather than an
  // error.
  EXPECT_TRUE(fragmentPeaksAtTime(&context(), 5.0, fragments, peakModel, PeaksAxis{0.0, 10.0, 0.0}).empty());
  EXPECT_TRUE(fragmentPeaksAtTime(nullptr, 5.0, fragments, peakModel, axis).empty()) << "no context";
  // The records still hold their chromatograms after the group is deleted. The empty result shows
  // that the group is looked up at each call and not taken from the records.
  ASSERT_TRUE(context().deleteObject(group).has_value());
  save();
  EXPECT_TRUE(fragmentPeaksAtTime(&context(), 5.0, fragments, peakModel, axis).empty()) << "the group is gone";
}

TEST_F(FragmentPeaksInStoreTest, AFragmentMzIsConfirmedWithinThePeakWidthInItsMostIntenseSpectrum) {
  // The cases below are built around this number. 0.25 is exact both as float and as double, so a
  // point at 500.25 lies exactly on the limit.
  ASSERT_EQ(model.peakWidthAtX(500.0), 0.25);
  struct Case {
    const char* name;
    std::vector<XYPoint> points;
    bool kept;
    std::string_view line;
  };
  // The strongest point near the m/z decides: at 500.27 it is 0.27 away and the fragment goes,
  // although the weaker point at 499.9 would be near enough. Stronger points far off, such as
  // 580.0 with 900, have no say. A missing point and one that is too far away print different
  // lines.
  const Case cases[] = {
      {"the most intense point exactly w away", {{499.9, 10.0}, {500.25, 90.0}}, true, {}},
      {"on the m/z, among others", {{420.0, 500.0}, {499.95, 5.0}, {500.0, 70.0}, {580.0, 900.0}}, true, {}},
      {"further than w", {{499.9, 10.0}, {500.27, 90.0}}, false, fragmentMzBeyondToleranceDiagnostic},
      {"no point within w", {{420.0, 10.0}, {580.0, 90.0}}, false, noFragmentSpectrumPeaksDiagnostic},
      {"no points at all", {}, false, noFragmentSpectrumPeaksDiagnostic},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.name);
    const FragmentSpectrum* made = spectrumWithPoints(example.points);
    const auto [kept, written] = verify({peakOf(500.0, made->objectID())}, &context());
    EXPECT_EQ(kept, example.kept ? std::vector<double>{500.0} : std::vector<double>{});
    EXPECT_EQ(written, example.line.empty() ? std::string() : std::string(example.line) + "\n") << "once";
  }
}

TEST_F(FragmentPeaksInStoreTest, PeaksThatCannotBeCheckedAreDroppedTheSpectrumCasesWithTheirLine) {
  FragmentSpectrum* deleted = spectrumWithPoints({{500.0, 50.0}});
  // The ID is copied while the object still exists, since the pointer must not be used after the
  // deletion.
  const ManagedObjectID deletedID = deleted->objectID();
  save();
  ASSERT_TRUE(context().deleteObject(deleted).has_value());
  save();
  // This spectrum confirms all three m/z values, so a peak that refers to it can only be dropped
  // for another reason.
  const FragmentSpectrum* confirming = spectrumWithPoints({{500.0, 50.0}, {600.0, 50.0}, {700.0, 50.0}});

  ChromatographicFragmentPeak leftTheGroup = peakOf(500.0, confirming->objectID());
  leftTheGroup.fragmentCharacteristics.fragmentID = Uuid::random();
  const auto [kept, written] = verify({peakOf(500.0, std::nullopt), peakOf(600.0, confirming->objectID()),
                                       peakOf(700.0, deletedID), leftTheGroup, peakOf(700.0, confirming->objectID())},
                                      &context());
  // Five peaks go in. The one without a spectrum ID and the one with the deleted spectrum go with
  // a line each, the one that left the group goes silently, and the two confirmed ones remain.
  EXPECT_EQ(kept, (std::vector<double>{600.0, 700.0})) << "in their order";
  EXPECT_EQ(written, std::string(noFragmentSpectrumIDDiagnostic) + "\n" + std::string(noFragmentSpectrumDiagnostic) +
                         "\n");

  // Without a context: dropped without a line.
  const auto [none, silent] = verify({peakOf(600.0, confirming->objectID())}, nullptr);
  // The same peak with the same spectrum was kept above, so the null context alone accounts for
  // the loss.
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(silent, "");
}

}  // namespace
}  // namespace tessivane
