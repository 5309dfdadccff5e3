// Quantification of ions in synthetic runs whose elution peaks have known areas.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "foundations/ApplicationDataContainer.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/settings/UserDefaults.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/QuantificationType.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

using testing::SyntheticIon;
using testing::SyntheticRunSpec;

// Sets the user default "quantifyByPeakMatching" for one test and removes it afterwards.
class PeakMatchingDefault {
public:
  explicit PeakMatchingDefault(bool on) {
    EXPECT_TRUE(UserDefaults::standard().setObject(quantifyByPeakMatchingKey, on).has_value());
  }
  ~PeakMatchingDefault() { (void)UserDefaults::standard().removeObjectForKey(quantifyByPeakMatchingKey); }
};

constexpr double ionMz = 401.0;
constexpr double referenceMz = 402.0;
constexpr double apexTime = 4.0;
constexpr double timeSigma = 0.12;
constexpr double clusterMz = 400.1;
constexpr double clusterTime = 6.0;

// A run of 201 spectra over 8 minutes with an ion at 401.0 and a reference ion four times as
// intense at 402.0, both eluting at 4.0 minutes, and an ion of three isotopes (charge 3) at 400.1
// eluting at 6.0 minutes.
SyntheticRunSpec twoIonRun() {
  SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(201, 0.0, 0.04);
  spec.ions = {SyntheticIon{.mz = ionMz, .apexTime = apexTime, .timeSigma = timeSigma, .height = 1000.0},
               SyntheticIon{.mz = referenceMz, .apexTime = apexTime, .timeSigma = timeSigma, .height = 4000.0},
               SyntheticIon{.mz = clusterMz,
                            .charge = 3,
                            .isotopeIntensities = {1.0, 0.6, 0.3},
                            .apexTime = clusterTime,
                            .timeSigma = timeSigma,
                            .height = 1000.0}};
  return spec;
}

// The area in time of the ion's signal summed over the grid points of mzRange: the apex spectrum's
// summed Gaussian in m/z times sigma * sqrt(2 pi) of the Gaussian elution, baseline left out.
double knownArea(const SyntheticRunSpec& spec, const SyntheticIon& ion, Interval mzRange) {
  double apexSum = 0.0;
  for (std::size_t i = 0; i < spec.grid.points; ++i) {
    const double mz = spec.grid.mzAt(i);
    if (mz >= mzRange.location && mz <= mzRange.end())
      apexSum += testing::syntheticIntensity(spec, mz, ion.apexTime) - spec.baseline;
  }
  return apexSum * ion.timeSigma * std::sqrt(2.0 * std::numbers::pi);
}

class ChromatogramQuantificationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    spec_ = twoIonRun();
    run_ = savedRun(spec_).run;
    ASSERT_NE(run_, nullptr);
    mzPeakWidth_ = run_->spectrumModel()->peakWidthAtX(ionMz);
  }

  ChromatographicQuantity quantify(std::int64_t type, double reference = 0.0, double mz = ionMz) {
    return quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
        *run_, mz, apexTime, reference, type, nullptr, nullptr);
  }

  Interval extractedRange() const { return Interval{ionMz - 0.7 * mzPeakWidth_, 1.4 * mzPeakWidth_}; }

  SyntheticRunSpec spec_;
  Chromatogram* run_ = nullptr;
  double mzPeakWidth_ = 0.0;
};

