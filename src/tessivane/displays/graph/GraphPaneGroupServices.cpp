/*
 * Turns requests from group objects into calls on a pane arrangement. Removal finds the
 * arrangement through the collection it is given, while a new graph goes to whichever grid is
 * current at that moment. The axis titles, content information and position travel to the new
 * pane's manager in a context dictionary.
 */
#include "tessivane/displays/graph/GraphPaneGroupServices.h"

#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"

namespace tessivane {

void GraphPaneGroupServices::removeAllViewsForDataObject(DataCollection& collection, ManagedObject& object) {
  // A collection without an arrangement has no panes to take out, so nothing happens.
  if (PaneArrangement* arrangement = PaneArrangement::of(&collection)) arrangement->removeAllViewsForDataObject(object, true);
}

void GraphPaneGroupServices::addGraphPane(const std::vector<GraphSeries>& series, const GraphPaneContext& context) {
  // An empty callback counts as no open window.
  PaneGridHost* grid = currentGrid_ ? currentGrid_() : nullptr;
  if (grid == nullptr) {
    logWarning(displaysLogCategory, "A graph could not be shown: no data collection window is open.");
    return;
  }
  std::shared_ptr<DataGraphObjectsContainer> container = DataGraphObjectsContainer::fromGraphSeries(series);
  // The cast is null when no manager came back or it is of another kind; nothing is drawn then.
  auto manager = std::dynamic_pointer_cast<DataGraph_DisplayManager>(
      grid->arrangement().addViewControllerForDataObject(RepresentedObject::ofModel(std::move(container)), creationContext(context)));
  // A new graph shows all of its data.
  if (manager != nullptr) manager->drawGraph();
}

Value::Dictionary GraphPaneGroupServices::creationContext(const GraphPaneContext& context) {
  // The label and information keys are the ones the data graph factory reads. The position is a
  // two-element array, x first: x 3 and y 2 give [3, 2].
  return Value::Dictionary{
      {std::string(DataGraph_DisplayManager::xAxisLabelKey), Value(context.xAxisLabel)},
      {std::string(DataGraph_DisplayManager::yAxisLabelKey), Value(context.yAxisLabel)},
      {std::string(DataGraph_DisplayManager::contentInfoKey), Value(context.contentInfo)},
      {"position", Value(Value::Array{Value(context.position.x), Value(context.position.y)})},
  };
}

}  // namespace tessivane
