// ChromatogramPaneKinds - the display kinds of the chromatogram folder, registered by
// displays/kinds: the plain map view of a run, made by the display factory for a chromatogram
// under the view type "MapView" and decoded from saved panes.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerChromatogramPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
