// ChargeStateBenchmark - peaks per second of the charge state determination of isotope clusters in
// profile and centroided spectra, and of the isotope shape fit, with reused work objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "numerics/Splines.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumTestSupport.h"

namespace tessivane {
namespace {

// Builds isotope clusters of known charge and first isotope and times three PeptideModel calls on
// them. ProfileCase samples a modelled cluster on the grid of its SpectrumModel, notes the highest
// point and then gives the points to its PeptideModel as the spectrum; the charge search and the
// shape fit work on such a case. The distance benchmark makes centroid sticks of its own instead.
// In ProfileCase, model has to stay declared before peptideModel, which is initialised from it.
struct ProfileCase {
  std::shared_ptr<const SpectrumModel> model =
      std::make_shared<const SpectrumModel>(SpectrumModel::standardSpectrumModel());
  std::vector<XYPoint> points;
  std::size_t top = 0;
  PeptideModel peptideModel{model, nullptr};

  explicit ProfileCase(std::int64_t charge) {
    const double firstX = 750.37;
    Expected<IsotopePattern> pattern = peptideModel.modelIsotopeShapeAtFirstIsotope(firstX, charge, 0.02, 0.001);
    for (auto i = static_cast<std::int64_t>(model->indexForX(firstX - 2.0));
         i < static_cast<std::int64_t>(model->indexForX(firstX + 5.0)); ++i) {
      const double x = model->xForIndex(i);
      double y = 0.0;
      // The spline holds only between the first and last x of the pattern; outside them y stays 0
      // rather than being extrapolated.
      if (x >= pattern->xValues.front() && x <= pattern->xValues.back())
        y = 1000.0 * splineInterpolationWithFloatXValues(pattern->xValues, pattern->yValues, pattern->y2Values, x);
      // Values up to 20, 2 % of the scale of 1000, become 0, but the point is kept so that the
      // grid has no gaps. The push comes before the comparison, so points[top] exists from the
      // first round on.
      points.push_back({x, y > 20.0 ? y : 0.0});
      if (points.back().y > points[top].y) top = points.size() - 1;
    }
    peptideModel.setSpectrum(std::make_shared<synthetic::InMemorySpectrum>(points, model));
  }
};

void BM_ProfileChargeState(benchmark::State& state) {
  ProfileCase peak(state.range(0));
  FitWorkObjects workObjects = *FitWorkObjects::allocateForFittingFunction(FittingFunction::isotopeShapeFitFunction);
  double firstIsotope = 0.0;
  for (auto _ : state) {
    auto charge = peak.peptideModel.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(peak.top, peak.points, firstIsotope,
                                                                                      workObjects);
    benchmark::DoNotOptimize(charge);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfileChargeState)->Arg(1)->Arg(3);

void BM_IsotopeDistance(benchmark::State& state) {
  auto model = std::make_shared<const SpectrumModel>(SpectrumModel::standardSpectrumModel());
  PeptideModel peptideModel(model, std::make_shared<synthetic::InMemorySpectrum>(std::vector<XYPoint>{}, model));
  const double firstX = 900.0;
  // The mass has to belong to the charge 3 used below: (900 - 1.007276466812) * 3 is about
  // 2696.978.
  const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass((firstX - 1.007276466812) * 3);
  std::vector<XYPoint> sticks;
  // Neighbouring sticks lie 1/3 apart, as charge 3 demands: 900, 900.333, 900.667 and so on.
  for (std::size_t k = 0; k < ratios.size(); ++k) sticks.push_back({firstX + static_cast<double>(k) / 3.0, 1000.0 * ratios[k]});
  FitWorkObjects workObjects = *FitWorkObjects::allocateForFittingFunction(FittingFunction::isotopeShapeFitFunction);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        peptideModel.isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(3, firstX, sticks, workObjects));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsotopeDistance);

void BM_IsotopeShapeFit(benchmark::State& state) {
  ProfileCase peak(2);
  FitWorkObjects workObjects = *FitWorkObjects::allocateForFittingFunction(FittingFunction::isotopeShapeFitFunction);
  for (auto _ : state) {
    // The position given, 750.35, is 0.02 below the 750.37 the cluster was built at, so the fit is
    // not handed the exact answer; the charge 2 is that of the case.
    auto fit = peak.peptideModel.isotopeShapeWithFirstIsotopeAtAndChargeStateFittedToData(750.35, 2, peak.points,
                                                                                          Interval{}, workObjects);
    benchmark::DoNotOptimize(fit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsotopeShapeFit);

}  // namespace
}  // namespace tessivane
