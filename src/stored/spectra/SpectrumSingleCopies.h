// SpectrumSingleCopies - new spectra made from a spectrum's points.
//
// Used on the thread of the spectrum's context.
#pragma once

#include <span>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"

namespace tessivane {

class SpectrumSingle;

// A new spectrum of the same entity with the points of the range, in a derived data file
// ("name-p.ext"). The caller saves or discards it.
[[nodiscard]] Expected<SpectrumSingle*> partialSpectrumFromXToX(SpectrumSingle& spectrum, double a, double b);

// A new display-only spectrum of the same entity holding centroids of the spectrum: centroided, over
// the same range, with the same polarity, model and (for an MS1 or fragment spectrum) run; named
// "<name>-c" ("Spectrum-c" without a name). A fragment spectrum keeps its collision energy, level,
// time and precursor selections. The centroids go into a derived data file "<file>-c" (under a free
// name when that is taken). The caller saves it or deletes it.
[[nodiscard]] Expected<SpectrumSingle*> centroidedCopyOfSpectrum(SpectrumSingle& spectrum, std::span<const XYPoint> centroids);

}  // namespace tessivane
