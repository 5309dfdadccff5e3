// LinkedSpectraTrace - a trace over time read along the serial links of a run's spectra, and the
// start time by which those spectra are linked, indexed and looked up.
#pragma once

#include <cstddef>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class Spectrum;

enum class LinkedSpectraValue { ySum, yMax };

// The spectrum's start time (startX2, minutes); 0 without one.
double spectrumStartTime(const Spectrum& spectrum);

// count (start time, value) pairs, walking from first along nextSpectrum (at most count spectra,
// see SerialLinkWalk); pairs after the end of the chain stay (0, 0). Call on the queue of the
// spectra's context.
std::vector<XYPoint> traceOfLinkedSpectra(Spectrum* first, std::size_t count, LinkedSpectraValue value);

}  // namespace tessivane
