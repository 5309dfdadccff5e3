// Extracted ion chromatograms of a run: the value of a spectrum for a range list, the direct and the
// chunked path, sampling, the path switch, peptide chromatograms and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/WorkerThreads.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/datafiles/CheckedKeptFiles.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/RangeListExtraction.h"
#include "support/store/FailingStoreReads.h"
#include "support/stored/SpectrumStoreFixture.h"
#include "support/stored/StoredTestSupport.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// An Interval is built from a start and a length, not from two ends, so the upper bound is turned
// into to - from: range(0.9, 1.1) starts at 0.9 and is 0.2 long, up to rounding.
IsotopePeakExtension range(double from, double to, double relativeIntensity = 1.0) {
  return {Interval{from, to - from}, relativeIntensity};
}

// ---- the value of one spectrum for a range list

class SpectrumRangeValueTest : public testing::SpectrumStoreFixture {};

// The rule the table pins down: the intensities in a range are summed and, for a relative
// intensity above 0, divided by it. The smallest of these scaled sums is the value, but a scaled
// sum of 1.0 or less in one range turns the value into 0. The scaled sum of the first range is
// reported beside it, whether or not the value was silenced.
TEST_F(SpectrumRangeValueTest, SmallestScaledSumUnlessOneRangeHoldsNoMoreThanItsShare) {
  // One point per range: x 1, 2, 3, 4 with intensities 10, 3, 1, 0.4.
  const SpectrumSingle& spectrum = spectrumWithPoints({{1, 10.0}, {2, 3.0}, {3, 1.0}, {4, 0.4}});
  // Each range reaches 0.1 to either side of a whole x, so it holds exactly one point and its sum
  // is that point's intensity: 10, 3 and 1.
  const IsotopePeakExtension at1 = range(0.9, 1.1), at2 = range(1.9, 2.1), at3 = range(2.9, 3.1);
  struct Case {
    const char* what;
    std::vector<IsotopePeakExtension> ranges;
    double value;
    double firstRangeValue;
  };
  // Two rows traced: at1 gives 10 and the second range 3 / 0.5 = 6, so the smaller 6 is the value
  // while the first range still reports 10. With at1, at3, at2 the sums are 10, 1 and 3; the 1
  // silences the spectrum, and the 3 that follows must not bring it back.
  const Case cases[] = {
      {"one range", {at1}, 10.0, 10.0},
      {"scaled by the relative intensity", {range(0.9, 1.1, 0.5)}, 20.0, 20.0},
      {"relative intensity 0 leaves the sum", {range(0.9, 1.1, 0.0)}, 10.0, 10.0},
      {"negative relative intensity leaves the sum", {range(0.9, 1.1, -2.0)}, 10.0, 10.0},
      {"the smallest scaled sum", {at1, range(1.9, 2.1, 0.5)}, 6.0, 10.0},
      {"a scaled sum of exactly 1.0 silences", {at1, at3}, 0.0, 10.0},
      {"a sum below 1.0 silences, first range still recorded", {at1, range(3.9, 4.1)}, 0.0, 10.0},
      {"a silenced first range is recorded", {at3, at1}, 0.0, 1.0},
      {"a range without points", {at1, range(7.0, 8.0)}, 0.0, 10.0},
      {"later ranges after a silenced one", {at1, at3, at2}, 0.0, 10.0},
  };
  for (const Case& c : cases) {
    const SpectrumRangeValue value = spectrumRangeValue(spectrum, c.ranges);
    EXPECT_DOUBLE_EQ(value.value, c.value) << c.what;
    EXPECT_DOUBLE_EQ(value.firstRangeValue, c.firstRangeValue) << c.what;
  }
  // Without a range there is no smallest sum to take, and the value must come out as 0 instead of
  // some starting value of the search.
  EXPECT_EQ(spectrumRangeValue(spectrum, {}).value, 0.0) << "no ranges";
}

// ---- extraction over a synthetic run

// 41 spectra at 1.0, 1.125, ... 6.0 (exact binary fractions, so that window bounds compare
// exactly) on the grid 400.00 ... 402.49; one ion of charge 2 at m/z 400.5 (isotopes 1.0 and 0.6)
// eluting at 3.5.
class ExtractedChromatogramTest : public testing::SyntheticRunStoreTest {
protected:
  // Spectrum i starts at 1.0 + 0.125 * i, which is how the tests turn times into indexes: the apex
  // at 3.5 is spectrum 20, 2.5 is spectrum 12 and the last one, 40, starts at 6.0.
  static testing::SyntheticRunSpec runSpec() {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(41, 1.0, 0.125);
    spec.grid = {400.0, 0.01, 250};
    spec.ions = {{.mz = 400.5, .charge = 2, .isotopeIntensities = {1.0, 0.6}, .apexTime = 3.5, .timeSigma = 0.4}};
    return spec;
  }

