/*
 * Turns what is dragged onto a graph pane into series with axis labels. The first accepted drag
 * type chooses the popover text on entering and the handler on dropping. Ion, normalisation and
 * alignment drops ask the display manager the drag came from and replace the graphs shown; protein
 * drops read references from the drag's data and add to them. New series go through the actions'
 * appendGraphs, so performDragOperation makes sure of a container before it calls a handler.
 */
#include "tessivane/displays/graph/DataGraphDisplayDrops.h"

#include <algorithm>

#include <QtCore/QMimeData>

#include "foundations/ProcessServices.h"
#include "platform/core/UserInteraction.h"
#include "stored/IonGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinID.h"
#include "stored/groups/ProteinQuantityGraph.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/graph/AlignmentGraphSource.h"
#include "tessivane/displays/graph/DataGraphDisplayActions.h"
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

// The last text serves every type not named above it, just as performDragOperation sends such
// types to dropProteins.
std::string_view popoverTextOfDragType(std::string_view type) {
  if (type == "IonGroupLinkage") return "Displaying the chromatographic ions";
  if (type == "NormIonGroup") return "Displaying the normalisation";
  if (type == "ChromatogramGroupLinkage") return "Displaying the chromatogram alignment";
  return "Displaying protein quantities over a series of chromatograms";
}

// The length is passed along because a string_view need not end in a null character.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The quantity graph of a dropped protein or protein identification; none for another object.
std::optional<ProteinQuantityGraph> quantityGraphOf(ManagedObject& object, const std::optional<std::string>& category,
                                                    UserInteraction& interaction) {
  // The object's dynamic type decides; both kinds answer the same request with the same category,
  // so dropProteins need not tell them apart.
  if (auto* protein = dynamic_cast<Protein*>(&object)) return protein->dataGraphObjectsForQuantitiesForGraph(category, interaction);
  if (auto* proteinID = dynamic_cast<ProteinID*>(&object)) return proteinID->dataGraphObjectsForQuantitiesForGraph(category, interaction);
  return std::nullopt;
}

}  // namespace

DataGraphDisplayDrops::DataGraphDisplayDrops(DataGraph_Display& pane, DataGraph_DisplayManager& manager,
                                             DataGraphDisplayActions& actions)
    : pane_(pane), manager_(manager), actions_(actions) {}

std::optional<std::string_view> DataGraphDisplayDrops::acceptedDragType(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  const PasteboardItems items(data);
  // The order of dragTypes is the priority: data that carries several of them is taken as the one
  // listed first. A type counts whether the data has it as a format of its own or the pasteboard
  // items offer it.
  for (std::string_view type : DataGraph_Display::dragTypes)
    if (data->hasFormat(pasteboardType(type)) || items.offers(pasteboardType(type))) return type;
  return std::nullopt;
}

std::uint32_t DataGraphDisplayDrops::draggingEntered(const DragInfo& info) {
  const std::optional<std::string_view> type = acceptedDragType(info.mimeData);
  // An unusable drag also closes the popover, so no text from an earlier drag stays up.
  if (!type) {
    pane_.closePopover();
    return DragOperation::none;
  }
  pane_.displayPopoverInfoWith(qText(popoverTextOfDragType(*type)));
  return DragOperation::copy;
}

bool DataGraphDisplayDrops::performDragOperation(const DragInfo& info) {
  // Closed before any check, so the popover goes away even when the drop is refused.
  pane_.closePopover();
  const std::optional<std::string_view> type = acceptedDragType(info.mimeData);
  if (!type) return false;
  // The handlers use the container without a null check, so it must exist from here on.
  if (manager_.container() == nullptr) manager_.setContainer(std::make_shared<DataGraphObjectsContainer>());
  if (*type == "IonGroupLinkage") return dropIonGroup(info);
  if (*type == "NormIonGroup") return dropNormalizationGroup(info);
  if (*type == "ChromatogramGroupLinkage") return dropChromatogramGroup(info);
  return dropProteins(info, *type);
}

bool DataGraphDisplayDrops::dropIonGroup(const DragInfo& info) {
  // The group is what the source pane represents, not something read from the drag's data. Without
  // a source manager or an ion group the drop is refused before the present graphs are cleared.
  auto* source = dynamic_cast<DisplayPane_DisplayManager*>(info.sourceManager.data());
  IonGroup* group = source != nullptr ? source->representedObject().storedObject.as<IonGroup>() : nullptr;
  if (group == nullptr) return false;
  manager_.container()->setContent({});
  manager_.resetColorStack();
  const ChromatographicIonSet ions = group->sortedChromatographicIons();
  if (!ions.empty()) {
    std::vector<XYPoint> points;
    points.reserve(ions.size());
    // The m/z is the x value and the retention time the y value: an ion of m/z 500.3 at 42.1
    // minutes becomes the point (500.3, 42.1).
    for (const auto& ion : ions) points.push_back(XYPoint{ion->mz(), ion->retentionTime()});
    std::shared_ptr<DataGraphObject> scatter = DataGraphObject::make(std::move(points));
    scatter->setPointStyle(DataGraphDisplayActions::newGraphPointStyle);
    scatter->setColor(manager_.colorFromStack());
    // The points are separate ions, so no line joins them.
    scatter->setConnected(false);
    actions_.appendGraphs({scatter});
    manager_.setXAxisLabel("m/z");
    manager_.setYAxisLabel("Retention Time [min]");
    manager_.drawGraph();
    pane_.displayTitleOfContent();
  }
  manager_.invalidateState();
  return true;
}