// Both measures recover the known area within 3 % (the data integral stops where the peak falls
// below 5 % of its height, with about 1.5 % of a Gaussian's area beyond).
TEST_F(ChromatogramQuantificationTest, AreaAndIntegralRecoverTheKnownArea) {
  const double area = knownArea(spec_, spec_.ions[0], extractedRange());
  ASSERT_GT(area, 100.0);

  const ChromatographicQuantity fitted = quantify(QuantificationType::fittedPeakArea);
  EXPECT_TRUE(fitted.peakMeasured);
  EXPECT_EQ(fitted.determinedPrecursorMZ, ionMz);
  EXPECT_EQ(fitted.determinedRetentionTime, apexTime);
  EXPECT_NEAR(fitted.integrationRange.location, extractedRange().location, 1e-9);
  EXPECT_NEAR(fitted.integrationRange.length, extractedRange().length, 1e-9);
  EXPECT_EQ(fitted.numberOfIsotopes, 1);
  ASSERT_TRUE(fitted.chromatographicPeakModelParameters.has_value());
  EXPECT_NEAR(fitted.chromatographicPeakModelParameters->center, apexTime, 0.05);
  EXPECT_FALSE(fitted.quantityDeterminationRange.has_value());
  ASSERT_TRUE(fitted.precursorChromatogramData.has_value());
  EXPECT_FALSE(fitted.precursorChromatogramData->xValues.empty());
  EXPECT_NEAR(fitted.quantity, area, 0.03 * area);

  const ChromatographicQuantity integral = quantify(QuantificationType::dataIntegral);
  EXPECT_FALSE(integral.chromatographicPeakModelParameters.has_value());
  ASSERT_TRUE(integral.quantityDeterminationRange.has_value());
  // The integrated range holds the peak: at least +-2 sigma around the apex.
  EXPECT_LT(integral.quantityDeterminationRange->location, apexTime - 2.0 * timeSigma);
  EXPECT_GT(integral.quantityDeterminationRange->end(), apexTime + 2.0 * timeSigma);
  EXPECT_NEAR(integral.quantity, area, 0.03 * area);
  EXPECT_EQ(integral.quantity, std::round(integral.quantity));
}

TEST_F(ChromatogramQuantificationTest, DefaultTypeFollowsTheUserDefault) {
  for (const std::int64_t type : {QuantificationType::byDefault, QuantificationType::relativePeakHeight}) {
    {
      PeakMatchingDefault on(true);
      const ChromatographicQuantity byDefault = quantify(type);
      EXPECT_TRUE(byDefault.chromatographicPeakModelParameters.has_value()) << type;
      EXPECT_EQ(byDefault.quantity, quantify(QuantificationType::fittedPeakArea).quantity) << type;
      EXPECT_FALSE(byDefault.relativeQuantity.has_value()) << type;
    }
    {
      PeakMatchingDefault off(false);
      const ChromatographicQuantity byDefault = quantify(type);
      EXPECT_FALSE(byDefault.chromatographicPeakModelParameters.has_value()) << type;
      EXPECT_TRUE(byDefault.quantityDeterminationRange.has_value()) << type;
      EXPECT_EQ(byDefault.quantity, quantify(QuantificationType::dataIntegral).quantity) << type;
    }
  }
  // Nothing set or registered: the application's choice, the fitted area.
  EXPECT_TRUE(quantify(QuantificationType::byDefault).chromatographicPeakModelParameters.has_value());
}

TEST_F(ChromatogramQuantificationTest, RelativeHeightToAReferenceIon) {
  // Both ions share one elution profile, so every spectrum gives the ratio of their heights.
  const ChromatographicQuantity relative = quantify(QuantificationType::relativePeakHeight, referenceMz);
  ASSERT_TRUE(relative.relativeQuantity.has_value());
  EXPECT_NEAR(*relative.relativeQuantity, 0.25, 0.01);
  EXPECT_EQ(relative.quantity, 0.0);
  ASSERT_TRUE(relative.quantityDeterminationRange.has_value());
  EXPECT_LT(relative.quantityDeterminationRange->location, apexTime);
  EXPECT_GT(relative.quantityDeterminationRange->end(), apexTime);

  const std::optional<double> inverse =
      relativePeakHeightOfMZToMZWithinTimeRange(*run_, referenceMz, ionMz, Interval{apexTime - 0.1, 0.2});
  ASSERT_TRUE(inverse.has_value());
  EXPECT_NEAR(*inverse, 4.0, 0.1);
}

TEST_F(ChromatogramQuantificationTest, RelativeHeightEdgeCases) {
  // 450.0 lies beyond the spectra's points: a reference of height 0 in every spectrum, so no
  // ratio is taken and the median of none is 0.
  const Interval window{apexTime - 0.2, 0.4};
  EXPECT_EQ(relativePeakHeightOfMZToMZWithinTimeRange(*run_, ionMz, 450.0, window), 0.0);
  EXPECT_FALSE(relativePeakHeightOfMZToMZWithinTimeRange(*run_, -1.0, referenceMz, window).has_value());
  EXPECT_FALSE(relativePeakHeightOfMZToMZWithinTimeRange(*run_, ionMz, -1.0, window).has_value());
}

