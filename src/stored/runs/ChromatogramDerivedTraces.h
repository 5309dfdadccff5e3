// ChromatogramDerivedTraces - traces and placeholder spectra derived from a run and stored like
// spectra (base peak and total ion chromatograms, null chromatograms and spectra), and the points
// of the placeholders.
//
// Used on the queue of the run's context.
#pragma once

#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class FragmentSpectrum;
class PrecursorSelection;
class Spectrum;

// Four (time, intensity) pairs of a flat trace over the run's time span (length 1 for a run of
// duration 0): (s, 1e-10), (s + 0.001 L, 0), (s + 0.999 L, 0), (s + L, 1e-10).
std::vector<XYPoint> nullChromatogramData(const Chromatogram& run);
struct NullChromatogramDataPoints {
  std::vector<double> xValues;
  std::vector<double> yValues;
  double yMax = 0.0;
};
NullChromatogramDataPoints nullChromatogramDataPoints(const Chromatogram& run);
// Four points of a flat spectrum from grid position 0 of the MS1 (fragment) spectrum model to
// the end of the run's MS1 (fragment) spectra, 100 when that lies below 1.
std::vector<XYPoint> nullSpectrumDataPoints(const Chromatogram& run);
std::vector<XYPoint> nullFragmentSpectrumDataPoints(const Chromatogram& run);
// Sets numberOfSpectra and numberOfFragmentSpectra from the relationships.
void refreshMembersCount(Chromatogram& run);

// New traces and placeholder spectra attached to the run (chromatogramDerived), each with a new
// data points file of its own in the run's "derived" folder; inserted, not saved. A failed file
// write is logged and the object answered all the same; null only when no object can be made.
ChromatogramSpectrum* basePeakChromatogram(Chromatogram& run);
ChromatogramSpectrum* totalIonChromatogram(Chromatogram& run);
// Null (and nothing made) unless the run has parallel fragmentation.
ChromatogramSpectrum* basePeakFragmentChromatogram(Chromatogram& run);
ChromatogramSpectrum* totalFragmentIonChromatogram(Chromatogram& run);
ChromatogramSpectrum* nullChromatogram(Chromatogram& run);
ChromatogramSpectrum* nullFragmentChromatogram(Chromatogram& run);
Spectrum* nullSpectrum(Chromatogram& run);
FragmentSpectrum* nullFragmentSpectrumForPrecursors(Chromatogram& run,
                                                    const std::vector<PrecursorSelection*>& precursors);

}  // namespace tessivane
