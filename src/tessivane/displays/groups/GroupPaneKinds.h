// GroupPaneKinds - the pane kinds of the group displays: the peptide panes of search groups and of
// protein groups, each made for its view type.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerGroupPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
