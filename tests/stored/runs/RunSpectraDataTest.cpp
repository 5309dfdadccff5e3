// Behaviour over the stored points of a run's spectra: summed intensity traces, summed fragment
// spectra of a precursor selection and the import-time peak shape sample.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/StoredPointsCache.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumMzMLElement.h"
#include "support/stored/RunStoreTest.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Runs whose spectra have real point files. The tests share one m/z grid with a spacing of 1, so
// window sums can be worked out by hand, and m/z 110 is grid index 10.
class RunSpectraDataTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    // Held in an optional because it needs the delegate's services, which are at hand only once
    // the base SetUp has run.
    runOperations_.emplace(delegate_.services());  // the summing operation of larger windows
    model_ = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
    model_->setXAxisModelCoefficients({100.0, 1.0});  // m/z 100 + grid index
  }

  // Writes points as the spectrum's data on the shared m/z grid.
  void writePoints(SpectrumSingle* spectrum, const std::vector<XYPoint>& points) {
    // The spectrum gets its grid before the import, which has to place the m/z values on it. Tests
    // should therefore write values from 100 upwards in whole steps.
    spectrum->setMySpectrumModel(model_);
    std::vector<double> x, y;
    for (const XYPoint& point : points) {
      x.push_back(point.x);
      y.push_back(point.y);
    }
    // The counter gives each spectrum of a test its own file. It starts again with every test, so
    // the same paths come back within one process.
    const std::string path = "/MassSpectrometry Data/test/spectrum-" + std::to_string(++written_);
    Expected<void> done = spectrum->importPointsWithXValuesYValuesToRelativeFilePath(x, y, path);
    ASSERT_TRUE(done.has_value()) << done.error().description();
  }

  // A linked run whose spectra start at 1, 2, 3, ... min, the i-th with intensity i at m/z 110
  // between points of intensity 1 at m/z 100 and 150.
  Chromatogram* linkedRun(int count) {
    // The run is left unsaved; tests that need it in the store save it themselves.
    Chromatogram* run = newRun();
    run->setSpectrumModel(model_);
    std::vector<double> starts;
    for (int i = 1; i <= count; ++i) starts.push_back(i);
    int i = 0;
    for (Spectrum* spectrum : addSpectraAt(run, starts))
      writePoints(spectrum, {{100.0, 1.0}, {110.0, ++i * 1.0}, {150.0, 1.0}});
    // Linking comes after all spectra are added, since the walks along the run follow these links.
    // The time step is analysed on the linked run.
    generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
    analyzeForDeltaTimeMin(*run);
    return run;
  }

  // A saved linked run of 12 spectra every 0.5 min from 1 min, of many points with gaps.
  Chromatogram* savedRunOfManyPoints() {
    // The starts run from 1.0 to 6.5 min.
    Chromatogram* run = newRun();
    run->setSpectrumModel(model_);
    std::vector<double> starts;
    for (int i = 0; i < 12; ++i) starts.push_back(1.0 + 0.5 * i);
    int i = 0;
    for (Spectrum* spectrum : addSpectraAt(run, starts)) {
      std::vector<XYPoint> points;
      // Every seventh grid position is left out, shifted by one from spectrum to spectrum, so the
      // gaps fall at different m/z. Positions above 20 are moved up by 30: 120 is followed by 151,
      // and nothing lies between. Intensities stay between 1 and 17.
      for (int k = 0; k < 40; ++k)
        if ((k + i) % 7 != 0) points.push_back({100.0 + k + (k > 20 ? 30 : 0), 1.0 + (k * 13 + i * 5) % 17});
      ++i;
      writePoints(spectrum, points);
    }
    generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
    analyzeForDeltaTimeMin(*run);
    save();
    // After the save the loaded objects are turned back, so the tests start from what the store
    // and the files hold and not from points still in memory.
    context().refreshAllObjects();
    return run;
  }

  std::shared_ptr<SpectrumModel> model_;
  int written_ = 0;
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

