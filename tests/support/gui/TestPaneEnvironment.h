// TestPaneEnvironment - the environment a test lends the panes of its fixture: the fixture's context
// as the main context and the application's kinds of display (which ScopedPaneKinds keeps for the
// test). A fixture builds one in its SetUp and hands it to every manager and arrangement it makes.
#pragma once

#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane::testing {

inline PaneEnvironment testPaneEnvironment(ManagedObjectContext* mainContext) {
  return PaneEnvironment{.mainContext = mainContext, .paneKinds = &PaneKindRegistry::shared()};
}

}  // namespace tessivane::testing
