/*
 * Settles the m/z range and mass axis of a rebuilt protein spectrum, maps the axis onto grid
 * indices and samples an intensity function there. The steps build on each other: axis gives the
 * limits, gridIndices bounds them to a size that can be held, and proteinSpectrum walks the
 * resulting indices.
 */
#include "tessivane/displays/spectrum/rules/ProteinSpectrumAxis.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace tessivane::ProteinSpectrumAxis {

std::optional<Axis> axis(double mass1, double mass2, double x1, double x2, double spectrumStartX) {
  for (double value : {mass1, mass2, x1, x2, spectrumStartX})
    if (!std::isfinite(value)) return std::nullopt;
  const double massLow = std::min(mass1, mass2);
  const double massHigh = std::max(mass1, mass2);
  Axis made;
  // The order matters, as each limit rests on the one before. With x 800 to 1200 and a spectrum
  // starting at 900, dataFrom is 900 and massFrom is at least 898.99, whatever lower mass was
  // asked for.
  made.dataFrom = std::max(spectrumStartX, std::min(x1, x2));
  made.dataTo = std::max(made.dataFrom + 1.0, std::max(x1, x2));
  made.massFrom = std::max(made.dataFrom - protonMass, massLow);
  made.massTo = std::max(made.massFrom + 1.0, massHigh);
  if (!(made.massFrom > 0.0)) return std::nullopt;
  return made;
}

std::string dataFileName(const Axis& axis) {
  return fmt::format("proteinSpectrum-{}", static_cast<long long>(std::round((axis.massFrom + axis.massTo) / 2.0)));
}

std::optional<std::pair<std::int64_t, std::int64_t>> gridIndices(const Axis& axis, const Grid& grid) {
  // The width is checked in m/z first: a grid index of an absurd mass may not even be representable.
  const double firstX = grid.xForIndex(grid.indexForX(axis.massFrom));
  const double step = grid.xForIndex(grid.indexForX(axis.massFrom) + 1) - firstX;
  // The grid step at the low end gives an estimate of the point count; the exact count is checked
  // below, once the upper index is known. The negated test also refuses a NaN step.
  if (!(step > 0.0) || (axis.massTo - axis.massFrom) / step > static_cast<double>(largestPointCount)) return std::nullopt;
  const std::int64_t first = grid.indexForX(axis.massFrom);
  const std::int64_t last = grid.indexForX(axis.massTo);
  if (last < first || last - first + 1 > largestPointCount) return std::nullopt;
  return std::pair{first, last};
}

std::vector<XYPoint> proteinSpectrum(std::pair<std::int64_t, std::int64_t> indices, const Grid& grid,
                                     const MassIntensity& intensityAt) {
  std::vector<XYPoint> points;
  // Needs first <= last, as gridIndices ensures: a negative count would become a huge unsigned
  // size.
  points.reserve(static_cast<std::size_t>(indices.second - indices.first + 1));
  for (std::int64_t index = indices.first; index <= indices.second; ++index) {
    const double mass = grid.xForIndex(index);
    points.push_back({mass, intensityAt(mass)});
  }
  return points;
}

}  // namespace tessivane::ProteinSpectrumAxis
