/*
 * Two lists of calls hand the registry and the link wiring to each display folder, which adds its
 * own entries. Both functions only pass on the reference they get and keep nothing themselves.
 */
#include "tessivane/displays/kinds/PaneKinds.h"

#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/FrameworkPaneKinds.h"
#include "tessivane/displays/graph/DataGraphLinkWiring.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/displays/groups/GroupPaneKinds.h"
#include "tessivane/displays/ions/IonPaneKinds.h"
#include "tessivane/displays/markers/MarkerLinkWiring.h"
#include "tessivane/displays/markers/MarkerPaneKinds.h"
#include "tessivane/displays/search/SearchLinkWiring.h"
#include "tessivane/displays/search/SearchPaneKinds.h"
#include "tessivane/displays/sequence/SequenceLinkWiring.h"
#include "tessivane/displays/sequence/SequencePaneKinds.h"
#include "tessivane/displays/spectrum/ParallelFragmentPaneKinds.h"
#include "tessivane/displays/spectrum/SpectrumLinkWiring.h"
#include "tessivane/displays/spectrum/SpectrumPaneKinds.h"

namespace tessivane {

void registerPaneKinds(PaneKindRegistry& registry) {
  // The order of these calls matters, because the display factory asks the kinds in the order they
  // were added. A new folder's call belongs after those of the folders it builds on.
  registerFrameworkPaneKinds(registry);
  registerGraphPaneKinds(registry);
  registerSpectrumPaneKinds(registry);
  // This pane has a call of its own, which places it after the spectrum kinds and before the other
  // chromatogram kinds.
  registerChromatogramSpectrumPane(registry);
  registerChromatogramPaneKinds(registry);
  registerSearchPaneKinds(registry);
  registerGroupPaneKinds(registry);
  registerIonPaneKinds(registry);
  registerSequencePaneKinds(registry);
  registerMarkerPaneKinds(registry);
  registerParallelFragmentPaneKind(registry);
}

void registerLinkWirings(LinkWiring& wiring) {
  // Framework, groups and ions have no call in this list; a folder whose kinds gain links needs
  // one here as well as its call above.
  registerChromatogramLinkWiring(wiring);
  registerDataGraphLinkWiring(wiring);
  registerSequenceLinkWiring(wiring);
  registerSpectrumLinkWiring(wiring);
  registerSearchLinkWiring(wiring);
  registerMarkerLinkWiring(wiring);
  registerParallelFragmentLinkWiring(wiring);
}

}  // namespace tessivane
