// The precursor search at a correlation time point: the bounded, ranked subset of the candidates,
// the spectrum searched at the apex, the objects it needs, and a whole search on a synthetic run
// recorded with parallel fragmentation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <set>

#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "support/stored/RunStoreTest.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/PrecursorTimePoints.h"
#include "operations/correlation/TimePointPrecursorSearch.h"

namespace tessivane {
namespace {

// Candidate k has m/z 500 + k, intensity yOf(k) and curve distance distanceOf(k).
std::vector<PrecursorCandidate> numberedPrecursorCandidates(std::size_t count,
                                                            const std::function<double(std::size_t)>& yOf,
                                                            const std::function<double(std::size_t)>& distanceOf) {
  std::vector<PrecursorCandidate> made;
  for (std::size_t k = 0; k < count; ++k) made.push_back({500.0 + static_cast<double>(k), yOf(k), distanceOf(k)});
  return made;
}

std::vector<double> keptCandidateMz(const std::vector<PrecursorCandidate>& kept) {
  std::vector<double> mz;
  for (const PrecursorCandidate& candidate : kept) mz.push_back(candidate.xValue);
  return mz;
}

TEST(KeptPrecursorCandidates, AtMostTheMaximumAreKeptNearestShapesFirstThenTheMostIntenseNearMatches) {
  // 25 candidates: distances 1.0 + k / 10 (all below twice the smallest up to k = 9), intensity k.
  const std::vector<PrecursorCandidate> many = numberedPrecursorCandidates(
      25, [](std::size_t k) { return static_cast<double>(k); },
      [](std::size_t k) { return 1.0 + static_cast<double>(24 - k) / 10.0; });
  // The nearest shapes are 520..524 (distances 1.0 .. 1.4), in distance order; then of the others
  // those below 2.0 (510..519) from the most intense down.
  EXPECT_EQ(keptCandidateMz(keptPrecursorCandidates(many, 10)),
            (std::vector<double>{524, 523, 522, 521, 520, 519, 518, 517, 516, 515}));

  const std::vector<PrecursorCandidate> six = numberedPrecursorCandidates(
      6, [](std::size_t k) { return static_cast<double>(k); },
      [](std::size_t k) { return 1.0 + static_cast<double>(k) / 10.0; });
  EXPECT_EQ(keptCandidateMz(keptPrecursorCandidates(six, 5)), (std::vector<double>{500, 501, 502, 505, 504}));
  EXPECT_EQ(keptCandidateMz(keptPrecursorCandidates(six, 6)), (std::vector<double>{500, 501, 502, 503, 504, 505}));
  EXPECT_EQ(keptCandidateMz(keptPrecursorCandidates(six, 1)), (std::vector<double>{500}));
  EXPECT_TRUE(keptPrecursorCandidates(six, 0).empty());
  EXPECT_TRUE(keptPrecursorCandidates(six, -3).empty());
  const std::vector<PrecursorCandidate> five(six.rbegin() + 1, six.rend());
  EXPECT_EQ(keptCandidateMz(keptPrecursorCandidates(five, 5)), (std::vector<double>{504, 503, 502, 501, 500}));
}

TEST(KeptPrecursorCandidates, ASmallestDistanceOfZeroOrADistanceThatIsNoNumberAdmitsNoNearMatch) {
  std::vector<PrecursorCandidate> withZero = numberedPrecursorCandidates(
      6, [](std::size_t k) { return static_cast<double>(k); },
      [](std::size_t k) { return static_cast<double>(k) / 10.0; });
  EXPECT_EQ(keptCandidateMz(keptPrecursorCandidates(withZero, 4)), (std::vector<double>{500, 501}));

  std::vector<PrecursorCandidate> withNaN = numberedPrecursorCandidates(
      4, [](std::size_t k) { return static_cast<double>(k); },
      [](std::size_t k) { return 1.0 + static_cast<double>(k) / 10.0; });
  withNaN[3].curveDistance = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(keptCandidateMz(keptPrecursorCandidates(withNaN, 3)), (std::vector<double>{500, 501, 502}));
}

TEST(PrecursorSearchError, AFailedCandidateSearchIsError160WithItsReasonAppended) {
  const Error error = precursorSearchError(Error::internal("The peak fit could not be prepared."));
  EXPECT_EQ(error.domain(), "Tessivane_Error");
  EXPECT_EQ(error.code(), 160);
  EXPECT_EQ(error.message(),
            "Error when determining potential precursor ions. Reason: The peak fit could not be prepared.");
}

// The tiny synthetic run in the store, the fragments of its second precursor as characterised
// chromatograms on the run's cycle axis, and a marker fragment group.
class TimePointPrecursorSearchTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    testing::RunStoreTest::SetUp();
    spec = testing::ParallelFragmentationRunSpec::tiny();
    Expected<testing::ParallelFragmentationRun> made =
        testing::buildParallelFragmentationRun(context(), library(), spec);
    ASSERT_TRUE(made.has_value()) << made.error().description();
    built = *made;
    group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    save();
  }

  double axisDelta() const { return spec.cycleMinutes; }

