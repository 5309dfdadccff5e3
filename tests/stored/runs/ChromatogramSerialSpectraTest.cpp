// Serial linking of a run's spectra (links, integrated ion count, duration, time step, progress)
// and the lookups by time through the stored index.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/progress/RecordingProgressManager.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// Spectra join a run in shuffled order, are linked by start time, and their links, summary values
// and time lookups are then checked against numbers worked out by hand or by a plain scan. Linking
// has to come before the lookups, since an unlinked run answers with its first spectrum whatever
// the time. Times are in minutes, so one second is 1/60. Tests that read the time index save the
// context before they link. Empty runs, single spectra and equal starts are covered as well,
// because each has a rule of its own.
struct Acquisition {
  double start;
  double ySum = 0.0;
  std::optional<double> end = std::nullopt;  // the start when not given
};

class ChromatogramSerialSpectraTest : public testing::RunStoreTest {
protected:
  // MS1 spectra of the run, inserted in shuffled order so that only the linking orders them.
  std::vector<Spectrum*> addSpectra(Chromatogram* run, const std::vector<Acquisition>& acquisitions) {
    // Kept in the order of the acquisitions, so spectra[0] is the first one a test listed,
    // whatever the shuffle does to the copy.
    std::vector<Spectrum*> spectra;
    for (const Acquisition& acquisition : acquisitions) {
      auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
      spectrum->setStartX2(acquisition.start);
      spectrum->setEndX2(acquisition.end.value_or(acquisition.start));
      spectrum->setYSum(acquisition.ySum);
      // Half of the sum, so that code returning ySum where yMax is due fails: an acquisition of
      // 8.0 has a base peak of 4.0.
      spectrum->setYMax(acquisition.ySum / 2);
      spectra.push_back(spectrum);
    }
    std::vector<Spectrum*> shuffled = spectra;
    std::shuffle(shuffled.begin(), shuffled.end(), random_);
    // A spectrum joins the run only here, with its start, end and intensities already set.
    for (Spectrum* spectrum : shuffled) spectrum->setChromatogramNative(run);
    return spectra;
  }

  // The fixed seed makes a failure repeatable. Each test gets a new fixture, so its shuffles do
  // not depend on which tests ran before it.
  std::mt19937 random_{7};
};

TEST_F(ChromatogramSerialSpectraTest, LinkingSetsLinksAreaCountAndDuration) {
  Chromatogram* run = newRun();
  std::vector<Spectrum*> spectra = addSpectra(run, {{1.0, 100.0}, {2.0, 300.0}});
  save();
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  // The chain is open at both ends: the first spectrum has no former one and the last has no next
  // one.
  EXPECT_EQ(spectra[0]->formerSpectrum(), nullptr);
  EXPECT_EQ(spectra[0]->nextSpectrum(), spectra[1]);
  EXPECT_EQ(spectra[1]->formerSpectrum(), spectra[0]);
  EXPECT_EQ(spectra[1]->nextSpectrum(), nullptr);
  // The count is the trapezoid between the two starts: (100 + 300) / 2 over 1.0 minute gives 200.
  // The duration is the last end less the first start, 2.0 - 1.0.
  EXPECT_DOUBLE_EQ(*run->integratedIonCount(), 200.0);
  EXPECT_DOUBLE_EQ(*run->duration(), 1.0);
  EXPECT_EQ(run->numberOfSpectra(), 2);
}

TEST_F(ChromatogramSerialSpectraTest, DurationAndAreaOfSpecialRuns) {
  struct Case {
    const char* what;
    std::vector<Acquisition> acquisitions;
    double area;
    double duration;
  };
  // A single spectrum counts as one second wide: 600 / 60 gives the area 10, and its duration is
  // the single-precision 1/60 widened to double. A first start of 0.005 minutes is 0.3 seconds, so
  // the duration is 1.0 and not 0.995. A last end of 1.5 before its start of 2.0 is replaced by
  // that start plus one second. In the last case the end of 2.5 lengthens the duration to 1.5, but
  // the area still stops at the start of 2.0.
  const Case cases[] = {
      {"a single spectrum", {{3.0, 600.0}}, 10.0, static_cast<double>(1.0f / 60.0f)},
      {"a first start below one second counts from 0", {{0.005, 0.0}, {0.5, 0.0}, {1.0, 0.0}}, 0.0, 1.0},
      {"a last end before its start", {{1.0, 0.0}, {2.0, 0.0, 1.5}}, 0.0, 1.0 + 1.0 / 60.0},
      {"the end of the last spectrum", {{1.0, 2.0}, {2.0, 2.0, 2.5}}, 2.0, 1.5},
  };
  for (const Case& c : cases) {
    Chromatogram* run = newRun();
    addSpectra(run, c.acquisitions);
    generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
    EXPECT_DOUBLE_EQ(*run->integratedIonCount(), c.area) << c.what;
    EXPECT_DOUBLE_EQ(*run->duration(), c.duration) << c.what;
  }
}

