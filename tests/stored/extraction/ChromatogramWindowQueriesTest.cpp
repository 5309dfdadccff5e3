// Tests of the queries of a rectangle of a run (time window x m/z window) and the summed spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/BlockOperation.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/extraction/SummingLimits.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticRunSpec;

// A spectrum given point by point.
struct HandSpectrum {
  // Used for both the start and the end time of the stored spectrum, so a hand-made spectrum is a
  // single instant.
  double time = 0.0;
  std::vector<XYPoint> points;
};

// Fixture for the rectangle queries. A test builds a run, either synthetic from a spec or by hand
// point by point, asks a query, and compares the answer with values worked out from the single
// spectra. The helpers at the end serve the tests of failing writes and of the spectra that a
// query leaves in the context.
class WindowQueriesTest : public testing::SyntheticRunStoreTest {
protected:
  // Spectra at 0, 1, ..., 9 of one ion at 401.0 eluting at 4.0, on the grid 400.00 + 0.01 i.
  SyntheticRunSpec tenSpectraOfOneIon() {
    // With these start times a spectrum's index equals its time, so the tests can take spectra[4]
    // for the spectrum at 4.0.
    SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(10, 0.0, 1.0);
    spec.ions = {{.mz = 401.0, .apexTime = 4.0, .timeSigma = 1.5}};
    return spec;
  }

  // A saved, linked run of the given spectra on the grid 400.00 + 0.01 i. With runModel the run
  // holds the grid's model; without, the run has no model and each spectrum holds its own.
  Chromatogram* handMadeRun(const std::vector<HandSpectrum>& spectra, bool runModel = true) {
    // The default grid supplies the model for both variants, so a run with a model and one without
    // hold points at the same m/z values and differ just in where the model is kept.
    const testing::MzGrid grid;
    Chromatogram* run = newRun();
    run->setChromatogramName("Hand made");
    if (runModel) run->setSpectrumModel(grid.spectrumModel());
    Expected<std::string> folder = library().createDataFolderForChromatogramWithBaseName("Hand made");
    // EXPECT instead of ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a pointer. The value_or("") below lets the function run on
    // after the failure is recorded.
    EXPECT_TRUE(folder.has_value());
    run->setDataFolderRelativePath(folder.value_or(""));
    for (std::size_t i = 0; i < spectra.size(); ++i) {
      auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
      spectrum->setStartX2(spectra[i].time);
      spectrum->setEndX2(spectra[i].time);
      spectrum->setPolarity(true);
      spectrum->setCentroided(false);
      spectrum->setChromatogramNative(run);
      // Without a model on the run, this one on the spectrum is what the uncertainty at an m/z
      // comes from.
      if (!runModel) spectrum->setMySpectrumModel(grid.spectrumModel());
      // The import takes two parallel vectors, so x[k] and y[k] must stay the halves of the same
      // point.
      std::vector<double> x, y;
      for (const XYPoint& point : spectra[i].points) {
        x.push_back(point.x);
        y.push_back(point.y);
      }
      // The index in the file name keeps the spectra of one run from writing over each other's
      // file.
      Expected<void> written = spectrum->importPointsWithXValuesYValuesToRelativeFilePath(
          x, y, folder.value_or("") + "/acquired/hand-" + std::to_string(i));
      // The streamed text is evaluated only when the expectation fails, so error() is not asked of
      // a successful result.
      EXPECT_TRUE(written.has_value()) << written.error().description();
    }
    // The spectra are inserted, given their points and saved before the serial links are generated
    // from them; the second save then stores the links.
    save();
    generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
    save();
    return run;
  }

  // What the window's spectra hold between xmin and xmax, summed per grid m/z (rounded to 1e-6).
  static std::map<long long, double> summedByHand(const std::vector<Spectrum*>& window, double xmin, double xmax) {
    // Whole-number keys let values that differ in their last bits meet: 400.02 and 400.02 plus a
    // rounding error both become 400020000. A plain double key would split them into two entries.
    std::map<long long, double> sums;
    // Adds in the order of the given vector. The test that compares sums to the bit relies on
    // this, so the window must be passed in time order.
    for (const Spectrum* spectrum : window)
      for (const XYPoint& point : dataArrayBetweenXAndX(*spectrum, xmin, xmax))
        sums[std::llround(point.x * 1e6)] += point.y;
    return sums;
  }

