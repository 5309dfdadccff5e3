// ParallelFragmentPaneKinds - the parallel fragment comparison pane's kind and link, registered by
// displays/kinds: the display factory makes the pane for a spectrum with the view type
// "ParallelFrag_SpectrumView" and for a fragment spectrum with "ParallelFrag_FragSpectrumView";
// registering a "ParallelFragSpecChromatogram" link (18) between it, or its embedded spectrum pane,
// and a chromatogram pane lays the link view over the comparison's curve, and unregistering it takes
// the view and its overlay away. Main thread only.
#pragma once

namespace tessivane {

class LinkWiring;
class PaneKindRegistry;

void registerParallelFragmentPaneKind(PaneKindRegistry& registry);
void registerParallelFragmentLinkWiring(LinkWiring& wiring);

}  // namespace tessivane
