// SpectrumPoints - the decoded points of a stored spectrum as a point array.
#pragma once

#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class SpectrumSingle;

// The spectrum's points in ascending x; none when it has none. Call on its context's queue.
std::vector<XYPoint> pointsOfSpectrum(const SpectrumSingle& spectrum);

}  // namespace tessivane
