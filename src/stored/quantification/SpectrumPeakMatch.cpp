// Spectrum, FragmentSpectrum - the chromatographic peak match of a spectrum's peaks to a reference
// trace, over the run's MS1 spectra or its fragment spectra.
#include "numerics/XYPoint.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/quantification/ChromatographicPeakMatch.h"
#include "stored/runs/ChromatogramSerialSpectra.h"

namespace tessivane {
namespace {

// A missing run and an unset flag both count as not parallel, so callers may dereference run once
// this has returned true.
bool fragmentsInParallel(const Chromatogram* run) {
  return run != nullptr && run->parallelFragmentation().value_or(false);
}

}  // namespace

ChromatographicPeakMatchAnswer Spectrum::chromatographicPeakMatchValueForData(std::span<const XYPoint> reference) {
  Chromatogram* run = chromatogram();
  // An MS1 spectrum of a run without parallel fragmentation simply has no match, whereas a
  // fragment spectrum reports an error in that case.
  if (reference.empty() || !fragmentsInParallel(run)) return std::nullopt;
  // The two callbacks are all that differs between the spectrum kinds: one finds the extension of
  // a peak at an m/z, the other reads a trace between two m/z values and two times. They capture
  // this and run as plain pointers, so the source must not outlive either.
  const PeakTraceSource source{[this](double x) { return peakExtensionWithCentroidAtX(x); },
                               [run](double x1, double x2, double t1, double t2) {
                                 return chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*run, x1, x2, t1,
                                                                                                      t2, 1);
                               }};
  return chromatographicPeakMatchOfSpectrum(*this, reference, source);
}

ChromatographicPeakMatchAnswer FragmentSpectrum::chromatographicPeakMatchValueForData(
    std::span<const XYPoint> reference) {
  Chromatogram* run = chromatogram();
  // Tested before the run, so an empty reference gives no match rather than an error, whatever the
  // run is.
  if (reference.empty()) return std::nullopt;
  if (!fragmentsInParallel(run)) return unexpected(missingParallelFragmentationError());
  // Peaks are located by their maximum here, not by their centroid as for MS1 spectra, and the
  // traces come from fragment spectra. The matching itself is shared.
  const PeakTraceSource source{[this](double x) { return peakExtensionWithMaximumAtX(x); },
                               [run](double x1, double x2, double t1, double t2) {
                                 return fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                                     *run, x1, x2, t1, t2, 1);
                               }};
  return chromatographicPeakMatchOfSpectrum(*this, reference, source);
}

}  // namespace tessivane
