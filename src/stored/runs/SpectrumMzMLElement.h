// SpectrumMzMLElement - the mzML `spectrum` element of a stored MS1 or fragment spectrum, and the
// spectrum content the element writers read from a stored spectrum.
//
// Call on the queue of the spectrum's context; reading the points may decode its data points file.
#pragma once

#include <vector>

#include "numerics/XYPoint.h"
#include "platform/xml/XMLElement.h"
#include "stored/runs/MzMLSpectrumElements.h"

namespace tessivane {

class Spectrum;

// The spectrum's points (whole 16-byte records of its point array only) and its summary values.
// The content's points refer to points, which must outlive it.
MzMLSpectrumContent mzMLSpectrumContentOf(const Spectrum& spectrum, std::vector<XYPoint>& points);

// The element of a `Spectrum`; a fragment spectrum answers its own element with precursor elements
// without attributes.
XMLElement spectrumMzMLElementWithAttributes(const Spectrum& spectrum, const XMLAttributeList& attributes);

}  // namespace tessivane
