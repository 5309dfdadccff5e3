// IonPaneKinds - registers the ion group pane with the pane-kind registry, and its script command.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerIonPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
