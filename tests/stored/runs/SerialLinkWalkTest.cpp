// The walk along a run's serial links: every query that walks them answers, and notes the damage,
// on a run whose links form a cycle; a sound chain is walked whole, and released spectra become
// faults again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "stored/ChromatogramSpectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "operations/AlignmentFingerprint.h"
#include "operations/AlignmentTraceTable.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// Builds a small stored run for each test and compares what the serial-link walk and the queries
// built on it do with the list of spectra the builder returned. Two pieces of shared state carry
// the results: the context's read error count, compared before and after a call, and the fault
// state of the spectra. Reading a property loads a spectrum, so the tests set the wanted state
// first, then walk, and ask isFault before reading values of the same spectrum.
class SerialLinkWalkTest : public testing::SyntheticRunStoreTest {
protected:
  // Twelve spectra 0.125 apart from 1.0, one ion at m/z 401 and one at 402.
  testing::SyntheticRun twelveSpectra() {
    testing::SyntheticRunSpec spec;
    // The starts are 1.0 + i * 0.125: position 1 starts at 1.125, position 10 at 2.25. A step of
    // 0.125 is exact in binary, so window limits can equal start times.
    spec.startTimes = testing::evenStartTimes(12, 1.0, 0.125);
    spec.grid = {400.0, 0.01, 300};
    spec.ions = {{.mz = 401.0, .apexTime = 1.6, .timeSigma = 0.3, .height = 1000.0},
                 {.mz = 402.0, .apexTime = 1.6, .timeSigma = 0.3, .height = 500.0}};
    return savedRun(spec);
  }
  // The trace's placeholder spans the run from its first spectrum's start to its last one's end.
  static void expectPlaceholderSpans(const ChromatogramSpectrum& trace, const std::vector<Spectrum*>& spectra) {
    const std::vector<XYPoint> placeholder = trace.nullSpectrumDataPoints();
    ASSERT_EQ(placeholder.size(), 4u);
    EXPECT_EQ(placeholder.front().x, spectra.front()->startX2().value_or(-1.0));
    EXPECT_EQ(placeholder.back().x, spectra.back()->endX2().value_or(-1.0));
  }
};

TEST_F(SerialLinkWalkTest, EveryLinkWalkingQueryAnswersOnACycleAndNotesIt) {
  testing::SyntheticRun built = twelveSpectra();
  Chromatogram* run = built.run;
  ASSERT_NE(run, nullptr);
  const std::vector<Spectrum*>& spectra = built.spectra;
  // 0 -> 1 -> ... -> 5 -> 0: the spectra after the sixth are out of reach along the links.
  spectra[5]->setNextSpectrum(spectra[0]);
  // Only the next link was set; the assertion makes sure the opposite link followed, so the ring
  // is closed in both directions.
  ASSERT_EQ(spectra[0]->formerSpectrum(), spectra[5]);
  const double from = 1.125;
  const double to = 2.25;  // the spectrum at 10, which the links never reach
  auto* trace = *context().insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
  trace->setChromatogramDerived(run);
  // An Interval is a start and a length: 400.99 and 0.02 cover m/z 400.99 to 401.01, the limits
  // the points query below passes as two numbers.
  const IsotopePeakExtension range{Interval{400.99, 0.02}, 1.0};

  struct Query {
    const char* what;
    std::function<void()> ask;
  };
  // Every query must return despite the ring, but the answers expected differ. The extracted
  // chromatogram and the alignment traces must be refused rather than partial, while the base peak
  // data must still hold 12 entries although the links reach six spectra. Where a result is cast
  // to void, only the return and the noted error matter.
  const Query queries[] = {
      {"the spectrum window", [&] { (void)spectrumWindowFromTimeToTime(*run, from, to); }},
      {"an extracted chromatogram",
       [&] {
         EXPECT_EQ(chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*run, {&range, 1}, from, to, 1),
                   std::nullopt)
             << "a chromatogram along damaged links is no answer";
       }},
      {"the points between two m/z", [&] {
         (void)chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, 400.99, 401.01, from, to, 1);
       }},
      {"the relative peak height", [&] {
         (void)relativePeakHeightOfMZToMZWithinTimeRange(*run, 402.0, 401.0, Interval{from, to - from});
       }},
      {"the smallest time step", [&] { analyzeForDeltaTimeMin(*run); }},
      {"the spectrum peaks", [&] { analyzeSpectrumPeaks(*run); }},
      {"the base peak data", [&] { EXPECT_EQ(basePeakChromatogramData(*run).size(), 12u); }},
      {"the traces of an alignment",
       [&] {
         EXPECT_FALSE(AlignmentTraceTable::read(*run, {MzRangeList{range}}).has_value())
             << "traces along damaged links are no answer";
       }},
      {"the points of an alignment's reference", [&] { (void)extractReferencePoints(*run); }},
  };
  for (const Query& query : queries) {
    // The count is taken anew for every query, so an error noted by an earlier one cannot hide a
    // query that stays silent.
    const std::uint64_t before = context().readErrorCount();
    query.ask();
    EXPECT_GT(context().readErrorCount(), before) << query.what << ": the damaged links are noted";
  }
  ASSERT_TRUE(context().lastReadError().has_value());
  EXPECT_NE(context().lastReadError()->description().find("serial links"), std::string::npos);
  // A trace's flat placeholder walks no links: it spans the run by its time index, cycle or not.
  expectPlaceholderSpans(*trace, spectra);
}

