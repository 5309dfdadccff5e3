// MolecularMarker quantities (on the marker ion or from its fragments), the ion volumes that hold
// them, the times they are normalised at, isotope ratios and the precursor selection that best
// covers the fragments, on synthetic runs with known answers.
#include <gtest/gtest.h>

#include "numerics/chemistry/PeptideModel.h"
#include "platform/settings/UserDefaults.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/extraction/ChromatogramIsotopeRatios.h"
#include "stored/groups/IonVolume.h"
#include "stored/groups/QuantifiedObjectTimes.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Writes quantities on markers and their fragments, then checks what a marker reports for a
// chromatogram, where the ion volumes are kept and at which time they are normalised. A user
// default decides whether a marker's quantity comes from its own ion volume or from its fragments,
// so a test that needs the first has to switch it on before reading. Isotope ratios and precursor
// selections are checked on synthetic data whose answers follow from the numbers in the test.
class MarkerQuantitiesTest : public testing::MarkerStoreTest {
protected:
  // The setting outlives a test. Left on, it would make the fragment-based test read the marker's
  // own ion volume instead.
  void TearDown() override { (void)UserDefaults::standard().removeObjectForKey(MolecularMarker::quantificationByMSKey); }
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
  // the calling test.
  static void quantifyByMS(bool on) {
    ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(on)).has_value());
  }
  MolecularMarkerGroup* newGroup() { return insert<MolecularMarkerGroup>("MolecularMarkerGroup"); }
  // A fragment spectrum of the run for selection covering startX to endX.
  void covering(Chromatogram* run, PrecursorSelection* selection, double startX, double endX) {
    // Each call makes a new spectrum, so one selection can cover several separate ranges.
    FragmentSpectrum* spectrum = newFragmentSpectrum(run, 1.0, {selection});
    spectrum->setStartX(startX);
    spectrum->setEndX(endX);
  }
};

TEST_F(MarkerQuantitiesTest, QuantityByFragmentsIsTheMeanOfPositiveAcceptableOnes) {
  Chromatogram* run = newChromatogram("A");
  MolecularMarker* marker = newMarker(newGroup(), "M", {100.0, 200.0, 300.0});
  // A chromatogram without quantities gives 0, whereas no chromatogram at all gives no value;
  // callers can tell the two apart.
  EXPECT_EQ(marker->quantityForChromatogram(run), 0.0) << "no fragment quantities";
  EXPECT_EQ(marker->quantityForChromatogram(nullptr), std::nullopt);
  MarkerFragmentSet fragments = marker->sortedMarkerFragments();
  const double values[] = {10.0, 20.0, 0.0};
  for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(fragments[i]->setIonVolume(values[i], 1, *run).has_value());
  // The fragment with 0 is left out of the sum and of the count: (10 + 20) / 2 = 15, not 30 / 3 =
  // 10.
  EXPECT_DOUBLE_EQ(*marker->quantityForChromatogram(run), 15.0);
  // Passing a reference, even the marker itself, changes the result from 15 to 0, so the two calls
  // are not interchangeable.
  EXPECT_EQ(marker->quantityForChromatogram(run, marker->objectID()), 0.0) << "with a reference";
  // Rejecting the ion volume of 20 removes it from the mean and leaves 10 / 1 = 10.
  fragments[1]->ionVolumeFor(run)->setAcceptableQuality(false);
  EXPECT_DOUBLE_EQ(*marker->quantityForChromatogram(run), 10.0);
}

TEST_F(MarkerQuantitiesTest, QuantityByMSNeedsAnAcceptableIonVolume) {
  quantifyByMS(true);
  Chromatogram* run = newChromatogram("A");
  MolecularMarker* marker = newMarker(newGroup(), "M", {100.0});
  EXPECT_EQ(marker->quantityForChromatogram(run), 0.0) << "no ion volume";
  Expected<std::shared_ptr<IonVolume>> volume =
      marker->setIonVolumeValueWithTypeOfQuantificationInChromatogram(42.0, 1, *run);
  ASSERT_TRUE(volume.has_value()) << volume.error().description();
  EXPECT_EQ(marker->quantityForChromatogram(run), 42.0);
  (*volume)->setAcceptableQuality(false);
  // The ion volume still exists, but once its quality is not acceptable the marker reports 0, not
  // a missing value.
  EXPECT_EQ(marker->quantityForChromatogram(run), 0.0);
}