  static std::map<long long, double> keyed(const SummedSpectrumData& data) {
    // Assigns where summedByHand adds: the query should return an m/z once. If it returned two
    // values with the same key, the later would replace the earlier and the map would come out
    // smaller than expected, which the size checks in the tests notice.
    std::map<long long, double> sums;
    for (std::size_t i = 0; i < data.xValues.size(); ++i) sums[std::llround(data.xValues[i] * 1e6)] = data.yValues[i];
    return sums;
  }

  // Replaces the run's "derived" folder by a plain file, so that nothing can be written there.
  void blockDerivedFolder(Chromatogram& run) {
    Expected<std::string> derived = library().relativePathForSpectrumFolderOfChromatogram(run, false);
    // A fatal failure here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(derived.has_value());
    Expected<fs::path> location = library().URLForRelativePath(*derived);
    ASSERT_TRUE(location.has_value());
    // The folder has to go first, since a file cannot be opened for writing under the name of an
    // existing directory. The parent is created next because ofstream does not make missing
    // directories.
    fs::remove_all(*location);
    fs::create_directories(location->parent_path());
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(*location) << "not a folder";
  }

  // Inserted spectra that are not deleted again.
  std::size_t insertedSpectra() {
    // Counts what has been inserted since the last save. The tests save their run first, so its
    // own spectra do not count and the number is what the query itself added.
    std::size_t count = 0;
    for (ManagedObject* object : context().insertedObjects())
      if (dynamic_cast<Spectrum*>(object) != nullptr && !object->isDeleted()) ++count;
    return count;
  }
};

// Both ranges are given with the larger bound first, so this also covers the ordering of the
// bounds. The apex at 401.0 and 4.0 lies inside, and its time is compared exactly because it is a
// whole number taken from the start times.
TEST_F(WindowQueriesTest, MostIntensePointOfTheRectangleWithItsSpectrumsTime) {
  const SyntheticRunSpec spec = tenSpectraOfOneIon();
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);

  const ChromatographicDataPoint best = intensityMaxfromXToXBetweenTimeAndTime(*run, 401.05, 400.95, 6.0, 1.0);
  EXPECT_NEAR(best.xValue(), 401.0, 1e-9);
  EXPECT_NEAR(best.yValue(), testing::syntheticIntensity(spec, 401.0, 4.0), 1e-3);
  EXPECT_EQ(best.timeValue(), 4.0);

  // Away from the ion only the baseline is left; beyond the grid there are no points at all.
  const ChromatographicDataPoint none = intensityMaxfromXToXBetweenTimeAndTime(*run, 500.0, 510.0, 0.0, 9.0);
  // A point of all zeros is the answer for nothing found, so a caller cannot tell it by the time
  // alone: 0.0 is also the time of the run's first spectrum.
  EXPECT_EQ(none.xValue(), 0.0);
  EXPECT_EQ(none.yValue(), 0.0);
  EXPECT_EQ(none.timeValue(), 0.0);
}

TEST_F(WindowQueriesTest, EqualMaximaGiveTheEarlierSpectrum) {
  SyntheticRunSpec spec = tenSpectraOfOneIon();
  // Both spectra are 0.5 away from the apex and so reach the same height. The expected time of 4.0
  // means that a later spectrum replaces the best one only when it is strictly higher.
  spec.ions[0].apexTime = 4.5;  // halfway between the spectra at 4 and 5
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(intensityMaxfromXToXBetweenTimeAndTime(*run, 400.9, 401.1, 0.0, 9.0).timeValue(), 4.0);
}