TEST_F(RunSpectraDataTest, SummedIntensityTraceSamplesEveryStepsThSpectrum) {
  Chromatogram* run = linkedRun(5);
  // The window from 105 to 115 holds only the point at m/z 110, whose intensity equals the start
  // time. Steps of 2 take the first, third and fifth spectrum.
  const std::vector<XYPoint> expected{{1.0, 1.0}, {3.0, 3.0}, {5.0, 5.0}};
  EXPECT_EQ(chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, 105, 115, 1.0, 5.0, 2), expected);
  EXPECT_EQ(chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, 115, 105, 5.0, 1.0, 2), expected)
      << "bounds in either order";
  // The first spectrum at or after 1.5 is the one at 2.0, and the one at 4.0 lies past 3.5.
  EXPECT_EQ(chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, 105, 115, 1.5, 3.5, 0),
            (std::vector<XYPoint>{{2.0, 2.0}, {3.0, 3.0}}))
      << "steps 0 counts as 1; the spectrum after the later time is left out";
  EXPECT_TRUE(chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*newRun(), 0, 1, 0, 1, 1).empty());
}

TEST_F(RunSpectraDataTest, TracesOfSeveralRangesAreThoseOfEachRangeAlone) {
  Chromatogram* run = linkedRun(5);
  // The ranges take one point, all points, none, and, with its bounds reversed, the point at 150.
  // For the spectrum at 2.0 the second range sums 1 + 2 + 1 = 4.
  const std::vector<XBounds> ranges{{105, 115}, {95, 155}, {120, 130}, {155, 145}};
  const std::vector<std::vector<XYPoint>> traces =
      chromatogramTracesOfXRangesBetweenTimeAndTime(*run, ranges, 4.5, 1.5);
  ASSERT_EQ(traces.size(), ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i)
    EXPECT_EQ(traces[i], chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, ranges[i].low,
                                                                                       ranges[i].high, 1.5, 4.5, 1))
        << i;
  // The times were given later first, and the trace still runs forward.
  EXPECT_EQ(traces[0], (std::vector<XYPoint>{{2.0, 2.0}, {3.0, 3.0}, {4.0, 4.0}}));
  EXPECT_TRUE(chromatogramTracesOfXRangesBetweenTimeAndTime(*run, {}, 1.0, 5.0).empty());
  const std::vector<std::vector<XYPoint>> withoutSpectra =
      chromatogramTracesOfXRangesBetweenTimeAndTime(*newRun(), ranges, 0, 1);
  // A run without spectra answers one empty trace for each range, not an empty list, so a caller
  // can index the result by range in either case.
  ASSERT_EQ(withoutSpectra.size(), ranges.size());
  for (const std::vector<XYPoint>& trace : withoutSpectra) EXPECT_TRUE(trace.empty());
}

// Spectra of many points with gaps; windows that take all, part or none of a spectrum's points.
TEST_F(RunSpectraDataTest, TracesOfStoredSpectraAgreeWithTheWalkAlongTheirLinks) {
  Chromatogram* run = savedRunOfManyPoints();

  struct Case {
    double x1, x2, t1, t2;
    std::uint64_t steps;
  };
  // The rows include windows that hold no point: 118.2 to 118.4 falls between two grid positions,
  // and 300 to 310 lies beyond the data. The time window from 6.6 to 7.0 starts after the last
  // spectrum, at 6.5, and must still give a point, as the check for empty traces below demands.
  const std::vector<Case> cases{{105, 115, 1.0, 6.5, 1},   {95, 200, 6.5, 1.0, 2},  {118.2, 118.4, 0.0, 9.0, 1},
                                {300, 310, 2.2, 4.9, 3},   {121.5, 152.5, 2.0, 2.0, 1}, {99.5, 100.5, 6.6, 7.0, 0},
                                {112.4, 112.6, 1.2, 3.3, 1}};
  const std::vector<XBounds> ranges{{105, 115}, {121.5, 152.5}, {300, 310}, {118.2, 118.4}};
  const std::size_t keptBefore = StoredPointsCache::shared().keptFiles();
  for (const Case& c : cases) {
    // With the run's model the trace is read by position from the stored files; without it, each
    // spectrum decodes on its own model (the same grid) along the links, as walks always did.
    run->setSpectrumModel(model_);
    const std::vector<XYPoint> byPosition =
        chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, c.x1, c.x2, c.t1, c.t2, c.steps);
    const std::vector<std::vector<XYPoint>> severalByPosition =
        chromatogramTracesOfXRangesBetweenTimeAndTime(*run, ranges, c.t1, c.t2);
    // Turns the objects back so that the second reading cannot live on points the first one
    // loaded.
    context().refreshAllObjects();
    // Taking the model away forces the walk along the links; each pass therefore starts by setting
    // it again.
    run->setSpectrumModel(nullptr);
    EXPECT_EQ(byPosition,
              chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, c.x1, c.x2, c.t1, c.t2, c.steps))
        << c.x1 << " " << c.t1;
    EXPECT_EQ(severalByPosition, chromatogramTracesOfXRangesBetweenTimeAndTime(*run, ranges, c.t1, c.t2)) << c.t1;
    // Two empty traces would compare equal and prove nothing.
    EXPECT_FALSE(byPosition.empty());
    context().refreshAllObjects();
  }
  // Guards the comparison itself: had the first reading walked the links as well, both sides would
  // agree without testing the reading by position.
  EXPECT_GT(StoredPointsCache::shared().keptFiles(), keptBefore) << "the stored files were read by position";
}

