// DataGraph_Display: the actions on the graphs, the drops that become graphs, the legend's and the
// labels' background and the validation of the pane's menu items.
#include <algorithm>

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>

#include "foundations/ProcessServices.h"
#include "platform/core/UserInteraction.h"
#include "stored/IonGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinID.h"
#include "stored/groups/ProteinQuantityGraph.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/graph/AlignmentGraphSource.h"
#include "tessivane/displays/graph/DataGraphLabel.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/NormalizationCurveSource.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane {

namespace {

constexpr std::uint64_t newGraphPointStyle = 3;

std::string_view popoverTextOfDragType(std::string_view type) {
  if (type == "IonGroupLinkage") return "Displaying the chromatographic ions";
  if (type == "NormIonGroup") return "Displaying the normalisation";
  if (type == "ChromatogramGroupLinkage") return "Displaying the chromatogram alignment";
  return "Displaying protein quantities over a series of chromatograms";
}

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The quantity graph of a dropped protein or protein identification; none for another object.
std::optional<ProteinQuantityGraph> quantityGraphOf(ManagedObject& object, const std::optional<std::string>& category,
                                                    UserInteraction& interaction) {
  if (auto* protein = dynamic_cast<Protein*>(&object)) return protein->dataGraphObjectsForQuantitiesForGraph(category, interaction);
  if (auto* proteinID = dynamic_cast<ProteinID*>(&object)) return proteinID->dataGraphObjectsForQuantitiesForGraph(category, interaction);
  return std::nullopt;
}

}  // namespace

// ---- The properties window and the graph actions

void DataGraph_Display::displayGraphProperties() {
  if (DataGraphObjectPropertiesWindowController::applicationController() == nullptr)
    DataGraphObjectPropertiesWindowController::setApplicationController(std::make_unique<DataGraphObjectPropertiesWindowController>(&manager_));
  DataGraphObjectPropertiesWindowController::applicationController()->showWindow();
}

void DataGraph_Display::cutGraphOrPane() {
  if (const std::shared_ptr<DataGraphObject> selected = manager_.selectedGraphObject()) manager_.deleteDataGraphObject(selected);
  else cut();
}

void DataGraph_Display::deleteSelectedGraph() { manager_.deleteDataGraphObject(manager_.selectedGraphObject()); }

void DataGraph_Display::deleteAllGraphs() { manager_.deleteAllGraphObjects(); }

void DataGraph_Display::hideSelectedGraph() {
  const std::shared_ptr<DataGraphObject> selected = manager_.selectedGraphObject();
  manager_.setSelectedGraphObject(nullptr);
  if (selected != nullptr) selected->setIsHidden(true);
  manager_.redrawGraph();
}

void DataGraph_Display::showAllGraphs() {
  if (manager_.container() != nullptr)
    for (const std::shared_ptr<DataGraphObject>& series : manager_.container()->content()) series->setIsHidden(false);
  manager_.redrawGraph();
}

void DataGraph_Display::newGraph() {
  if (manager_.container() == nullptr) manager_.setContainer(std::make_shared<DataGraphObjectsContainer>());
  const Rect shown = manager_.displayedDataBounds();
  std::shared_ptr<DataGraphObject> line = DataGraphObject::make(
      {XYPoint{shown.x + 0.1 * shown.width, shown.y + 0.1 * shown.height}, XYPoint{shown.x + 0.9 * shown.width, shown.y + 0.9 * shown.height}});
  line->setPointStyle(newGraphPointStyle);
  line->setColor(manager_.colorFromStack());
  line->setConnected(true);
  appendGraphs({line});
  manager_.setSelectedGraphObject(line);
  manager_.redrawGraph();
  displayTitleOfContent();
  displayGraphProperties();
}

void DataGraph_Display::appendGraphs(const std::vector<std::shared_ptr<DataGraphObject>>& graphs) {
  DataGraphObjectsContainer::Content content = manager_.container()->content();
  content.insert(content.end(), graphs.begin(), graphs.end());
  manager_.container()->setContent(std::move(content));
  manager_.invalidateState();
}

// ---- Background and validation