TEST_F(WindowQueriesTest, LargestIntensityOfTheRectangle) {
  const SyntheticRunSpec spec = tenSpectraOfOneIon();
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  EXPECT_NEAR(yMaxFromXToXBetweenTimeAndTime(*run, 400.9, 401.1, 0.0, 9.0),
              testing::syntheticIntensity(spec, 401.0, 4.0), 1e-3);
  // A time range between two spectra holds the one at or after its lower time.
  EXPECT_NEAR(yMaxFromXToXBetweenTimeAndTime(*run, 400.9, 401.1, 6.2, 6.8),
              testing::syntheticIntensity(spec, 401.0, 7.0), 1e-3);
  EXPECT_EQ(yMaxFromXToXBetweenTimeAndTime(*run, 500.0, 510.0, 0.0, 9.0), 0.0) << "no points: never below 0";
}

// The run has an axis model but no spectra, so the empty time window, not a missing model, decides
// the results. The two summed-spectrum queries must report success with no points, not an error.
TEST_F(WindowQueriesTest, EmptyWindowsGiveEmptyResults) {
  Chromatogram* run = newRun();
  run->setSpectrumModel(testing::MzGrid{}.spectrumModel());
  save();
  EXPECT_EQ(intensityMaxfromXToXBetweenTimeAndTime(*run, 400.0, 401.0, 0.0, 9.0).timeValue(), 0.0);
  EXPECT_EQ(yMaxFromXToXBetweenTimeAndTime(*run, 400.0, 401.0, 0.0, 9.0), 0.0);
  EXPECT_EQ(ySumFromXToXBetweenTimeAndTimeForOperation(*run, 400.0, 401.0, 0.0, 9.0, nullptr), 0.0);
  Expected<SummedSpectrumData> summed = dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 0, 9, 400, 401);
  ASSERT_TRUE(summed.has_value());
  EXPECT_TRUE(summed->xValues.empty());
  Expected<std::vector<XYPoint>> points = spectrumDataFromTimeFromTimeToTimeBetweenXAndX(*run, 0, 9, 400, 401);
  ASSERT_TRUE(points.has_value());
  EXPECT_TRUE(points->empty());
}

TEST_F(WindowQueriesTest, SumOfTheRectangleAndItsCancellation) {
  const SyntheticRunSpec spec = tenSpectraOfOneIon();
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  // The expected sum is taken spectrum by spectrum from index 2 to 6, which are the times 2.0 to
  // 6.0 with both ends included.
  double expected = 0.0;
  for (std::size_t i = 2; i <= 6; ++i) expected += ySumBetweenXAndX(*built.spectra[i], 400.95, 401.05);

  EXPECT_NEAR(ySumFromXToXBetweenTimeAndTimeForOperation(*built.run, 401.05, 400.95, 6.0, 2.0, nullptr), expected,
              1e-9);
  // An operation that is present but not cancelled must not change the sum.
  BlockOperation running;
  EXPECT_NEAR(ySumFromXToXBetweenTimeAndTimeForOperation(*built.run, 400.95, 401.05, 2.0, 6.0, &running), expected,
              1e-9);
  BlockOperation cancelled;
  // Cancelled before the query starts. The answer is 0 and not a partial sum, so a caller has to
  // look at the operation to tell a cancelled query from an empty rectangle.
  cancelled.cancel();
  EXPECT_EQ(ySumFromXToXBetweenTimeAndTimeForOperation(*built.run, 400.95, 401.05, 2.0, 6.0, &cancelled), 0.0);
  // Times beyond the run give the window of its last spectrum.
  EXPECT_NEAR(ySumFromXToXBetweenTimeAndTimeForOperation(*built.run, 400.95, 401.05, 50.0, 60.0, nullptr),
              ySumBetweenXAndX(*built.spectra[9], 400.95, 401.05), 1e-9);
}

