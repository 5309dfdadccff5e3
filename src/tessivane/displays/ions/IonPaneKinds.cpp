#include "tessivane/displays/ions/IonPaneKinds.h"

#include <typeinfo>

#include "stored/IonGroup.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"

namespace tessivane {

void registerIonPaneKinds(PaneKindRegistry& registry) {
  registry.add(PaneKind{.tag = std::string(IonGroup_DisplayManager::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<IonGroup_DisplayManager>(); },
                        .factory = [](const RepresentedObject& dataObject, const Value::Dictionary&) -> PaneKind::Manager {
                          // A normalised ion group has a pane of its own.
                          auto* group = dataObject.storedObject.as<IonGroup>();
                          if (group == nullptr || typeid(*group) != typeid(IonGroup)) return nullptr;
                          return makeManager<IonGroup_DisplayManager>(group);
                        }});
  registry.registerKindTest(std::string(IonGroup_DisplayManager::className), [](const DisplayPane_DisplayManager& manager) {
    return dynamic_cast<const IonGroup_DisplayManager*>(&manager) != nullptr;
  });
}

}  // namespace tessivane
