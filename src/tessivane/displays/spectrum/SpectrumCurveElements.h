// SpectrumCurveElements - the draw elements of a spectrum's curve: a path with round caps and joins
// through each run of points, the faint zero lines of the axes inside the shown range, and the
// faint fills under the paths of the top overlay.
#pragma once

#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "tessivane/displays/spectrum/rules/CurveRuns.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// One path element per run, in the order of the runs.
DrawContainer::Drawables curvePathElements(std::span<const XYPoint> points, const std::vector<CurveRun>& runs);
// The zero line of an axis whose zero lies strictly inside bounds.
void appendZeroLines(DrawContainer::Drawables& elements, const Rect& bounds);
// A fill down to bottom under each path element.
void appendOverlayFills(DrawContainer::Drawables& elements, double bottom);

}  // namespace tessivane
