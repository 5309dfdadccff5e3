// SpectrumIntensityInterpolation - the intensities of one spectrum interpolated at the m/z values of
// another, for the search for precursor candidates in a fragmentation's selection window.
#pragma once

#include <cstddef>
#include <span>

#include "numerics/XYPoint.h"

namespace tessivane {

// Over the points [start, end) of pointsA: adds their intensities to sumA, writes the intensity of
// pointsB (sorted by m/z) interpolated at each of their m/z values into out (room for end - start
// values; 0 where the m/z lies outside pointsB) and adds the interpolated intensities to sumB. The
// search in pointsB starts just past the point found for the previous m/z, so a rising run of m/z
// values costs short searches. An empty range changes nothing. start <= end <= pointsA.size().
void interpolateSpectrumIntensities(std::span<const XYPoint> pointsA, std::size_t start, std::size_t end,
                                    std::span<const XYPoint> pointsB, std::span<double> out, double& sumA,
                                    double& sumB);

}  // namespace tessivane
