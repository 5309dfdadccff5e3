// DataPointsPreparation - turns the x and y values handed to the data points writer into the
// points it stores: finite, sorted by x, one point per x, never fewer than two.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

enum class ZeroIntensityPoints { dropped, kept };

// The intensity of the point added after a lone point: the double with the bit pattern
// 0x3824000014000014, about 2.94e-38, positive and just above zero.
double lonePointCompanionIntensity();

// The points to store for x and y values (the shorter array sets the count):
// 1. points with a coordinate that is not a finite number are left out (they cannot be placed on
//    the grid or stored); no values at all take placeholderPoints instead;
// 2. sorted by ascending x; of a run of equal x only the last point stays, with the run's
//    largest intensity;
// 3. with zero-intensity points dropped, points whose intensity is exactly 0 go;
// 4. when nothing is left, placeholderPoints are taken as they are; a lone point gets a
//    companion at x + 1.0 with lonePointCompanionIntensity().
std::vector<XYPoint> preparedDataPoints(std::span<const double> xValues, std::span<const double> yValues,
                                        ZeroIntensityPoints zeroIntensityPoints,
                                        std::span<const XYPoint> placeholderPoints);
// The same with the placeholder points made only when they are taken: a spectrum's placeholder may
// cost a walk through its run.
std::vector<XYPoint> preparedDataPoints(std::span<const double> xValues, std::span<const double> yValues,
                                        ZeroIntensityPoints zeroIntensityPoints,
                                        const std::function<std::vector<XYPoint>()>& placeholderPoints);

// The four points stored when there is nothing to store: (x0, 1), (x0 + 0.01 w, 0.001),
// (x1 - 0.001 w, 0.001), (x1, 1) with w = x1 - x0. With a grid, x0 = firstGridX (the x of grid
// index 0) and x1 = endX, or x0 + 500 when endX (0 when absent) lies below x0; without a grid
// x0 = 500 and x1 = 600.
std::vector<XYPoint> nullSpectrumDataPoints(std::optional<double> firstGridX, std::optional<double> endX);

}  // namespace tessivane
