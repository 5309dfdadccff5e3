#include "tessivane/displays/graph/GraphPaneKinds.h"

#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

void registerGraphPaneKinds(PaneKindRegistry& /*registry*/) {}

}  // namespace tessivane