void DataGraph_Display::setBackgroundColor(const QColor& color) {
  // The properties window edits the active graph pane: the one that takes the active colour.
  if (DataGraphObjectPropertiesWindowController* controller = DataGraphObjectPropertiesWindowController::applicationController())
    controller->setRepresentedObject(color == activeBackgroundColor() ? &manager_ : nullptr);
  for (DataGraphLabel* label : collectLabels()) label->setBackgroundColor(color);
  giveLegendBackground(color);
  DisplayPane::setBackgroundColor(color);
}

bool DataGraph_Display::validateAction(std::string_view selector) const {
  if (selector == deleteSelectedGraphSelector) return manager_.selectedGraphObject() != nullptr;
  if (selector == labelSelectedPeaksSelector)
    return manager_.selectedGraphObject() != nullptr && viewOfSelection_ != nullptr && !viewOfSelection_->drawElements().empty();
  return true;
}

// ---- Drops

std::optional<std::string_view> DataGraph_Display::acceptedDragType(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  const PasteboardItems items(data);
  for (std::string_view type : dragTypes)
    if (data->hasFormat(pasteboardType(type)) || items.offers(pasteboardType(type))) return type;
  return std::nullopt;
}

std::uint32_t DataGraph_Display::draggingEntered(const DragInfo& info) {
  const std::optional<std::string_view> type = acceptedDragType(info.mimeData);
  if (!type) {
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(qText(popoverTextOfDragType(*type)));
  return DragOperation::copy;
}

bool DataGraph_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  const std::optional<std::string_view> type = acceptedDragType(info.mimeData);
  if (!type) return false;
  if (manager_.container() == nullptr) manager_.setContainer(std::make_shared<DataGraphObjectsContainer>());
  if (*type == "IonGroupLinkage") return dropIonGroup(info);
  if (*type == "NormIonGroup") return dropNormalizationGroup(info);
  if (*type == "ChromatogramGroupLinkage") return dropChromatogramGroup(info);
  return dropProteins(info, *type);
}

bool DataGraph_Display::dropIonGroup(const DragInfo& info) {
  auto* source = dynamic_cast<DisplayPane_DisplayManager*>(info.sourceManager.data());
  IonGroup* group = source != nullptr ? source->representedObject().storedObject.as<IonGroup>() : nullptr;
  if (group == nullptr) return false;
  manager_.container()->setContent({});
  manager_.resetColorStack();
  const ChromatographicIonSet ions = group->sortedChromatographicIons();
  if (!ions.empty()) {
    std::vector<XYPoint> points;
    points.reserve(ions.size());
    for (const auto& ion : ions) points.push_back(XYPoint{ion->mz(), ion->retentionTime()});
    std::shared_ptr<DataGraphObject> scatter = DataGraphObject::make(std::move(points));
    scatter->setPointStyle(newGraphPointStyle);
    scatter->setColor(manager_.colorFromStack());
    scatter->setConnected(false);
    appendGraphs({scatter});
    manager_.setXAxisLabel("m/z");
    manager_.setYAxisLabel("Retention Time [min]");
    manager_.drawGraph();
    displayTitleOfContent();
  }
  manager_.invalidateState();
  return true;
}

bool DataGraph_Display::dropNormalizationGroup(const DragInfo& info) {
  auto* sourceManager = dynamic_cast<DisplayPane_DisplayManager*>(info.sourceManager.data());
  auto* source = dynamic_cast<NormalizationCurveSource*>(sourceManager);
  manager_.container()->setContent({});
  manager_.resetColorStack();
  if (source == nullptr) return false;
  const std::vector<std::shared_ptr<DataGraphObject>> curves = source->dataGraphObjectsForNormalizationCurvesForGraph(manager_);
  if (curves.empty()) {
    manager_.generateGraph();
    return false;
  }
  appendGraphs(curves);
  manager_.setXAxisLabel("Retention Time [min]");
  manager_.setYAxisLabel("Normalization Factor");
  manager_.setContentInfo("excluding the Total Ion Count Normalization");
  manager_.drawGraph();
  displayTitleOfContent();
  const std::shared_ptr<Link> link = Link::make(sourceManager, &manager_);
  return link->registerForLink(LinkKinds::value(LinkKind::NormGroupDataGraph), true);
}

