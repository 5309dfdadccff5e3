// DataGraphLinkWiring - the wiring of "NormGroupDataGraph" links, made when a normalisation group is
// dropped on a data graph pane: every series of the graph that names a chromatogram under
// "chromatogramURIString" writes its edited points back into the group's normalisation values
// (NormalizationCurveSource). The wiring runs at every registration; unregistering the link, or the
// group's manager going away, stops the write-back. Main thread only.
#pragma once

namespace tessivane {

class LinkWiring;

inline constexpr const char* chromatogramURIStringKey = "chromatogramURIString";

void registerDataGraphLinkWiring(LinkWiring& wiring);

}  // namespace tessivane
