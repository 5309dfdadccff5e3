// SpectrumPoints - the decoded points of a stored spectrum as a point array.
#include "stored/runs/SpectrumPoints.h"

#include "stored/SpectrumSingle.h"

namespace tessivane {

std::vector<XYPoint> pointsOfSpectrum(const SpectrumSingle& spectrum) { return spectrum.dataArray(); }

}  // namespace tessivane
