// CorrelatedPrecursorIntensities - how much of a precursor candidate the run recorded: the
// precursor over its elution in the MS1 spectra, and its correlated fragments in the one fragment
// spectrum of its precursor selection at the list's time.
//
// Windows: a model peak's extension (start L, width W) gives L - W/2 to L + 3W/2, twice the peak
// with half a width to spare on each side; without a model or an extension, the m/z +- 0.1. The
// precursor takes the run's MS1 model, the fragments its fragment model first.
#pragma once

#include "stored/markers/CorrelatedPrecursor.h"

namespace tessivane {

class SpectrumModel;
struct Interval;

// The measure that CorrelatedPrecursor::updateIntensities uses unless another is installed. The
// objects belong to one context, on whose queue it runs; it only reads.
CorrelatedPrecursor::Intensities measuredCandidateIntensities(const CorrelatedPrecursor& candidate, PrecursorList& list,
                                                              Chromatogram& chromatogram);

// The m/z window (start, length) in which an ion of m/z mz is summed.
Interval candidateMeasurementWindow(const SpectrumModel* model, double mz);

// The MS1 spectra summed for the list time t and the expected peak width w: from the spectrum at
// t - 0.3 w, each one that starts before t + 0.7 w.
double precursorIntensityOverElution(Chromatogram& chromatogram, double mz, double t);

}  // namespace tessivane
