#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"

#include <string>

#include "stored/Chromatogram.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {
namespace {

PaneKind::Manager makeMapView(const RepresentedObject& dataObject, const Value::Dictionary& context) {
  auto* run = dataObject.storedObject.as<Chromatogram>();
  const auto viewType = context.find(std::string(PaneKindRegistry::viewTypeKey));
  if (run == nullptr || viewType == context.end() || viewType->second.stringValue() == nullptr ||
      *viewType->second.stringValue() != MapView_DisplayManager::mapViewNib)
    return nullptr;
  return makeManager<MapView_DisplayManager>(std::string(MapView_DisplayManager::mapViewNib), run);
}

}  // namespace

void registerChromatogramPaneKinds(PaneKindRegistry& registry) {
  registry.add(PaneKind{.tag = std::string(MapView_DisplayManager::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<MapView_DisplayManager>(); },
                        .factory = makeMapView,
                        .zoomsByCopy = true});
}

}  // namespace tessivane
