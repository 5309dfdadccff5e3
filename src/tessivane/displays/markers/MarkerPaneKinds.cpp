#include "tessivane/displays/markers/MarkerPaneKinds.h"

#include <string>

#include "stored/PrecursorListGroup.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"

namespace tessivane {
namespace {

PaneKind::Manager makePrecursorListGroupPane(const RepresentedObject& dataObject, const Value::Dictionary& /*context*/) {
  auto* group = dataObject.storedObject.as<PrecursorListGroup>();
  if (group == nullptr) return nullptr;
  return makeManager<PrecursorListGroup_DisplayManager>(group);
}

}  // namespace

void registerMarkerPaneKinds(PaneKindRegistry& registry) {
  registry.add(PaneKind{.tag = std::string(PrecursorListGroup_DisplayManager::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<PrecursorListGroup_DisplayManager>(); },
                        .factory = makePrecursorListGroupPane});
  registry.registerKindTest(std::string(PrecursorListGroup_DisplayManager::className),
                            [](const DisplayPane_DisplayManager& manager) {
                              return dynamic_cast<const PrecursorListGroup_DisplayManager*>(&manager) != nullptr;
                            });
}

}  // namespace tessivane
