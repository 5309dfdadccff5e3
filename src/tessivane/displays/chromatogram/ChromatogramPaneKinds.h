// ChromatogramPaneKinds - the display kinds of the chromatogram folder, registered by
// displays/kinds: the plain map view of a run (view type "MapView"), the map pane ("Map") and the
// run's map pane of a data collection (a chromatogram without view type), each decoded from saved
// panes too.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerChromatogramPaneKinds(PaneKindRegistry& registry);
// The spectrum pane manager's nib "ChromSpectrumView" makes a chromatogram pane (ChromSpectrum_Display).
void registerChromatogramSpectrumPane(PaneKindRegistry& registry);

}  // namespace tessivane
