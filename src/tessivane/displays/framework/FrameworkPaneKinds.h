// FrameworkPaneKinds - the display kinds of the pane framework itself: the plain display manager,
// which archives only what every display keeps. displays/kinds registers them with the others.
#pragma once

namespace tessivane {

class PaneKindRegistry;

void registerFrameworkPaneKinds(PaneKindRegistry& registry);

}  // namespace tessivane
