// SpectrumIntegration - the integrated intensity of the points of an m/z range.
#pragma once

#include <span>

#include "numerics/XYPoint.h"

namespace tessivane {

class SpectrumAccess;

// The trapezoid sum over neighbouring points; one point counts its intensity over one grid step of
// the spectrum at its m/z; no point gives 0.
double integrateSpectrumPoints(std::span<const XYPoint> points, const SpectrumAccess& spectrum);

}  // namespace tessivane
