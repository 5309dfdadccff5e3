// SpectrumSelectionRules - the arithmetic of a spectrum pane's selections, zooms and sliders: the
// height of a selection band, the rubber bands of the drags in the curve and along the axes, the
// intensity range from zero, and the ranges the window's spectrum slider shows when it zooms or
// shifts. Rectangles are in data coordinates (x m/z, y intensity) or in view points with y up, as
// each function says.
#pragma once

#include <optional>

#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::SpectrumSelectionRules {

using XRange = SpectrumInputDispatch::XRange;

// Half the height of a band: the largest of 1 and the magnitudes of the spectrum's lowest intensity
// and its highest intensity for drawing. Values that are not numbers count as 0.
double bandHalfHeight(double yMin, double yMaxForDrawing);
// A band from x1 to x2 (either order) over -2 to +2 times halfHeight, in data coordinates.
Rect bandRect(double x1, double x2, double halfHeight);

// The rectangle two points span (view points): the smaller coordinates as origin.
Rect rectSpanning(Point a, Point b);
// The feedback of a drag along the x axis: from the smaller to the larger x, over the upper half of
// the axis region less 2 points.
Rect xAxisBand(double anchorX, double currentX, const Rect& xAxisRegion);
// The feedback of a drag along the y axis: from the smaller to the larger y, over the right half of
// the axis region less 2 points.
Rect yAxisBand(double anchorY, double currentY, const Rect& yAxisRegion);

// The range fitted to the data made to start at zero: a range that lies more below zero than above
// reaches from -height to its top, any other from 0 to its top; the x range stays.
Rect boundsFromZero(const Rect& fitted);

// The range the zoom slider shows: width centred on centre. A width that is not a positive number,
// or a centre that is no number, shows nothing (none).
std::optional<XRange> scaledXRange(double width, double centre);
// The range the shift slider shows: the width kept, centred on the slider's value.
XRange shiftedXRange(double sliderValue, double width);

}  // namespace tessivane::SpectrumSelectionRules
