// ChromSpectrumWalking - spectra from a chromatogram pane's trace: the Option-Command line that
// opens the spectrum of a time range in the linked spectrum pane (with Shift, the parallel spectrum
// of a run with parallel fragmentation), the arrows of a fragment trace that walk the linked
// fragment spectrum pane, and the double click that goes back to the former time range. Owned by
// its pane; main thread only.
#pragma once

#include <memory>

#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"

namespace tessivane {

class Gesture;
struct GestureEvent;

class ChromSpectrumWalking {
public:
  using LinkedSpectrum = ChromSpectrum_Display::LinkedSpectrum;

  explicit ChromSpectrumWalking(ChromSpectrum_Display& pane);

  // The line of an Option-Command press, ending in showSpectrumOfFrontViewRect; none without a run
  // or a front layer.
  std::unique_ptr<Gesture> spectrumRangeGesture(LinkedSpectrum which);
  // The end of an Option-Command line over frontViewRange (the front layer's view coordinates): the
  // spectrum pane linked "ChromSpec", or the fragment spectrum pane linked "ChromFragSpec" (made
  // below the pane when missing), shows the spectrum of the line's time range, focused on the
  // trace's m/z window when that is narrower than 4.0.
  void showSpectrumOfFrontViewRect(const Rect& frontViewRange, LinkedSpectrum which);
  // The former time range of the pane's history (the intensity range is the manager's choice); the
  // whole trace with an empty history.
  void restoreFormerTimeRange();
  // For a fragment trace, the walk of the linked fragment spectrum pane through the fragment
  // spectra of the trace's precursor: one spectrum at the press; held, only the time marker walks,
  // with growing strides; at the release the pane shows the spectrum reached. A walk past the first
  // or last spectrum reaches nothing and leaves the pane as it was. Answers false, doing nothing,
  // for a trace of another kind.
  bool walkFragmentSpectra(bool forward, const GestureEvent& press);

private:
  ChromSpectrum_Display& pane_;
};

}  // namespace tessivane