  // The relative intensities 1.0 and 0.6 repeat those of the ion in runSpec(), so that both scaled
  // sums come out nearly equal at the apex. Changing one place without the other breaks the
  // comparison of the cluster value with the first isotope.
  static std::vector<IsotopePeakExtension> clusterRanges() {
    return {range(400.48, 400.52, 1.0), range(400.98, 401.03, 0.6)};
  }

  Chromatogram* savedRun() { return SyntheticRunStoreTest::savedRun(runSpec()).run; }

  // Goes through the free function, which orders and clamps the times and chooses between the
  // direct and the chunked path. Tests that need one particular path call RangeListExtraction
  // themselves.
  std::optional<ChromatographicDataPoints> extract(Chromatogram* run, std::span<const IsotopePeakExtension> ranges,
                                                   double t1, double t2, std::uint64_t steps = 1) {
    return chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*run, ranges, t1, t2, steps);
  }
};

// Values are compared exactly, not within a tolerance, because different ways of reading the same
// spectra have to add up the same points. Of the ranges only the number is compared, not their
// bounds.
void expectSamePoints(const ChromatographicDataPoints& a, const ChromatographicDataPoints& b, const std::string& what) {
  EXPECT_EQ(a.xValues, b.xValues) << what;
  EXPECT_EQ(a.yValues, b.yValues) << what;
  EXPECT_EQ(a.yMax, b.yMax) << what;
  EXPECT_EQ(a.hasSeparateFirstIsotope, b.hasSeparateFirstIsotope) << what;
  EXPECT_EQ(a.separateFirstIsotopeYValues, b.separateFirstIsotopeYValues) << what;
  EXPECT_EQ(a.xRanges.size(), b.xRanges.size()) << what;
}

TEST_F(ExtractedChromatogramTest, ClusterChromatogramFollowsTheElutionProfile) {
  Chromatogram* run = savedRun();
  const std::vector<IsotopePeakExtension> ranges = clusterRanges();
  const std::optional<ChromatographicDataPoints> points = extract(run, ranges, 0.0, 10.0);
  ASSERT_TRUE(points.has_value());
  ASSERT_EQ(points->xValues.size(), 41u);
  ASSERT_EQ(points->yValues.size(), 41u);
  ASSERT_EQ(points->firstIsotopeYValues().size(), 41u);
  EXPECT_DOUBLE_EQ(points->xValues.front(), 1.0);
  // (3.5 - 1.0) / 0.125 = 20, the index of the spectrum at the elution apex.
  const std::size_t apex = 20;
  EXPECT_EQ(points->xValues[apex], 3.5);
  EXPECT_EQ(points->yMax, points->yValues[apex]);
  EXPECT_NEAR(points->yMax, points->firstIsotopeYValues()[apex], 0.02 * points->yMax)
      << "both isotopes scaled to the cluster carry the same intensity";
  // The first spectrum lies 2.5 before the apex, which is 6.25 times the timeSigma of 0.4. So
  // little intensity is left there that the value is silenced, while the sum of the first range,
  // recorded without that cut, is still above 0.
  EXPECT_EQ(points->yValues.front(), 0.0) << "the second isotope holds no more than its share far from the apex";
  EXPECT_GT(points->firstIsotopeYValues().front(), 0.0) << "the first range is recorded at silenced spectra too";
  ASSERT_EQ(points->xRanges.size(), 2u);
  EXPECT_DOUBLE_EQ(points->xRanges[1].location, 400.98);

  const std::vector<IsotopePeakExtension> single{clusterRanges().front()};
  const std::optional<ChromatographicDataPoints> one = extract(run, single, 0.0, 10.0);
  ASSERT_TRUE(one.has_value());
  // Comparing the data pointers shows that a chromatogram of one range keeps no second array:
  // firstIsotopeYValues() hands out yValues itself.
  EXPECT_EQ(one->firstIsotopeYValues().data(), one->yValues.data()) << "one range: the very y values";
  ASSERT_EQ(one->yValues.size(), 41u);
  for (std::size_t i = 0; i < 41; ++i) {
    const double first = points->firstIsotopeYValues()[i];
    // The first range has relative intensity 1.0, so its recorded sum needs no rescaling.
    // Extracted alone, the same sum passes through the silencing cut: above 1.0 it stays,
    // otherwise the value is 0.
    EXPECT_EQ(one->yValues[i], first > 1.0 ? first : 0.0) << "the first range alone at " << points->xValues[i];
  }
}

