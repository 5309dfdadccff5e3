// MarkerPaneKinds - the kinds of display of markers and precursor lists in the pane-kind registry.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerMarkerPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
