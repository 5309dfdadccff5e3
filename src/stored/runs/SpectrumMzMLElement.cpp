// SpectrumMzMLElement - the mzML spectrum element of a stored spectrum.
#include "stored/runs/SpectrumMzMLElement.h"

#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"

namespace tessivane {

// Gathers a stored spectrum's points and summary values for the mzML writers and picks the writer
// by the spectrum's dynamic type. An MS1 spectrum goes through the gathered content, a fragment
// spectrum writes itself.
MzMLSpectrumContent mzMLSpectrumContentOf(const Spectrum& spectrum) {
  return {.points = spectrum.dataArray(),
          .polarity = spectrum.polarity(),
          .centroided = spectrum.centroided(),
          .ySum = spectrum.ySum(),
          .startX = spectrum.startX(),
          .endX = spectrum.endX(),
          .startX2 = spectrum.startX2()};
}

XMLElement spectrumMzMLElementWithAttributes(const Spectrum& spectrum, const XMLAttributeList& attributes) {
  // The cast has to come first: a fragment spectrum is also a Spectrum and would otherwise be
  // written as an MS1 element.
  if (const auto* fragment = dynamic_cast<const FragmentSpectrum*>(&spectrum))
    return fragment->mzMLElementWithAttributes(attributes);
  return mzMLMS1SpectrumElement(mzMLSpectrumContentOf(spectrum), attributes);
}

}  // namespace tessivane
