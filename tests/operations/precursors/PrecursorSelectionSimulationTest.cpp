// The simulated top-N precursor selection on synthetic MS1 spectra held in memory, each with placed
// peptide isotope patterns of charge 1, 2 and 3: what one spectrum yields (thresholds, window,
// charge rules, isotope peaks, exclusions) and how the walk advances the clock and expires
// exclusions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "support/stored/SyntheticRun.h"
#include "operations/correlation/TransientSummedSpectrum.h"
#include "operations/precursors/PrecursorSelectionFakes.h"
#include "operations/precursors/PrecursorSelectionSimulation.h"
#include "operations/precursors/PrecursorSelectionSpectra.h"

namespace tessivane {
namespace {

// Places ions of known m/z, charge and height in synthetic profile spectra, runs the selection on
// them and compares the precursors that come out with the ions that went in. The fixture's
// selectIn serves questions about a single spectrum and builds a fresh simulation per call.
// Questions about the clock, the observer and expiring exclusions need state carried from spectrum
// to spectrum, so those tests keep one simulation and let it walk an InMemorySelectionSpectra,
// which notes the positions examined. Settings start from testSettings and are changed before the
// simulation is constructed from them.
const testing::MzGrid selectionGrid{395.0, 0.005, 4000};  // 395 to 415

// An ion of a test spectrum: its first isotope's m/z, charge and the height of its most intense
// isotope.
struct PlacedIon {
  double mz;
  int charge;
  double height;
};

// The profile points of a spectrum holding the ions on the grid.
std::vector<XYPoint> spectrumPoints(const std::vector<PlacedIon>& ions, const testing::MzGrid& grid = selectionGrid) {
  // The ion's m/z is turned into a neutral mass, charge times (m/z minus the proton mass): 398.2
  // at charge 2 gives about 794.39. Passing the m/z itself as the mass would put the pattern
  // elsewhere on the grid.
  testing::SyntheticRunSpec spec;
  spec.grid = grid;
  spec.mzSigma = 0.006;
  for (const PlacedIon& ion : ions)
    spec.ions.push_back(
        testing::peptideIon(ion.charge * (ion.mz - PeptideModel::protonMass), ion.charge, 0.0, 1.0, ion.height));
  std::vector<XYPoint> points;
  points.reserve(spec.grid.points);
  for (std::size_t i = 0; i < spec.grid.points; ++i) {
    const double mz = spec.grid.mzAt(i);
    points.push_back({mz, testing::syntheticIntensity(spec, mz, 0.0)});
  }
  return points;
}

// The m/z of the most intense isotope the ion's pattern puts on the grid.
double mostIntenseIsotopeMz(const PlacedIon& ion) {
  // The ion is built with the same arguments as in spectrumPoints, so the isotope found here is
  // the one that spectrum really shows. The strict comparison keeps the lower isotope when two are
  // equally high.
  const testing::SyntheticIon placed =
      testing::peptideIon(ion.charge * (ion.mz - PeptideModel::protonMass), ion.charge, 0.0, 1.0, ion.height);
  std::size_t top = 0;
  for (std::size_t i = 1; i < placed.isotopeIntensities.size(); ++i)
    if (placed.isotopeIntensities[i] > placed.isotopeIntensities[top]) top = i;
  return testing::isotopeMz(placed, top);
}

// Times and spectra are parallel vectors filled together by add, so a position means the same
// spectrum in both. The spectra stay owned here while a walk examines their points. Positions out
// of range throw through at().
class InMemorySelectionSpectra final : public PrecursorSelectionSpectra {
public:
  void add(double time, const std::vector<PlacedIon>& ions) {
    times_.push_back(time);
    spectra_.push_back(std::make_shared<TransientSummedSpectrum>(spectrumPoints(ions), selectionGrid.spectrumModel(),
                                                                  false));
  }
  std::size_t count() const override { return times_.size(); }
  double timeAt(std::size_t position) const override { return times_.at(position); }
  // Notes the position before handing the spectrum on, so examined lists the spectra the walk
  // really opened, in order; those it passes over leave no trace. The examination runs inside this
  // call, and success is returned whatever it finds.
  Expected<void> examineSpectrumAt(std::size_t position, const Examination& examine) override {
    examined.push_back(position);
    examine(spectra_.at(position), spectra_.at(position)->points());
    return {};
  }