// A run without a spectrum model of its own is read chunk by chunk in a private context of each
// read's own: a thousand such reads start no thread each.
TEST_F(ExtractedChromatogramTest, ChunkedReadsKeepTheThreadCountFlat) {
  const testing::SyntheticRun built = SyntheticRunStoreTest::savedRun(runSpec());
  ASSERT_NE(built.run, nullptr);
  // Taking the model away puts the run into the state this test is about; the run is built with a
  // model, which the peptide test further down relies on.
  built.run->setSpectrumModel(nullptr);
  const std::vector<IsotopePeakExtension> cluster = clusterRanges();
  // The last two arguments are the sampling step, 1, and the number of spectra in a chunk, 16.
  const RangeListExtraction chunked(*built.run, cluster, 1, 16);
  // Taken after the run was built and saved, so that threads started by that work are not counted
  // against the reads.
  const std::uint64_t startedBefore = WorkerThreads::threadsStartedInProcess();
  for (int i = 0; i < 1000; ++i) {
    Expected<ChromatographicDataPoints> points = chunked.chunkedPath(2.95, 3.3);
    ASSERT_TRUE(points.has_value()) << "extraction " << i << ": " << points.error().message();
    // The window 2.95 - 3.3 holds the spectra at 3.0, 3.125 and 3.25. Checking the count on every
    // pass makes sure that the loop really reads data and does not merely return early.
    ASSERT_EQ(points->xValues.size(), 3u) << "extraction " << i;
  }
  // The bound leaves room for a few threads that are started once and kept; one thread per read
  // would give a difference of 1000.
  EXPECT_LT(WorkerThreads::threadsStartedInProcess() - startedBefore, 10u);
}

TEST_F(ExtractedChromatogramTest, DirectAndChunkedPathsGiveTheSamePoints) {
  const testing::SyntheticRun built = SyntheticRunStoreTest::savedRun(runSpec());
  Chromatogram* run = built.run;
  ASSERT_NE(run, nullptr);
  const std::vector<IsotopePeakExtension> all = clusterRanges();
  EXPECT_EQ(RangeListExtraction(*run, all, 1).chunkedPath(0.0, 10.0)->xValues.size(), 41u);
  // This check has to stay ahead of the comparisons below, which read the same run by other ways.
  // Here only the chunked path has run, so a spectrum that is still a fault shows that this path
  // did not load it into the test's context.
  EXPECT_TRUE(built.spectra[5]->isFault()) << "the chunked path reads the spectra in a context of its own";

  const std::vector<IsotopePeakExtension> cluster = clusterRanges();
  const std::vector<IsotopePeakExtension> single{cluster.front()};
  struct Case {
    const char* what;
    std::span<const IsotopePeakExtension> ranges;
    double t1, t2;
    std::uint64_t steps;
  };
  // The bounds lie either outside the run on both sides or exactly on spectrum starts, because a
  // later bound between two spectra makes the paths differ by design. The window 1.5 - 4.25 runs
  // from spectrum 4 to spectrum 26, both included.
  const Case cases[] = {
      {"whole run, cluster", cluster, 0.0, 10.0, 1},
      {"whole run, one range", single, 0.0, 10.0, 1},
      {"window on spectrum starts", cluster, 1.5, 4.25, 1},
      {"every third spectrum", cluster, 0.0, 10.0, 3},
      {"every third, one range", single, 1.5, 4.25, 3},
      {"step beyond the window", single, 1.5, 4.25, 1000},
  };
  for (const Case& c : cases) {
    const RangeListExtraction direct(*run, c.ranges, c.steps);
    // Chunks of 4 split the whole run into several reads, whereas the default of 1000 takes all 41
    // spectra in one. A spectrum lost or doubled at a chunk border, or sampling that started anew
    // in each chunk, would show as a difference between them.
    const RangeListExtraction chunked(*run, c.ranges, c.steps, 4);
    const ChromatographicDataPoints expected = direct.directPath(c.t1, c.t2).value();
    expectSamePoints(chunked.chunkedPath(c.t1, c.t2).value(), expected, std::string(c.what) + ", chunks of 4");
    expectSamePoints(RangeListExtraction(*run, c.ranges, c.steps).chunkedPath(c.t1, c.t2).value(), expected,
                     std::string(c.what) + ", chunks of 1000");
  }
  EXPECT_TRUE(built.spectra[5]->caches().dataArray.empty()) << "the direct path leaves no spectrum holding its points";

  // Spectra the context does not hold are read from their stored rows, as the loaded ones give
  // them; one holding other points in memory is read as the object.
  const RangeListExtraction direct(*run, cluster, 1);
  const ChromatographicDataPoints loaded = direct.directPath(0.0, 10.0).value();
  // Turns the loaded spectra back into faults, so that the next extraction cannot take anything
  // from the objects and has to go to the stored rows.
  context().refreshAllObjects();
  expectSamePoints(direct.directPath(0.0, 10.0).value(), loaded, "spectra not loaded");
  EXPECT_TRUE(built.spectra[5]->isFault()) << "read from the rows, not loaded";
  {
    // The object covers the reads made while it is in scope, which is why both passes sit inside
    // this block: the second pass can only find the files by position if the first one ran in the
    // same stretch.
    const CheckedKeptFiles stretch;  // the files read on this thread, found by position the second time
    for (const char* time : {"first", "second"}) {
      SCOPED_TRACE(time);
      expectSamePoints(direct.directPath(0.0, 10.0).value(), loaded, "within a stretch of reads");
      expectSamePoints(RangeListExtraction(*run, single, 3).directPath(1.5, 4.25).value(),
                       RangeListExtraction(*run, single, 3).chunkedPath(1.5, 4.25).value(), "one range, steps 3");
    }
  }
  std::vector<XYPoint> doubled = built.spectra[12]->dataArray();
  for (XYPoint& point : doubled) point.y *= 2.0;
  // Puts points in memory that differ from those in the file. From here on a result shows which
  // source was used: doubled intensities mean the object, the old ones the file.
  built.spectra[12]->setDataArray(std::move(doubled));
  const ChromatographicDataPoints held = direct.directPath(0.0, 10.0).value();
  ASSERT_EQ(held.yValues.size(), loaded.yValues.size());
  // Guards the comparison below: a silenced value of 0 could stay 0 after doubling, and the test
  // could then not tell the two sources apart.
  EXPECT_GT(loaded.yValues[12], 0.0);
  EXPECT_EQ(held.yValues[12], spectrumRangeValue(*built.spectra[12], cluster).value);
  EXPECT_NE(held.yValues[12], loaded.yValues[12]) << "the points held in memory";
  // The neighbouring spectrum holds no changed points, so its value must stay as it was.
  EXPECT_EQ(held.yValues[11], loaded.yValues[11]);
  built.spectra[12]->setDataArray({});  // decoded from its file again

  // Both give what each spectrum answers from its own decoded points.
  for (const std::span<const IsotopePeakExtension> ranges : {std::span(cluster), std::span(single)}) {
    const ChromatographicDataPoints whole = RangeListExtraction(*run, ranges, 1).chunkedPath(0.0, 10.0).value();
    ASSERT_EQ(whole.yValues.size(), built.spectra.size());
    for (std::size_t i = 0; i < built.spectra.size(); ++i) {
      const SpectrumRangeValue value = spectrumRangeValue(*built.spectra[i], ranges);
      EXPECT_EQ(whole.yValues[i], value.value) << ranges.size() << " ranges, spectrum " << i;
      // With one range the first isotope values are the y values, which are silenced at 1.0 and
      // below, while firstRangeValue is not. A lone sum of 0.4 would be 0.4 in firstRangeValue but
      // 0 in the chromatogram, hence the two cases.
      EXPECT_EQ(whole.firstIsotopeYValues()[i], ranges.size() > 1 ? value.firstRangeValue : value.value)
          << ranges.size() << " ranges, spectrum " << i;
    }
    EXPECT_GT(whole.yMax, 0.0);
  }
}

