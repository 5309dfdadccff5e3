// DataGraphCurve - the curve a graph draws through a connected series: cubic Bézier pieces from
// point to point whose control points follow the slope of the series' spline (a central difference
// over h = width of the data / 500), and a last stretch to the final x in eighths that follow the
// spline itself. Points are (x, y) in data units, ascending in x.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::DataGraphCurve {

struct CubicPiece {
  Point control1;
  Point control2;
  Point end;
};

struct Curve {
  Point start;
  std::vector<CubicPiece> pieces;
};

inline constexpr double slopeStepFraction = 1.0 / 500.0;
inline constexpr double lastStretchFraction = 0.125;

// The curve through points (two or more) with the spline S and h = dataWidth / 500.
Curve curveThroughPoints(std::span<const XYPoint> points, const std::function<double(double)>& spline, double dataWidth);

}  // namespace tessivane::DataGraphCurve