  std::vector<std::size_t> examined;

private:
  std::vector<double> times_;
  std::vector<std::shared_ptr<TransientSummedSpectrum>> spectra_;
};

// With ions of up to 90000 the relative threshold of 0.01 comes to about 900, so the absolute 1000
// is the one that decides unless a test changes either. The exclusion time is 0.6f widened to
// double, about 0.60000002, slightly more than 0.6: a spectrum recorded 0.6 after a selection
// stays inside the exclusion despite rounding in the times. The 1.5 per fragment spectrum moves
// the clock by 0.025, a sixtieth of it, so four selections take 0.1.
PrecursorSelectionSettings testSettings() {
  PrecursorSelectionSettings settings;
  settings.lowerMZLimit = 395.0;
  settings.upperMZLimit = 415.0;
  settings.absoluteIntensityThreshold = 1000.0;
  settings.relativeIntensityThreshold = 0.01;
  settings.precursorExclusionTime = static_cast<double>(0.6f);
  settings.acquisitionTimePerFragmentSpectrum = 1.5;
  settings.excludeSinglyCharged = true;
  settings.preferedChargeState = 0;
  settings.numberOfPreselectedPrecursors = 4;
  return settings;
}

// Five ions well apart: charges 2, 3, 2, 3, 2 with falling heights.
const std::vector<PlacedIon>& fiveIons() {
  static const std::vector<PlacedIon> ions = {
      {398.2, 2, 90000}, {401.7, 3, 80000}, {405.3, 2, 70000}, {408.8, 3, 60000}, {412.1, 2, 50000}};
  return ions;
}

class PrecursorSelectionSimulationTest : public ::testing::Test {
protected:
  std::vector<SelectedPrecursor> selectIn(const std::vector<PlacedIon>& ions, const PrecursorSelectionSettings& settings,
                                          double t = 1.0,
                                          PrecursorSelectionSimulation::ChargeDetermination charges = nullptr) {
    // A new simulation per call keeps exclusions and errors of an earlier call out of this one,
    // which matters where a test calls selectIn twice with the same ions. It is held in the member
    // so that the test can still read its errors afterwards.
    simulation_ = std::make_unique<PrecursorSelectionSimulation>(settings, selectionGrid.spectrumModel());
    if (charges) simulation_->setChargeDetermination(std::move(charges));
    // The local pointer keeps the spectrum alive while its points are being read.
    auto spectrum = std::make_shared<TransientSummedSpectrum>(spectrumPoints(ions), selectionGrid.spectrumModel(), false);
    return simulation_->selectPrecursorsFromSpectrum(spectrum, spectrum->points(), t);
  }

  // The most intense isotope may be off by little more than one grid step of 0.005, as it is read
  // from a sampled point. The first isotope comes from the charge determination and gets the wider
  // 0.02, which is still far less than the isotope spacing of about 0.33 at charge 3, so a pattern
  // assigned to the wrong isotope fails.
  static void expectIon(const SelectedPrecursor& precursor, const PlacedIon& ion) {
    EXPECT_NEAR(precursor.maxIsotopeMZ, mostIntenseIsotopeMz(ion), 0.006) << "ion at " << ion.mz;
    EXPECT_NEAR(precursor.firstIsotopeMZ, ion.mz, 0.02) << "ion at " << ion.mz;
    EXPECT_EQ(precursor.chargeState, ion.charge) << "ion at " << ion.mz;
    EXPECT_NEAR(precursor.intensity, ion.height, 0.02 * ion.height) << "ion at " << ion.mz;
  }