// The chunked path takes the spectra with t1 <= start <= t2. The direct path goes from the first
// spectrum at or after t1 through the first one at or after t2, and falls back to the last
// spectrum of the run if there is none. It therefore gives at least one point on this run, even
// for a window that holds no spectrum.
TEST_F(ExtractedChromatogramTest, PathsDifferOnlyAtALaterBoundBetweenSpectra) {
  Chromatogram* run = savedRun();
  const std::vector<IsotopePeakExtension> ranges{clusterRanges().front()};
  struct Case {
    const char* what;
    double t1, t2;
    std::uint64_t steps;
    std::vector<double> direct, chunked;
  };
  // For 1.0 - 2.1 with steps 3 the direct path ends at spectrum 9, at 2.125, the first one at or
  // after 2.1. The sampled indexes are 0, 3, 6 and 9, so this extra spectrum is kept. For 1.0 -
  // 2.25 the walk ends at spectrum 10, which the step passes over, and both paths agree.
  const Case cases[] = {
      {"later bound between spectra", 1.0, 1.3, 1, {1.0, 1.125, 1.25, 1.375}, {1.0, 1.125, 1.25}},
      {"earlier bound between spectra", 1.05, 1.25, 1, {1.125, 1.25}, {1.125, 1.25}},
      {"steps 3, the spectrum after the bound off the grid", 1.0, 2.25, 3, {1.0, 1.375, 1.75, 2.125},
       {1.0, 1.375, 1.75, 2.125}},
      {"steps 3, the spectrum after the bound on the grid", 1.0, 2.1, 3, {1.0, 1.375, 1.75, 2.125},
       {1.0, 1.375, 1.75}},
      {"before the run", 0.0, 0.5, 1, {1.0}, {}},
      {"after the run", 7.0, 8.0, 1, {6.0}, {}},
      {"between two spectra", 1.13, 1.2, 1, {1.25}, {}},
  };
  for (const Case& c : cases) {
    const RangeListExtraction extraction(*run, ranges, c.steps);
    EXPECT_EQ(extraction.directPath(c.t1, c.t2).value().xValues, c.direct) << c.what << ", direct";
    EXPECT_EQ(extraction.chunkedPath(c.t1, c.t2).value().xValues, c.chunked) << c.what << ", chunked";
  }
}

