/*
 * Computes marker rectangles in data coordinates and decides which points get a marker.
 * linkBandRect cleans and orders the range, then builds a level band itself or hands an m/z window
 * to mzWindowBandRect, which uses its values as given.
 */
#include "tessivane/displays/chromatogram/rules/MapMarkerGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

namespace {

double orZero(double value) {
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

Rect linkBandRect(LinkedTraceKind kind, double start, double end, const Rect& displayed, DataExtent minimum) {
  const double lo = orZero(start);
  // A non-finite bound becomes 0, and an end below the start collapses the range onto the start,
  // so the thickness is not negative.
  const double hi = std::max(lo, orZero(end));
  switch (kind) {
    case LinkedTraceKind::ms1Spectrum: {
      Rect band{displayed.x, lo, displayed.width, hi - lo};
      // A range from 10 to 10.2 with a minimum height of 1 becomes 9.6 to 10.6, still centred on
      // 10.1.
      if (band.height < minimum.height) {
        band.height = minimum.height;
        band.y = (lo + hi) / 2.0 - band.height / 2.0;
      }
      return band;
    }
    case LinkedTraceKind::chromatogramTrace:
      return mzWindowBandRect(lo, hi - lo, displayed, minimum);
    case LinkedTraceKind::none:
      break;
  }
  return zeroRect;
}

Rect mzWindowBandRect(double location, double length, const Rect& displayed, DataExtent minimum) {
  Rect band{location, displayed.y, length, displayed.height};
  if (band.width < minimum.width) {
    band.width = minimum.width;
    band.x = location + length / 2.0 - band.width / 2.0;
  }
  return band;
}

Rect ovalRect(Point centre, DataExtent size) {
  return Rect{centre.x - size.width / 2.0, centre.y - size.height / 2.0, size.width, size.height};
}

bool isMarkedMapPoint(Point point, const Rect& displayed) {
  return point.y != 0.0 && rectContainsPoint(displayed, point);
}

std::optional<Point> fragmentSpectrumMapPoint(std::span<const double> selectionMzs, double time) {
  if (selectionMzs.size() != 1) return std::nullopt;
  return Point{static_cast<float>(selectionMzs.front()), static_cast<float>(time)};
}

}  // namespace tessivane
