// PointSource - what the curve of a spectrum pane asks of the points it draws: the stored point
// nearest an x, the lowest and the highest point between two x, and the x uncertainty at an x, all
// as the points are drawn (a centroided spectrum may answer from its modelled profile). The stored
// spectrum answers through its adapter in displays/spectrum; MemoryPointSource answers from points
// held in memory.
#pragma once

#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

// The lowest and the highest point of a range (the first of equal values each).
struct YExtrema {
  XYPoint lowest;
  XYPoint highest;
};

class PointSource {
public:
  virtual ~PointSource() = default;

  // Whether there is any point to draw.
  virtual bool hasPoints() const = 0;
  // The point nearest x (the right one on a tie); the zero point without points.
  virtual XYPoint closestPoint(double x) const = 0;
  // The extrema of the points between a and b (either order); none when no point lies there.
  // Points that are not finite are never answered.
  virtual std::optional<YExtrema> yExtremaBetween(double a, double b) const = 0;
  virtual double xUncertaintyAt(double x) const = 0;
};

inline bool isFinitePoint(const XYPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// The extrema of points whose x lies in [lo, hi], over points sorted by x; non-finite points are
// skipped. Shared by the point sources that hold their points.
std::optional<YExtrema> yExtremaOfSortedPoints(std::span<const XYPoint> points, double lo, double hi);
// The point nearest x of points sorted by x (the right one on a tie); the zero point for none.
XYPoint closestOfSortedPoints(std::span<const XYPoint> points, double x);

// Points kept in memory, sorted by x, with one x uncertainty everywhere; points that are not
// finite are dropped when made.
class MemoryPointSource : public PointSource {
public:
  explicit MemoryPointSource(std::vector<XYPoint> points, double xUncertainty = 0.05);

  bool hasPoints() const override { return !points_.empty(); }
  XYPoint closestPoint(double x) const override { return closestOfSortedPoints(points_, x); }
  std::optional<YExtrema> yExtremaBetween(double a, double b) const override;
  double xUncertaintyAt(double /*x*/) const override { return xUncertainty_; }
  const std::vector<XYPoint>& points() const { return points_; }

private:
  std::vector<XYPoint> points_;
  double xUncertainty_;
};

}  // namespace tessivane
