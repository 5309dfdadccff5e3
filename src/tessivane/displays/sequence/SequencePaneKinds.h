// SequencePaneKinds - the display kind of the sequence folder, registered by displays/kinds: the
// sequence pane of a stored Sequence, whatever view type is asked for.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerSequencePaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