bool DataGraph_Display::dropChromatogramGroup(const DragInfo& info) {
  auto* source = dynamic_cast<AlignmentGraphSource*>(info.sourceManager.data());
  manager_.container()->setContent({});
  manager_.resetColorStack();
  if (source == nullptr) return false;
  const std::vector<std::shared_ptr<DataGraphObject>> graphs = source->dataGraphObjectsForChromatogramAlignmentsForGraph(manager_);
  if (graphs.empty()) {
    manager_.generateGraph();
    return false;
  }
  appendGraphs(graphs);
  manager_.setXAxisLabel("Reference Chromatogram Time");
  manager_.setYAxisLabel("Aligned Chromatogram Time");
  manager_.drawGraph();
  displayTitleOfContent();
  return true;
}

bool DataGraph_Display::dropProteins(const DragInfo& info, std::string_view type) {
  ManagedObjectContext* context = manager_.environment().mainContext;
  if (context == nullptr || info.mimeData == nullptr) return false;
  const std::optional<ProcessServices> services = ProcessServices::of(*context);
  UnattendedUserInteraction unattended;
  UserInteraction& interaction = services ? services->userInteraction() : unattended;
  bool added = false;
  for (const QByteArray& bytes : PasteboardItems(info.mimeData).allOfType(pasteboardType(type))) {
    // Only references to existing proteins of our own store are read; other items are skipped.
    ManagedObject* object =
        StoredObjectPasteboard::objectForArchivedReference(Data(bytes.begin(), bytes.end()), *context);
    if (object == nullptr) continue;
    const std::string& chosen = manager_.xAxisCategoryClassName();
    const std::optional<ProteinQuantityGraph> graph =
        quantityGraphOf(*object, chosen.empty() ? std::nullopt : std::optional<std::string>(chosen), interaction);
    if (!graph || graph->dataGraphObjects.empty()) continue;
    manager_.setXAxisDiscrete(true);
    manager_.setXAxisCategoryClassName(graph->typeOfXAxis);
    std::vector<std::shared_ptr<DataGraphObject>> graphs;
    for (const GraphSeries& series : graph->dataGraphObjects) {
      std::shared_ptr<DataGraphObject> made = DataGraphObject::fromGraphSeries(series);
      if (!made->color()) made->setColor(manager_.colorFromStack());
      graphs.push_back(std::move(made));
    }
    appendGraphs(graphs);
    manager_.setYAxisLabel("Quantity");
    if (graph->typeOfXAxis == ProteinQuantityGraph::chromatogramAxis) manager_.setXAxisLabel("Chromatogram");
    else if (graph->typeOfXAxis == ProteinQuantityGraph::molecularReferenceAxis) manager_.setXAxisLabel("Reference Mass Shift (Da)");
    if (!graph->legend.empty()) {
      ExtensibleText legend;
      legend.setShortString("Info");
      legend.setLongString(graph->legend);
      manager_.setLegend(legend);
    }
    manager_.drawGraph();
    displayTitleOfContent();
    added = true;
  }
  return added;
}

// ---- Qt's drag events

DragInfo DataGraph_Display::withSourceManager(QDropEvent& event) {
  DragInfo info = dragInfoFromDropEvent(event, *this);
  if (auto* sourcePane = dynamic_cast<DisplayPane*>(info.sourcePane.data())) info.sourceManager = sourcePane->displayManager();
  return info;
}

void DataGraph_Display::dragEnterEvent(QDragEnterEvent* event) {
  if (draggingEntered(withSourceManager(*event)) == DragOperation::copy) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DataGraph_Display::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptedDragType(event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DataGraph_Display::dragLeaveEvent(QDragLeaveEvent* event) {
  closePopover();
  DisplayPane::dragLeaveEvent(event);
}

void DataGraph_Display::dropEvent(QDropEvent* event) {
  if (performDragOperation(withSourceManager(*event))) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace tessivane