TEST_F(ExtractedChromatogramTest, WindowsExpectedToHold2001SpectraOrMoreAreReadInChunks) {
  Chromatogram* run = savedRun();
  const std::vector<IsotopePeakExtension> ranges{clusterRanges().front()};
  // The expected number of spectra is the window length divided by this time step, here 200 / 0.1
  // = 2000. It is an estimate only: the run holds 41 spectra however small the step is set, so the
  // tests can force either path without a long run.
  run->setDeltaTimeMin(0.1);
  const RangeListExtraction extraction(*run, ranges, 1);
  EXPECT_FALSE(extraction.takesLongWindowPath(0.0, 200.0)) << "2000 expected spectra";
  EXPECT_TRUE(extraction.takesLongWindowPath(0.0, 200.1)) << "2001 expected spectra";
  // With 0.01 in place of the zero, 20 / 0.01 = 2000 stays on the direct path and 20.01 / 0.01 =
  // 2001 does not. Dividing by the zero itself would send both windows to the chunked path.
  run->setDeltaTimeMin(0.0);
  EXPECT_FALSE(extraction.takesLongWindowPath(0.0, 20.0)) << "0.01 without a time step";
  EXPECT_TRUE(extraction.takesLongWindowPath(0.0, 20.01));
  run->setDeltaTimeMin(std::nullopt);
  EXPECT_TRUE(extraction.takesLongWindowPath(0.0, 20.01)) << "0.01 for a missing time step";

  // The window 1.0 - 1.3 ends between spectra: the direct path takes 1.375, the chunked one does not.
  struct Case {
    const char* what;
    double t1;
    double deltaTimeMin;
    std::size_t points;
  };
  // The number of points reveals the path taken: 4 for the direct one, 3 for the chunked one. In
  // the last row -1000 becomes 0 and 1.3 / (1.3 / 2000) gives 2000, so the direct path is taken;
  // counting from -1000 would expect over a million spectra and choose chunks.
  const Case cases[] = {
      {"2000 expected: direct", 1.0, 0.3 / 2000, 4},
      {"2001 expected: chunked", 1.0, 0.3 / 2001, 3},
      {"a negative time is raised to 0 before the choice", -1000.0, 1.3 / 2000, 4},
  };
  for (const Case& c : cases) {
    run->setDeltaTimeMin(c.deltaTimeMin);
    const std::optional<ChromatographicDataPoints> points = extract(run, ranges, c.t1, 1.3);
    ASSERT_TRUE(points.has_value()) << c.what;
    EXPECT_EQ(points->xValues.size(), c.points) << c.what;
  }
}

TEST_F(ExtractedChromatogramTest, SeveralRangeListsGiveWhatEachGivesAlone) {
  Chromatogram* run = savedRun();
  const std::vector<IsotopePeakExtension> cluster = clusterRanges();
  // The empty list sits in the middle on purpose, so that a result shifted by one place would be
  // noticed. The last range lies at 401.5, where the ion has no isotope in the spec.
  const std::vector<MzRangeList> lists{cluster, {}, {cluster.front()}, {range(401.48, 401.52)}};
  // The window 0.5 - 5.3 is 4.8 long: a step of 0.3 / 2001 expects about 32000 spectra, one of
  // 0.125 only about 38. Since 5.3 lies between the spectra at 5.25 and 5.375, the two paths give
  // different last points at step 1, so a path chosen differently for the lists together and for
  // one alone would show.
  for (const double deltaTimeMin : {0.3 / 2001, 0.125}) {  // read in chunks, then directly
    run->setDeltaTimeMin(deltaTimeMin);
    for (const std::uint64_t steps : {1u, 3u}) {
      const std::string what = "time step " + std::to_string(deltaTimeMin) + ", steps " + std::to_string(steps);
      const std::vector<std::optional<ChromatographicDataPoints>> together =
          chromatographicDataPointsOfRangeListsFromTimeToTimeWithSamplingSteps(*run, lists, 0.5, 5.3, steps);
      ASSERT_EQ(together.size(), lists.size()) << what;
      // An empty list keeps its place in the answer as nullopt, so that result i belongs to list
      // i.
      EXPECT_FALSE(together[1].has_value()) << what << ": an empty list has no chromatogram";
      for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].empty()) continue;
        ASSERT_TRUE(together[i].has_value()) << what << ", list " << i;
        expectSamePoints(*together[i], extract(run, lists[i], 0.5, 5.3, steps).value(),
                         what + ", list " + std::to_string(i));
      }
    }
  }
  // The spans only refer to the ranges stored in lists, which must stay alive and unchanged while
  // they are used.
  const std::vector<std::span<const IsotopePeakExtension>> spans{lists[0], lists[2]};
  const std::vector<ChromatographicDataPoints> chunked =
      RangeListExtraction::chunkedPaths(*run, spans, 1, 0.0, 10.0).value();
  ASSERT_EQ(chunked.size(), 2u);
  expectSamePoints(chunked[0], RangeListExtraction(*run, lists[0], 1).chunkedPath(0.0, 10.0).value(), "cluster");
  expectSamePoints(chunked[1], RangeListExtraction(*run, lists[2], 1).chunkedPath(0.0, 10.0).value(), "one range");
  EXPECT_GT(chunked[1].yMax, 0.0);
}