TEST_F(ChromatogramSerialSpectraTest, ProgressEveryFiftySpectraAndTheRemainder) {
  Chromatogram* run = newRun();
  std::vector<Acquisition> acquisitions;
  for (int i = 0; i < 120; ++i) acquisitions.push_back({0.1 * i, 1.0});
  addSpectra(run, acquisitions);
  RecordingProgressManager progress;
  generateSerialSpectrumRelationshipWithImportManager(*run, &progress);
  using Kind = ProgressUpdate::Kind;
  // The maximum comes first, then a step per full fifty, then the rest: 50 + 50 + 20 is 120, so
  // the indicator ends exactly at its maximum.
  EXPECT_EQ(progress.updates(), (std::vector<ProgressUpdate>{{Kind::maximumIndicatorValue, 120, {}},
                                                             {Kind::incrementIndicator, 50, {}},
                                                             {Kind::incrementIndicator, 50, {}},
                                                             {Kind::incrementIndicator, 20, {}}}));
}

TEST_F(ChromatogramSerialSpectraTest, EmptyRunGetsTheMaximumOnlyAndKeepsItsValues) {
  Chromatogram* run = newRun();
  RecordingProgressManager progress;
  generateSerialSpectrumRelationshipWithImportManager(*run, &progress);
  generateSerialFragmentSpectrumRelationshipWithImportManager(*run, &progress);
  // Two calls, two updates: with nothing to link, neither call reports an increment.
  EXPECT_EQ(progress.updates().size(), 2u);
  // Linking an empty run leaves these values unset and does not store 0, so a reader can tell "not
  // determined" from a real number.
  EXPECT_EQ(run->numberOfSpectra(), std::nullopt);
  EXPECT_EQ(run->duration(), std::nullopt);
  EXPECT_EQ(spectrumAtTimePoint(*run, 1.0), nullptr);
  EXPECT_EQ(fragmentSpectrumAtTimePoint(*run, 1.0), nullptr);
  EXPECT_TRUE(basePeakChromatogramData(*run).empty());
  analyzeForDeltaTimeMin(*run);
  // Without a step to measure, the time step falls back to 0.001. The run with one spectrum
  // further down gets the same value.
  EXPECT_EQ(run->deltaTimeMin(), 0.001);
  EXPECT_EQ(determineElutionStartPoint(*run), 0.0);
}

TEST_F(ChromatogramSerialSpectraTest, SmallestTimeStepSkipsZeroSteps) {
  Chromatogram* run = newRun();
  addSpectra(run, {{1.0}, {1.0}, {1.5}, {1.6}});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  analyzeForDeltaTimeMin(*run);
  // The steps are 0, 0.5 and 0.1. The zero between the equal starts is passed over, or it would
  // win as the smallest. The tolerance is there because 1.6 - 1.5 is not exactly 0.1 in binary.
  EXPECT_NEAR(*run->deltaTimeMin(), 0.1, 1e-12);

  Chromatogram* single = newRun();
  addSpectra(single, {{4.0}});
  generateSerialSpectrumRelationshipWithImportManager(*single, nullptr);
  analyzeForDeltaTimeMin(*single);
  EXPECT_EQ(single->deltaTimeMin(), 0.001);
}

