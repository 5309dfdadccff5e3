// Magnifiers - x ranges of a spectrum whose intensities are drawn amplified. A magnifier is kept as
// a rectangle: origin x the start of its range, width the range's width, height the amplification
// factor, origin y the reference intensity about which it amplifies (the lowest intensity in the
// range when it was made).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// Factors closer to 1 than this amplify nothing.
inline constexpr double magnifierFactorTolerance = 0.05;

// The magnifier of the range x1 to x2 with factor about reference; none for a factor of 1.
std::optional<Rect> makeMagnifier(double x1, double x2, double reference, double factor);

// Amplifies point by the magnifier current at index of magnifiers sorted by start, and answers the
// index to start from for the next point (in increasing x); the count when none is left. A point
// exactly at a magnifier's start is not amplified, one exactly at its end is.
std::size_t applyMagnifierToPoint(XYPoint& point, std::span<const Rect> magnifiers, std::size_t index);

// Applies the sorted magnifiers to points in increasing x, stopping once none is left.
void applyMagnifiers(std::span<XYPoint> points, std::span<const Rect> magnifiers);

// The lowest intensity of the spectrum between two x; 0 when it has no point there.
using LowestIntensityBetween = std::function<double(double from, double to)>;

// A list as kept after it is set: sorted by start, of magnifiers with the same start only the
// widest, and free of overlaps (a magnifier reaching beyond the one before it starts where that
// one ends, with the lowest intensity of its new range as reference; one inside it is dropped).
// Magnifiers with a field that is not finite or a negative width are dropped first.
std::vector<Rect> normalizedMagnifiers(std::vector<Rect> magnifiers, const LowestIntensityBetween& lowestIntensity);

}  // namespace tessivane
