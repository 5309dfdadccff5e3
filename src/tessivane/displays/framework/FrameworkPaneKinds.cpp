/*
 * Adds the framework's own manager kind to the registry the caller passes, with a
 * default-constructed ManagerKind and no state kept here.
 */
#include "tessivane/displays/framework/FrameworkPaneKinds.h"

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

void registerFrameworkPaneKinds(PaneKindRegistry& registry) {
  addManagerKind<DisplayPane_DisplayManager>(registry, ManagerKind{});
}

}  // namespace tessivane
