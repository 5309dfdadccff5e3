// SpectrumMzMLElement - the mzML spectrum element of a stored spectrum.
#include "stored/runs/SpectrumMzMLElement.h"

#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/SpectrumPoints.h"

namespace tessivane {

MzMLSpectrumContent mzMLSpectrumContentOf(const Spectrum& spectrum, std::vector<XYPoint>& points) {
  points = pointsOfSpectrum(spectrum);
  return {.points = points,
          .polarity = spectrum.polarity(),
          .centroided = spectrum.centroided(),
          .ySum = spectrum.ySum(),
          .startX = spectrum.startX(),
          .endX = spectrum.endX(),
          .startX2 = spectrum.startX2()};
}

XMLElement spectrumMzMLElementWithAttributes(const Spectrum& spectrum, const XMLAttributeList& attributes) {
  if (const auto* fragment = dynamic_cast<const FragmentSpectrum*>(&spectrum))
    return fragment->mzMLElementWithAttributes(attributes);
  std::vector<XYPoint> points;
  return mzMLMS1SpectrumElement(mzMLSpectrumContentOf(spectrum, points), attributes);
}

}  // namespace tessivane