// Windows read together answer what each answers alone: overlapping, disjoint, bounds between
// spectra or off the run, lists of one range and of several, and spectra that hold their points.
TEST_F(ExtractedChromatogramTest, WindowsReadTogetherGiveWhatEachGivesAlone) {
  const testing::SyntheticRun built = SyntheticRunStoreTest::savedRun(runSpec());
  Chromatogram* run = built.run;
  ASSERT_NE(run, nullptr);
  const std::vector<IsotopePeakExtension> cluster = clusterRanges();
  const std::vector<IsotopePeakExtension> first{cluster.front()};
  const std::vector<IsotopePeakExtension> second{range(401.48, 401.52)};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Besides ordinary windows the requests hold reversed bounds (3.5, 2.5), a negative time, an
  // empty list and a time that is no number. The last two have no chromatogram, and their
  // neighbours must be answered in the right places all the same.
  const std::vector<RangeListInTimeWindow> requests{
      {first, 3.0, 4.0},  {cluster, 3.5, 2.5},  {second, 1.3, 1.6}, {first, 5.1, 5.9},
      {cluster, 0.0, 0.5}, {first, 7.0, 8.0},   {second, 1.13, 1.2}, {{}, 3.0, 4.0},
      {first, nan, 4.0},  {cluster, -2.0, 1.25}, {second, 2.0, 5.0},
  };
  // The expectation is not written out but taken from a separate extraction of each request, so
  // the same check serves for every state the run is put in below. A failed ASSERT leaves only
  // this lambda; the test goes on with the next state.
  const auto expectAsAlone = [&](const std::string& what) {
    const std::vector<std::optional<ChromatographicDataPoints>> together =
        chromatographicDataPointsInTimeWindows(*run, requests);
    ASSERT_EQ(together.size(), requests.size()) << what;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const std::optional<ChromatographicDataPoints> alone = extract(run, requests[i].ranges, requests[i].t1, requests[i].t2);
      ASSERT_EQ(together[i].has_value(), alone.has_value()) << what << ", request " << i;
      if (alone) expectSamePoints(*together[i], *alone, what + ", request " + std::to_string(i));
    }
  };
  expectAsAlone("from the files");
  EXPECT_TRUE(built.spectra[20]->caches().dataArray.empty()) << "no spectrum is left holding its points";

  (void)spectrumRangeValue(*built.spectra[20], cluster);
  // The spectrumRangeValue() call has decoded the points and left them in the spectrum's cache.
  // Without that the next comparison would only repeat the one made from the files.
  ASSERT_FALSE(built.spectra[20]->caches().dataArray.empty());
  expectAsAlone("a spectrum holding its points");
  // Now the requests no longer share one path: 3.0 - 4.0 expects 6670 spectra and is read in
  // chunks, while 1.13 - 1.2 expects about 467 and is read directly. The answers still have to
  // stand in the order of the requests.
  run->setDeltaTimeMin(0.3 / 2001);
  expectAsAlone("windows longer than 0.3 read in chunks");
}

TEST_F(ExtractedChromatogramTest, WindowsReadTogetherWithASpectrumThatCannotBeReadAreReadAlone) {
  const testing::SyntheticRun built = SyntheticRunStoreTest::savedRun(runSpec());
  ASSERT_NE(built.run, nullptr);
  testing::damageDataFile(*built.spectra[20]);  // at 3.5
  const std::vector<IsotopePeakExtension> ranges{clusterRanges().front()};
  // Only the middle window covers 3.5, where the damaged spectrum starts; the others end well
  // before it or begin after it.
  const std::vector<RangeListInTimeWindow> requests{{ranges, 1.0, 2.0}, {ranges, 3.0, 4.0}, {ranges, 4.0, 5.0}};
  const std::vector<std::optional<ChromatographicDataPoints>> together =
      chromatographicDataPointsInTimeWindows(*built.run, requests);
  ASSERT_EQ(together.size(), 3u);
  EXPECT_FALSE(together[1].has_value()) << "the window over the damaged file";
  for (const std::size_t i : {0u, 2u}) {
    ASSERT_TRUE(together[i].has_value()) << i;
    expectSamePoints(*together[i], extract(built.run, ranges, requests[i].t1, requests[i].t2).value(),
                     "window " + std::to_string(i));
  }
  // directPaths() gives one answer for all its windows, so 1.0 - 2.0 is lost together with 3.0 -
  // 4.0. Keeping the intact windows, as checked above, is the work of
  // chromatographicDataPointsInTimeWindows().
  EXPECT_FALSE(RangeListExtraction::directPaths(*built.run, {{{ranges, 1.0, 2.0}, {ranges, 3.0, 4.0}}}).has_value())
      << "read together, the damaged file fails them all";
}