// Spectra are read by position only when all of the run's are plain MS1 spectra: one of another
// kind among them, even linked in time order, leaves the reads to the walk along the links.
TEST_F(RunSpectraDataTest, SpectraAreReadByPositionOnlyWhenAllArePlain) {
  Chromatogram* run = linkedRun(3);
  save();
  EXPECT_TRUE(openTraceSpectraByPosition(*run).has_value());
  // Set as chromatogramNative, it joins the run's own spectra although it is a fragment spectrum.
  auto* other = *context().insertNewObject<FragmentSpectrum>("FragmentSpectrum");
  other->setStartX2(4.0);
  other->setEndX2(4.0);
  other->setChromatogramNative(run);
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  // Saved like the plain spectra before it, so that its kind and not an unsaved state is what
  // rules out reading by position.
  save();
  EXPECT_FALSE(openTraceSpectraByPosition(*run).has_value());
}

// Windows apart, overlapping, nested, reversed and beyond the run; ranges that share spectra.
TEST_F(RunSpectraDataTest, TracesInTheirOwnWindowsAreThoseOfEachTraceAlone) {
  Chromatogram* run = savedRunOfManyPoints();
  // The fourth entry has both its m/z bounds and its times reversed. The last one starts after the
  // run has ended at 6.5 and, like the others, must not come out empty.
  const std::vector<XRangeInTimeWindow> traces{
      {{105, 115}, 1.0, 2.5},     {{121.5, 132.5}, 2.0, 4.0}, {{108, 109}, 2.2, 3.1}, {{139, 99}, 6.5, 5.0},
      {{110.2, 110.4}, 0.0, 9.0}, {{300, 310}, 3.0, 3.0},     {{100, 139}, 8.0, 9.0}};
  // The same traces are read both ways, because sharing spectra between windows has to hold for
  // either path.
  for (const bool byPosition : {true, false}) {
    run->setSpectrumModel(byPosition ? model_ : nullptr);  // without the model the links are walked
    const std::vector<std::vector<XYPoint>> together = chromatogramTracesOfXRangesInTimeWindows(*run, traces);
    ASSERT_EQ(together.size(), traces.size());
    for (std::size_t t = 0; t < traces.size(); ++t) {
      // Each trace alone starts from objects turned back, so it does not depend on what the joint
      // reading or an earlier trace loaded.
      context().refreshAllObjects();
      EXPECT_EQ(together[t], chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                                 *run, traces[t].range.low, traces[t].range.high, traces[t].t1, traces[t].t2, 1))
          << t << (byPosition ? " by position" : " along the links");
      EXPECT_FALSE(together[t].empty()) << t;
    }
    context().refreshAllObjects();
  }
  EXPECT_TRUE(chromatogramTracesOfXRangesInTimeWindows(*run, {}).empty());
  const std::vector<std::vector<XYPoint>> withoutSpectra = chromatogramTracesOfXRangesInTimeWindows(*newRun(), traces);
  // One empty trace for each of the seven requests, in keeping with the traces of several ranges.
  ASSERT_EQ(withoutSpectra.size(), traces.size());
  for (const std::vector<XYPoint>& trace : withoutSpectra) EXPECT_TRUE(trace.empty());
}

