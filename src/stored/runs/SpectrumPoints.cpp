// SpectrumPoints - the decoded points of a stored spectrum as a point array.
#include "stored/runs/SpectrumPoints.h"

#include <cstring>

#include "stored/SpectrumSingle.h"

namespace tessivane {

std::vector<XYPoint> pointsOfSpectrum(const SpectrumSingle& spectrum) {
  std::vector<XYPoint> points;
  if (std::optional<Data> bytes = spectrum.dataArray()) {
    points.resize(bytes->size() / sizeof(XYPoint));
    if (!points.empty()) std::memcpy(points.data(), bytes->data(), points.size() * sizeof(XYPoint));
  }
  return points;
}

}  // namespace tessivane
