// ChromatogramPeakShapeSample - the spectra from which a run's spectrum model learns its peak
// shape, and that characterisation.
//
// Used on the queue of the chromatogram's context.
#pragma once

#include <span>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class Spectrum;

// Orders spectra by ascending ySum (a spectrum without one counts as 0).
bool lessIntense(const Spectrum* a, const Spectrum* b);

// From spectra in time order: six segments of n / 6 spectra (one segment of all of them for fewer
// than six; the spectra after the last full segment are left out), and from each segment the (at
// most) two of largest ySum.
std::vector<Spectrum*> peakShapeSampleOfSpectra(std::span<Spectrum* const> spectraInTimeOrder);

// Lets the run's MS1 spectrum model characterise its peak shape from the sample of its MS1
// spectra (in start time order) and archives the changed model. Nothing happens for a run without
// MS1 spectra; a run without a spectrum model is an error.
[[nodiscard]] Expected<void> analyzeSpectrumPeaksOfChromatogram(Chromatogram& chromatogram);

// The same for the fragment spectrum model, from the ten most intense of (at most) a thousand of
// the run's fragment spectra.
[[nodiscard]] Expected<void> analyzeFragmentSpectrumPeaksOfChromatogram(Chromatogram& chromatogram);

}  // namespace tessivane
