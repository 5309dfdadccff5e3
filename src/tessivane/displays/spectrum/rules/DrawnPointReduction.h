// DrawnPointReduction - the points a spectrum's curve is drawn through for an x range: the lowest
// and the highest point of each step plus the points that take the curve down to the baseline and
// up again across gaps. A step is never finer than 1.2 times the x uncertainty nor than one device
// pixel column of the screen, so the curve holds about two points per column whatever the number of
// points of the spectrum.
//
// Three modes: sticks (a centroided spectrum drawn as it is: each stick rises from the baseline and
// falls back), a trace (a chromatogram trace, joined straight across gaps) and a profile (joined,
// but taken down to the baseline across a gap wider than two steps). The baseline is the y shift.
#pragma once

#include <vector>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class PointSource;

enum class CurveMode { stick, trace, profile };

// Sticks for a centroided spectrum that is not drawn as its modelled profile; a trace for a
// chromatogram trace; a profile otherwise.
CurveMode curveModeFor(bool centroided, bool modelSpectrum, bool isChromatogramTrace);

struct DrawnPointRequest {
  double fromX = 0.0;  // the two ends, either order
  double toX = 0.0;
  CurveMode mode = CurveMode::profile;
  // The screen width in device pixels; 0 (no screen) makes the whole range one step.
  double deviceWidth = 0.0;
  double xShift = 0.0;  // added to every drawn x; the points are asked at x - xShift
  double yShift = 0.0;  // added to every drawn y; also the baseline
};

// The data rectangle a drawing asks for: the x range (either order) widened to the x uncertainty u
// at its larger end when it is narrower, and the y range (either order).
Rect requestedDrawingBounds(double xa, double xb, double ya, double yb, double u);

// The drawn points in non-decreasing x. Ends that are not finite give no points; points the source
// answers that are not finite are skipped.
std::vector<XYPoint> generateDrawnPoints(const PointSource& source, const DrawnPointRequest& request);

}  // namespace tessivane
