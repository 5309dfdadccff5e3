// MarkerLinkWiring - the link kinds whose rules name the marker and precursor panes: a precursor
// list group pane, and a chromatogram pane, keep only their newest "FragIonChrom" link, so a
// fragment's ion chromatogram always goes to the pane opened last; a molecular marker pane keeps only
// its newest "MarkerChromatogram" link.
#pragma once

namespace tessivane {

class LinkWiring;

void registerMarkerLinkWiring(LinkWiring& wiring);

}  // namespace tessivane
