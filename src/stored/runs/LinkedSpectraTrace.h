// LinkedSpectraTrace - a trace over time read along the serial links of a run's spectra, and the
// start time by which those spectra are linked, indexed and looked up.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Spectrum;

enum class LinkedSpectraValue { ySum, yMax };

// The spectrum's start time (startX2, minutes); 0 without one.
double spectrumStartTime(const Spectrum& spectrum);

// count (start time, value) pairs, walking from first along nextSpectrum (at most count spectra,
// see SerialLinkWalk); pairs after the end of the chain stay (0, 0). upcoming: the IDs the walk is
// expected to visit from first on, loaded ahead in batches (SerialLinkWalk::upcoming). Call on the
// queue of the spectra's context.
std::vector<XYPoint> traceOfLinkedSpectra(Spectrum* first, std::size_t count, LinkedSpectraValue value,
                                          std::span<const ManagedObjectID> upcoming = {});

}  // namespace tessivane
