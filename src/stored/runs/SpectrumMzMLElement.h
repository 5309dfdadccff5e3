// SpectrumMzMLElement - the mzML `spectrum` element of a stored MS1 or fragment spectrum, and the
// spectrum content the element writers read from a stored spectrum.
//
// Call on the queue of the spectrum's context; reading the points may decode its data points file.
#pragma once

#include "platform/xml/XMLElement.h"
#include "stored/runs/MzMLSpectrumElements.h"

namespace tessivane {

class Spectrum;

// The spectrum's points and summary values; the points are the spectrum's decoded point array,
// valid until its points are written again or it turns into a fault.
MzMLSpectrumContent mzMLSpectrumContentOf(const Spectrum& spectrum);

// The element of a `Spectrum`; a fragment spectrum answers its own element with precursor elements
// without attributes.
XMLElement spectrumMzMLElementWithAttributes(const Spectrum& spectrum, const XMLAttributeList& attributes);

}  // namespace tessivane
