// TestPaneEnvironment - the environment a test lends the panes of its fixture: the fixture's context
// as the main context, the application's kinds of display (which ScopedPaneKinds keeps for the
// test) and the application's requests, which keep nothing between tests. A fixture builds one in
// its SetUp and hands it to every manager and arrangement it makes.
#pragma once

#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StorePaneRequests.h"

namespace tessivane::testing {

inline PaneEnvironment testPaneEnvironment(ManagedObjectContext* mainContext) {
  static const StorePaneRequests requests;
  return PaneEnvironment{.mainContext = mainContext, .paneKinds = &PaneKindRegistry::shared(), .paneRequests = &requests};
}

}  // namespace tessivane::testing