bool DataGraphDisplayDrops::dropNormalizationGroup(const DragInfo& info) {
  // Two casts are needed: the curves come from the NormalizationCurveSource side of the object,
  // while the link request at the end takes the same object as a display manager.
  auto* sourceManager = dynamic_cast<DisplayPane_DisplayManager*>(info.sourceManager.data());
  auto* source = dynamic_cast<NormalizationCurveSource*>(sourceManager);
  manager_.container()->setContent({});
  manager_.resetColorStack();
  if (source == nullptr) return false;
  const std::vector<std::shared_ptr<DataGraphObject>> curves = source->dataGraphObjectsForNormalizationCurvesForGraph(manager_);
  // The old graphs are already gone here, so the graph is generated anew for the empty container
  // before the drop is refused.
  if (curves.empty()) {
    manager_.generateGraph();
    return false;
  }
  actions_.appendGraphs(curves);
  manager_.setXAxisLabel("Retention Time [min]");
  manager_.setYAxisLabel("Normalization Factor");
  manager_.setContentInfo("excluding the Total Ion Count Normalization");
  manager_.drawGraph();
  pane_.displayTitleOfContent();
  // The result is that of the link request; the curves have been added and drawn by then, whatever
  // it returns.
  return manager_.environment().requests().linkPanes(
      {.source = sourceManager, .target = &manager_, .kind = LinkKind::NormGroupDataGraph});
}

bool DataGraphDisplayDrops::dropChromatogramGroup(const DragInfo& info) {
  // Cast straight to the source interface, as this drop makes no link and needs no display
  // manager.
  auto* source = dynamic_cast<AlignmentGraphSource*>(info.sourceManager.data());
  manager_.container()->setContent({});
  manager_.resetColorStack();
  if (source == nullptr) return false;
  const std::vector<std::shared_ptr<DataGraphObject>> graphs = source->dataGraphObjectsForChromatogramAlignmentsForGraph(manager_);
  // As with the normalisation curves, an empty result regenerates the emptied graph and refuses
  // the drop.
  if (graphs.empty()) {
    manager_.generateGraph();
    return false;
  }
  actions_.appendGraphs(graphs);
  manager_.setXAxisLabel("Reference Chromatogram Time");
  manager_.setYAxisLabel("Aligned Chromatogram Time");
  manager_.drawGraph();
  pane_.displayTitleOfContent();
  return true;
}

bool DataGraphDisplayDrops::dropProteins(const DragInfo& info, std::string_view type) {
  ManagedObjectContext* context = manager_.environment().mainContext;
  if (context == nullptr || info.mimeData == nullptr) return false;
  const std::optional<ProcessServices> services = ProcessServices::of(*context);
  // Stands in when the context has no process services. It is declared outside the choice because
  // interaction refers to it for the rest of the method.
  UnattendedUserInteraction unattended;
  UserInteraction& interaction = services ? services->userInteraction() : unattended;
  bool added = false;
  // Each item is handled on its own and drawn at once, so one that yields nothing does not stop
  // the others: of three items with one unreadable, two are added and the drop succeeds.
  for (const QByteArray& bytes : PasteboardItems(info.mimeData).allOfType(pasteboardType(type))) {
    // Only references to existing proteins of our own store are read; other items are skipped.
    ManagedObject* object =
        StoredObjectPasteboard::objectForArchivedReference(Data(bytes.begin(), bytes.end()), *context);
    if (object == nullptr) continue;
    // Read anew for each item, because the category name set below for one item is the one the
    // next is asked for; this keeps the series of one drop on a common x axis. An empty name is
    // passed on as no category.
    const std::string& chosen = manager_.xAxisCategoryClassName();
    const std::optional<ProteinQuantityGraph> graph =
        quantityGraphOf(*object, chosen.empty() ? std::nullopt : std::optional<std::string>(chosen), interaction);
    if (!graph || graph->dataGraphObjects.empty()) continue;
    manager_.setXAxisDiscrete(true);
    manager_.setXAxisCategoryClassName(graph->typeOfXAxis);
    std::vector<std::shared_ptr<DataGraphObject>> graphs;
    for (const GraphSeries& series : graph->dataGraphObjects) {
      std::shared_ptr<DataGraphObject> made = DataGraphObject::fromGraphSeries(series);
      // A colour that came with the series is kept; the stack is drawn on only for series without
      // one.
      if (!made->color()) made->setColor(manager_.colorFromStack());
      graphs.push_back(std::move(made));
    }
    actions_.appendGraphs(graphs);
    manager_.setYAxisLabel("Quantity");
    if (graph->typeOfXAxis == ProteinQuantityGraph::chromatogramAxis) manager_.setXAxisLabel("Chromatogram");
    else if (graph->typeOfXAxis == ProteinQuantityGraph::molecularReferenceAxis) manager_.setXAxisLabel("Reference Mass Shift (Da)");
    // An item without a legend leaves the present one in place, so after several items the last
    // non-empty legend is shown.
    if (!graph->legend.empty()) {
      ExtensibleText legend;
      legend.setShortString("Info");
      legend.setLongString(graph->legend);
      manager_.setLegend(legend);
    }
    manager_.drawGraph();
    pane_.displayTitleOfContent();
    added = true;
  }
  return added;
}

}  // namespace tessivane
