// FragSpectrumWalking - the arrows of a fragment spectrum pane: the walk through the fragment
// spectra of the linked fragment chromatogram's precursor. One step at the press; held, only the
// chromatogram's time marker walks, with growing strides; at the release the pane shows the
// fragment spectrum reached. A step past the last spectrum reaches nothing, and the next one starts
// again at the precursor's first fragment spectrum; a walk that reaches nothing at its release
// leaves the pane's spectrum as it is. Only for parallel fragmentation. Owned by its pane; main
// thread only.
#pragma once

namespace tessivane {

class FragSpectrum_Display;
class GestureTracker;
class Spectrum_DisplayManager;
struct GestureEvent;

class FragSpectrumWalking {
public:
  // tracker: the pane's, which follows the held key.
  FragSpectrumWalking(FragSpectrum_Display& pane, Spectrum_DisplayManager& manager, GestureTracker& tracker);

  void walkFragmentSpectra(bool forward, const GestureEvent& press);

private:
  FragSpectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  GestureTracker& tracker_;
};

}  // namespace tessivane
