// Chromatogram - extracted ion chromatograms of a run: spectrum windows of a time range, the
// chromatogram of a range list, of a peptide, of a precursor with its fragments, and the fragment
// chromatogram points.
#include <algorithm>
#include <cmath>

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {
namespace {

double startTime(const Spectrum& spectrum) {
  return spectrum.startX2().value_or(0.0);
}

// Walks the serial links from first up to and including last (or the end of the chain); limit
// bounds the walk so that a damaged chain cannot loop.
std::vector<Spectrum*> walkFromTo(Spectrum* first, const Spectrum* last, std::size_t limit) {
  std::vector<Spectrum*> window;
  for (Spectrum* current = first; current != nullptr && window.size() < limit; current = current->nextSpectrum()) {
    window.push_back(current);
    if (current == last) break;
  }
  return window;
}

// The window of [tmin, tmax] given the run's lookup: the spectrum at tmin up to the one at tmax,
// stepping back once when that starts after tmax.
template <typename Lookup>
std::vector<Spectrum*> spectrumWindow(double t1, double t2, std::size_t spectraInRun, Lookup spectrumAt) {
  if (std::isnan(t1) || std::isnan(t2)) return {};
  const double tmin = std::min(t1, t2);
  const double tmax = std::max(t1, t2);
  Spectrum* first = spectrumAt(tmin);
  if (first == nullptr) return {};
  Spectrum* last = spectrumAt(tmax);
  if (last != nullptr && last != first && startTime(*last) > tmax) last = last->formerSpectrum();
  return walkFromTo(first, last, std::max<std::size_t>(spectraInRun, 1));
}

}  // namespace

std::vector<Spectrum*> Chromatogram::spectrumWindowFromTimeToTime(double t1, double t2) {
  return spectrumWindow(t1, t2, spectrumIndex().size(), [this](double t) { return spectrumAtTimePoint(t); });
}

std::vector<Spectrum*> Chromatogram::fragmentSpectrumWindowFromTimeToTime(double t1, double t2) {
  return spectrumWindow(t1, t2, fragmentSpectrumIndex().size(),
                        [this](double t) -> Spectrum* { return fragmentSpectrumAtTimePoint(t); });
}

}  // namespace tessivane