TEST_F(ChromatogramQuantificationTest, NoDataKeepsTheInitialResult) {
  Chromatogram* empty = newRun();
  const ChromatographicQuantity nothing =
      quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
          *empty, ionMz, apexTime, 0.0, QuantificationType::fittedPeakArea, nullptr, nullptr);
  EXPECT_EQ(nothing.quantity, 0.0);
  EXPECT_FALSE(nothing.peakMeasured);
  EXPECT_EQ(nothing.determinedRetentionTime, apexTime);
  EXPECT_EQ(nothing.integrationRange, (Interval{ionMz, 0.0}));
  EXPECT_EQ(nothing.numberOfIsotopes, 1);
  EXPECT_FALSE(nothing.determinedPrecursorMZ.has_value());
  EXPECT_FALSE(nothing.precursorChromatogramData.has_value());

  // Given data without points: the same.
  ChromatographicDataPoints noPoints;
  const ChromatographicQuantity unchanged =
      quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
          *run_, ionMz, apexTime, 0.0, QuantificationType::dataIntegral, nullptr, &noPoints);
  EXPECT_FALSE(unchanged.peakMeasured);
  EXPECT_EQ(unchanged.quantity, 0.0);

  // An m/z without signal gives no quantity.
  EXPECT_EQ(quantify(QuantificationType::fittedPeakArea, 0.0, 450.0).quantity, 0.0);
}

TEST_F(ChromatogramQuantificationTest, ExtractionWindowSpansTenBoundedPeakWidths) {
  // A width estimate not above 0.01 counts as 0.5: +-5 minutes reach over the whole run.
  struct Case {
    double widthEstimate;
    double firstTime;
    double lastTime;
  };
  for (const Case& c : {Case{0.1, apexTime - 1.0, apexTime + 1.0}, Case{0.005, 0.0, 8.0}}) {
    run_->chromatographicPeakModel()->setPeakWidthParameters(
        {{0.0, 1000.0}, {c.widthEstimate, c.widthEstimate}, {0.0, 0.0}});
    const ChromatographicQuantity quantity = quantify(QuantificationType::fittedPeakArea);
    ASSERT_TRUE(quantity.precursorChromatogramData.has_value()) << c.widthEstimate;
    EXPECT_NEAR(quantity.precursorChromatogramData->xValues.front(), c.firstTime, 0.041) << c.widthEstimate;
    EXPECT_NEAR(quantity.precursorChromatogramData->xValues.back(), c.lastTime, 0.041) << c.widthEstimate;
  }
}

TEST_F(ChromatogramQuantificationTest, NearATimeFindsTheApexAndMovesTheReferenceWithTheMZ) {
  const ChromatographicQuantity near = quantifyXNearX2(*run_, ionMz + 0.01, apexTime + 0.3);
  EXPECT_NEAR(near.determinedRetentionTime, apexTime, 0.1);
  ASSERT_TRUE(near.determinedPrecursorMZ.has_value());
  EXPECT_NEAR(*near.determinedPrecursorMZ, ionMz, 0.011);
  const double area = knownArea(spec_, spec_.ions[0], near.integrationRange);
  EXPECT_NEAR(near.quantity, area, 0.03 * area);

  const ChromatographicQuantity relative = quantifyXNearX2RelativeToXQuantificationTypePeakFittingWorkObjects(
      *run_, ionMz, apexTime + 0.3, referenceMz, QuantificationType::relativePeakHeight, nullptr);
  ASSERT_TRUE(relative.relativeQuantity.has_value());
  EXPECT_NEAR(*relative.relativeQuantity, 0.25, 0.02);

  // Without a reference nothing moves it off 0 when the m/z moves: type 3 stays like type 0.
  const ChromatographicQuantity unreferenced = quantifyXNearX2RelativeToXQuantificationTypePeakFittingWorkObjects(
      *run_, ionMz + 0.01, apexTime + 0.3, 0.0, QuantificationType::relativePeakHeight, nullptr);
  EXPECT_FALSE(unreferenced.relativeQuantity.has_value());
  EXPECT_TRUE(unreferenced.chromatographicPeakModelParameters.has_value());
}

