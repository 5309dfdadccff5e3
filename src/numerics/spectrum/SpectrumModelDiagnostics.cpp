// SpectrumModel - diagnostic text dumps of the eigen peak, the width function, the m/z uncertainty
// and modelled peaks.
#include <map>

#include "numerics/TextDump.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

// Turns parts of the spectrum model into lists of x/y points and hands each list to saveData with
// a file name and the shared dump folder. Functions of m/z are sampled at evenly spaced positions
// by saveFunction, while the eigen peak and the summed model peaks are written at their own grid
// positions. saveCompleteModelTest runs the four dumps in turn with fixed ranges and file names.
constexpr std::string_view dumpFolder = "temp";
constexpr int functionSamples = 20;

template <typename Function>
std::optional<std::filesystem::path> saveFunction(double from, double to, std::string_view fileName,
                                                  Function function) {
  std::vector<XYPoint> points;
  for (int i = 0; i < functionSamples; ++i) {
    // The end of the range is not sampled: from 100 to 1500 the step is 70 and the last x is 1430.
    const double x = from + i * (to - from) / functionSamples;
    points.push_back({x, function(x)});
  }
  return saveData(points, fileName, dumpFolder);
}

}  // namespace

std::optional<std::filesystem::path> SpectrumModel::saveEigenPeakAsAsciiToFileName(std::string_view fileName) const {
  std::vector<XYPoint> points;
  const std::vector<double>& y = peakDescription_.yEigenPeak;
  for (std::size_t i = 0; i < y.size(); ++i)
    points.push_back({peakDescription_.startX() + static_cast<double>(i) * peakDescription_.deltaX(), y[i]});
  return saveData(points, fileName, dumpFolder);
}

std::optional<std::filesystem::path> SpectrumModel::savePeakWidthFunctionFromXToXToFileName(
    double from, double to, std::string_view fileName) const {
  // Without a width function the dump still gets written, holding the single point (0, 0).
  if (!peakWidthCalculation_) return saveData(std::vector<XYPoint>{{0.0, 0.0}}, fileName, dumpFolder);
  return saveFunction(from, to, fileName, *peakWidthCalculation_);
}

std::optional<std::filesystem::path> SpectrumModel::saveXUncertaintyFromXToXToFileName(
    double from, double to, std::string_view fileName) const {
  return saveFunction(from, to, fileName, [this](double x) { return xUncertaintyAtX(x); });
}

std::optional<std::filesystem::path> SpectrumModel::saveModelPeaksForCentroidedDataPointsToFileName(
    std::span<const XYPoint> points, std::string_view fileName) const {
  // Keyed by grid index, so overlapping model peaks add up at the indices they share and the
  // points come out in ascending x. Indices that no peak covers are left out rather than written
  // as zero.
  std::map<std::uint64_t, double> sums;
  for (const XYPoint& point : points) {
    const std::optional<CentroidedModelPeak> peak = modelPeakForCentroidedDataPoint(point);
    if (!peak) continue;
    for (std::size_t i = 0; i < peak->yValues.size(); ++i) sums[peak->xIndexRange.location + i] += peak->yValues[i];
  }
  std::vector<XYPoint> summed;
  for (const auto& [index, sum] : sums) summed.push_back({xForIndex(static_cast<std::int64_t>(index)), sum});
  return saveData(summed, fileName, dumpFolder);
}

void SpectrumModel::saveCompleteModelTest() const {
  // Each result is dropped on purpose, so a dump that fails does not keep the later ones from
  // running.
  ignoreResult(saveEigenPeakAsAsciiToFileName("eigenPeak.txt"), "a dump for inspection");
  ignoreResult(savePeakWidthFunctionFromXToXToFileName(100.0, 1500.0, "peakWidthFunction.txt"),
               "a dump for inspection");
  ignoreResult(saveXUncertaintyFromXToXToFileName(100.0, 1500.0, "xUncertaintyFunction.txt"), "a dump for inspection");
  std::vector<XYPoint> centroids;
  // A hundred equally high centroids, from m/z 350 to 1340 in steps of 10.
  for (int i = 0; i < 100; ++i) centroids.push_back({350.0 + 10.0 * i, 10000.0});
  ignoreResult(saveModelPeaksForCentroidedDataPointsToFileName(centroids, "modeledPeaks.txt"), "a dump for inspection");
}

}  // namespace tessivane
