/*
 * Carries out the pane's graph commands by changing the manager's container, its series or its
 * selection and then having the manager redraw. New series, also those of drops, go through
 * appendGraphs, which needs a container, so newGraph makes one first. The pane and manager are
 * held by reference and must outlive this object.
 */
#include "tessivane/displays/graph/DataGraphDisplayActions.h"

#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"

namespace tessivane {


DataGraphDisplayActions::DataGraphDisplayActions(DataGraph_Display& pane, DataGraph_DisplayManager& manager)
    : pane_(pane), manager_(manager) {}

void DataGraphDisplayActions::displayGraphProperties() {
  // One controller serves the whole application: the manager passed here is that of the pane that
  // first needed the window, and later calls only show the existing one.
  if (DataGraphObjectPropertiesWindowController::applicationController() == nullptr)
    DataGraphObjectPropertiesWindowController::setApplicationController(std::make_unique<DataGraphObjectPropertiesWindowController>(&manager_));
  DataGraphObjectPropertiesWindowController::applicationController()->showWindow();
}

void DataGraphDisplayActions::cutGraphOrPane() {
  if (const std::shared_ptr<DataGraphObject> selected = manager_.selectedGraphObject()) manager_.deleteDataGraphObject(selected);
  else pane_.cut();
}

void DataGraphDisplayActions::deleteSelectedGraph() { manager_.deleteDataGraphObject(manager_.selectedGraphObject()); }

void DataGraphDisplayActions::deleteAllGraphs() { manager_.deleteAllGraphObjects(); }

void DataGraphDisplayActions::hideSelectedGraph() {
  // The series is fetched before the selection is cleared, since afterwards the manager could no
  // longer name it.
  const std::shared_ptr<DataGraphObject> selected = manager_.selectedGraphObject();
  manager_.setSelectedGraphObject(nullptr);
  if (selected != nullptr) selected->setIsHidden(true);
  manager_.redrawGraph();
}

void DataGraphDisplayActions::showAllGraphs() {
  if (manager_.container() != nullptr)
    for (const std::shared_ptr<DataGraphObject>& series : manager_.container()->content()) series->setIsHidden(false);
  manager_.redrawGraph();
}

void DataGraphDisplayActions::newGraph() {
  if (manager_.container() == nullptr) manager_.setContainer(std::make_shared<DataGraphObjectsContainer>());
  const Rect shown = manager_.displayedDataBounds();
  // With x from 0 to 10 and y from 0 to 200 shown, the line runs from (1, 20) to (9, 180).
  std::shared_ptr<DataGraphObject> line = DataGraphObject::make(
      {XYPoint{shown.x + 0.1 * shown.width, shown.y + 0.1 * shown.height}, XYPoint{shown.x + 0.9 * shown.width, shown.y + 0.9 * shown.height}});
  line->setPointStyle(newGraphPointStyle);
  line->setColor(manager_.colorFromStack());
  line->setConnected(true);
  appendGraphs({line});
  manager_.setSelectedGraphObject(line);
  manager_.redrawGraph();
  pane_.displayTitleOfContent();
  displayGraphProperties();
}

void DataGraphDisplayActions::appendGraphs(const std::vector<std::shared_ptr<DataGraphObject>>& graphs) {
  // Works on a copy of the list and sets it back whole, so the container receives the change
  // through setContent.
  DataGraphObjectsContainer::Content content = manager_.container()->content();
  content.insert(content.end(), graphs.begin(), graphs.end());
  manager_.container()->setContent(std::move(content));
  manager_.invalidateState();
}

}  // namespace tessivane
