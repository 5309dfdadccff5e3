/*
 * Reduces a point source to a polyline by asking it for the lowest and highest point of successive
 * x intervals. generateDrawnPoints first sizes the intervals with stepsFor from the ends as
 * requested, then snaps those ends to nearby points, and only then walks the intervals from the
 * snapped start. CurveWriter collects the output: it must be started before anything is emitted,
 * and it tracks the y range apart from the points, so that baseline detours do not hide a flat
 * curve. The source is asked in unshifted x; the shifts are added to what it answers.
 */
#include "tessivane/displays/spectrum/rules/DrawnPointReduction.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tessivane/displays/spectrum/rules/PointSource.h"

namespace tessivane {
namespace {

// The step between the intervals and their number, from the ends as given.
struct Steps {
  double step = 0.0;
  std::size_t count = 1;
};

Steps stepsFor(double xmin, double xmax, double u, double deviceWidth) {
  const double range = xmax - xmin;
  const double perPixel = range / deviceWidth;  // infinite without a screen
  // A zero range without a screen makes perPixel 0 / 0, which is NaN and must not reach std::max;
  // the uncertainty alone then sets the step.
  double step = std::isnan(perPixel) ? 1.2 * u : std::max(1.2 * u, perPixel);
  if (!(step > 0.0) || !std::isfinite(step)) return Steps{.step = step, .count = 1};
  // The extra step covers a point lying exactly on the far end. With a range of 100, a width of 50
  // and u = 0.5, the step is max(0.6, 2) = 2 and the count 51, within the limit of 52.
  const double count = std::floor(range / step) + 1.0;
  // One step per device pixel at most, however small the uncertainty.
  const double limit = std::max(deviceWidth, 1.0) + 2.0;
  return Steps{.step = step, .count = static_cast<std::size_t>(std::clamp(count, 1.0, limit))};
}

// Emits the curve's points and keeps the lowest and highest y seen.
class CurveWriter {
public:
  CurveWriter(CurveMode mode, double baseline, double step) : mode_(mode), baseline_(baseline), step_(step) {}

  // Has to come first: emitWithGap and lastX read points_.back(), which is undefined on an empty
  // vector.
  void start(XYPoint first) {
    points_.push_back(first);
    lowest_ = highest_ = first.y;
  }
  // The gap rule, then the point. A data point on the edge between two steps is in both: it is
  // drawn once, or a peak there would be a plateau of two equal points.
  void emitWithGap(XYPoint point) {
    if (point == points_.back()) return;
    if (gapRuleApplies(point)) {
      // Copied, not referenced, because the push_back calls below may reallocate the vector. For a
      // stick curve with baseline 0, going from (1, 5) to (3, 7) adds (1, 0), (3, 0) and then (3,
      // 7).
      const XYPoint last = points_.back();
      if (last.y != baseline_) points_.push_back({last.x, baseline_});
      if (point.y != baseline_) points_.push_back({point.x, baseline_});
    }
    points_.push_back(point);
  }
  void count(double y) {
    lowest_ = std::min(lowest_, y);
    highest_ = std::max(highest_, y);
  }
  bool isFlat() const { return lowest_ == highest_; }
  double lastX() const { return points_.back().x; }
  std::vector<XYPoint> take() { return std::move(points_); }

private:
  bool gapRuleApplies(const XYPoint& point) const {
    switch (mode_) {
      case CurveMode::stick: return true;
      case CurveMode::profile: return point.x - points_.back().x > 2.0 * step_;
      case CurveMode::trace: return false;
    }
    return false;
  }

