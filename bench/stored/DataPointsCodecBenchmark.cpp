// DataPointsCodecBenchmark - encoding and decoding of data points files: profile spectra of
// 50,000-200,000 points and centroided spectra of 1,000 points, in points/s and file MB/s; and
// the writer's clean-up (sort check, merge, zero drop) before encoding.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsPreparation.h"
#include "stored/datafiles/DataPointsSummary.h"

namespace tessivane {
namespace {

// A quadratic m/z grid from about 300 m/z: sqrt(x) = 17.3 + 2e-5 i.
const SpectrumModel& grid() {
  // Built on the first call and shared by every benchmark here, so encoding and decoding map
  // indexes to m/z through the same model.
  static const SpectrumModel model = [] {
    SpectrumModel m;
    // The setters answer false for a selector they refuse. No benchmark can run without the grid,
    // so the program ends.
    if (!m.setXForIndexSelector("xForIndex_quadratic:") || !m.setIndexForXSelector("indexForX_quadratic:"))
      std::abort();
    // Index 1000, where both generators start, gives 17.3 + 0.02 = 17.32, squared about 299.98
    // m/z.
    m.setXAxisModelCoefficients({17.3, 2e-5});
    return m;
  }();
  return model;
}

// Profile data: runs of 8-40 consecutive grid points (peaks) separated by 1-60 empty indexes.
std::vector<XYPoint> profileSpectrum(std::size_t pointCount) {
  // A fixed seed gives the same points in each benchmark and each run, which keeps timings
  // comparable.
  std::mt19937_64 random(11);
  std::vector<XYPoint> points;
  points.reserve(pointCount);
  std::uint64_t index = 1000;
  while (points.size() < pointCount) {
    const std::size_t run = 8 + random() % 33;
    // The second condition cuts the last run short, so exactly pointCount points come out. The
    // loop leaves index one past the run: a run of 8 from 1000 ends at 1007 and leaves 1008, and
    // adding at least 1 below keeps at least one index empty.
    for (std::size_t k = 0; k < run && points.size() < pointCount; ++k, ++index)
      points.push_back(
          {grid().xForIndex(static_cast<std::int64_t>(index)), 1.0 + static_cast<double>(random() % 1000000)});
    index += 1 + random() % 60;
  }
  return points;
}

// Centroided data: isolated points spread over about a million grid indexes.
std::vector<XYPoint> centroidedSpectrum(std::size_t pointCount) {
  std::mt19937_64 random(13);
  std::vector<XYPoint> points;
  std::uint64_t index = 1000;
  for (std::size_t i = 0; i < pointCount; ++i) {
    // Steps of 2 to 2001 leave no two points on neighbouring indexes and keep x ascending.
    index += 2 + random() % 2000;
    // Intensities lie between 1 and 1,000,000 here and in the profile data, so no point is zero.
    points.push_back(
        {grid().xForIndex(static_cast<std::int64_t>(index)), 1.0 + static_cast<double>(random() % 1000000)});
  }
  return points;
}

// Reads the arguments in the order spectrumSizes gives them: the point count, then 0 for profile
// or 1 for centroided.
std::vector<XYPoint> spectrumFor(const benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  return state.range(1) == 0 ? profileSpectrum(count) : centroidedSpectrum(count);
}

void BM_Encode(benchmark::State& state) {
  const std::vector<XYPoint> points = spectrumFor(state);
  const float threshold = DataPointsSummary::of(points).storedYMax;
  std::size_t fileSize = 0;
  for (auto _ : state) {
    Expected<Data> bytes = DataPointsCodec::encode(points, threshold, grid());
    // The input is the same in each iteration, so the size kept from the last one stands for all.
    fileSize = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize));
  state.counters["fileBytes"] = static_cast<double>(fileSize);
}

void BM_Decode(benchmark::State& state) {
  const std::vector<XYPoint> points = spectrumFor(state);
  const float threshold = DataPointsSummary::of(points).storedYMax;
  // Encoded once outside the loop, so only decoding is timed; decode gets the same threshold and
  // grid as encode did.
  const Data bytes = DataPointsCodec::encode(points, threshold, grid()).value();
  for (auto _ : state) {
    Expected<std::vector<XYPoint>> decoded = DataPointsCodec::decode(bytes, threshold, grid());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_PrepareAndEncode(benchmark::State& state) {
  const std::vector<XYPoint> points = spectrumFor(state);
  std::vector<double> x, y;
  for (const XYPoint& point : points) {
    x.push_back(point.x);
    y.push_back(point.y);
  }
  const std::vector<XYPoint> placeholders = nullSpectrumDataPoints(grid().xForIndex(0), std::nullopt);
  for (auto _ : state) {
    const std::vector<XYPoint> prepared = preparedDataPoints(x, y, ZeroIntensityPoints::dropped, placeholders);
    // The threshold comes from the prepared points, so the summary has to be made inside the loop
    // and its cost is part of the time.
    const DataPointsSummary summary = DataPointsSummary::of(prepared);
    Expected<Data> bytes = DataPointsCodec::encode(prepared, summary.storedYMax, grid());
    benchmark::DoNotOptimize(bytes);
  }
  // Counts the points handed in, not those left after preparation.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void spectrumSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"points", "centroided"});
  benchmark->Args({50000, 0})->Args({200000, 0})->Args({1000, 1});
}

BENCHMARK(BM_Encode)->Apply(spectrumSizes);
BENCHMARK(BM_Decode)->Apply(spectrumSizes);
BENCHMARK(BM_PrepareAndEncode)->Apply(spectrumSizes);

}  // namespace
}  // namespace tessivane
