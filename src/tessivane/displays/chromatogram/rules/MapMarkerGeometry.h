// MapMarkerGeometry - the rectangles of the markers a map's info layer draws for the displays linked
// to it, in data coordinates (x m/z, y time): bands over a linked spectrum's time range or a linked
// chromatogram's m/z window, and ovals centred on precursors, ions, identifications and markers.
#pragma once

#include <optional>
#include <span>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// Diameters in view points.
inline constexpr double identifiedMarkerPoints = 11.0;
inline constexpr double unidentifiedMarkerPoints = 9.0;
// The narrowest band, in view points.
inline constexpr double minimumBandPoints = 3.0;

// A width and a height in data units (what a number of view points spans on the map).
struct DataExtent {
  double width = 0.0;
  double height = 0.0;
};

// What a linked pane shows, which decides the direction of its band.
enum class LinkedTraceKind {
  none,               // nothing to show: no band
  ms1Spectrum,        // its range is a time range: a horizontal band
  chromatogramTrace,  // its range is an m/z window: a vertical band
};

// The band of a linked pane over `displayed` for the range from `start` to `end` (the end taken at
// least as large as the start); a band thinner than `minimum` gets that thickness around the middle
// of the range. The zero rectangle when the pane shows nothing usable.
Rect linkBandRect(LinkedTraceKind kind, double start, double end, const Rect& displayed, DataExtent minimum);

// The band of a chromatogram's m/z window from `location` over `length`, across the displayed times.
Rect mzWindowBandRect(double location, double length, const Rect& displayed, DataExtent minimum);

// An oval's rectangle: `size` centred on the point.
Rect ovalRect(Point centre, DataExtent size);

// A point is marked when it lies in the displayed range (half-open) and has a time: a time of exactly
// 0 means the object has none.
bool isMarkedMapPoint(Point point, const Rect& displayed);

// The map point of a fragment spectrum: the m/z of its one precursor selection at its time, both in
// single precision as stored; none for a spectrum with no or several selections.
std::optional<Point> fragmentSpectrumMapPoint(std::span<const double> selectionMzs, double time);

}  // namespace tessivane
