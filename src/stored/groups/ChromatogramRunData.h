// ChromatogramRunData - what chromatogram groups and alignments read of a member's run: its time
// span, the m/z middle of its first spectrum and the summed intensity of its spectra over time.
//
// The stored form reads the chromatogram's own attributes and spectra; tests hand in their own runs.
// Called on the thread of the chromatogram's context.
#pragma once

#include <optional>
#include <vector>

#include "foundations/Interval.h"

namespace tessivane {

class Chromatogram;

struct SpectrumIntensity {
  double time = 0;  // start time of the spectrum, minutes
  float ySum = 0;   // its summed intensity
};

class ChromatogramRunData {
public:
  virtual ~ChromatogramRunData() = default;
  // Start and length of the run's time span.
  virtual Interval timeSpan(Chromatogram& chromatogram) const = 0;
  // The m/z range of the first spectrum (start and width); nullopt without spectra.
  virtual std::optional<Interval> firstSpectrumMZRange(Chromatogram& chromatogram) const = 0;
  // Time and summed intensity of every spectrum of the run, in time order.
  virtual std::vector<SpectrumIntensity> spectrumIntensities(Chromatogram& chromatogram) const = 0;
};

// The stored runs: their time span and first spectrum; the MS1 spectra in order of start time.
const ChromatogramRunData& storedChromatogramRunData();

// The mean summed intensity of the spectra in the middle 80 % of the run's time (from the first
// spectrum at or after 10 % of the span up to those before 90 %); 0 when none lies there.
double meanMiddleIntensity(const std::vector<SpectrumIntensity>& spectra);

}  // namespace tessivane
