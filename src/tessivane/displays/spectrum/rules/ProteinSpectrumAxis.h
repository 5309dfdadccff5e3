// ProteinSpectrumAxis - the mass axis of a protein spectrum rebuilt from an m/z range of a spectrum:
// the intensity at a neutral mass M is the sum, over the charges z whose m/z M / z + proton mass lies
// in the range, of the spectrum's intensity there. The axis takes the spectrum model's m/z grid as its
// mass grid. No mass below the range's start less the proton mass shows at any charge, so the axis
// starts there at the lowest, and it is at least 1 Da wide.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane::ProteinSpectrumAxis {

constexpr double protonMass = 1.007276466812;
// An axis with more grid points is refused: it would not fit in memory or be shown in time.
constexpr std::int64_t largestPointCount = 10'000'000;

struct Axis {
  double dataFrom = 0.0;  // the m/z range summed over
  double dataTo = 0.0;
  double massFrom = 0.0;  // the mass axis
  double massTo = 0.0;
  friend bool operator==(const Axis&, const Axis&) = default;
};

// The lowest mass a sheet offers for a selected range starting at rangeStart.
inline double lowestMass(double rangeStart) { return rangeStart - protonMass; }

// The axis of masses mass1, mass2 and m/z values x1, x2 (each pair in either order) over a spectrum
// starting at spectrumStartX; none when a value is not a finite number or the axis would not reach
// above 0 Da.
std::optional<Axis> axis(double mass1, double mass2, double x1, double x2, double spectrumStartX);

// "proteinSpectrum-<centre of the axis, rounded>".
std::string dataFileName(const Axis& axis);

// The model's grid: index of an m/z, m/z of an index.
struct Grid {
  std::function<std::int64_t(double x)> indexForX;
  std::function<double(std::int64_t index)> xForIndex;
};
// The grid indices of the axis's ends; none when the axis holds more than largestPointCount points
// or its ends map to no ascending range.
std::optional<std::pair<std::int64_t, std::int64_t>> gridIndices(const Axis& axis, const Grid& grid);

// The intensity summed at a mass over the axis's m/z range.
using MassIntensity = std::function<double(double mass)>;
// The protein spectrum: one point for each grid index from the first to the last.
std::vector<XYPoint> proteinSpectrum(std::pair<std::int64_t, std::int64_t> indices, const Grid& grid,
                                     const MassIntensity& intensityAt);

}  // namespace tessivane::ProteinSpectrumAxis