// 25 spectra make one full batch of twenty, indexes 0 to 19, and a rest of five, 20 to 24. The
// checks at 0, 19 and 20 therefore stand at both ends of the released batch and at the start of
// the rest.
TEST_F(WindowQueriesTest, SumWithAnOperationReleasesTheSpectraReadEveryTwentySpectra) {
  SyntheticRunSpec spec = tenSpectraOfOneIon();
  spec.startTimes = testing::evenStartTimes(25, 0.0, 1.0);
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  // Runs first and without an operation, which leaves the points decoded. The faults seen after
  // the second query can then only come from that query's release.
  const double plain = ySumFromXToXBetweenTimeAndTimeForOperation(*built.run, 400.9, 401.1, 0.0, 24.0, nullptr);
  EXPECT_FALSE(built.spectra.front()->isFault()) << "without an operation nothing is released";

  BlockOperation operation;
  EXPECT_NEAR(ySumFromXToXBetweenTimeAndTimeForOperation(*built.run, 400.9, 401.1, 0.0, 24.0, &operation), plain, 1e-9);
  EXPECT_TRUE(built.spectra.front()->isFault()) << "the first batch is released";
  EXPECT_TRUE(built.spectra[19]->isFault());
  EXPECT_FALSE(built.spectra[20]->isFault()) << "the last batch is read after the release";
}

TEST_F(WindowQueriesTest, TheSumOfALongWindowReadFromTheFilesIsTheSumOfItsSpectraInTurn) {
  SyntheticRunSpec spec = tenSpectraOfOneIon();
  // Start times run from 0 to 14.95 in steps of 0.05, so the window from 1.0 to 13.0 holds about
  // 240 spectra.
  spec.startTimes = testing::evenStartTimes(300, 0.0, 0.05);
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  struct Case {
    const char* what;
    double x1;
    double x2;
  };
  // The three ranges cover a cut through the points, a range wider than the grid at both ends, and
  // one that lies beyond it.
  const Case cases[] = {{"part of every spectrum", 400.95, 401.05},
                        {"every spectrum whole", 0.0, 10000.0},
                        {"no spectrum", 500.0, 600.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Spectra without decoded points are read from their files, hundreds at a time.
    context().refreshAllObjects();
    BlockOperation running;
    // Has to run before the loop below: ySumBetweenXAndX works on the single spectra and may leave
    // them decoded, and then the query would no longer read from the files. The refresh at the top
    // of the loop undoes this for the next case.
    const double read = ySumFromXToXBetweenTimeAndTimeForOperation(*built.run, c.x1, c.x2, 1.0, 13.0, &running);
    double inTurn = 0.0;
    for (Spectrum* spectrum : spectrumWindowFromTimeToTime(*built.run, 1.0, 13.0))
      inTurn += ySumBetweenXAndX(*spectrum, c.x1, c.x2);
    // The tolerance is relative for large sums and falls back to an absolute 1e-9 when the sum is
    // below 1, so the case without points does not demand a tolerance of zero.
    EXPECT_NEAR(read, inTurn, 1e-9 * std::max(1.0, std::abs(inTurn)));
    // Guards against a comparison of two zeros: the ranges that hold points must give a positive
    // sum.
    if (c.x1 == 500.0) {
      EXPECT_EQ(read, 0.0);
    } else {
      EXPECT_GT(read, 0.0);
    }
  }
  // The window of identifiers and the window of objects must pick the same number of spectra for
  // the same times; a time that is not a number picks none.
  EXPECT_EQ(spectrumIDWindowFromTimeToTime(*built.run, 1.0, 13.0).size(),
            spectrumWindowFromTimeToTime(*built.run, 1.0, 13.0).size());
  EXPECT_TRUE(spectrumIDWindowFromTimeToTime(*built.run, std::nan(""), 13.0).empty());
}

TEST_F(WindowQueriesTest, SummedSpectrumOnTheRunsGrid) {
  // Three spectra; the window 1.0-2.0 holds the last two. Points on the grid 400.00 + 0.01 i.
  Chromatogram* run = handMadeRun({{0.0, {{400.02, 50}, {400.05, 60}}},
                                   {1.0, {{400.01, 5}, {400.02, 7}, {400.05, 1}, {400.07, 2}}},
                                   {2.0, {{400.02, 3}, {400.04, 11}, {400.10, 4}}}});
  // Times and m/z bounds are both given in reverse; the call further down gives the same rectangle
  // in rising order.
  Expected<SummedSpectrumData> summed = dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 2.0, 1.0, 400.05, 400.015);
  ASSERT_TRUE(summed.has_value()) << summed.error().description();
  const std::vector<double> expectedX = {400.02, 400.04, 400.05};  // 400.03 received nothing
  const std::vector<double> expectedY = {10, 11, 1};
  // Fatal, since the loop below indexes the result by the expected size.
  ASSERT_EQ(summed->xValues.size(), expectedX.size());
  for (std::size_t i = 0; i < expectedX.size(); ++i) {
    EXPECT_NEAR(summed->xValues[i], expectedX[i], 1e-9) << i;
    // Exact comparison works because the sums are small whole numbers, which a double holds
    // without rounding.
    EXPECT_EQ(summed->yValues[i], expectedY[i]) << i;
  }
  EXPECT_NEAR(summed->xValues.back(), 400.05, 1e-9) << "a point at the upper bound falls into the last cell";

  Expected<std::vector<XYPoint>> points =
      spectrumDataFromTimeFromTimeToTimeBetweenXAndX(*run, 1.0, 2.0, 400.015, 400.05);
  ASSERT_TRUE(points.has_value());
  ASSERT_EQ(points->size(), expectedX.size());
  EXPECT_NEAR((*points)[1].x, 400.04, 1e-9);
  EXPECT_EQ((*points)[1].y, 11.0);
}

