// ChromatogramTimeMarkers - the bands by which linked panes show each other's position, drawn into
// the info layer of a spectrum pane's manager: in a chromatogram pane the time range of the
// spectrum of each "ChromSpec", "PrecursorChrom" and "ChromFragSpec" link, in a spectrum pane the
// m/z window of the trace of a "ParallelFragSpecChromatogram" link. A band is filled in the link's
// colour, at least 3 points wide (centred on a narrower range), over the whole shown intensity
// range. The info layer keeps the bands of all links in its managed group "linkRepresentation";
// each link keeps its own band ("DrawElements"), which the next band of the link replaces. A band
// equal to the one before changes nothing; else the old and new areas are repainted in the info
// layer and the pane. Main thread only.
#pragma once

#include <string_view>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class Link;
class SpectrumSingle;
class Spectrum_DisplayManager;

class ChromatogramTimeMarkers {
public:
  static constexpr std::string_view linkRepresentationKey = "linkRepresentation";

  explicit ChromatogramTimeMarkers(Spectrum_DisplayManager& main) : main_(main) {}

  // The band of the first link of each time marker kind, for the spectrum its other pane shows.
  void drawChromatogramTimeMarker();
  // The band of link for spectrum; without one, for what the other pane shows (a spectrum pane's
  // spectrum; another pane reads as 0 to 0).
  void drawChromatogramTimeMarkerForSpectrum(SpectrumSingle* spectrum, Link& link);
  // The m/z band of a "ParallelFragSpecChromatogram" link for the trace's window (startX2 to endX2);
  // nothing for another kind of link.
  void drawSpectrumMZMarkerForChromatogramSpectrum(const SpectrumSingle& trace, Link& link);
  // Takes the link's band out of the layer (the link is going).
  void removeLinkBand(Link& link);

private:
  void placeBand(const Rect& band, Link& link);
  double minimumBandWidth() const;

  Spectrum_DisplayManager& main_;
};

}  // namespace tessivane