TEST_F(ExtractedChromatogramTest, BadInputGivesAnEmptyResult) {
  Chromatogram* run = savedRun();
  const std::vector<IsotopePeakExtension> ranges = clusterRanges();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An empty optional means that the question itself cannot be answered. It is kept apart from a
  // chromatogram with no points, which is the answer for a run without spectra below.
  EXPECT_EQ(extract(run, {}, 0.0, 10.0), std::nullopt) << "empty range list";
  EXPECT_EQ(extract(run, ranges, nan, 10.0), std::nullopt) << "a time that is no number";

  const std::optional<ChromatographicDataPoints> reversed = extract(run, ranges, 10.0, -3.0, 0);
  ASSERT_TRUE(reversed.has_value());
  EXPECT_EQ(reversed->xValues.size(), 41u) << "bounds in either order, negative raised to 0, steps 0 as 1";

  const std::optional<ChromatographicDataPoints> noSpectra = extract(newRun(), ranges, 0.0, 10.0);
  ASSERT_TRUE(noSpectra.has_value()) << "a run without spectra gives empty points, not nothing";
  EXPECT_TRUE(noSpectra->xValues.empty());
  EXPECT_TRUE(noSpectra->yValues.empty());
  EXPECT_TRUE(noSpectra->firstIsotopeYValues().empty());
  EXPECT_EQ(noSpectra->yMax, 0.0);
  EXPECT_EQ(noSpectra->xRanges.size(), 2u);

  // This is the largest 64-bit value, and adding even 1 to it wraps round to 0. Sampling must end
  // after the first spectrum and not come back to an earlier position through such a wrap.
  const std::optional<ChromatographicDataPoints> huge = extract(run, ranges, 0.0, 10.0, ~std::uint64_t{0});
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(huge->xValues.size(), 1u) << "the largest step keeps the first spectrum";
}

// ---- reads that fail

// Whichever single read of the store fails, either path answers an error or, when the failed read
// was not one of its own, the whole window: never a chromatogram of fewer spectra.
TEST_F(ExtractedChromatogramTest, AReadThatFailsIsAnErrorNeverAShorterChromatogram) {
  Chromatogram* run = savedRun();
  ASSERT_NE(run, nullptr);
  const std::vector<IsotopePeakExtension> ranges = clusterRanges();
  PersistentStore& store = *delegate_.persistentStoreCoordinator()->persistentStore();
  for (const bool chunked : {false, true}) {
    std::size_t failures = 0;
    // Objects already loaded would need no read from the store. Turning them into faults before
    // each extraction makes sure there are reads that can fail.
    context().refreshAllObjects();
    const RangeListExtraction unfailed(*run, ranges, 1, 4);
    const Expected<ChromatographicDataPoints> whole =
        chunked ? unfailed.chunkedPath(0.0, 10.0) : unfailed.directPath(0.0, 10.0);
    ASSERT_TRUE(whole.has_value()) << whole.error().description();
    // Each pass lets exactly one read fail, chosen by its position counted from 0. The loop may go
    // past the number of reads a path makes; such a pass fails nothing and is handled by the first
    // branch below.
    for (std::size_t failing = 0; failing < 14; ++failing) {
      context().refreshAllObjects();
      const std::string what = std::string(chunked ? "chunked" : "direct") + ", read " + std::to_string(failing);
      // Declared inside the loop so that every pass has its own failing position and its own count
      // of failed reads.
      testing::FailingStoreReads reads(store, [failing](std::size_t read) { return read == failing; });
      const RangeListExtraction extraction(*run, ranges, 1, 4);
      Expected<ChromatographicDataPoints> points =
          chunked ? extraction.chunkedPath(0.0, 10.0) : extraction.directPath(0.0, 10.0);
      if (reads.readsFailed() == 0) {
        ASSERT_TRUE(points.has_value()) << what << ": " << points.error().description();
        EXPECT_EQ(points->xValues.size(), 41u) << what;
        continue;
      }
      ++failures;
      // An error is an accepted outcome and needs no check. If there are points in spite of the
      // failed read, they must equal the whole chromatogram, as a shorter one would look like a
      // valid result to the caller.
      if (points.has_value()) {
        // A read that failed outside the extraction's own and was made again gives the same answer.
        EXPECT_EQ(points->xValues, whole->xValues) << what;
        EXPECT_EQ(points->yValues, whole->yValues) << what;
      }
    }
    // The direct path loads the spectra it walks in batches, so it makes few reads.
    EXPECT_GE(failures, 1u) << (chunked ? "chunked" : "direct") << ": its reads were made to fail";
  }
}

