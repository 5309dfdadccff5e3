// SearchPaneKinds - the kinds of display of database search results in the pane-kind registry.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerSearchPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
