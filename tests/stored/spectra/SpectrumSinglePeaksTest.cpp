// Tests of peak extensions, modelled profiles, centroiding and integration on stored spectra.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/settings/UserDefaults.h"
#include "stored/FragmentSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/PeakTestSpectrum.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "support/TemporaryFolder.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane {
namespace {

using peaktest::ProfilePeak;

// Inserts spectra into a store in a temporary folder, gives them points in memory and one shared
// model, and runs the peak functions on them. No data file is written: spectrumWith sets the
// model, the centroided flag, the x range and the points directly. The expected values follow from
// the synthetic peaks, such as their positions, areas or total intensity. One test registers
// thresholds in the process-wide defaults.
struct StoredSpectrumPeaks : ::testing::Test {
  void SetUp() override {
    container = testing::openStoredModelContainer(folder.path() / "peaks.tessivane");
    ASSERT_NE(container, nullptr);
  }

  // A spectrum of the entity holding the points in memory, described by the model.
  template <typename Entity>
  Entity* spectrumWith(std::string_view entity, std::vector<XYPoint> points, std::shared_ptr<SpectrumModel> model,
                       bool centroided) {
    Expected<ManagedObject*> object = container->viewContext().insertNewObjectForEntityForName(entity);
    EXPECT_TRUE(object.has_value());
    auto* spectrum = dynamic_cast<Entity*>(*object);
    spectrum->setMySpectrumModel(std::move(model));
    spectrum->setCentroided(centroided);
    // The points must not be empty, and both ends have to be read before the vector is moved away
    // below.
    spectrum->setStartX(points.front().x);
    spectrum->setEndX(points.back().x);
    spectrum->setDataArray(std::move(points));
    return spectrum;
  }

  // Members are destroyed in reverse order, so the folder outlives the container that has its
  // store file in it.
  testing::TemporaryFolder folder;
  std::unique_ptr<PersistentContainer> container;
  std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(0.1);
};

TEST_F(StoredSpectrumPeaks, ProfileSpectrumCentroidsAndIntegratesItsPoints) {
  const std::vector<ProfilePeak> peaks{{401.0, 1000.0}, {403.0, 3000.0}};
  std::vector<XYPoint> points = peaktest::profilePoints(*model, peaks, 399.0, 405.0);
  const double total =
      std::accumulate(points.begin(), points.end(), 0.0, [](double s, const XYPoint& p) { return s + p.y; });
  auto* spectrum = spectrumWith<SpectrumSingle>("SpectrumSingle", std::move(points), model, false);

  CentroidingWorkObjects workObjects;
  Expected<std::optional<std::vector<XYPoint>>> list =
      centroidedDataPointsFromXToX(*spectrum, 400.0, 404.0, {2.0f, std::nullopt}, workObjects);
  // Two layers are checked: the call may fail with an error, or succeed without giving a list.
  ASSERT_TRUE(list.has_value() && list->has_value());
  ASSERT_EQ((*list)->size(), 2u);
  EXPECT_NEAR((**list)[1].x, 403.0, 1e-3);

  // The area of a model peak of height h is about h times 0.6 widths times 1.064.
  const double area = integrateBetweenXAndX(*spectrum, 402.5, 403.5);
  // The expected area is 3000 * 0.06 * 1.0645 = 191.6; the width at half height is 0.06 for a
  // model width of 0.1.
  EXPECT_NEAR(area, 3000.0 * 0.06 * 1.0645, 5.0);
  EXPECT_GT(total, area);

  const Interval manual = manuallyMeasurePeakExtensionWithMaximumAtX(*spectrum, 403.0);
  EXPECT_LT(manual.location, 403.0);
  EXPECT_GT(manual.end(), 403.0);
}

TEST_F(StoredSpectrumPeaks, CentroidedSpectrumModelsItsProfileWithTheCentroidTotal) {
  auto* spectrum =
      spectrumWith<SpectrumSingle>("SpectrumSingle", {{400.0, 100.0}, {400.05, 50.0}, {402.0, 10.0}}, model, true);
  const std::vector<XYPoint> profile = generateModeledDataArray(*spectrum);
  ASSERT_FALSE(profile.empty());
  const double sum =
      std::accumulate(profile.begin(), profile.end(), 0.0, [](double s, const XYPoint& p) { return s + p.y; });
  // The total is 100 + 50 + 10 = 160. The first two centroids are only 0.05 apart, so their
  // profiles overlap, yet no intensity may be lost or counted twice.
  EXPECT_NEAR(sum, 160.0, 1e-9);
}

TEST_F(StoredSpectrumPeaks, FragmentSpectraFitAgainstTheirOwnThreshold) {
  // The two limits lie so far apart that the same points pass one and fail the other, which shows
  // which key each spectrum used.
  UserDefaults::standard().registerDefaults({{std::string(centroidedPeakIntensityThresholdForMSKey), Value("2.0")},
                                             {std::string(centroidedPeakIntensityThresholdForMSMSKey), Value("1e9")}});
  const std::vector<XYPoint> points =
      peaktest::profilePoints(*model, std::vector<ProfilePeak>{{401.0, 1000.0}}, 400.0, 402.0, 5.0, 1.0);
  auto* ms1 = spectrumWith<SpectrumSingle>("SpectrumSingle", points, model, false);
  auto* fragment = spectrumWith<FragmentSpectrum>("FragmentSpectrum", points, model, false);
  const std::size_t top = indexOfClosestPointToXOfData(points, 401.0);
  PeakFittingWorkObjects fitting = PeakFittingWorkObjects::allocate().value();
  std::vector<XYPoint> copy = points;
  const std::optional<FittedPeak> ms1Peak =
      centroiding(*ms1).centroidPeakByPeakFittingAtIndexOfSpectrumData(top, copy, fitting);
  // The fit may change the array it is given, so the second one starts from fresh points.
  copy = points;
  // The work objects are reused; without the reset the second fit could take over the background
  // estimated for the first spectrum.
  fitting.backgroundEstimation.reset();
  const std::optional<FittedPeak> fragmentPeak =
      centroiding(*fragment).centroidPeakByPeakFittingAtIndexOfSpectrumData(top, copy, fitting);
  ASSERT_TRUE(ms1Peak && fragmentPeak);
  EXPECT_GT(ms1Peak->centroidedPeak.y, 0.0);
  // A peak below the threshold is still returned, but with intensity 0, so callers cannot rely on
  // an empty optional alone.
  EXPECT_EQ(fragmentPeak->centroidedPeak.y, 0.0);
}

}  // namespace
}  // namespace tessivane