// Spectra opened once serve later reads, also after a save of other objects; none opened: the links.
TEST_F(RunSpectraDataTest, TracesOnSpectraOpenedBeforeAreThoseOpenedForTheRead) {
  Chromatogram* run = savedRunOfManyPoints();
  const std::vector<XRangeInTimeWindow> traces{{{105, 115}, 1.0, 2.5}, {{121.5, 132.5}, 2.0, 4.0}, {{139, 99}, 6.5, 5.0}};
  // Opened once here and used again below, after the context has saved and its objects were turned
  // back.
  const std::optional<TraceSpectraByPosition> opened = openTraceSpectraByPosition(*run);
  ASSERT_TRUE(opened.has_value());
  const std::vector<std::vector<XYPoint>> expected = chromatogramTracesOfXRangesInTimeWindows(*run, traces);
  // An unrelated run makes the following save a real one without touching the spectra that were
  // opened.
  newRun();
  ASSERT_TRUE(context().save().has_value());
  context().refreshAllObjects();
  EXPECT_EQ(chromatogramTracesOfXRangesInTimeWindows(*run, traces, opened), expected);
  // An explicit nullopt means that nothing was opened, and the call has to reach the same traces
  // along the links.
  EXPECT_EQ(chromatogramTracesOfXRangesInTimeWindows(*run, traces, std::nullopt), expected);
  run->setSpectrumModel(nullptr);
  EXPECT_FALSE(openTraceSpectraByPosition(*run).has_value()) << "without the model the links are walked";
}

TEST_F(RunSpectraDataTest, ATraceReadsAFileRewrittenUnderItsOwnNameAnew) {
  Chromatogram* run = linkedRun(3);
  save();
  context().refreshAllObjects();
  EXPECT_EQ(chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, 105, 115, 1.0, 3.0, 1),
            (std::vector<XYPoint>{{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}}));
  // Earlier tests of this process may have kept files under the same names: count, not growth.
  ASSERT_GT(StoredPointsCache::shared().keptFiles(), 0u) << "the files are kept";
  // New bytes under the same name with every stored value unchanged: nothing in the store tells.
  Spectrum* second = spectrumAtTimePoint(*run, 2.0);
  // Only the intensity at m/z 110 differs, 1.5 instead of 2.0; the number of points and their
  // positions stay.
  const std::vector<XYPoint> points{{100.0, 1.0}, {110.0, 1.5}, {150.0, 1.0}};
  // Encoded against the maximum the store already holds, not against the new points' own 1.5.
  // Reading decodes with the stored maximum, so another scale would change the values.
  Expected<Data> bytes = DataPointsCodec::encode(points, *second->storedYMax(), *model_);
  ASSERT_TRUE(bytes.has_value());
  Expected<std::filesystem::path> file = library().URLForRelativePath(*second->dataFileRelativePath());
  ASSERT_TRUE(file.has_value());
  // Written straight to the file, past the spectrum object, so the context has no change to
  // notice.
  ASSERT_TRUE(DataPointsFile::write(*file, *bytes).has_value());
  context().refreshAllObjects();
  // Only the second value may differ. A 2.0 here would mean that the bytes kept from the first
  // reading were used again.
  EXPECT_EQ(chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, 105, 115, 1.0, 3.0, 1),
            (std::vector<XYPoint>{{1.0, 1.0}, {2.0, 1.5}, {3.0, 3.0}}));
}

// Spectra the context holds loaded are read as stored while they hold nothing of their own; points
// in memory or unsaved values are read from the spectrum itself.
TEST_F(RunSpectraDataTest, LoadedSpectraAreReadAsStoredUnlessTheyHoldTheirOwn) {
  Chromatogram* run = savedRunOfManyPoints();
  // The same window each time, so the three readings below differ only in the state of the
  // spectra.
  const auto trace = [&] { return chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, 105, 115, 1.0, 6.5, 1); };
  const std::vector<XYPoint> expected = trace();
  // The entries at 1 and 2 are changed further down.
  ASSERT_GE(expected.size(), 3u);
  std::vector<Spectrum*> loaded;
  for (const XYPoint& point : expected) {
    // The x of a trace point is the start of its spectrum, so the lookup by time finds the very
    // spectrum the point came from.
    loaded.push_back(spectrumAtTimePoint(*run, point.x));
    // Reading a stored value loads the object, and the next line makes sure it did: the test is
    // about spectra that are no longer faults.
    ASSERT_TRUE(loaded.back()->startX().has_value());
    ASSERT_FALSE(loaded.back()->isFault());
  }
  // With nothing kept, the count above zero after the next reading can only come from that
  // reading.
  StoredPointsCache::shared().dropKeptFiles();
  EXPECT_EQ(trace(), expected);
  EXPECT_GT(StoredPointsCache::shared().keptFiles(), 0u) << "the unchanged loaded spectra were read as stored";

  loaded[1]->setDataArray({{110.0, 40.0}});
  loaded[2]->setEndX(104.0);  // unsaved: the window lies beyond its points
  std::vector<XYPoint> own = expected;
  own[1].y = 40.0;
  // A spectrum without points in the window stays in the trace with intensity 0; it is not left
  // out.
  own[2].y = 0.0;
  EXPECT_EQ(trace(), own);
}