TEST_F(WindowQueriesTest, SummedSpectrumOfAWindowMatchesItsSpectra) {
  const SyntheticRunSpec spec = tenSpectraOfOneIon();
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  Expected<SummedSpectrumData> summed =
      dataPointsFromTimeFromTimeToTimeBetweenXAndX(*built.run, 3.0, 5.0, 400.9, 401.1);
  ASSERT_TRUE(summed.has_value());
  // Indexes equal times here, so spectra 3, 4 and 5 are the window 3.0-5.0.
  const std::map<long long, double> expected =
      summedByHand({built.spectra[3], built.spectra[4], built.spectra[5]}, 400.9, 401.1);
  const std::map<long long, double> actual = keyed(*summed);
  // Equal sizes show that the query returns no additional m/z, and the lookup below throws if an
  // expected one is absent. Together they show that both hold the same m/z values.
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [x, y] : expected) EXPECT_NEAR(actual.at(x), y, 1e-9) << x;
}

TEST_F(WindowQueriesTest, SummedSpectrumOfAWindowReadInSlicesAddsEachCellInWindowOrder) {
  // 150 spectra, read from their files in several parallel slices.
  SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(150, 0.0, 0.1);
  // 300 points from 400.00 to 402.99.
  spec.grid = {400.0, 0.01, 300};
  spec.ions = {{.mz = 400.5, .apexTime = 5.0, .timeSigma = 3.0},
               {.mz = 402.5, .charge = 2, .isotopeIntensities = {1.0, 0.5}, .apexTime = 9.0, .timeSigma = 2.0}};
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  // 140 spectra from 0.3 to 14.2, and 5 from 0.3 to 0.7: too few for the grid to remember the
  // cells of their grid indexes.
  const std::vector<Spectrum*> window(built.spectra.begin() + 3, built.spectra.begin() + 143);
  const std::vector<Spectrum*> fewSpectra(built.spectra.begin() + 3, built.spectra.begin() + 8);
  // A window inside the spectra's m/z range, and one beyond it at both ends; on one thread and on
  // several, the sums the same to the bit.
  for (const std::int64_t threads : {1, 3, 8}) {
    delegate_.setMaximumNumberOfThreads(threads);
    // 399.996 and 402.994 each lie 0.004 outside the grid's ends, less than half a cell, so a
    // bound that rounds to the nearest cell still lands on the first or last one.
    for (const auto& [xmin, xmax, tmax] : {std::tuple{400.2, 402.6, 14.25}, std::tuple{399.996, 402.994, 14.25},
                                           std::tuple{399.996, 402.994, 0.75}}) {
      context().refreshAllObjects();  // every spectrum read from its file
      Expected<SummedSpectrumData> summed =
          dataPointsFromTimeFromTimeToTimeBetweenXAndX(*built.run, 0.25, tmax, xmin, xmax);
      ASSERT_TRUE(summed.has_value()) << summed.error().description();
      // Decodes the spectra of the window, which is why the refresh has to be repeated for each
      // combination of threads and bounds.
      const std::map<long long, double> expected = summedByHand(tmax > 1.0 ? window : fewSpectra, xmin, xmax);
      const std::map<long long, double> actual = keyed(*summed);
      ASSERT_EQ(actual.size(), expected.size()) << xmin << " on " << threads;
      // Floating-point addition depends on the order, so equality to the bit holds only if each
      // cell receives its spectra in the order summedByHand walks them. A tolerance here would
      // hide slices that were merged out of order.
      for (const auto& [x, y] : expected)
        EXPECT_EQ(actual.at(x), y) << x << " on " << threads << ": the same sum, added in the same order";
    }
  }
}

