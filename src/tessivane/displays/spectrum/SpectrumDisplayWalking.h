// SpectrumDisplayWalking - the arrow keys of a spectrum pane: the walk through the run's spectra
// (one step at the press; held, the marker in the linked chromatogram or map pane walks with growing
// strides and the spectrum pane shows the spectrum reached at the release; past the first or the
// last spectrum nothing is reached and nothing changes), and the slide and shift of the shown range
// with Option or Control. Owned by its pane; main thread only.
#pragma once

namespace tessivane {

class Spectrum_Display;
class Spectrum_DisplayManager;
struct GestureEvent;

class SpectrumDisplayWalking {
public:
  SpectrumDisplayWalking(Spectrum_Display& pane, Spectrum_DisplayManager& manager);

  // The walk to the next (forward) or former spectrum of the run, along the pane's chromatogram
  // link, else its map link; nothing without either.
  void walkSpectra(bool forward, const GestureEvent& press);
  // The shown range moved by fraction of its width, within the spectrum.
  void moveShownRange(double fraction, bool toTheRight);

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