TEST_F(RunSpectraDataTest, SummedFragmentSpectrumAddsIntensitiesOnTheGrid) {
  Chromatogram* run = newRun();
  run->setFragmentSpectrumModel(model_);
  PrecursorSelection* selection = newSelection(run);
  // Both spectra have a point at m/z 107, where 20 + 5 gives 25. The points at 105 and 109 occur
  // in one spectrum each and pass through unchanged, so the sum covers every position used by
  // either.
  writePoints(newFragmentSpectrum(run, 1.0, {selection}), {{105.0, 10.0}, {107.0, 20.0}});
  writePoints(newFragmentSpectrum(run, 2.0, {selection}), {{107.0, 5.0}, {109.0, 1.0}});
  const std::optional<PrecursorSelection::SummedFragmentSpectrum> summed =
      selection->summedFragmentSpectrumFromTimeToTime(2.5, 0.5);
  ASSERT_TRUE(summed.has_value());
  EXPECT_EQ(summed->name, "fragmentSpectrum-150");
  EXPECT_EQ(summed->mzValues, (std::vector<double>{105.0, 107.0, 109.0}));
  EXPECT_EQ(summed->intensities, (std::vector<double>{10.0, 25.0, 1.0}));
  EXPECT_EQ(newSelection(run)->summedFragmentSpectrumFromTimeToTime(0.5, 2.5), std::nullopt) << "no fragment spectra";
  // The selection still has its spectra; without the run's fragment model there is no grid to add
  // them on, and the answer is nullopt rather than an empty spectrum.
  run->setFragmentSpectrumModel(nullptr);
  EXPECT_EQ(selection->summedFragmentSpectrumFromTimeToTime(0.5, 2.5), std::nullopt) << "no fragment model";
}

TEST_F(RunSpectraDataTest, LargeWindowsAreSummedByAnOperation) {
  Chromatogram* run = newRun();
  run->setFragmentSpectrumModel(model_);
  PrecursorSelection* selection = newSelection(run);
  // Each spectrum holds a single point of intensity 1 at the same m/z, so the sum counts the
  // spectra in the window.
  for (int i = 0; i < 12; ++i) writePoints(newFragmentSpectrum(run, 1.0 + i, {selection}), {{120.0, 1.0}});
  save();
  struct Case {
    double to;
    bool threaded;
    double sum;
  };
  // The two windows lie on either side of the limit: 0.5 to 10.5 takes ten spectra and is summed
  // without an operation, 0.5 to 11.5 takes eleven and is handed to one.
  for (const Case& c : {Case{10.5, false, 10.0}, Case{11.5, true, 11.0}}) {
    // An optional tells a display block that was never called from one that showed a sum of 0.
    std::optional<double> shown;
    bool completed = false;
    std::shared_ptr<Operation> operation =
        selection->fragmentSpectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(
            0.5, c.to,
            [&](const std::string&, const std::vector<double>&, const std::vector<double>& intensities) {
              shown = intensities.empty() ? 0.0 : intensities.front();
            },
            std::make_shared<BlockOperation>([&] { completed = true; }));
    // A null operation does not mean failure: the display and the completion are expected for the
    // small window too.
    EXPECT_EQ(operation != nullptr, c.threaded) << "window to " << c.to;
    // The main queue has to be run from here, or blocks sent to it would wait for ever. The time
    // is an upper limit; the wait ends as soon as the completion has run.
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return completed; }, 120s)) << "window to " << c.to;
    EXPECT_EQ(shown, c.sum) << "shown before the completion ran";
    EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  }
}