TEST_F(WindowQueriesTest, SummedSpectrumWithoutAxisModelStepsByTheSpectrumsUncertainty) {
  // The run has no model: cells are uncertainty-wide steps from the lower m/z bound.
  Chromatogram* run = handMadeRun({{1.0, {{400.01, 5}, {400.02, 7}, {400.05, 1}, {400.20, 2}}}, {2.0, {{400.02, 3}}}},
                                  /*runModel=*/false);
  // Makes sure that the branch without a run model is really the one under test.
  ASSERT_EQ(run->spectrumModel(), nullptr);
  // The window's middle, 400.04, lies on the spectra's grid: the uncertainty there is its spacing.
  Expected<SummedSpectrumData> summed =
      dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 1.0, 2.0, 400.0139, 400.0661);
  ASSERT_TRUE(summed.has_value()) << summed.error().description();
  const std::vector<double> expectedX = {400.0239, 400.0539};  // xmin + nearest cell * 0.01
  const std::vector<double> expectedY = {10, 1};
  ASSERT_EQ(summed->xValues.size(), expectedX.size());
  for (std::size_t i = 0; i < expectedX.size(); ++i) {
    EXPECT_NEAR(summed->xValues[i], expectedX[i], 1e-6) << i;
    EXPECT_EQ(summed->yValues[i], expectedY[i]) << i;
  }
}

TEST_F(WindowQueriesTest, NegativeAndOutsideMzBounds) {
  Chromatogram* run = handMadeRun({{1.0, {{400.00, 5}, {400.02, 7}}}});
  Expected<SummedSpectrumData> fromNegative =
      dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 0.0, 2.0, -10.0, 400.03);
  ASSERT_TRUE(fromNegative.has_value());
  ASSERT_EQ(fromNegative->xValues.size(), 2u) << "a negative lower bound starts at the grid's first index";
  EXPECT_NEAR(fromNegative->xValues[0], 400.0, 1e-9);
  EXPECT_NEAR(fromNegative->xValues[1], 400.02, 1e-9);

  // One range lies wholly below zero, the other above the run's points. Both are valid questions
  // with an empty answer, not errors.
  for (auto [xmin, xmax] : {std::pair{-5.0, -1.0}, std::pair{450.0, 460.0}}) {
    Expected<SummedSpectrumData> outside = dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 0.0, 2.0, xmin, xmax);
    ASSERT_TRUE(outside.has_value());
    EXPECT_TRUE(outside->xValues.empty()) << xmin << " - " << xmax;
  }
  EXPECT_EQ(ySumFromXToXBetweenTimeAndTimeForOperation(*run, -5.0, -1.0, 0.0, 2.0, nullptr), 0.0);
  EXPECT_EQ(intensityMaxfromXToXBetweenTimeAndTime(*run, -5.0, -1.0, 0.0, 2.0).yValue(), 0.0);
}

