// GraphPaneKinds - the display kinds of the graph folder, registered by displays/kinds. The axes
// are parts of a graph's pane, not displays of their own, so the folder has no kind yet; its graph
// displays add theirs here.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerGraphPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
