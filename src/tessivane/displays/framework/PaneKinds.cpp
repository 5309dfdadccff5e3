// PaneKinds - every display kind of the application, with its archive tag and version, its empty
// manager for decoding and its place in the display factory. Kinds are listed in the order the
// factory asks them.
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

void registerPaneKinds(PaneKindRegistry& registry) {
  registry.add(PaneKind{.tag = std::string(DisplayPane_DisplayManager::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<DisplayPane_DisplayManager>(); },
                        .factory = nullptr});
}

}  // namespace tessivane