TEST_F(MarkerQuantitiesTest, WritingMakesOneIonVolumeGroupPerChromatogram) {
  MolecularMarkerGroup* group = newGroup();
  Chromatogram* run = newChromatogram("A");
  MolecularMarker* first = newMarker(group, "M1");
  MolecularMarker* second = newMarker(group, "M2");
  first->setMzValue(500.0);
  // Writing no value still makes the ion volume and its group, with 0 as the value.
  Expected<std::shared_ptr<IonVolume>> volume =
      first->setIonVolumeValueWithTypeOfQuantificationInChromatogram(std::nullopt, 1, *run);
  ASSERT_TRUE(volume.has_value());
  EXPECT_EQ((*volume)->value(), 0.0) << "none counts as 0";
  EXPECT_TRUE((*volume)->quantificationInfo().empty()) << "no correlation-based time yet";
  ASSERT_EQ(group->ionVolumeGroups().size(), 1u);
  IonVolumeGroup* volumes = group->ionVolumeGroups().front();
  EXPECT_EQ(volumes->chromatogram(), run);

  // Set before the write, so that the new ion volume's info gets 30.5; the first marker had no
  // time and its info stayed empty.
  second->setCorrelationBasedTimeInChromatogram(30.5, run);
  Expected<std::shared_ptr<IonVolume>> other =
      second->setIonVolumeValueWithTypeOfQuantificationInChromatogram(8.0, 1, *run);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(group->ionVolumeGroups().size(), 1u) << "the second marker reuses the group";
  EXPECT_EQ((*other)->quantificationInfo().at("retentionTime"), ArchiveValue(30.5));
  EXPECT_EQ(second->ionVolumeFor(run), *other);

  (*other)->setNormIonVolume(*volume);
  (*volume)->setValue(4.0);
  // For this type the number passed is a factor, so the norm has to be linked and have its value
  // beforehand. With the norm at 4.0, 2.5 becomes 2.5 * 4.0 = 10.0, which replaces the 8.0 in the
  // same ion volume.
  ASSERT_TRUE(second->setIonVolumeValueWithTypeOfQuantificationInChromatogram(2.5, IonVolume::relativeQuantificationType, *run).has_value());
  EXPECT_EQ((*other)->value(), 10.0) << "type 3: times the norm's value";

  MolecularMarker* loose = newMarker(nullptr, "loose");
  EXPECT_FALSE(loose->setIonVolumeValueWithTypeOfQuantificationInChromatogram(1.0, 1, *run).has_value())
      << "a marker of no group has nowhere to keep a quantity";
}

TEST_F(MarkerQuantitiesTest, QuantitiesAreNormalisedAtTheCorrelationBasedTime) {
  MolecularMarkerGroup* group = newGroup();
  Chromatogram* run = newChromatogram("A");
  MolecularMarker* marker = newMarker(group, "M", {100.0});
  // Only the marker is given a time, yet the fragment's ion volume must report 17.5 as well.
  marker->setCorrelationBasedTimeInChromatogram(17.5, run);
  std::shared_ptr<IonVolume> ofMarker = *marker->setIonVolumeValueWithTypeOfQuantificationInChromatogram(1.0, 1, *run);
  std::shared_ptr<IonVolume> ofFragment = *marker->sortedMarkerFragments().front()->setIonVolume(1.0, 1, *run);
  const QuantifiedObjectTimes* times = QuantifiedObjectTimes::installed();
  for (const auto& volume : {ofMarker, ofFragment}) {
    std::optional<QuantifiedObjectTime> time = times->timeOfQuantifiedObject(*volume, context());
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(time->time, 17.5);
    EXPECT_EQ(time->group, nullptr);
  }
}

