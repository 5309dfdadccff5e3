#include "tessivane/displays/framework/FrameworkPaneKinds.h"

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

void registerFrameworkPaneKinds(PaneKindRegistry& registry) {
  registry.add(PaneKind{
      .tag = std::string(DisplayPane_DisplayManager::className),
      .version = 1,
      .makeEmpty =
          [](const PaneEnvironment& environment) { return makeManager<DisplayPane_DisplayManager>(environment); },
      .factory = nullptr});
}

}  // namespace tessivane
