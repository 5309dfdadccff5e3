// ShownSpectrumRules - how a spectrum pane changes what it shows.
#include "tessivane/displays/spectrum/rules/ShownSpectrumRules.h"

#include <cmath>

namespace tessivane {
namespace {

constexpr std::size_t placeholderPointCount = 4;
constexpr double placeholderIntensities[placeholderPointCount] = {1.0, 0.001, 0.001, 1.0};
constexpr double placeholderTolerance = 0.001;
constexpr std::string_view smoothedMark = "_smoothed";

}  // namespace

bool isPlaceholderSpectrum(std::span<const XYPoint> points) {
  // The size must be checked before the loop indexes points.
  if (points.size() != placeholderPointCount) return false;
  double difference = 0.0;
  // Absolute differences are summed so that deviations up and down cannot cancel; x values play no
  // part.
  for (std::size_t i = 0; i < placeholderPointCount; ++i)
    difference += std::fabs(points[i].y - placeholderIntensities[i]);
  return difference < placeholderTolerance;
}

bool coversShownRange(double startX, double endX, const Rect& shownBounds) {
  // Both ends are inclusive, so a spectrum that exactly fills the shown range covers it.
  return startX <= shownBounds.x && shownBounds.maxX() <= endX;
}

std::optional<FocusRange> focusRange(double start, double width) {
  if (!std::isfinite(start) || !std::isfinite(width)) return std::nullopt;
  // A width of 0.4, zero or below becomes 1.0, so the range never runs backwards.
  const double shownWidth = width < minimumFocusWidth ? minimumFocusWidth : width;
  return FocusRange{start, start + shownWidth};
}

std::string smoothedDataFileName(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  // A leading dot names a hidden file, not an extension.
  const bool hasExtension = dot != std::string_view::npos && dot > 0;
  std::string_view stem = hasExtension ? fileName.substr(0, dot) : fileName;
  const std::string_view extension = hasExtension ? fileName.substr(dot) : std::string_view{};
  // The mark is looked for in the stem only, and whatever follows it is dropped:
  // "s12_smoothed_2.dat" gives "s12_smoothed.dat". Smoothing again therefore does not pile up
  // marks.
  if (const std::size_t mark = stem.find(smoothedMark); mark != std::string_view::npos) stem = stem.substr(0, mark);
  std::string name(stem);
  name += smoothedMark;
  name += extension;
  return name;
}

}  // namespace tessivane