TEST_F(ChromatogramSerialSpectraTest, SpectrumAtTimePointFollowsItsRules) {
  Chromatogram* run = newRun();
  std::vector<Spectrum*> s = addSpectra(run, {{1.0}, {1.0}, {2.0}, {3.0}, {3.0}, {3.0}, {4.0}});
  save();
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  const SpectrumTimeIndex& index = *spectrumIndex(*run);
  // Compares places in the index and not times, because three spectra start at 3.0 and only the
  // place tells which one was returned. An ID that is not in the index gives 7, which no case
  // expects.
  auto positionOf = [&](Spectrum* spectrum) {
    return std::find(index.spectrumIDs.begin(), index.spectrumIDs.end(), spectrum->objectID()) -
           index.spectrumIDs.begin();
  };
  struct Case {
    const char* what;
    double t;
    std::ptrdiff_t position;
  };
  // Equal starts resolve in two ways. At the run's first start the first of them wins, so 1.0
  // gives position 0 and not 1; at a later start the last wins, so 3.0 gives 5. A time between two
  // starts goes to the later one, 1.5 to the spectrum at 2.0, and times outside the run go to its
  // nearest end.
  const Case cases[] = {
      {"before the first", 0.5, 0}, {"the run's first start", 1.0, 0},    {"between two", 1.5, 2},
      {"a start", 2.0, 2},          {"the last of equal starts", 3.0, 5}, {"after the last", 9.0, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(positionOf(spectrumAtTimePoint(*run, c.t)), c.position) << c.what;
}

// The spectra of a time range, read from the index, are those found by time at both ends and
// walked between along the links; a run whose first spectrum links to none answers it alone.
TEST_F(ChromatogramSerialSpectraTest, SpectraOfATimeRangeAreThoseBetweenItsEnds) {
  Chromatogram* run = newRun();
  std::vector<Spectrum*> s = addSpectra(run, {{1.0}, {1.0}, {2.0}, {3.0}, {3.0}, {3.0}, {4.0}});
  save();
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  const SpectrumTimeIndex& index = *spectrumIndex(*run);
  struct Case {
    const char* what;
    double t0;
    double t1;
    std::size_t first;
    std::size_t count;
  };
  // A range from 1.5 to 3.5 begins at position 2 and ends at 5, as the start of 4.0 lies past its
  // end. From 2.2 to 2.4 there is no start at all, yet the next spectrum, position 3, is returned,
  // so a run with spectra never answers with an empty list here. The range 1.0 to 1.0 takes
  // position 0 alone although position 1 starts at the same time.
  const Case cases[] = {
      {"the whole run", 0.0, 9.0, 0, 7},
      {"both ends between starts", 1.5, 3.5, 2, 4},
      {"ends on a start", 1.5, 3.0, 2, 4},
      {"within one spectrum", 2.2, 2.4, 3, 1},
      {"before the run", -2.0, 0.5, 0, 1},
      {"after the run", 8.0, 9.0, 6, 1},
      {"at the first of equal starts", 1.0, 1.0, 0, 1},
      {"a range at the last start", 4.0, 4.0, 6, 1},
  };
  for (const Case& c : cases) {
    const std::vector<ManagedObjectID> ids = spectrumIDsFromTimeToTime(*run, c.t0, c.t1);
    const std::vector<ManagedObjectID> expected(
        index.spectrumIDs.begin() + static_cast<std::ptrdiff_t>(c.first),
        index.spectrumIDs.begin() + static_cast<std::ptrdiff_t>(c.first + c.count));
    EXPECT_EQ(ids, expected) << c.what;
  }

  Chromatogram* unlinked = newRun();
  std::vector<Spectrum*> u = addSpectra(unlinked, {{1.0}, {2.0}, {3.0}});
  save();
  // Linked, this run would answer with the spectra at 2.0 and 3.0.
  EXPECT_EQ(spectrumIDsFromTimeToTime(*unlinked, 1.5, 3.0), std::vector<ManagedObjectID>{u[0]->objectID()});
  EXPECT_TRUE(spectrumIDsFromTimeToTime(*newRun(), 0.0, 9.0).empty());
}

TEST_F(ChromatogramSerialSpectraTest, StoredLookupsEqualBruteForceAfterJumps) {
  Chromatogram* run = newRun();
  std::vector<Acquisition> acquisitions;
  // Three neighbours share a start, 0.05 after the three before them, and every fiftieth is moved
  // by 0.01. Spectrum 0 therefore starts at 1.01, after spectra 1 and 2 at 1.0, and the last start
  // is about 7.65.
  for (int i = 0; i < 400; ++i) acquisitions.push_back({1.0 + std::floor(i / 3) * 0.05 + (i % 50 == 0 ? 0.01 : 0.0)});
  addSpectra(run, acquisitions);
  save();
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  const SpectrumTimeIndex& index = *spectrumIndex(*run);
  ASSERT_EQ(index.size(), 400u);
  // The lookup rules as a plain scan, tried in this order: at or before the first start, the last
  // of equal starts, the next later start, and otherwise the last spectrum.
  auto bruteForce = [&](double t) -> ManagedObjectID {
    if (t <= index.timeIndex.front()) return index.spectrumIDs.front();
    for (std::size_t i = index.size(); i-- > 0;)
      if (index.timeIndex[i] == t) return index.spectrumIDs[i];
    for (std::size_t i = 0; i < index.size(); ++i)
      if (index.timeIndex[i] > t) return index.spectrumIDs[i];
    return index.spectrumIDs.back();
  };
  std::vector<double> queries{8.0, 0.0, 1.0, 7.65};  // the end, a jump back, the first start
  for (double t = 0.9; t < 8.0; t += 0.0173) queries.push_back(t);
  for (double time : index.timeIndex) queries.push_back(time);
  // The first four queries keep their place, so that the jump from the end back to the start is
  // always made; the rest jump at random.
  std::shuffle(queries.begin() + 4, queries.end(), random_);
  for (double t : queries) ASSERT_EQ(spectrumAtTimePoint(*run, t)->objectID(), bruteForce(t)) << "t = " << t;
}

TEST_F(ChromatogramSerialSpectraTest, FragmentLookupsOfLinkedAndUnlinkedRuns) {
  Chromatogram* run = newRun();
  auto* a = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
  auto* b = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
  FragmentSpectrum* f1 = newFragmentSpectrum(run, 1.0, {a, b});
  FragmentSpectrum* f2 = newFragmentSpectrum(run, 2.0, {a});
  FragmentSpectrum* f3 = newFragmentSpectrum(run, 3.0, {a, b});
  save();
  EXPECT_EQ(fragmentSpectrumAtTimePoint(*run, 2.5), f1) << "unlinked: always the first";
  generateSerialFragmentSpectrumRelationshipWithImportManager(*run, nullptr);
  EXPECT_EQ(f1->nextSpectrum(), f2);
  EXPECT_EQ(fragmentSpectrumAtTimePoint(*run, 2.5), f3);
  // The spectrum at exactly 2.0 is passed over because it lacks b. Those at 1.0 and 3.0 are
  // equally far away; at 2.1 the distances are 1.1 and 0.9, and the later one wins.
  EXPECT_EQ(fragmentSpectrumAtTimePointForPrecursors(*run, 2.0, {a, b}), f1) << "ties go to the earlier";
  EXPECT_EQ(fragmentSpectrumAtTimePointForPrecursors(*run, 2.1, {a, b}), f3);
  EXPECT_EQ(fragmentSpectrumAtTimePointForPrecursors(*run, 1.9, {a}), f2);
  // An empty list of precursors does not restrict the search, whereas a precursor that no spectrum
  // has gives null and not the nearest spectrum.
  EXPECT_EQ(fragmentSpectrumAtTimePointForPrecursors(*run, 0.0, {}), f1);
  auto* unused = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
  EXPECT_EQ(fragmentSpectrumAtTimePointForPrecursors(*run, 1.0, {unused}), nullptr);
}

TEST_F(ChromatogramSerialSpectraTest, BasePeakDataFollowsTheLinks) {
  Chromatogram* run = newRun();
  // Listed out of time order on purpose: the points must come back by start, each with half of its
  // ySum as height.
  addSpectra(run, {{2.0, 8.0}, {1.0, 4.0}, {3.0, 6.0}});
  generateSerialSpectrumRelationshipWithImportManager(*run, nullptr);
  EXPECT_EQ(basePeakChromatogramData(*run), (std::vector<XYPoint>{{1.0, 2.0}, {2.0, 4.0}, {3.0, 3.0}}));
}

}  // namespace
}  // namespace tessivane
