// GraphPaneKinds - the display kinds of the graph folder, registered by displays/kinds: the text
// pane, made by the display factory for a data collection or a chromatogram when the view type
// "TextView" is asked for, and the data table pane of a DataPointsObject. The axes are parts of a graph's pane, not displays of their own.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerGraphPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