  // The fragments of precursor 1 (window 1), apex and range around its elution apex.
  CorrelationTimePoint timePoint() const { return testing::precursorTimePoint(spec, built, group->objectID(), 1); }

  Expected<CorrelatedPrecursorArray> search(CorrelationTimePoint& at, const ManagedObjectID& runID,
                                            std::int64_t maxNumOfPrecursors = 30) {
    return searchPrecursors(&context(), at, runID, maxNumOfPrecursors, 0.0, spec.runMinutes, axisDelta(), 0.0);
  }

  testing::ParallelFragmentationRunSpec spec;
  testing::ParallelFragmentationRun built;
  MarkerFragmentGroup* group = nullptr;
};

TEST_F(TimePointPrecursorSearchTest, TheIonOfTheFragmentsIsFoundAndEveryCandidateNamesAllFragmentsAndTheSelection) {
  CorrelationTimePoint at = timePoint();
  std::set<Uuid> fragmentIDs;
  for (const ChromatographicFragmentPeak& peak : at.correlatedFragmentPeaks)
    fragmentIDs.insert(peak.fragmentCharacteristics.fragmentID);

  Expected<CorrelatedPrecursorArray> found = search(at, built.run->objectID());
  ASSERT_TRUE(found.has_value()) << found.error().description();
  ASSERT_FALSE(found->empty());
  EXPECT_NEAR(at.timePoint, spec.precursors[1].apexTime, 2 * spec.cycleMinutes);
  // Only ions eluting with the fragments: the precursor and the interferer, each with its isotopes.
  EXPECT_LE(found->size(), 6u);
  bool foundIon = false;
  for (const std::shared_ptr<CorrelatedPrecursor>& precursor : *found) {
    EXPECT_EQ(precursor->correlatedFragmentIDs(), fragmentIDs);
    EXPECT_EQ(precursor->precursorSelectionID(), built.windows[1]->objectID());
    EXPECT_FALSE(precursor->precursorListID().has_value());
    EXPECT_FALSE(precursor->requiresIntensitiesUpdate());
    EXPECT_EQ(precursor->precursorIntensity(), 0.0);
    EXPECT_GE(precursor->precursorMZ(), 425.0);
    EXPECT_LE(precursor->precursorMZ(), 450.0);
    if (std::fabs(precursor->precursorMZ() - spec.precursors[1].mz) < 0.02) {
      foundIon = true;
      // The curve is the run's peak function fitted to the fragments, not their Gauss shape.
      EXPECT_LT(precursor->curveDistance(), 10.0);
    }
  }
  EXPECT_TRUE(foundIon);
  // The spectra were summed in memory: nothing was inserted into the context.
  EXPECT_FALSE(context().hasChanges());

  CorrelationTimePoint again = timePoint();
  Expected<CorrelatedPrecursorArray> bounded = search(again, built.run->objectID(), 2);
  ASSERT_TRUE(bounded.has_value());
  EXPECT_LE(bounded->size(), 2u);
}

TEST_F(TimePointPrecursorSearchTest, AMissingSelectionGroupOrRunGivesNothingAndLeavesTheTime) {
  CorrelationTimePoint notARun = timePoint();
  Expected<CorrelatedPrecursorArray> found = search(notARun, group->objectID());
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());
  EXPECT_EQ(notARun.timePoint, spec.precursors[1].apexTime + 0.1);

  CorrelationTimePoint withoutGroup = timePoint();
  ASSERT_TRUE(context().deleteObject(group).has_value());
  found = search(withoutGroup, built.run->objectID());
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());

  CorrelationTimePoint withoutPeaks{1.0, {}};
  found = search(withoutPeaks, built.run->objectID());
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());
}

// The summed intensity of the points of spectrum between its own m/z bounds.
double storedSpectrumIntensitySum(const Spectrum& spectrum) {
  const std::vector<XYPoint> points = dataArrayBetweenXAndX(spectrum, *spectrum.startX(), *spectrum.endX());
  return std::accumulate(points.begin(), points.end(), 0.0, [](double sum, const XYPoint& p) { return sum + p.y; });
}

TEST_F(TimePointPrecursorSearchTest, TheSpectrumAtTheApexIsSummedWithItsNeighboursInMemoryButNotAtTheRunsEnds) {
  const Spectrum& middle = *built.spectra[30];
  std::optional<TransientSummedSpectrum> summed = spectrumSummedWithNeighbours(*built.run, middle);
  ASSERT_TRUE(summed.has_value());
  const double expected = storedSpectrumIntensitySum(*built.spectra[29]) + storedSpectrumIntensitySum(middle) +
                          storedSpectrumIntensitySum(*built.spectra[31]);
  const double sum = std::accumulate(summed->points().begin(), summed->points().end(), 0.0,
                                     [](double total, const XYPoint& p) { return total + p.y; });
  EXPECT_NEAR(sum, expected, 1e-6 * expected);
  EXPECT_FALSE(built.run->managedObjectContext()->hasChanges());

  EXPECT_FALSE(spectrumSummedWithNeighbours(*built.run, *built.spectra.front()).has_value());
  EXPECT_FALSE(spectrumSummedWithNeighbours(*built.run, *built.spectra.back()).has_value());
}

}  // namespace
}  // namespace tessivane
