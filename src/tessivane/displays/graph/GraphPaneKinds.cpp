#include "tessivane/displays/graph/GraphPaneKinds.h"

#include <string>

#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DataPointsObject.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/graph/Text_DisplayManager.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"

namespace tessivane {
namespace {

bool asksForView(const Value::Dictionary& context, std::string_view viewType) {
  auto found = context.find(std::string(PaneKindRegistry::viewTypeKey));
  return found != context.end() && found->second.stringValue() != nullptr && *found->second.stringValue() == viewType;
}

// The text pane of a data collection or a chromatogram, when the text view is asked for.
PaneKind::Manager makeTextPane(const RepresentedObject& dataObject, const Value::Dictionary& context) {
  ManagedObject* object = dataObject.storedObject.get();
  if (dynamic_cast<DataCollection*>(object) == nullptr && dynamic_cast<Chromatogram*>(object) == nullptr) return nullptr;
  if (!asksForView(context, Text_DisplayManager::textViewNib)) return nullptr;
  return makeManager<Text_DisplayManager>(object);
}

PaneKind::Manager makeDataTablePane(const RepresentedObject& dataObject, const Value::Dictionary& /*context*/) {
  std::shared_ptr<DataPointsObject> points = dataObject.modelAs<DataPointsObject>();
  if (points == nullptr) return nullptr;
  return makeManager<Data_DisplayManager>(std::move(points));
}

}  // namespace

void registerGraphPaneKinds(PaneKindRegistry& registry) {
  // The older form of the labels that spectrum and map panes still read.
  LabelSetTransformer::registerShared();
  registry.registerModelClass(typeid(DataPointsObject), {"DataPointsObject"});
  registry.add(PaneKind{.tag = std::string(Text_DisplayManager::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<Text_DisplayManager>(); },
                        .factory = makeTextPane});
  registry.add(PaneKind{.tag = std::string(Data_DisplayManager::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<Data_DisplayManager>(); },
                        .factory = makeDataTablePane});
}

}  // namespace tessivane