  std::unique_ptr<PrecursorSelectionSimulation> simulation_;
};

TEST_F(PrecursorSelectionSimulationTest, TakesTheFourMostIntensePatternsWithFragmentTimesAQuarterOfTheCycleApart) {
  const std::vector<SelectedPrecursor> selected = selectIn(fiveIons(), testSettings(), 1.0);
  ASSERT_EQ(selected.size(), 4u);
  // The selection at index i is fragmented at 1.0 + (i + 1) * 0.025, so the first one already lies
  // one step after the spectrum. The expected values are single precision because they are
  // compared exactly.
  const float expectedTimes[] = {1.025f, 1.05f, 1.075f, 1.1f};
  for (std::size_t i = 0; i < 4; ++i) {
    expectIon(selected[i], fiveIons()[i]);
    EXPECT_EQ(selected[i].timeOfSelection, 1.0);
    EXPECT_EQ(selected[i].timeOfFragmentation, expectedTimes[i]) << "precursor " << i;
  }
  EXPECT_TRUE(simulation_->errors().empty());
}

TEST_F(PrecursorSelectionSimulationTest, PreferredChargeComesFirstAndOtherChargesFillTheRemainingSlots) {
  // Intensity ranks the candidates within a charge group, and the group decides before intensity:
  // the ion of 50000 at charge 2 comes ahead of the one of 80000 at charge 3. With three slots
  // taken by charge 2, the triply charged ion of 60000 finds none left.
  PrecursorSelectionSettings settings = testSettings();
  settings.preferedChargeState = 2;
  // Three doubly charged candidates: the fourth slot goes to the most intense of another charge.
  std::vector<SelectedPrecursor> selected = selectIn(fiveIons(), settings);
  ASSERT_EQ(selected.size(), 4u);
  expectIon(selected[0], fiveIons()[0]);
  expectIon(selected[1], fiveIons()[2]);
  expectIon(selected[2], fiveIons()[4]);
  expectIon(selected[3], fiveIons()[1]);
  EXPECT_EQ(selected[3].timeOfFragmentation, 1.1f);

  // Three triply charged candidates above one doubly charged: the doubly charged one goes first.
  const std::vector<PlacedIon> mostlyTriple = {
      {398.2, 3, 90000}, {401.7, 3, 80000}, {405.3, 3, 70000}, {408.8, 2, 60000}};
  selected = selectIn(mostlyTriple, settings);
  ASSERT_EQ(selected.size(), 4u);
  const std::size_t order[] = {3, 0, 1, 2};
  for (std::size_t i = 0; i < 4; ++i) expectIon(selected[i], mostlyTriple[order[i]]);
  EXPECT_EQ(selected[0].timeOfFragmentation, 1.025f);
}

// The profile determination does not give charge 1 on these synthetic patterns: the peaks of the
// singly charged ion are scripted to be of charge 1, the others determined.
PrecursorSelectionSimulation::ChargeDetermination singlyChargedBelow(double mz) {
  // The limit is captured by value, as the returned function outlives this call. The index counts
  // within the points handed in, which need not be the whole spectrum, so the peak is recognised
  // by its m/z. The first isotope has to be set along with the charge, because expectIon compares
  // it with the ion's m/z.
  return [mz](const PeptideModel& model, std::size_t index, std::span<const XYPoint> points, double& firstIsotope,
              FitWorkObjects& workObjects) -> Expected<std::optional<std::int64_t>> {
    if (points[index].x < mz) {
      firstIsotope = 398.2;
      return std::optional<std::int64_t>(1);
    }
    return model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(index, points, firstIsotope, workObjects);
  };
}

TEST_F(PrecursorSelectionSimulationTest, SinglyChargedPatternsAndTheIsotopesOfExaminedCandidatesAreNeverTaken) {
  // The limit of 401.0 lies above the singly charged ion's isotopes near 398.2, 399.2 and 400.2
  // and below the second ion at 403.3. Four slots are open, so in the first run an isotope of the
  // rejected pattern would show up as a second precursor if it were tried on its own.
  const std::vector<PlacedIon> ions = {{398.2, 1, 90000}, {403.3, 2, 50000}};
  std::vector<SelectedPrecursor> selected = selectIn(ions, testSettings(), 1.0, singlyChargedBelow(401.0));
  ASSERT_EQ(selected.size(), 1u) << ::testing::PrintToString(selected);
  expectIon(selected[0], ions[1]);

  PrecursorSelectionSettings settings = testSettings();
  settings.excludeSinglyCharged = false;
  selected = selectIn(ions, settings, 1.0, singlyChargedBelow(401.0));
  // One peak per pattern, although every point of every isotope passes the threshold.
  ASSERT_EQ(selected.size(), 2u) << ::testing::PrintToString(selected);
  expectIon(selected[0], ions[0]);
  expectIon(selected[1], ions[1]);
}

TEST_F(PrecursorSelectionSimulationTest, AChargeDeterminationErrorIsKeptOnceAndItsPeakPassedOver) {
  const Error failure(Error::io("the isotope fit failed"));
  std::size_t asked = 0;
  auto failingAtTheTop = [&](const PeptideModel& model, std::size_t index, std::span<const XYPoint> points,
                             double& firstIsotope, FitWorkObjects& workObjects) -> Expected<std::optional<std::int64_t>> {
    // The range of 0.1 covers the first isotope's peak but not the second isotope, about 0.5
    // higher at charge 2. A count of one therefore shows that the other points on the flanks of
    // the failed peak are not asked about again.
    if (std::abs(points[index].x - fiveIons()[0].mz) < 0.1) {
      ++asked;
      return unexpected(failure);
    }
    return model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(index, points, firstIsotope, workObjects);
  };
  const std::vector<SelectedPrecursor> selected = selectIn(fiveIons(), testSettings(), 1.0, failingAtTheTop);
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(simulation_->errors(), std::vector<Error>{failure});
  ASSERT_EQ(selected.size(), 4u) << ::testing::PrintToString(selected);
  // The four slots go to the other four ions, the lowest at 401.7. A first isotope below 399 would
  // mean that the failed pattern had come back through one of its further isotopes.
  for (const SelectedPrecursor& precursor : selected) EXPECT_GT(precursor.firstIsotopeMZ, 399.0f);
}

TEST_F(PrecursorSelectionSimulationTest, OnlyPeaksInsideTheWindowAndAboveBothThresholdsAreCandidates) {
  struct Case {
    const char* name;
    double lower, upper, absolute, relative;
    std::size_t expected;
  };
  // The expected counts follow from the ions' places and heights. A window from 400 drops the ion
  // at 398.2 and one to 407 keeps 398.2, 401.7 and 405.3. An absolute 65000 leaves 90000, 80000
  // and 70000; a relative 0.8 means about 72000 and leaves two. The four slots hide a fifth
  // candidate, so each case has to leave four ions or fewer to say anything.
  const Case cases[] = {
      {"window from 400", 400.0, 415.0, 1000.0, 0.01, 4},
      {"window to 407", 395.0, 407.0, 1000.0, 0.01, 3},
      {"upper limit below the lower", 415.0, 395.0, 1000.0, 0.01, 0},
      {"empty window", 395.0, 396.0, 1000.0, 0.01, 0},
      {"absolute threshold 65000", 395.0, 415.0, 65000.0, 0.01, 3},
      {"relative threshold 80 %", 395.0, 415.0, 1000.0, 0.8, 2},
      {"nothing reaches the threshold", 395.0, 415.0, 1e6, 0.01, 0},
  };
  for (const Case& c : cases) {
    PrecursorSelectionSettings settings = testSettings();
    settings.lowerMZLimit = c.lower;
    settings.upperMZLimit = c.upper;
    settings.absoluteIntensityThreshold = c.absolute;
    settings.relativeIntensityThreshold = c.relative;
    EXPECT_EQ(selectIn(fiveIons(), settings).size(), c.expected) << c.name;
  }
}

TEST_F(PrecursorSelectionSimulationTest, AnExcludedValueBlocksItsPeakWidenedByHalfAnMzForTheWholeRun) {
  // Five slots leave room for the first ion too, so that its absence comes from the excluded value
  // and not from a lack of slots. The exclusion time of 10 outlasts the walk from 0.0 to 2.0: the
  // other four ions, taken at 0.0, stay blocked in the later spectra and the total remains four.
  PrecursorSelectionSettings settings = testSettings();
  settings.numberOfPreselectedPrecursors = 5;
  settings.precursorExclusionTime = 10.0;
  // 0.4 beside the first ion's top isotope: still within its peak extension widened by 0.5.
  settings.precursorExclusionValues = {mostIntenseIsotopeMz(fiveIons()[0]) + 0.4};
  InMemorySelectionSpectra spectra;
  for (double t : {0.0, 1.0, 2.0}) spectra.add(t, fiveIons());
  PrecursorSelectionSimulation simulation(settings, selectionGrid.spectrumModel());
  ASSERT_EQ(simulation.exclusions().entries().size(), 1u);
  EXPECT_EQ(simulation.exclusions().entries()[0].exclusionTime, PrecursorExclusionList::permanentExclusionTime);
  ASSERT_TRUE(simulation.walk(spectra, nullptr).has_value());
  for (const SelectedPrecursor& precursor : simulation.selectedPrecursors())
    EXPECT_GT(std::abs(precursor.firstIsotopeMZ - fiveIons()[0].mz), 1.0) << "at " << precursor.timeOfSelection;
  EXPECT_EQ(simulation.selectedPrecursors().size(), 4u);  // the other four, in the first spectrum
}

TEST_F(PrecursorSelectionSimulationTest, SkipsTheSpectraRecordedDuringTheFragmentSpectraAndGoesOnAtTheNextOne) {
  InMemorySelectionSpectra spectra;
  // Four selections at 1.0 take 0.1: 1.05 and 1.0999 are passed over, 1.1 is examined.
  for (double t : {1.0, 1.05, 1.0999, 1.1}) spectra.add(t, fiveIons());
  // Nothing selected at 2.0 (below threshold): the next spectrum follows at once.
  spectra.add(2.0, {{398.2, 2, 500}});
  spectra.add(2.001, {{398.2, 2, 500}});
  PrecursorSelectionSimulation simulation(testSettings(), selectionGrid.spectrumModel());
  std::vector<std::size_t> passed;
  Expected<PrecursorSelectionSimulation::WalkResult> result = simulation.walk(spectra, [&](std::size_t count) {
    passed.push_back(count);
    return true;
  });
  ASSERT_TRUE(result.has_value()) << result.error().description();
  EXPECT_EQ(spectra.examined, (std::vector<std::size_t>{0, 3, 4, 5}));
  // The observer is told how many spectra lie behind the walk, those passed over included: after
  // position 0 it hears 3, the position examined next. The number investigated counts the examined
  // ones alone, hence 4 of 6.
  EXPECT_EQ(passed, (std::vector<std::size_t>{3, 4, 5, 6}));
  EXPECT_EQ(result->spectraInvestigated, 4u);
  // At 1.1 the four of 1.0 are still excluded: the fifth ion alone is left.
  ASSERT_EQ(simulation.selectedPrecursors().size(), 5u);
  expectIon(simulation.selectedPrecursors()[4], fiveIons()[4]);
  EXPECT_EQ(simulation.selectedPrecursors()[4].timeOfSelection, 1.1);
}

TEST_F(PrecursorSelectionSimulationTest, AnExclusionHoldsUpToAndIncludingItsEndAndNotAfter) {
  PrecursorSelectionSettings settings = testSettings();
  settings.numberOfPreselectedPrecursors = 1;
  settings.acquisitionTimePerFragmentSpectrum = 0.6;  // 0.01 per selection: every spectrum is examined
  InMemorySelectionSpectra spectra;
  // The starts are 0.1 apart. After the selection at 0.0 the spectrum at 0.6 is still blocked and
  // the one at 0.7 is free; from there 1.3 is blocked and 1.4 is free, which gives the positions
  // 0, 7 and 14.
  const std::vector<double> times = testing::evenStartTimes(15, 0.0, 0.1);
  for (double t : times) spectra.add(t, {{398.2, 2, 90000}});
  PrecursorSelectionSimulation simulation(settings, selectionGrid.spectrumModel());
  ASSERT_TRUE(simulation.walk(spectra, nullptr).has_value());
  std::vector<double> selectedAt;
  for (const SelectedPrecursor& precursor : simulation.selectedPrecursors()) selectedAt.push_back(precursor.timeOfSelection);
  EXPECT_EQ(selectedAt, (std::vector<double>{times[0], times[7], times[14]}));
  EXPECT_EQ(spectra.examined.size(), times.size());
}

TEST_F(PrecursorSelectionSimulationTest, TheObserverEndsTheWalkAfterTheCurrentSpectrum) {
  InMemorySelectionSpectra spectra;
  // The exclusions made at 0.0 end before 1.0, so a walk that went on would select the same ions
  // again. Four precursors thus show that it stopped, and that what the first spectrum gave is
  // kept.
  for (double t : {0.0, 1.0, 2.0}) spectra.add(t, fiveIons());
  PrecursorSelectionSimulation simulation(testSettings(), selectionGrid.spectrumModel());
  Expected<PrecursorSelectionSimulation::WalkResult> result =
      simulation.walk(spectra, [](std::size_t) { return false; });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->spectraInvestigated, 1u);
  EXPECT_EQ(simulation.selectedPrecursors().size(), 4u);
}

TEST_F(PrecursorSelectionSimulationTest, ChargesDeterminedOnThePointsAroundAPeakAreThoseOfTheWholeSpectrum) {
  const testing::MzGrid wide{370.0, 0.005, 14000};  // 370 to 440: the peaks' surroundings end inside
  const std::vector<PlacedIon> ions = {{398.2, 1, 90000}, {401.7, 3, 80000}, {405.3, 2, 70000}, {408.8, 3, 60000}};
  const std::vector<XYPoint> points = spectrumPoints(ions, wide);
  auto spectrum = std::make_shared<TransientSummedSpectrum>(points, wide.spectrumModel(), false);
  const PeptideModel model(wide.spectrumModel(), spectrum);
  FitWorkObjects workObjects = *FitWorkObjects::allocateForFittingFunction(FittingFunction::isotopeShapeFitFunction);
  std::size_t compared = 0;
  // Every third point is tried, flanks as well as tops, to limit the number of fits. The results
  // are compared exactly, errors and undetermined charges included, so the test asks for agreement
  // and not for a particular charge.
  for (std::size_t index = 0; index < points.size(); index += 3) {
    if (points[index].y < 1000.0) continue;
    const auto [near, peak] = PrecursorSelectionSimulation::pointsAroundPeak(points, index);
    // Half the spectrum is 7000 points, or 35 m/z. Without this bound the comparison would also
    // pass if the surroundings were simply the whole spectrum.
    ASSERT_LT(near.size(), points.size() / 2);
    ASSERT_EQ(near[peak].x, points[index].x);
    double firstOfAll = 0.0;
    double firstNear = 0.0;
    const Expected<std::optional<std::int64_t>> ofAll =
        model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(index, points, firstOfAll, workObjects);
    const Expected<std::optional<std::int64_t>> ofNear =
        model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(peak, near, firstNear, workObjects);
    EXPECT_EQ(ofNear, ofAll) << "at " << points[index].x;
    EXPECT_EQ(firstNear, firstOfAll) << "at " << points[index].x;
    ++compared;
  }
  // Guards against a loop that compares nothing because no point reached 1000.
  EXPECT_GT(compared, 20u);
  // At the spectrum's ends the surroundings end with the spectrum.
  EXPECT_EQ(PrecursorSelectionSimulation::pointsAroundPeak(points, 0).first.data(), points.data());
  EXPECT_EQ(PrecursorSelectionSimulation::pointsAroundPeak(points, points.size() - 1).second,
            PrecursorSelectionSimulation::pointsAroundPeak(points, points.size() - 1).first.size() - 1);
}

// Measured intensities are single-precision values, which the candidates are sorted by as integer
// keys; other values take the comparison. Both examine the most intense first and, of equal
// intensities, the higher m/z first.
TEST_F(PrecursorSelectionSimulationTest, CandidatesAreExaminedByFallingIntensityThenFallingMz) {
  // Near 5000 neighbouring single-precision values are about 0.0005 apart, so adding 1e-9 leaves
  // them, while a double still holds the difference. Equal intensities get the same addition and
  // remain equal, so both cases expect one order.
  const double tiny = 1e-9;  // makes a value no single-precision one
  struct Case {
    const char* name;
    std::vector<double> intensities;
  };
  const Case cases[] = {
      {"single precision", {5000, 7000, 7000, 3000, 7000, 9000, 5000, 1000}},
      {"double precision", {5000 + tiny, 7000 + tiny, 7000 + tiny, 3000, 7000 + tiny, 9000, 5000 + tiny, 1000}},
  };
  for (const Case& c : cases) {
    std::vector<XYPoint> points;
    for (std::size_t i = 0; i < c.intensities.size(); ++i)
      points.push_back({400.0 + 2.0 * static_cast<double>(i), c.intensities[i]});
    std::vector<double> examined;
    // No charge found: nothing is excluded; a candidate set aside for another charge uses no slot.
    auto recordOrder = [&](const PeptideModel&, std::size_t index, std::span<const XYPoint> near, double&,
                           FitWorkObjects&) -> Expected<std::optional<std::int64_t>> {
      examined.push_back(near[index].x);
      return std::optional<std::int64_t>();
    };
    PrecursorSelectionSettings settings = testSettings();
    settings.preferedChargeState = 2;
    PrecursorSelectionSimulation simulation(settings, selectionGrid.spectrumModel());
    simulation.setChargeDetermination(recordOrder);
    auto spectrum = std::make_shared<TransientSummedSpectrum>(points, selectionGrid.spectrumModel(), false);
    (void)simulation.selectPrecursorsFromSpectrum(spectrum, spectrum->points(), 1.0);
    // The three points of 7000 lie at 402, 404 and 408 and come out as 408, 404, 402; the two of
    // 5000 as 412, 400. The last one, at 414, has exactly the absolute threshold of 1000, so a
    // point that just reaches it counts as a candidate.
    EXPECT_EQ(examined, (std::vector<double>{410.0, 408.0, 404.0, 402.0, 412.0, 400.0, 406.0, 414.0})) << c.name;
  }
}

TEST_F(PrecursorSelectionSimulationTest, NoSlotsOrNoSpectraSelectNothing) {
  PrecursorSelectionSettings settings = testSettings();
  settings.numberOfPreselectedPrecursors = 0;
  EXPECT_TRUE(selectIn(fiveIons(), settings).empty());
  InMemorySelectionSpectra none;
  // A source without spectra gives a result with a count of zero, not an error, and the walk
  // accepts a null observer.
  PrecursorSelectionSimulation simulation(testSettings(), selectionGrid.spectrumModel());
  Expected<PrecursorSelectionSimulation::WalkResult> result = simulation.walk(none, nullptr);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->spectraInvestigated, 0u);
}

}  // namespace
}  // namespace tessivane
