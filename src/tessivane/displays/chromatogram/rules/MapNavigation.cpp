/*
 * Resolves requested or observed ranges into the data rectangle a map shows. Requests are
 * completed from the run's extent, ordered and widened where too narrow, and are refused if
 * anything is not finite. Following a linked pane replaces only the m/z range and leaves the times
 * alone.
 */
#include "tessivane/displays/chromatogram/rules/MapNavigation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tessivane/displays/spectrum/rules/FollowedBounds.h"

namespace tessivane {
namespace {

// A span starting before two seconds counts as starting at 0.
constexpr double earliestShownStart = 1.0 / 30.0;

double shownStart(const Interval& span) { return span.location < earliestShownStart ? 0.0 : span.location; }

bool allFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

}  // namespace

std::optional<Rect> mapRequestBounds(double x0, double x1, double y0, double y1, const MapRunExtent& run) {
  if (!allFinite({x0, x1, y0, y1})) return std::nullopt;
  // Only an exact pair of zeros stands for the first spectrum's range, and it is replaced before
  // the ordering and widening below, which therefore apply to it too.
  if (x0 == 0.0 && x1 == 0.0) {
    x0 = static_cast<float>(run.startX);
    x1 = static_cast<float>(run.endX);
  }
  const double xLow = std::min(x0, x1);
  double xHigh = std::max(x0, x1);
  // An empty uncertaintyAt must not be called, so without one no widening takes place. With an
  // uncertainty of 0.01, a request from 500 to 500.001 becomes 500 to 500.01.
  const double uncertainty = run.uncertaintyAt ? run.uncertaintyAt(xHigh) : 0.0;
  if (xHigh - xLow < uncertainty) xHigh = xLow + uncertainty;
  if (y0 > y1) std::swap(y0, y1);
  if (y0 == y1 && run.timeSpan.length > 0.0) {
    y0 = shownStart(run.timeSpan);
    y1 = run.timeSpan.location + run.timeSpan.length;
  } else if (y0 == y1) {
    y0 = run.spectraTimes.location;
    y1 = run.spectraTimes.end();
  }
  const Rect bounds{xLow, y0, xHigh - xLow, y1 - y0};
  // Finite inputs are not enough: the run's values or the uncertainty may not be finite, and a
  // difference of huge bounds can overflow.
  if (!allFinite({bounds.x, bounds.y, bounds.width, bounds.height})) return std::nullopt;
  return bounds;
}

Rect wholeRunMapBounds(const MapRunExtent& run) {
  return Rect{run.startX, shownStart(run.timeSpan), run.endX - run.startX, run.timeSpan.length};
}

std::optional<Rect> followedMzBounds(const Rect& current, const Rect& observed, double uncertainty, double viewWidth) {
  // A view not laid out yet counts as one point wide.
  const FollowTolerances tolerances = followTolerances(observed, std::max(1.0, viewWidth), 1.0, uncertainty);
  if (!followedRedraw(current, observed, tolerances, false)) return std::nullopt;
  const Rect followed{observed.x, current.y, observed.width, current.height};
  // An unchanged rectangle is answered with none, so the caller gets no bounds to redraw for.
  if (followed == current) return std::nullopt;
  return followed;
}

}  // namespace tessivane
