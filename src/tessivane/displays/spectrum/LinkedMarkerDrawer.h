// LinkedMarkerDrawer - what a pane linked to a spectrum pane by "ChromSpec" or "SpectrumMap" draws
// for the spectrum shown there: a chromatogram pane the time markers of its linked spectra, a map
// pane the marker of the spectrum's time. The spectrum pane finds it on the manager at the other
// end of the link (dynamic_cast); a pane that does not implement it draws nothing. Main thread.
#pragma once

namespace tessivane {

class Link;
class SpectrumSingle;

class LinkedMarkerDrawer {
public:
  virtual ~LinkedMarkerDrawer() = default;

  // Draws the markers of every linked spectrum anew, each for the spectrum its pane shows now.
  virtual void redrawLinkMarkers() = 0;
  // Draws the marker of link for spectrum, which the spectrum pane does not show (yet).
  virtual void drawLinkMarkerForSpectrum(SpectrumSingle& spectrum, Link& link) = 0;
};

}  // namespace tessivane
