// BenchPaneEnvironment - the environment a benchmark lends the panes it makes: the context of its
// store as the main context (none for panes outside a store) and the application's kinds of display.
#pragma once

#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane::bench {

inline PaneEnvironment benchPaneEnvironment(ManagedObjectContext* mainContext) {
  return PaneEnvironment{.mainContext = mainContext, .paneKinds = &PaneKindRegistry::shared()};
}

}  // namespace tessivane::bench
