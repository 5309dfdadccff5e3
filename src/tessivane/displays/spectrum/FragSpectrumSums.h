// FragSpectrumSums - what a fragment spectrum pane shows and opens: the precursor chromatogram of a
// selected-ion spectrum with the spectrum's time marked, the MS1 spectrum of the same time,
// fragment spectra summed over a time range of the run or of one precursor, and the fragment ion
// chromatogram of an m/z range. Owned by its pane; main thread only.
#pragma once

#include <optional>

#include "foundations/Interval.h"

namespace tessivane {

class FragSpectrum_Display;
class PrecursorSelection;
class Spectrum_DisplayManager;

class FragSpectrumSums {
public:
  FragSpectrumSums(FragSpectrum_Display& pane, Spectrum_DisplayManager& manager);

  // The extracted ion chromatogram of a selected-ion spectrum's precursor (exactly one selection),
  // 1.0 m/z wide from its peak's lower bound, in a new chromatogram pane placed beside the pane or
  // above its row; the spectrum's time range is marked there once the trace is shown.
  void displayPrecursorChromatogram();
  // The MS1 spectrum of the shown spectrum's time (parallel fragmentation) in the spectrum pane
  // linked "FragSpec", made above this one when missing.
  void displayCorrespondingSpectrum();
  // The run's fragment spectra summed over t0 to t1, or precursor's when given; focus (start,
  // width) is shown once the sum is there, at least 1.0 wide. Only for parallel fragmentation.
  void displaySpectrumFromTimeToTimeForPrecursor(double t0, double t1, PrecursorSelection* precursor,
                                                 std::optional<Interval> focus);
  // The markers of the linked fragment chromatogram drawn anew (after a sum).
  void redrawLinkedMarkers();
  // The fragment ion chromatogram of fromX to toX for the precursor that carries that fragment most
  // (an empty trace when none does) in the chromatogram pane linked "ChromFragSpec", made above
  // this one when missing.
  void displayFragmentChromatogramOfMzRange(double fromX, double toX);

private:
  FragSpectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
