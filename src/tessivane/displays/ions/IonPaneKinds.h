// IonPaneKinds - registers the ion group pane (with its script command) and the chromatogram group
// pane with the pane-kind registry.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerIonPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
