// PrecursorFragmentExtraction - the chromatogram of a precursor m/z range combined with fragment
// m/z ranges in a run with parallel fragmentation: at each used MS1 spectrum, the geometric mean of
// the precursor range's intensity sum and each fragment range's sum in the fragment spectrum at the
// same time; 0 when any of these sums is 0.
//
// The spectra are read chunkSize at a time, each chunk's MS1 spectra and the fragment spectra it
// needs in one fetch each, and every spectrum used is turned back into a fault afterwards (unless it
// has unsaved changes, which a fault would drop). Runs on the queue of the run's context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "foundations/Interval.h"
#include "stored/extraction/ChromatographicDataPoints.h"

namespace tessivane {

class Chromatogram;
class FragmentSpectrum;
class Spectrum;

class PrecursorFragmentExtraction {
public:
  static constexpr std::size_t chunkSize = 200;

  // Requires: xmin <= xmax, steps >= 1.
  PrecursorFragmentExtraction(Chromatogram& run, double xmin, double xmax, std::span<const Interval> fragmentRanges,
                              std::uint64_t steps)
      : run_(run), xmin_(xmin), xmax_(xmax), fragmentRanges_(fragmentRanges), steps_(steps) {}

  // The points of the MS1 spectra starting in [tmin, tmax] at positions 0, steps - 1, 2 steps - 1,
  // ...; nullopt when the run has no fragment spectra there.
  std::optional<ChromatographicDataPoints> extract(double tmin, double tmax) const;

private:
  // The value of spectrum; fragment receives the fragment spectrum read for it (null when none was).
  double valueOf(const Spectrum& spectrum, FragmentSpectrum*& fragment) const;

  Chromatogram& run_;
  double xmin_;
  double xmax_;
  std::span<const Interval> fragmentRanges_;
  std::uint64_t steps_;
};

}  // namespace tessivane