TEST_F(RunSpectraDataTest, PeakShapeAnalysisStoresTheCharacterisedModel) {
  Chromatogram* run = linkedRun(8);
  // A model without a peak shape but on the same grid, so the points written before keep their m/z
  // and any shape found must come from the analysis.
  auto fresh = std::make_shared<SpectrumModel>();
  fresh->setXAxisModelCoefficients({100.0, 1.0});
  run->setSpectrumModel(fresh);
  // Taken after the fresh model was set, so a difference later is due to the analysis and not to
  // the exchange of models.
  const std::optional<Data> before = run->spectrumModelData();
  analyzeSpectrumPeaks(*run);
  EXPECT_FALSE(run->spectrumModel()->peakDescription().yEigenPeak.empty()) << "a peak shape was taken";
  EXPECT_TRUE(fresh->peakDescription().yEigenPeak.empty()) << "on a copy: the model handed out stays as it was";
  EXPECT_NE(run->spectrumModelData(), before) << "the changed model is archived";
}

// A parallel import hands out keys out of time order; the peak shape sample must not depend on them.
TEST_F(RunSpectraDataTest, EarliestFragmentSpectraAreChosenByTimeWhateverTheirKeys) {
  Chromatogram* run = newRun();
  struct Made {
    double start;
    double ySum;
  };
  // Made out of time order, with two spectra at 2.0. The four earliest are 1.0, both at 2.0 and
  // 3.0; of the two at 2.0 the one with the smaller ySum, 5.0, comes first. By position of making
  // that is 4, 3, 2, 1.
  const std::vector<Made> made{{4.0, 1.0}, {3.0, 1.0}, {2.0, 9.0}, {2.0, 5.0}, {1.0, 1.0}, {5.0, 1.0}};
  // Maps each object back to its position in made. at() throws for an object that is not one of
  // these, so the choice must return the context's own objects, also after the save.
  std::map<const Spectrum*, std::size_t> order;
  for (std::size_t i = 0; i < made.size(); ++i) {
    FragmentSpectrum* spectrum = newFragmentSpectrum(run, made[i].start, {});
    spectrum->setYSum(made[i].ySum);
    order[spectrum] = i;
  }
  // Unsaved comes first, because the save cannot be taken back within the test. The choice has to
  // be the same in both states.
  for (bool saved : {false, true}) {
    if (saved) {
      ASSERT_TRUE(context().save().has_value());
    }
    std::vector<std::size_t> chosen;
    for (const Spectrum* spectrum : earliestFragmentSpectra(*run, 4)) chosen.push_back(order.at(spectrum));
    EXPECT_EQ(chosen, (std::vector<std::size_t>{4, 3, 2, 1})) << (saved ? "saved" : "unsaved");
  }
}

TEST_F(RunSpectraDataTest, SpectrumElementReadsTheStoredPoints) {
  Chromatogram* run = linkedRun(2);
  Spectrum* spectrum = firstSpectrum(*run);
  const XMLElement element = spectrumMzMLElementWithAttributes(*spectrum, {{"index", "0"}, {"id", "scan=0"}});
  // Each spectrum of linkedRun has three points. The children below are read by position, so their
  // order in the element is part of what is checked.
  EXPECT_EQ(element.attribute("defaultArrayLength"), "3");
  EXPECT_EQ(element.children()[0].attribute("accession"), "MS:1000579");
  EXPECT_EQ(element.children()[2].attribute("name"), "negative scan");
  // In the first spectrum all three intensities are 1, at m/z 100, 110 and 150, and the lowest m/z
  // is the one reported.
  EXPECT_EQ(element.children()[4].attribute("value"), "100.000000000000") << "base peak m/z: the first of equal maxima";
  FragmentSpectrum* fragment = newFragmentSpectrum(run, 1.5, {newSelection(run)});
  writePoints(fragment, {{120.0, 3.0}});
  const XMLElement fragmentElement = spectrumMzMLElementWithAttributes(*fragment, {});
  // In the PSI-MS vocabulary MS:1000579 is an MS1 spectrum and MS:1000580 an MSn spectrum, so the
  // term has to follow the kind of spectrum.
  EXPECT_EQ(fragmentElement.children()[0].attribute("accession"), "MS:1000580");
  // Asserted first, as the next line reads through the pointer. The precursor itself is expected
  // to carry no attributes.
  ASSERT_NE(fragmentElement.firstChild("precursorList"), nullptr);
  EXPECT_TRUE(fragmentElement.firstChild("precursorList")->children()[0].attributes().empty());
}

}  // namespace
}  // namespace tessivane
