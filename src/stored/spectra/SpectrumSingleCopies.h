// SpectrumSingleCopies - new spectra made from a spectrum's points.
//
// Used on the thread of the spectrum's context.
#pragma once

#include "platform/core/Error.h"

namespace tessivane {

class SpectrumSingle;

// A new spectrum of the same entity with the points of the range, in a derived data file
// ("name-p.ext"). The caller saves or discards it.
[[nodiscard]] Expected<SpectrumSingle*> partialSpectrumFromXToX(SpectrumSingle& spectrum, double a, double b);

}  // namespace tessivane
