// SpectrumCentroidingBenchmark - centroiding throughput on profile spectra of 100,000 points, by
// integration (narrow peaks) and by peak fitting (wide peaks on a background), in spectra per
// second, with one set of work objects reused for every spectrum (and, for comparison, peak fitting
// with fresh work objects per spectrum); the counter "allocationsPerSpectrum" counts the heap
// allocations that remain per spectrum.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "numerics/Search.h"
#include "numerics/spectrum/ModelPeakFunctions.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/spectra/SpectrumCentroiding.h"

namespace {
std::atomic<std::size_t> allocationCount{0};
}  // namespace

void* operator new(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC 12 takes the pairing of the replaced operator new with free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace tessivane {
namespace {

constexpr std::size_t pointsPerSpectrum = 100'000;
constexpr double gridStep = 0.01;
constexpr double firstMz = 400.0;

std::shared_ptr<SpectrumModel> gaussModel(double peakWidth) {
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  model->setXAxisModelCoefficients({0.0, gridStep, 1.0});
  PeakDescription description = model->peakDescription();
  description.peakWidthCalculatorID =
      PeakWidthCalculatorID{std::string(peakWidthKinds::constant), {static_cast<float>(peakWidth)}};
  model->setPeakDescription(std::move(description));
  return model;
}

// Model-shaped peaks every peakDistance m/z with random heights over a background that varies by
// up to +-noise.
std::vector<XYPoint> profileSpectrum(const SpectrumModel& model, double peakDistance, double background, double noise) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> height(50.0, 5000.0);
  std::uniform_real_distribution<double> variation(-noise, noise);
  const EigenPeakSamples eigenPeak = model.eigenPeakSamples();
  std::vector<XYPoint> points(pointsPerSpectrum);
  const double reach = 1.5 * model.peakWidthAtX(firstMz);
  double peakMz = firstMz + peakDistance / 2.0;
  double peakHeight = height(random);
  for (std::size_t i = 0; i < pointsPerSpectrum; ++i) {
    const double x = firstMz + gridStep * static_cast<double>(i);
    if (x > peakMz + peakDistance / 2.0) {
      peakMz += peakDistance;
      peakHeight = height(random);
    }
    double y = background + (noise > 0.0 ? variation(random) : 0.0);
    if (std::abs(x - peakMz) < reach)
      y += peakHeight * modelPeakIntensity(eigenPeak, peakMz, model.peakWidthAtX(peakMz), x);
    points[i] = {x, y};
  }
  return points;
}

// Answers ranges by bisection, as a stored spectrum does.
class BenchSpectrum final : public SpectrumAccess {
public:
  BenchSpectrum(std::vector<XYPoint> points, std::shared_ptr<const SpectrumModel> model)
      : points_(std::move(points)), model_(std::move(model)) {}

  std::optional<double> startX() const override { return points_.front().x; }
  std::optional<double> endX() const override { return points_.back().x; }
  bool centroided() const override { return false; }
  double yMaxWithContext(std::string_view) const override { return 0.0; }
  std::vector<XYPoint> yExtremaBetweenXAndX(double, double) const override { return {}; }
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const override {
    const IndexRange range =
        tessivane::indexRangeForXRangeOfDataIndexHint(points_, {std::min(a, b), std::abs(b - a)}, 0);
    std::size_t first = range.location;
    if (points_[first].x < std::min(a, b)) ++first;
    const std::size_t end = std::min(range.location + range.length + 1, points_.size());
    return first < end ? std::vector<XYPoint>(points_.begin() + static_cast<std::ptrdiff_t>(first),
                                              points_.begin() + static_cast<std::ptrdiff_t>(end))
                       : std::vector<XYPoint>();
  }
  std::optional<Interval> measurePeakExtensionWithMaximumAtX(double) const override { return std::nullopt; }
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override {
    return model_->peakExtensionWithMaximumAtX(x);
  }
  double xUncertaintyAtX(double x) const override { return model_->xUncertaintyAtX(x); }
  IndexRange indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                std::size_t hint) const override {
    return tessivane::indexRangeForXRangeOfDataIndexHint(data, xRange, hint);
  }
  std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const override {
    return tessivane::indexOfClosestPointToXOfData(data, x);
  }
  std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                       IndexRange range) const override {
    return bisectioningNSPointData(data, x, range);
  }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return model_; }

private:
  std::vector<XYPoint> points_;
  std::shared_ptr<const SpectrumModel> model_;
};

enum class WorkObjectsUse { reused, freshPerSpectrum };

void centroidWholeSpectrum(benchmark::State& state, double peakWidth, double peakDistance, double background,
                           double noise, WorkObjectsUse use = WorkObjectsUse::reused) {
  const std::shared_ptr<SpectrumModel> model = gaussModel(peakWidth);
  const BenchSpectrum spectrum(profileSpectrum(*model, peakDistance, background, noise), model);
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  CentroidingWorkObjects workObjects;
  workObjects.peakFittingWorkObjects = PeakFittingWorkObjects::allocate().value();
  const double from = *spectrum.startX();
  const double to = *spectrum.endX();
  std::size_t centroids = 0;
  // The first spectrum sizes the work objects.
  (void)centroiding.centroidedDataPointsFromXToX(from, to, {}, workObjects);
  const std::size_t allocationsBefore = allocationCount.load();
  for (auto _ : state) {
    if (use == WorkObjectsUse::freshPerSpectrum) {
      workObjects = CentroidingWorkObjects{};
      workObjects.peakFittingWorkObjects = PeakFittingWorkObjects::allocate().value();
    }
    Expected<std::optional<std::vector<XYPoint>>> list =
        centroiding.centroidedDataPointsFromXToX(from, to, {}, workObjects);
    if (!list || !*list) {
      state.SkipWithError("no centroids");
      return;
    }
    centroids = (*list)->size();
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["centroids"] = static_cast<double>(centroids);
  state.counters["allocationsPerSpectrum"] =
      static_cast<double>(allocationCount.load() - allocationsBefore) / static_cast<double>(state.iterations());
}

// Narrow peaks (extension about 0.11 m/z) every m/z without background: 1,000 peaks.
void BM_CentroidingByIntegration(benchmark::State& state) {
  centroidWholeSpectrum(state, 0.1, 1.0, 0.0, 0.0);
}
// Wide peaks (extension about 0.55 m/z) every 3 m/z on a background of 50 +- 2: 333 peaks.
void BM_CentroidingByPeakFitting(benchmark::State& state) {
  centroidWholeSpectrum(state, 0.5, 3.0, 50.0, 2.0);
}

// The same with work objects made for every spectrum, as a caller that keeps none would.
void BM_CentroidingByPeakFittingFreshWorkObjects(benchmark::State& state) {
  centroidWholeSpectrum(state, 0.5, 3.0, 50.0, 2.0, WorkObjectsUse::freshPerSpectrum);
}

BENCHMARK(BM_CentroidingByIntegration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentroidingByPeakFitting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentroidingByPeakFittingFreshWorkObjects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
