/*
 * Registers the text, data graph and data table panes with the factories that make their managers.
 * Each factory looks at the represented object, and for text also at the context, and returns null
 * when the object is not one it can show. The text factory works from a stored object, the other
 * two from a model of their own type.
 */
#include "tessivane/displays/graph/GraphPaneKinds.h"

#include <string>

#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DataPointsObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/graph/Text_DisplayManager.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"

namespace tessivane {
namespace {

// A missing entry and one that is not text both count as not asked for; otherwise the text must
// match exactly, including case.
bool asksForView(const Value::Dictionary& context, std::string_view viewType) {
  auto found = context.find(std::string(PaneKindRegistry::viewTypeKey));
  return found != context.end() && found->second.stringValue() != nullptr && *found->second.stringValue() == viewType;
}

// The text pane of a data collection or a chromatogram, when the text view is asked for.
PaneKind::Manager makeTextPane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                               const Value::Dictionary& context) {
  ManagedObject* object = dataObject.storedObject.get();
  // A represented object without a stored object gives null here, which fails both casts and is
  // declined too.
  if (dynamic_cast<DataCollection*>(object) == nullptr && dynamic_cast<Chromatogram*>(object) == nullptr) return nullptr;
  if (!asksForView(context, Text_DisplayManager::textViewNib)) return nullptr;
  return makeManager<Text_DisplayManager>(environment, object);
}

PaneKind::Manager makeDataTablePane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                    const Value::Dictionary& /*context*/) {
  // The model's type alone decides, so no view type has to be asked for. An object with another
  // model gives null and is declined.
  std::shared_ptr<DataPointsObject> points = dataObject.modelAs<DataPointsObject>();
  if (points == nullptr) return nullptr;
  return makeManager<Data_DisplayManager>(environment, std::move(points));
}

// The text under key of context, or fallback.
std::string contextText(const Value::Dictionary& context, std::string_view key, std::string_view fallback) {
  // The fallback stands in only for a missing or non-text entry. An empty text that is present is
  // kept, so a caller can ask for an axis without a title.
  auto found = context.find(std::string(key));
  if (found == context.end() || found->second.stringValue() == nullptr) return std::string(fallback);
  return *found->second.stringValue();
}

PaneKind::Manager makeDataGraphPane(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                    const Value::Dictionary& context) {
  std::shared_ptr<DataGraphObjectsContainer> container = dataObject.modelAs<DataGraphObjectsContainer>();
  if (container == nullptr) return nullptr;
  // The container is moved into the manager, so it must not be used after this line.
  auto manager = makeManager<DataGraph_DisplayManager>(environment, std::move(container));
  manager->setXAxisLabel(contextText(context, DataGraph_DisplayManager::xAxisLabelKey, DataGraph_DisplayManager::defaultXAxisLabel));
  manager->setYAxisLabel(contextText(context, DataGraph_DisplayManager::yAxisLabelKey, DataGraph_DisplayManager::defaultYAxisLabel));
  manager->setContentInfo(contextText(context, DataGraph_DisplayManager::contentInfoKey, ""));
  // Last, because the setters above may mark the pane as changed, and a newly made graph should
  // start without unsaved changes.
  manager->setHasChanges(false);
  return manager;
}

}  // namespace

void registerGraphPaneKinds(PaneKindRegistry& registry) {
  // The older form of the labels that spectrum and map panes still read.
  LabelSetTransformer::registerShared();
  // Ties the C++ type of the model to the name it is registered under; the container type below
  // gets the same treatment.
  registry.registerModelClass(typeid(DataPointsObject), {"DataPointsObject"});
  addManagerKind<Text_DisplayManager>(registry, {.factory = makeTextPane});
  registry.registerModelClass(typeid(DataGraphObjectsContainer), {std::string(DataGraphObjectsContainer::typeName)});
  addManagerKind<DataGraph_DisplayManager>(registry, {.factory = makeDataGraphPane});
  addManagerKind<Data_DisplayManager>(registry, {.factory = makeDataTablePane});
}

}  // namespace tessivane