TEST_F(WindowQueriesTest, GridBeyondTheSummingCapIsAnError) {
  Chromatogram* run = handMadeRun({{1.0, {{400.00, 5}}}});
  // 0.01 wide cells from 400 to 1e6 are about 1e8 cells.
  Expected<SummedSpectrumData> summed = dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 0.0, 2.0, 400.0, 1e6);
  ASSERT_FALSE(summed.has_value());
  // Compared by code against a freshly made error, so the wording of the message is free to
  // change.
  EXPECT_EQ(summed.error().code(), Error::limitExceeded("").code());
  EXPECT_FALSE(spectrumDataFromTimeFromTimeToTimeBetweenXAndX(*run, 0.0, 2.0, 400.0, 1e6).has_value());
  // A buffer of exactly the cap is made; one cell more is refused.
  const auto xmaxAtLastCell = [](std::uint64_t cell) { return 400.0 + 0.01 * static_cast<double>(cell); };
  EXPECT_TRUE(
      dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 0.0, 2.0, 400.0, xmaxAtLastCell(maximumSummingCells - 1))
          .has_value());
  EXPECT_FALSE(dataPointsFromTimeFromTimeToTimeBetweenXAndX(*run, 0.0, 2.0, 400.0, xmaxAtLastCell(maximumSummingCells))
                   .has_value());

  // This function returns a plain pointer and has no way to report the error, so a refused range
  // shows as the null spectrum. The file name is built from the returned object, because
  // derivedDataFileName takes the spectrum as well as the base name.
  Spectrum* answer = newSpectrumFromTimeToTimeBetweenXAndX(*run, 0.0, 2.0, 400.0, 1e6);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->dataFileRelativePath().value_or("").ends_with(derivedDataFileName("nullSpectrum", *answer)))
      << "the null spectrum";
}

TEST_F(WindowQueriesTest, NewSpectrumHoldsTheSummedWindow) {
  SyntheticRunSpec spec = tenSpectraOfOneIon();
  spec.startTimes = testing::evenStartTimes(16, 0.0, 1.0);
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  // Spectra lie at whole times, so the first at or after 12.5 is the one at 13.0, index 13. It is
  // outside the summed window, which makes it visible where the new spectrum takes its properties
  // from.
  built.spectra[13]->setCentroided(true);  // the spectrum at the first time given, 12.5
  built.spectra[13]->setPolarity(false);
  save();

  // The order of the times matters here: the first one chooses the spectrum whose properties are
  // copied, while the sum covers 10.0 to 12.5 either way.
  Spectrum* made = newSpectrumFromTimeToTimeBetweenXAndX(*built.run, 12.5, 10.0, 400.9, 401.1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->chromatogramDerived(), built.run);
  EXPECT_FALSE(made->isPermanent());
  EXPECT_EQ(made->centroided(), true);
  EXPECT_EQ(made->polarity(), false);
  EXPECT_EQ(made->startX2(), 13.0) << "the time of the spectrum at the first time given, not of the window";
  EXPECT_EQ(made->endX2(), 13.0);
  // The number in the name is the middle of the two times in hundredths: (10.0 + 12.5) / 2 = 11.25
  // gives 1125.
  EXPECT_TRUE(
      made->dataFileRelativePath().value_or("").ends_with("/derived/" + derivedDataFileName("spectrum-1125", *made)))
      << made->dataFileRelativePath().value_or("");
  EXPECT_TRUE(made->isInserted()) << "the context is not saved";

  Expected<SummedSpectrumData> summed =
      dataPointsFromTimeFromTimeToTimeBetweenXAndX(*built.run, 10.0, 12.5, 400.9, 401.1);
  ASSERT_TRUE(summed.has_value());
  made->setDataArray({});  // read the file again
  const std::vector<XYPoint>& stored = made->dataArray();
  ASSERT_EQ(stored.size(), summed->xValues.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_NEAR(stored[i].x, summed->xValues[i], 1e-9) << i;
    // Intensities read back from the file are allowed to differ by one part in a thousand, while
    // the m/z values must match to 1e-9.
    EXPECT_NEAR(stored[i].y, summed->yValues[i], 1e-3 * summed->yValues[i]) << i;
  }
}