TEST_F(ChromatogramQuantificationTest, GivenChromatogramDataWithThreeIsotopeRanges) {
  // The ranges of the cluster's isotopes, each scaled by its expected share, so that every range
  // reads as the first isotope and the chromatogram carries the first isotope's signal.
  const SyntheticIon& cluster = spec_.ions[2];
  std::vector<IsotopePeakExtension> ranges;
  for (std::size_t k = 0; k < 3; ++k)
    ranges.push_back({{testing::isotopeMz(cluster, k) - 0.02, 0.04}, cluster.isotopeIntensities[k]});
  const std::optional<ChromatographicDataPoints> data =
      chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(*run_, ranges, clusterTime - 2.0,
                                                                          clusterTime + 2.0, 1);
  ASSERT_TRUE(data.has_value());
  ASSERT_EQ(data->xRanges.size(), 3u);
  const ChromatographicQuantity quantity =
      quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
          *run_, clusterMz, clusterTime, 0.0, QuantificationType::fittedPeakArea, nullptr, &*data);
  EXPECT_EQ(quantity.numberOfIsotopes, 3);
  EXPECT_NEAR(quantity.integrationRange.location, ranges.front().mzInterval.location, 1e-9);
  EXPECT_NEAR(quantity.integrationRange.end(), ranges.back().mzInterval.end(), 1e-9);
  // Each time point takes the smallest scaled range sum; the coarse m/z sampling makes the three
  // isotopes' sums differ by a few percent, so the smallest known scaled area is the reference.
  double area = std::numeric_limits<double>::max();
  for (const IsotopePeakExtension& range : ranges)
    area = std::min(area, knownArea(spec_, cluster, range.mzInterval) / range.relativeIntensity);
  EXPECT_NEAR(quantity.quantity, area, 0.03 * area);
}

TEST_F(ChromatogramQuantificationTest, PeptideVariantsRefuseInvalidInput) {
  struct Case {
    double mass;
    std::int64_t charge;
    double time;
  };
  for (const Case& c : {Case{0.0, 1, apexTime}, Case{-5.0, 2, apexTime}, Case{800.0, 0, apexTime}}) {
    EXPECT_FALSE(
        quantifyFirstIsotopeOfPeptideMassAtChargeStateNearX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
            *run_, c.mass, c.charge, c.time, 0.0, 0, nullptr)
            .has_value())
        << c.mass << " " << c.charge;
  }
  for (const Case& c : {Case{0.0, 1, apexTime}, Case{800.0, 0, apexTime}, Case{800.0, 1, 0.0}}) {
    EXPECT_FALSE(
        quantifyPeptideMassAtChargeStateAtX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
            *run_, c.mass, c.charge, c.time, 0.0, 0, nullptr)
            .has_value())
        << c.mass << " " << c.charge << " " << c.time;
  }
}

TEST_F(ChromatogramQuantificationTest, PeptideMassWithItsIsotopes) {
  // The peptide whose singly charged first isotope lies at 401.0.
  const double mass = ionMz - PeptideModel::protonMass;
  const std::optional<ChromatographicQuantity> quantity =
      quantifyPeptideMassAtChargeStateAtX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
          *run_, mass, 1, apexTime, 0.0, QuantificationType::fittedPeakArea, nullptr);
  ASSERT_TRUE(quantity.has_value());
  ASSERT_TRUE(quantity->selectionInfo.has_value());
  ASSERT_TRUE(quantity->precursorChromatogramData.has_value());
  const std::vector<Interval>& ranges = quantity->precursorChromatogramData->xRanges;
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(quantity->numberOfIsotopes, static_cast<std::int64_t>(ranges.size()));
  const Interval first = ranges.front();
  EXPECT_EQ(quantity->selectionInfo->substr(0, quantity->selectionInfo->find(';')),
            fmt::format("{:.2f}±{:.2f}", first.location + first.length / 2.0, first.length / 2.0));
  EXPECT_EQ(static_cast<std::size_t>(std::count(quantity->selectionInfo->begin(), quantity->selectionInfo->end(), ';')),
            ranges.size() - 1);
  EXPECT_NEAR(*quantity->determinedPrecursorMZ, ionMz, 1e-9);
}

