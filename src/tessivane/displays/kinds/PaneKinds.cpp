#include "tessivane/displays/kinds/PaneKinds.h"

#include "tessivane/displays/framework/FrameworkPaneKinds.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"

namespace tessivane {

void registerPaneKinds(PaneKindRegistry& registry) {
  registerFrameworkPaneKinds(registry);
  registerGraphPaneKinds(registry);
}

}  // namespace tessivane