TEST_F(MarkerQuantitiesTest, IsotopeRatiosOfChargeZeroAreThoseOfChargeOne) {
  constexpr double proton = PeptideModel::protonMass;
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(11, 0.0, 1.0);
  // One isotope step is 200 grid points. The grid starts 100 points below the first isotope, so
  // the three peaks lie at points 100, 300 and 500, well inside the 800.
  const double spacing = proton / 200.0;
  const double firstIsotope = 1500.0 + proton;
  spec.grid = {firstIsotope - spacing * 100, spacing, 800};
  // The peaks are 2 points wide (sigma) and 200 points apart, so they do not overlap. With a
  // baseline of 0 as well, the ratios depend on the heights alone.
  spec.mzSigma = 2 * spacing;
  spec.baseline = 0.0;
  const double heights[] = {1000.0, 800.0, 500.0};
  // Spacing the ions by a whole proton mass is the pattern of charge 1. Heights of 1000, 800 and
  // 500 give the ratios 1.0, 0.8 and 0.5 relative to the first.
  for (int i = 0; i < 3; ++i)
    spec.ions.push_back({.mz = firstIsotope + i * proton, .apexTime = 5.0, .timeSigma = 0.8, .height = heights[i]});
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  // No group is needed here, since isotope ratios are read from the run and nothing is stored.
  MolecularMarker* marker = newMarker(nullptr, "M");
  marker->setMzValue(firstIsotope);
  // Isotope spacing is the mass step divided by the charge, which has no value for 0, so charge 0
  // is treated as 1.
  marker->setCharge(0);
  std::vector<double> ratios = marker->isotopeRatiosAtTimeInChromatogram(5.0, run);
  ASSERT_EQ(ratios.size(), 3u);
  const double expected[] = {1.0, 0.8, 0.5};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ratios[i], expected[i], 1e-5) << i;
  // Compared exactly, not with a tolerance: the marker must give the very numbers of the direct
  // call with charge 1.
  EXPECT_EQ(ratios, isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, firstIsotope, 1, 5.0));
  EXPECT_TRUE(marker->isotopeRatiosAtTimeInChromatogram(std::nullopt, run).empty());
  EXPECT_TRUE(marker->isotopeRatiosAtTimeInChromatogram(5.0, nullptr).empty());
}

TEST_F(MarkerQuantitiesTest, OptimalPrecursorSelectionCoversMostFragments) {
  Chromatogram* run = newRun();
  PrecursorSelection* a = newSelection(run, 500.0);
  PrecursorSelection* b = newSelection(run, 505.0);
  PrecursorSelection* nearest = newSelection(run, 511.0);
  // Selection a covers 100 to 200 and 300 to 400, b covers 200 to 300 and 400 to 500, and nearest
  // has no spectrum at all.
  covering(run, a, 100.0, 200.0);
  covering(run, a, 300.0, 400.0);
  covering(run, b, 200.0, 300.0);
  covering(run, b, 400.0, 500.0);
  struct Case {
    const char* what;
    // An initializer_list does not own its numbers. They last here because cases is initialised
    // directly with braces; a Case copied out of this scope would refer to numbers that are gone.
    std::initializer_list<double> fragments;
    PrecursorSelection* expected;
  };
  // In the first case 150 and 350 fall to a, 250 and 450 to b, a tie of 2 to 2 that goes to a.
  // Without 350, b wins by 2 to 1. The last two cases cover nothing, so distance decides: 511 is 1
  // away from 510, against 5 and 10.
  const Case cases[] = {
      {"A, B, A, B: the first met of equals", {150.0, 250.0, 350.0, 450.0}, a},
      {"A, B, B", {150.0, 250.0, 450.0}, b},
      {"no fragment covered: the closest to the marker", {50.0, 900.0}, nearest},
      {"no fragments", {}, nearest},
  };
  run->setParallelFragmentation(true);
  for (const Case& c : cases) {
    MolecularMarker* marker = newMarker(nullptr, c.what, c.fragments);
    // The same m/z in every case makes nearest the closest throughout, so the first two cases show
    // that coverage comes before distance.
    marker->setMzValue(510.0);
    // Fragments in the order they were added, which is the set's order here.
    EXPECT_EQ(marker->precursorSelectionWithOptimalFragmentCoverageIn(*run), c.expected) << c.what;
  }
  run->setParallelFragmentation(false);
  // A spectrum of a covers 150, so the null result comes from the switched-off fragmentation, not
  // from a lack of coverage.
  MolecularMarker* marker = newMarker(nullptr, "any", {150.0});
  EXPECT_EQ(marker->precursorSelectionWithOptimalFragmentCoverageIn(*run), nullptr) << "no parallel fragmentation";
}

}  // namespace
}  // namespace tessivane