TEST_F(ChromatogramQuantificationTest, FirstIsotopeOfAPeptideNearATime) {
  const double mass = ionMz - PeptideModel::protonMass;
  const std::optional<ChromatographicQuantity> quantity =
      quantifyFirstIsotopeOfPeptideMassAtChargeStateNearX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
          *run_, mass, 1, apexTime + 0.3, 0.0, QuantificationType::fittedPeakArea, nullptr);
  ASSERT_TRUE(quantity.has_value());
  EXPECT_NEAR(quantity->determinedRetentionTime, apexTime, 0.1);
  ASSERT_TRUE(quantity->determinedPrecursorMZ.has_value());
  EXPECT_NEAR(*quantity->determinedPrecursorMZ, ionMz, 0.011);
  EXPECT_FALSE(quantity->selectionInfo.has_value());
  const double area = knownArea(spec_, spec_.ions[0], quantity->integrationRange);
  EXPECT_NEAR(quantity->quantity, area, 0.03 * area);
}

// Two workers quantify the run at once, each in a context of its own on the store: each finds the
// quantity the main context finds, and neither context is changed by it.
TEST_F(ChromatogramQuantificationTest, TwoWorkersQuantifyOneRunAtOnce) {
  const double expected = quantify(QuantificationType::fittedPeakArea).quantity;
  ASSERT_GT(expected, 0.0);
  struct Worker {
    ManagedObjectContext context{ManagedObjectContext::ConcurrencyType::privateQueue};
    std::optional<double> quantity;
    bool changed = false;
  };
  std::array<Worker, 2> workers;
  for (Worker& worker : workers)
    worker.context.setPersistentStoreCoordinator(delegate_.persistentDataContainer()->persistentStoreCoordinator());
  const ManagedObjectID runID = run_->objectID();
  std::vector<std::thread> threads;
  for (Worker& worker : workers)
    threads.emplace_back([&worker, runID] {
      (void)worker.context.performAndWait([&] {
        auto* run = dynamic_cast<Chromatogram*>(worker.context.existingObjectWithID(runID).value_or(nullptr));
        if (run == nullptr) return;
        worker.quantity = quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
                              *run, ionMz, apexTime, 0.0, QuantificationType::fittedPeakArea, nullptr, nullptr)
                              .quantity;
        worker.changed = worker.context.hasChanges();
      });
    });
  for (std::thread& thread : threads) thread.join();
  for (const Worker& worker : workers) {
    EXPECT_EQ(worker.quantity, expected);
    EXPECT_FALSE(worker.changed);
  }
}

// The search window for the fixed maximum ends before the point at time + peak width, as the
// retention time and fragment searches do; an empty window searches the whole trace.
TEST(FixedPeakMaximum, TheWindowEndsBeforeThePointOfItsEndTime) {
  ChromatographicDataPoints data;
  for (int i = 0; i < 12; ++i) data.xValues.push_back(i);
  data.yValues.assign(12, 0.0);
  data.yValues[5] = 150.0;  // smoothed to 50 at 4, 5 and 6
  data.yValues[8] = 300.0;  // smoothed to 100 at 7, 8 and 9
  std::optional<XYPoint> maximum = fixedPeakMaximum(data, 5.0, 2.0);
  ASSERT_TRUE(maximum.has_value());
  EXPECT_EQ(maximum->x, 4.0) << "position 7 is the window's end, outside it";
  EXPECT_NEAR(maximum->y, 1.05 * 50.0, 1e-9);
  maximum = fixedPeakMaximum(data, 5.5, 0.1);
  ASSERT_TRUE(maximum.has_value());
  EXPECT_EQ(maximum->x, 7.0) << "an empty window searches every point";
  EXPECT_FALSE(fixedPeakMaximum(ChromatographicDataPoints{}, 5.0, 2.0).has_value());
}

}  // namespace
}  // namespace tessivane
