// ChromatogramLinkWiring - what links to map and chromatogram panes wire when registered, and undo
// when unregistered:
//   "ChromSpec" (2), "PrecursorChrom" (3), "ChromFragSpec" (16): the chromatogram pane draws the
//   time bands of its linked spectra; unregistering takes the link's band out again.
//   "ChromMap" (9), "SpectrumMap" (10): the map's info layer draws the link's band; unregistering
//   takes it out again.
//   "PrecursorMap" (11), "DatabaseSearchMap" (12), "IonGroupMap" (13), "MarkerMap" (20): the map's
//   ovals are drawn anew (also after unregistering; 11 takes its band-set entry out as well).
//   "MapMap" (14): each newly linked map view hears when the other starts an extraction
//   ("DataExtractionTermination") and cancels its own when that no longer serves what it must show.
//   "MarkerMap" (20) also keeps one link per marker pane: a marker pane newly linked keeps only its
//   newest map link of the kind.
// The map end of a link (and the chromatogram end, a spectrum pane manager of "ChromSpectrumView")
// is found by one test of both ends, at registration and at unregistration alike; a link without
// such an end wires nothing. Main thread only.
#pragma once

namespace tessivane {

class LinkWiring;

void registerChromatogramLinkWiring(LinkWiring& wiring);

}  // namespace tessivane