TEST_F(WindowQueriesTest, NewSpectrumOfAnEmptyRectangleIsTheNullSpectrum) {
  const testing::SyntheticRun built = savedRun(tenSpectraOfOneIon());
  ASSERT_NE(built.run, nullptr);
  // The time window does hold spectra; it is the m/z range beyond the grid that leaves nothing to
  // sum.
  Spectrum* answer = newSpectrumFromTimeToTimeBetweenXAndX(*built.run, 1.0, 2.0, 500.0, 510.0);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->dataFileRelativePath().value_or("").ends_with(derivedDataFileName("nullSpectrum", *answer)));
  EXPECT_EQ(insertedSpectra(), 1u) << "only the null spectrum";
}

TEST_F(WindowQueriesTest, NewSpectrumWhoseFileCannotBeWrittenIsNotKept) {
  const testing::SyntheticRun built = savedRun(tenSpectraOfOneIon());
  ASSERT_NE(built.run, nullptr);
  // Done after the run is saved, since the folder's path is asked for by run and only the new file
  // is meant to fail.
  blockDerivedFolder(*built.run);
  Spectrum* answer = newSpectrumFromTimeToTimeBetweenXAndX(*built.run, 1.0, 2.0, 400.9, 401.1);
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->dataFileRelativePath().value_or("").ends_with("spectrum-150"));
  // A summed spectrum would carry a start time, so a missing one tells the two apart.
  EXPECT_EQ(answer->startX2(), std::nullopt) << "the null spectrum, not the summed one";
  EXPECT_EQ(insertedSpectra(), 1u) << "the summed spectrum is gone from the context";
}

// Unlike the summing function, this one stores the given start and end time as they are and looks
// up no spectrum, which leaves the polarity unset.
TEST_F(WindowQueriesTest, NewSpectrumFromGivenPoints) {
  const testing::SyntheticRun built = savedRun(tenSpectraOfOneIon());
  ASSERT_NE(built.run, nullptr);
  const std::vector<XYPoint> data = {{400.1, 3.0}, {400.2, 4.0}};
  Expected<Spectrum*> made =
      newSpectrumWithStartTimeAndEndTimeUsingDataIsCentroided(*built.run, 10.0, 12.5, data, true);
  ASSERT_TRUE(made.has_value()) << made.error().description();
  EXPECT_EQ((*made)->startX2(), 10.0);
  EXPECT_EQ((*made)->endX2(), 12.5);
  EXPECT_EQ((*made)->centroided(), true);
  EXPECT_EQ((*made)->polarity(), std::nullopt);
  EXPECT_EQ((*made)->chromatogramDerived(), built.run);
  EXPECT_TRUE(
      (*made)->dataFileRelativePath().value_or("").ends_with("/derived/" + derivedDataFileName("spectrum-1125", **made)));
  EXPECT_EQ(numberOfPoints(*(*made)), 2u);

  // No points count as success: the result holds a value, and that value is the null spectrum.
  Expected<Spectrum*> none = newSpectrumWithStartTimeAndEndTimeUsingDataIsCentroided(*built.run, 10.0, 12.5, {}, false);
  ASSERT_TRUE(none.has_value());
  ASSERT_NE(*none, nullptr);
  EXPECT_TRUE((*none)->dataFileRelativePath().value_or("").ends_with(derivedDataFileName("nullSpectrum", **none)));
}

// Here a failed write reaches the caller as an error. The count of 0 shows that neither the new
// spectrum nor a null spectrum stays behind in the context, whereas the summing function leaves
// one null spectrum.
TEST_F(WindowQueriesTest, NewSpectrumFromGivenPointsAnswersAFailedWrite) {
  const testing::SyntheticRun built = savedRun(tenSpectraOfOneIon());
  ASSERT_NE(built.run, nullptr);
  blockDerivedFolder(*built.run);
  const std::vector<XYPoint> data = {{400.1, 3.0}};
  Expected<Spectrum*> made = newSpectrumWithStartTimeAndEndTimeUsingDataIsCentroided(*built.run, 1.0, 2.0, data, false);
  EXPECT_FALSE(made.has_value());
  EXPECT_EQ(insertedSpectra(), 0u);
}

}  // namespace
}  // namespace tessivane