  CurveMode mode_;
  double baseline_;
  double step_;
  std::vector<XYPoint> points_;
  double lowest_ = 0.0;
  double highest_ = 0.0;
};

// The y an end of the curve starts or ends at, and where that end lies after snapping to the point
// nearest it.
struct CurveEnd {
  double x;
  double y;
};

// The y returned is still without yShift, so the 0.0 of an end that found no usable point becomes
// the baseline once the caller adds the shift.
CurveEnd snappedEnd(const PointSource& source, const DrawnPointRequest& request, double x, double step) {
  if (request.mode == CurveMode::stick) return {x, 0.0};
  const XYPoint nearest = source.closestPoint(x - request.xShift);
  if (!isFinitePoint(nearest)) return {x, 0.0};
  const double snappedX = nearest.x + request.xShift;
  if (request.mode == CurveMode::profile && std::fabs(x - snappedX) > 2.0 * step) return {x, 0.0};
  return {snappedX, nearest.y};
}

}  // namespace

CurveMode curveModeFor(bool centroided, bool modelSpectrum, bool isChromatogramTrace) {
  if (centroided && !modelSpectrum) return CurveMode::stick;
  if (isChromatogramTrace) return CurveMode::trace;
  return CurveMode::profile;
}

Rect requestedDrawingBounds(double xa, double xb, double ya, double yb, double u) {
  const double x0 = std::min(xa, xb);
  double x1 = std::max(xa, xb);
  if (x1 - x0 < u) x1 = x0 + u;
  const double y0 = std::min(ya, yb);
  const double y1 = std::max(ya, yb);
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<XYPoint> generateDrawnPoints(const PointSource& source, const DrawnPointRequest& request) {
  const double xShift = std::isfinite(request.xShift) ? request.xShift : 0.0;
  const double yShift = std::isfinite(request.yShift) ? request.yShift : 0.0;
  if (!std::isfinite(request.fromX) || !std::isfinite(request.toX)) return {};
  DrawnPointRequest shifted = request;
  shifted.xShift = xShift;
  shifted.yShift = yShift;
  double xmin = std::min(request.fromX, request.toX);
  double xmax = std::max(request.fromX, request.toX);
  double u = source.xUncertaintyAt(xmax);
  if (!std::isfinite(u) || u < 0.0) u = 0.0;
  const double deviceWidth = std::isfinite(request.deviceWidth) && request.deviceWidth > 0.0 ? request.deviceWidth : 0.0;
  const Steps steps = stepsFor(xmin, xmax, u, deviceWidth);

  const CurveEnd start = snappedEnd(source, shifted, xmin, steps.step);
  const CurveEnd end = snappedEnd(source, shifted, xmax, steps.step);
  xmin = start.x;
  xmax = end.x;
  const double startValue = start.y + yShift;
  const double range = std::fabs(xmax - xmin);
  // When the range is narrower than 1.2 u, the curve ends at its starting height, as a level piece
  // that the code below stretches to 1.2 u.
  const double endValue = 1.2 * u > range ? startValue : end.y + yShift;

  CurveWriter curve(request.mode, yShift, steps.step);
  curve.start({xmin, startValue});
  const bool finiteStep = steps.step > 0.0 && std::isfinite(steps.step);
  for (std::size_t i = 0; i < steps.count; ++i) {
    // Multiplying by the index instead of adding up steps keeps rounding errors from growing, and
    // makes the hi of one interval exactly the lo of the next.
    const double lo = finiteStep ? xmin + static_cast<double>(i) * steps.step : xmin;
    const double hi = finiteStep ? xmin + static_cast<double>(i + 1) * steps.step : std::max(xmin, xmax);
    const std::optional<YExtrema> extrema = source.yExtremaBetween(lo - xShift, hi - xShift);
    if (!extrema || !isFinitePoint(extrema->lowest) || !isFinitePoint(extrema->highest)) continue;
    const XYPoint lowest{extrema->lowest.x + xShift, extrema->lowest.y + yShift};
    const XYPoint highest{extrema->highest.x + xShift, extrema->highest.y + yShift};
    // The extremes come ordered by y; emitting them by x keeps the curve from running backwards
    // within a step.
    const bool lowestFirst = lowest.x <= highest.x;
    const XYPoint& first = lowestFirst ? lowest : highest;
    const XYPoint& second = lowestFirst ? highest : lowest;
    curve.emitWithGap(first);
    if (second.y != first.y) curve.emitWithGap(second);
    curve.count(highest.y);
    curve.count(lowest.y);
  }
  // The last interval can reach beyond xmax, so the closing point is added only if it lies right
  // of what is already drawn; otherwise the curve would turn back.
  const double endX = range < 1.2 * u ? xmin + 1.2 * u : xmax;
  if (endX > curve.lastX()) {
    curve.emitWithGap({endX, endValue});
    curve.count(endValue);
  }
  const bool flat = curve.isFlat();
  std::vector<XYPoint> points = curve.take();
  // Gives a flat curve some height: a level curve at 0 begins (xmin, 1), (xmin, -1), (xmin, 0), a
  // vertical stroke of 2 units.
  if (flat) points.insert(points.begin(), {XYPoint{xmin, startValue + 1.0}, XYPoint{xmin, startValue - 1.0}});
  return points;
}

}  // namespace tessivane
