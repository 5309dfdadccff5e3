// ChromatogramIsotopeRatios - the measured isotope pattern of an ion around a time point.
#include "stored/extraction/ChromatogramIsotopeRatios.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "numerics/Search.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/runs/ChromatogramTimeLookups.h"

namespace tessivane {
namespace {

constexpr double isotopeIntensityRatioThreshold = 0.333;
// Widens the time window so that the neighbours' own start times fall inside it.
constexpr double timeWindowMargin = 1e-6;

// The time window of the spectrum at t and its two neighbours. A spectrum without a former (next)
// neighbour bounds the window by its own time, so the window never reaches beyond the run's ends.
Interval neighbourTimeWindow(Chromatogram& run, double t) {
  Spectrum* spectrum = spectrumAtTimePoint(run, t);
  if (spectrum == nullptr) return {t, 0.0};
  const Spectrum* former = spectrum->formerSpectrum();
  const Spectrum* next = spectrum->nextSpectrum();
  const double start = (former != nullptr ? former : spectrum)->startX2().value_or(0.0) - timeWindowMargin;
  const double end = (next != nullptr ? next : spectrum)->endX2().value_or(0.0) + timeWindowMargin;
  return {start, end - start};
}

// The largest intensity of the points in [low, high], searching from *searchStart on; the start
// moves to the window's first point when the window holds one. nullopt (start unchanged) for none.
std::optional<double> largestIntensityInWindow(std::span<const XYPoint> points, double low, double high,
                                               std::size_t* searchStart) {
  const std::size_t count = points.size();
  if (*searchStart >= count) return std::nullopt;
  const std::size_t atOrBelow = bisectioningNSPointData(points, low, IndexRange{*searchStart, count - *searchStart});
  // The bisection answers its start also when every point lies above low: then that point is first.
  const std::size_t first = points[atOrBelow].x >= low ? atOrBelow : atOrBelow + 1;
  if (first >= count || points[first].x > high) return std::nullopt;
  const std::size_t last = bisectioningNSPointData(points, high, IndexRange{first, count - first});
  *searchStart = first;
  return points[maxIndexOfYOfPointArray(points, IndexRange{first, last - first + 1})].y;
}

}  // namespace

std::vector<double> isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(Chromatogram& run, double mz,
                                                                         std::int64_t charge,
                                                                         std::optional<double> time) {
  if (!(mz > 0) || !time) return {};
  const double z = static_cast<double>(std::max<std::int64_t>(charge, 1));
  const std::int64_t isotopes = PeptideModel::numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(
      (mz - PeptideModel::protonMass) * z, isotopeIntensityRatioThreshold);
  if (isotopes <= 0) return {};

  const double spacing = PeptideModel::protonMass / z;
  // Half the isotope spacing at most; a run without a model has no peak width to bound it by.
  double halfWidth = PeptideModel::protonMass / (3 * z);
  if (const std::shared_ptr<const SpectrumModel> model = run.spectrumModel())
    halfWidth = std::min(halfWidth, model->peakWidthAtX(mz));

  const Interval window = neighbourTimeWindow(run, *time);
  const double lastIsotope = mz + static_cast<double>(isotopes - 1) * spacing;
  Expected<std::vector<XYPoint>> summed = spectrumDataFromTimeFromTimeToTimeBetweenXAndX(
      run, window.location, window.location + window.length, mz - 2 * halfWidth, lastIsotope + 2 * halfWidth);
  if (!summed)
    logError(storedLogCategory,
             fmt::format("No isotope pattern is measured at m/z {}. Reason: {}", mz, summed.error().description()));
  const std::span<const XYPoint> points = summed ? std::span<const XYPoint>(*summed) : std::span<const XYPoint>();

  std::vector<double> ratios(static_cast<std::size_t>(isotopes), 0.0);
  std::size_t searchStart = 0;
  for (std::size_t i = 0; i < ratios.size(); ++i) {
    const double target = mz + static_cast<double>(i) * spacing;
    if (std::optional<double> value =
            largestIntensityInWindow(points, target - halfWidth, target + halfWidth, &searchStart))
      ratios[i] = *value;
  }
  const double largest = *std::max_element(ratios.begin(), ratios.end());
  if (largest > 0)
    for (double& ratio : ratios) ratio /= largest;
  return ratios;
}

}  // namespace tessivane
