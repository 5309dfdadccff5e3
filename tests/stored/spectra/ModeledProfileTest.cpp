// Tests of the modelled profile of centroided spectra.
#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

#include "stored/spectra/ModeledProfile.h"
#include "stored/spectra/PeakTestSpectrum.h"

namespace tessivane {
namespace {

using peaktest::sumOfY;

double sumOf(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0);
}

// The centroids lie 0.05 apart, five grid steps, so their model peaks overlap. The profile must
// hold one point per grid index with both contributions summed, scaled so that all points add up
// to 300 + 100 = 400.
TEST(ModeledProfile, OverlappingModelPeaksAddPerGridIndexAndKeepTheCentroidTotal) {
  const std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(0.1);
  const std::vector<XYPoint> centroids{{500.0, 300.0}, {500.05, 100.0}};
  const std::vector<XYPoint> profile = ModeledProfile::generate(centroids, model.get(), 400.0, 600.0);
  ASSERT_FALSE(profile.empty());
  EXPECT_NEAR(sumOfY(profile), 400.0, 1e-9);
  // Strictly rising x shows that an index covered by both peaks is emitted once.
  for (std::size_t k = 1; k < profile.size(); ++k) ASSERT_LT(profile[k - 1].x, profile[k].x) << k;

  const CentroidedModelPeak first = model->modelPeakForCentroidedDataPoint(centroids[0]).value();
  const CentroidedModelPeak second = model->modelPeakForCentroidedDataPoint(centroids[1]).value();
  const std::uint64_t shared = second.xIndexRange.location;  // inside the first peak's range too
  // yValues counts from the start of its own range, so the shared index is made relative to the
  // first peak. The subtraction is unsigned and needs the second range to start at or after the
  // first.
  const double expected = first.yValues[shared - first.xIndexRange.location] + second.yValues[0];
  const double x = model->xForIndex(static_cast<std::int64_t>(shared));
  const auto point = std::find_if(profile.begin(), profile.end(), [&](const XYPoint& p) { return p.x == x; });
  ASSERT_NE(point, profile.end());
  // One common factor scales both model peaks: the centroid total over the sum of all model
  // values.
  EXPECT_NEAR(point->y, expected * 400.0 / (sumOf(first.yValues) + sumOf(second.yValues)), 1e-9);
}

TEST(ModeledProfile, PointsOutsideTheSpectrumRangeAreLeftOutAndTheTotalIsKept) {
  const std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(0.1);
  const std::vector<XYPoint> centroids{{500.0, 300.0}, {500.5, 100.0}};
  // Both centroids sit on a border of the range, so a flank of each is cut off and the remaining
  // points are scaled up to the full 400.
  const std::vector<XYPoint> profile = ModeledProfile::generate(centroids, model.get(), 500.0, 500.5);
  ASSERT_FALSE(profile.empty());
  // The lower border belongs to the range and the upper one does not. The tolerance, a hundredth
  // of a grid step, allows for rounding of the grid x.
  EXPECT_GE(profile.front().x, 500.0 - 1e-4);
  EXPECT_LT(profile.back().x, 500.5);
  EXPECT_NEAR(sumOfY(profile), 400.0, 1e-9);
}

// A centroid read at an absurd m/z sits at the last index of the grid; its model peak (as wide
// as some thousand grid steps there) ends there.
TEST(ModeledProfile, CentroidAtTheEndOfTheGridGivesNothingInTheRange) {
  const std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(100.0);
  const double lastX = model->xForIndex(std::numeric_limits<std::int64_t>::max());
  const std::optional<CentroidedModelPeak> peak = model->modelPeakForCentroidedDataPoint({lastX, 100.0});
  // Without this check the empty profile below could come from a missing model peak instead of
  // from the range.
  ASSERT_TRUE(peak && !peak->yValues.empty());
  const std::vector<XYPoint> centroids{{lastX, 100.0}};
  EXPECT_TRUE(ModeledProfile::generate(centroids, model.get(), 400.0, 600.0).empty());
}

TEST(ModeledProfile, NoModelNoCentroidsOrNoPeakShapeGiveNothing) {
  const std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(0.1);
  const std::vector<XYPoint> centroids{{500.0, 300.0}};
  const SpectrumModel withoutShape;
  EXPECT_TRUE(ModeledProfile::generate(centroids, nullptr, 400.0, 600.0).empty());
  EXPECT_TRUE(ModeledProfile::generate({}, model.get(), 400.0, 600.0).empty());
  EXPECT_TRUE(ModeledProfile::generate(centroids, &withoutShape, 400.0, 600.0).empty());
}

}  // namespace
}  // namespace tessivane