TEST_F(SerialLinkWalkTest, ATracePlaceholderLoadsOnlyTheRunsFirstAndLastSpectra) {
  testing::SyntheticRun built = twelveSpectra();
  ASSERT_NE(built.run, nullptr);
  const std::vector<Spectrum*>& spectra = built.spectra;
  auto* trace = *context().insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
  trace->setChromatogramDerived(built.run);
  (void)spectrumIndex(*built.run);
  // The index is built before this loop, so spectra loaded while building it are faults again when
  // the placeholder is asked for.
  for (Spectrum* spectrum : spectra) (void)context().refreshObject(spectrum);
  expectPlaceholderSpans(*trace, spectra);
  // Positions 1 to 10 are checked; the first and last were read by the placeholder check itself.
  for (std::size_t middle = 1; middle + 1 < spectra.size(); ++middle)
    EXPECT_TRUE(spectra[middle]->isFault()) << "spectrum " << middle << " is not read";
}

TEST_F(SerialLinkWalkTest, SoundChainIsWalkedWholeAndReleasedSpectraTurnIntoFaults) {
  testing::SyntheticRun built = twelveSpectra();
  ASSERT_NE(built.run, nullptr);
  const std::vector<Spectrum*>& spectra = built.spectra;
  // Loading the spectra first gives the releasing case something to release, so the fault seen at
  // the end comes from that walk.
  for (Spectrum* spectrum : spectra) (void)spectrum->startX2();  // loaded
  spectra[3]->setYMax(7.0);                                       // changed: kept loaded
  const std::uint64_t before = context().readErrorCount();
  struct Case {
    const char* what;
    SerialLinkWalk walk;
    std::function<bool(std::size_t)> goOn;  // by the count visited so far
    std::size_t visited;
    SerialLinkWalkEnd end;
  };
  // Both ends of a stretch are visited: from position 2 through 4 makes 3 visits. A visit that
  // returns false still counts, so n < 4 ends the walk at the fourth. A limit of 12 is just enough
  // for twelve spectra and still reports the end of the links. The releasing case stays last
  // because the checks after the loop look at the state it leaves.
  const Case cases[] = {
      {"to the end", {.from = spectra[0], .limit = 12}, {}, 12, SerialLinkWalkEnd::endOfLinks},
      {"through a spectrum", {.from = spectra[2], .through = spectra[4], .limit = 12}, {}, 3,
       SerialLinkWalkEnd::throughVisited},
      {"stopped by the visit", {.from = spectra[0], .limit = 12}, [](std::size_t n) { return n < 4; }, 4,
       SerialLinkWalkEnd::stopped},
      {"from nothing", {.from = nullptr, .limit = 12}, {}, 0, SerialLinkWalkEnd::endOfLinks},
      {"releasing", {.from = spectra[0], .limit = 12, .releasesSpectra = true}, {}, 12, SerialLinkWalkEnd::endOfLinks},
  };
  for (const Case& c : cases) {
    std::size_t visited = 0;
    const SerialLinkWalkEnd end = walkSerialLinks(c.walk, [&](Spectrum&) {
      ++visited;
      return !c.goOn || c.goOn(visited);
    });
    EXPECT_EQ(end, c.end) << c.what;
    EXPECT_EQ(visited, c.visited) << c.what;
  }
  EXPECT_EQ(context().readErrorCount(), before) << "a sound chain notes nothing";
  EXPECT_TRUE(spectra[0]->isFault()) << "released";
  EXPECT_FALSE(spectra[3]->isFault()) << "a spectrum with unsaved changes is kept";
  // Had the spectrum been released, this read would fetch the stored value and the change to 7.0
  // would be lost.
  EXPECT_EQ(spectra[3]->yMax(), 7.0);
}

TEST_F(SerialLinkWalkTest, UpcomingSpectraAreLoadedAheadButTheLinksDecideTheWalk) {
  testing::SyntheticRun built = twelveSpectra();
  ASSERT_NE(built.run, nullptr);
  const std::vector<Spectrum*>& spectra = built.spectra;
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*built.run);
  const std::span<const ManagedObjectID> upcoming = spectrumIDsFrom(*index, *spectra[2]);
  ASSERT_EQ(upcoming.size(), 10u);
  EXPECT_EQ(upcoming.front(), spectra[2]->objectID());
  for (Spectrum* spectrum : spectra) (void)context().refreshObject(spectrum);

  std::vector<Spectrum*> visited;
  (void)walkSerialLinks({.from = spectra[2], .limit = 12, .upcoming = upcoming}, [&](Spectrum& spectrum) {
    visited.push_back(&spectrum);
    // Stopping at the first visit keeps the walk itself from reaching spectrum 11, so if that one
    // is loaded, the hint did it.
    return false;
  });
  ASSERT_EQ(visited.size(), 1u);
  EXPECT_FALSE(spectra[11]->isFault()) << "loaded with the first visit";
  EXPECT_TRUE(spectra[1]->isFault()) << "before the walk's start";

  // A hint that does not follow the links changes nothing of the walk.
  std::vector<ManagedObjectID> reversed(index->spectrumIDs.rbegin(), index->spectrumIDs.rend());
  visited.clear();
  EXPECT_EQ(walkSerialLinks({.from = spectra[0], .limit = 12, .releasesSpectra = true, .upcoming = reversed},
                            [&](Spectrum& spectrum) {
                              visited.push_back(&spectrum);
                              return true;
                            }),
            SerialLinkWalkEnd::endOfLinks);
  // Pointers, order and count are compared at once; a walk led by the reversed hint would not
  // begin at position 0.
  EXPECT_EQ(visited, spectra);
}

}  // namespace
}  // namespace tessivane