// One unreadable spectrum among 41 fails the whole extraction on both paths, instead of being left
// out or counted as 0.
TEST_F(ExtractedChromatogramTest, ASpectrumWhoseDataCannotBeReadFailsTheExtraction) {
  const testing::SyntheticRun built = SyntheticRunStoreTest::savedRun(runSpec());
  ASSERT_NE(built.run, nullptr);
  testing::damageDataFile(*built.spectra[20]);
  const std::vector<IsotopePeakExtension> ranges = clusterRanges();
  const RangeListExtraction extraction(*built.run, ranges, 1, 4);
  EXPECT_FALSE(extraction.directPath(0.0, 10.0).has_value());
  {
    const CheckedKeptFiles stretch;
    EXPECT_FALSE(extraction.directPath(0.0, 10.0).has_value()) << "read on the calling thread";
  }
  EXPECT_FALSE(extraction.chunkedPath(0.0, 10.0).has_value());
  // The second list is a view of the first range of the same vector, so two lists of different
  // length are read over the damaged spectrum.
  const std::vector<std::span<const IsotopePeakExtension>> lists{ranges, std::span(ranges).first(1)};
  EXPECT_FALSE(RangeListExtraction::chunkedPaths(*built.run, lists, 1, 0.0, 10.0).has_value()) << "several lists";
  context().refreshAllObjects();
  EXPECT_EQ(extract(built.run, ranges, 0.0, 10.0), std::nullopt);
  // The optional returned by the free function cannot carry a reason. The context keeps the error
  // instead, and its description names the run by its object URI so that the failure can be traced
  // to it.
  ASSERT_TRUE(context().lastReadError().has_value());
  EXPECT_NE(context().lastReadError()->description().find(built.run->objectID().uriRepresentation()),
            std::string::npos)
      << context().lastReadError()->description();
}

// ---- peptide chromatograms

TEST_F(ExtractedChromatogramTest, PeptideChromatogramExtractsThePredictedIsotopes) {
  const double mass = 1200.0;
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(21, 1.0, 0.1);
  spec.ions = {testing::peptideIon(mass, 2, 2.0, 0.3, 1000.0)};
  // The grid starts 0.5 below the ion and spans about 800 * 0.005 = 4 in m/z. At charge 2 a shift
  // of 4 Da is 2 in m/z, so the labelled peptide asked for below still lies on the grid.
  spec.grid = {spec.ions[0].mz - 0.5, 0.005, 800};
  spec.mzSigma = 0.004;
  Chromatogram* run = SyntheticRunStoreTest::savedRun(spec).run;
  ASSERT_NE(run, nullptr);

  const std::optional<ChromatographicDataPoints> points =
      peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(*run, mass, 2, 0.0, 5.0, 1);
  ASSERT_TRUE(points.has_value());
  ASSERT_GE(points->xRanges.size(), 2u);
  // A range stores its start and length, so its middle is location + length / 2.
  EXPECT_NEAR(points->xRanges.front().location + points->xRanges.front().length / 2, spec.ions[0].mz, 0.01)
      << "the first range lies on the first isotope";
  ASSERT_EQ(points->xValues.size(), 21u);
  // Spectrum 10 starts at 1.0 + 10 * 0.1 = 2.0, the apex time given to peptideIon().
  EXPECT_EQ(points->yMax, points->yValues[10]) << "the apex at 2.0";
  EXPECT_GT(points->yMax, 0.0);

  const std::optional<ChromatographicDataPoints> labelled =
      peptideChromatogramDataPointsForMassChargeStateDegreeOf18OLabelFromTimeToTimeWithSamplingSteps(*run, mass, 2, 1.0,
                                                                                                     0.0, 5.0, 1);
  ASSERT_TRUE(labelled.has_value());
  EXPECT_NE(labelled->xRanges.size(), 0u);
  EXPECT_NE(labelled->xRanges.front().location, points->xRanges.front().location)
      << "a fully labelled peptide has its most intense isotopes 4 Da up";

  struct Case {
    const char* what;
    double mass;
    std::int64_t charge;
  };
  // Mass and charge both have to be above 0 and the mass has to be a number; otherwise the answer
  // is nullopt, although the run itself is fit for extraction.
  const Case refused[] = {{"mass 0", 0.0, 2},         {"negative mass", -5.0, 2}, {"charge 0", mass, 0},
                          {"negative charge", mass, -1}, {"mass no number", std::nan(""), 2}};
  for (const Case& c : refused)
    EXPECT_EQ(peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(*run, c.mass, c.charge,
                                                                                             0.0, 5.0, 1),
              std::nullopt)
        << c.what;
  // An m/z below the start of the run's m/z grid has no model peak: the model answers an error.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(*run, 50.0, 1, 0.0, 5.0, 1),
            std::nullopt);
  // Reading the captured text also ends the capture, so it has to come after the call whose
  // message is wanted and before anything else that should reach stderr.
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("Error when generating a peptide chromatogram."), std::string::npos) << logged;
  // Comes last because the calls above need the model to predict isotopes. Mass and charge are the
  // valid ones used at the start, so only the absent model can be the cause of the empty answer.
  run->setSpectrumModel(nullptr);
  EXPECT_EQ(peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(*run, mass, 2, 0.0, 5.0, 1),
            std::nullopt)
      << "a run without spectrum model";
}

}  // namespace
}  // namespace tessivane
