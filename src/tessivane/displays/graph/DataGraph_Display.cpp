/*
 * Assembles a data graph pane from stacked layers, keeps their coordinates in step and routes
 * presses, keys, wheel turns, menu actions and drops. The display manager owns the displayed data
 * range and holds the graph view's pointer; the pane computes frames_ from its size and the axis
 * labels and fits both axes to that range. A press is classified by region, click count and
 * modifiers, then either acts at once or hands a gesture to the tracker. Range changes go back
 * through the manager, and those that can be undone push the old range onto its history first.
 * Selection bands live in their own layer and survive in the window state.
 */
#include "tessivane/displays/graph/DataGraph_Display.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QtCore/QMimeData>
#include <QtGui/QCursor>
#include <QtGui/QDropEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/graph/AxisBandGesture.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/DataGraphDisplayActions.h"
#include "tessivane/displays/graph/DataGraphDisplayDrops.h"
#include "tessivane/displays/graph/DataGraphDisplayLegend.h"
#include "tessivane/displays/graph/DataGraphDisplayScrolling.h"
#include "tessivane/displays/graph/DataGraphLabel.h"
#include "tessivane/displays/graph/DataGraphMeasuringGesture.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraphSelectionGesture.h"
#include "tessivane/displays/graph/DataGraphZoomGesture.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace Rules = DataGraphRules;
namespace Layout = DataGraphLayout;
namespace GestureRules = DataGraphGestureRules;

namespace {

constexpr double titleDefaultLabelFontSize = 9.0;

Size drawnLabelSize(Axis_DisplayManager& axis) {
  // Label sizes are known only after an axis has been drawn, so an undrawn axis is drawn once
  // here. Without that the layout would reserve its room from a placeholder size.
  if (Layout::isUndrawnAxisLabelSize(axis.maxLabelSize())) axis.drawAxis();
  return axis.maxLabelSize();
}

DrawContainer* newLayer(QWidget* parent, const char* name) {
  // The parent widget owns the layer through Qt's object tree.
  auto* layer = new DrawContainer(parent);
  layer->setObjectName(QString::fromLatin1(name));
  return layer;
}

}  // namespace

DataGraph_Display::DataGraph_Display(DataGraph_DisplayManager& manager, QWidget* parent)
    : DisplayPane(parent),
      manager_(manager),
      actions_(std::make_unique<DataGraphDisplayActions>(*this, manager)),
      drops_(std::make_unique<DataGraphDisplayDrops>(*this, manager, *actions_)),
      scrolling_(std::make_unique<DataGraphDisplayScrolling>(*this, manager)),
      legend_(std::make_unique<DataGraphDisplayLegend>(*this, manager)) {
  DrawContainer* graph = newLayer(this, "graphView");
  graph->setDisplayManager(&manager_);
  graph->setIsMasterView(true);
  // graphView() reads this pointer back from the manager. It has to be set before the labels are
  // inserted and the layout runs, because both do nothing for a null graph view.
  manager_.setGraphView(graph);
  for (Axis_DisplayManager* axis : {&manager_.xAxisDisplayManager(), &manager_.yAxisDisplayManager()}) {
    // The axis views come from their own managers and are adopted here. Qt hides a widget when its
    // parent changes, so show() has to follow.
    axis->view()->setParent(this);
    axis->view()->show();
  }
  viewOfSelection_ = newLayer(this, "viewOfSelection");
  // A new sibling widget lies on top of the older ones, so the selection layer must be moved below
  // the graph explicitly. The curves then stay visible over the bands.
  viewOfSelection_->stackUnder(graph);
  viewOfSelection_->followCoordinatesOf(graph);
  viewOfInfoText_ = newLayer(this, "viewOfInfoText");
  // Made after the other layers, the front layer lies above them, which keeps gesture feedback
  // visible over the graph and the axes.
  viewOfFrontSelection_ = newLayer(this, "viewOfFrontSelection");
  // The layers just created would otherwise cover the pane's controls.
  if (DrawContainer* controls = paneControls().view()) controls->raise();
  setAcceptDrops(true);
  insertLabels(manager_.storedLabels());
  legend_->insertLegend();
  // This follows the labels and the legend because it passes the colour on to both.
  setBackgroundColor(inactiveBackgroundColor());
  addStaticConstraints();
  generateAssistantInfoText();
  displayTitleOfContent();
  // Curves and title are drawn with the colours of the moment, so a change of appearance needs
  // both drawn again. The callback captures this, and the member keeps the observation for as long
  // as the pane needs it.
  appearanceFollowing_ = Appearance::shared().observe(std::string(Appearance::effectiveAppearanceKey), [this](const Change&) {
    manager_.generateGraph();
    displayTitleOfContent();
  });
}

DataGraph_Display::~DataGraph_Display() {
  if (manager_.graphView() == graphView()) manager_.setGraphView(nullptr);
}

// The pane keeps no pointer of its own to these three views. Each accessor can return null, so
// callers test the result before using it.
DrawContainer* DataGraph_Display::graphView() const { return manager_.graphView(); }
DrawContainer* DataGraph_Display::viewOfXAxis() const { return manager_.xAxisDisplayManager().viewIfLoaded(); }
DrawContainer* DataGraph_Display::viewOfYAxis() const { return manager_.yAxisDisplayManager().viewIfLoaded(); }

// ---- Layout

QRect DataGraph_Display::widgetRectOf(const Rect& paneRect) const {
  // Pane rectangles count y upwards from the bottom edge, Qt counts it downwards from the top. In
  // a pane 400 high, a rectangle with y 30 and height 300 ends at 330, so its widget top is 70.
  // Position and size are rounded separately.
  const double top = height() - paneRect.maxY();
  return QRect(static_cast<int>(std::lround(paneRect.x)), static_cast<int>(std::lround(top)),
               static_cast<int>(std::lround(paneRect.width)), static_cast<int>(std::lround(paneRect.height)));
}

// The same flip for a single point: in a pane 400 high, widget y 70 becomes pane y 330. The result
// depends on the current height, so a stored pane point does not follow a later resize.
Point DataGraph_Display::panePointOf(QPointF widgetPosition) const { return Point{widgetPosition.x(), height() - widgetPosition.y()}; }

void DataGraph_Display::addStaticConstraints() {
  DisplayPane::addStaticConstraints();
  if (graphView() != nullptr) layoutGraphPane();
}

// Works in a fixed order: label sizes decide the axis strips, the strips decide the frames, and
// the widgets take those frames before the graph is zoomed to its range. Zooming earlier would fit
// the range to the old size.
void DataGraph_Display::layoutGraphPane() {
  const Size yLabels = drawnLabelSize(manager_.yAxisDisplayManager());
  const Size xLabels = drawnLabelSize(manager_.xAxisDisplayManager());
  frames_ = Layout::framesForPane(Size{static_cast<double>(width()), static_cast<double>(height())}, Layout::yAxisWidth(yLabels),
                                  Layout::xAxisHeight(xLabels.height));
  placeLayers();
  // A collapsed graph has no area to map a range onto, so transform, axes and curves are left as
  // they are until the pane grows again.
  if (Layout::isCollapsed(frames_.graph)) return;
  // Zero bounds mean that no range has been chosen yet. drawGraph() supplies one, which the zoom
  // on the next line reads.
  if (isZeroRect(manager_.displayedDataBounds())) manager_.drawGraph();
  graphView()->zoomToDataBounds(manager_.displayedDataBounds());
  fitAxes();
  update();
  // The curves come last, when the graph's transform already fits the new frame.
  manager_.generateGraph();
}

void DataGraph_Display::placeLayers() {
  // A collapsed graph keeps its frame, so that neither its transform nor its range change.
  if (!Layout::isCollapsed(frames_.graph)) {
    graphView()->setGeometry(widgetRectOf(frames_.graph));
    viewOfSelection_->setGeometry(widgetRectOf(frames_.graph));
  }
  manager_.xAxisDisplayManager().view()->setGeometry(widgetRectOf(frames_.xAxis));
  manager_.yAxisDisplayManager().view()->setGeometry(widgetRectOf(frames_.yAxis));
  const QRect title = widgetRectOf(frames_.titleLine);
  viewOfInfoText_->move(title.x(), title.y() + title.height() - viewOfInfoText_->height());
  viewOfFrontSelection_->setGeometry(widgetRectOf(frames_.front));
  legend_->placeLegend();
}

// Brings everything that depends on the graph's coordinates into line with the shown range: the
// selection layer, both axes and the labels. It must run after the graph view has its frame and
// its zoom.
void DataGraph_Display::fitAxes() {
  DrawContainer* graph = graphView();
  const Rect shown = manager_.displayedDataBounds();
  if (graph == nullptr || isZeroRect(shown) || Layout::isCollapsed(frames_.graph)) return;
  viewOfSelection_->linkCoordinates(*graph);
  const Rect& frame = frames_.graph;
  Axis_DisplayManager& xAxis = manager_.xAxisDisplayManager();
  Axis_DisplayManager& yAxis = manager_.yAxisDisplayManager();
  // The rectangle describes the graph's extent in the axis view's own coordinates. With the graph
  // at x 50 and the axis strip at x 20, the range starts 30 into the strip, so ticks line up with
  // the curve above them.
  xAxis.view()->zoomXAxisToDataBounds(shown, Rect{frame.x - frames_.xAxis.x, 0.0, frame.width, 0.0});
  // The labels are drawn anew only if the rules ask for it, judging the room along the axis
  // against the label maximum. For the x axis the label width counts too, since its labels stand
  // side by side.
  if (Rules::axisNeedsDrawing(Rules::xAxisLabelRoom(frame.width, xAxis.maxLabelSize().width), xAxis.maximumNumberOfLabels()))
    xAxis.drawAxis();
  yAxis.view()->zoomYAxisToDataBounds(shown, Rect{0.0, frame.y - frames_.yAxis.y, 0.0, frame.height});
  if (Rules::axisNeedsDrawing(Rules::yAxisLabelRoom(frame.height), yAxis.maximumNumberOfLabels())) yAxis.drawAxis();
  // Labels are child widgets tied to a data location, so they do not move with the transform by
  // themselves and must be placed again after each change.
  for (DataGraphLabel* label : collectLabels()) label->moveToLocation();
}

// ---- Title, help, menu, tool tips

void DataGraph_Display::displayTitleOfContent() {
  if (viewOfInfoText_ == nullptr) return;
  const double labelSize = UserDefaults::standard().doubleForKey("LabelFontSize");
  TextAttributes attributes;
  // A setting of zero or below counts as unset and gives the 9 point default.
  attributes.fontSize = labelSize > 0.0 ? labelSize : titleDefaultLabelFontSize;
  auto title = std::make_shared<DrawElement>();
  title->setGraphic(AttributedText(Rules::titleLineText(manager_.titleOfContent()), attributes));
  title->setViewX(0.0);
  title->setViewY(0.0);
  title->setDrawView(viewOfInfoText_);
  viewOfInfoText_->setDrawElements({title});
  // The bounds can be measured only once the new element is in the layer.
  const Rect text = viewOfInfoText_->boundsOfDrawElements();
  const QRect old = viewOfInfoText_->geometry();
  const int textHeight = static_cast<int>(std::ceil(text.maxY()));
  // The bottom edge stays fixed and the title grows upwards. An old frame at y 6 with height 14
  // ends at 20; a new text 18 high therefore starts at y 2.
  viewOfInfoText_->setGeometry(old.x(), old.y() + old.height() - textHeight, static_cast<int>(std::ceil(text.maxX())), textHeight);
  // The repaint covers the old and the new frame, since a shorter title uncovers part of the pane.
  update(old.united(viewOfInfoText_->geometry()));
}

std::vector<AssistantEntry> DataGraph_Display::generateAssistantInfoText() {
  // The modifier names come from the map instead of fixed text, so the help shows the key names
  // that the map gives.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  const std::string control = ModifierMap::keyNameOfControl().toStdString();
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  // The first column names the region. It has to match the names that toolTipAt() passes on, or a
  // tool tip would miss its entries.
  const std::vector<AssistantEntry> own{
      {"Graph", option + " Click mouse", "Selects a graph object"},
      {"Graph", option + " Drag mouse", "Zooms the graph"},
      {"Graph", "Double click", "Zooms to former view"},
      {"Graph", command + " Drag mouse", "Measures within the graph"},
      {"Graph", option + "+\u2192, " + option + "+\u2190", "Slides graph"},
      {"Graph", control + "+\u2192, " + control + "+\u2190", "Shifts graph"},
      {"Graph", "Mouse scroll", "Scrolls the graph"},
      {"Graph", "Shift Mouse scroll", "Scrolls the graph horizontally"},
      {"Graph", "Double click onto a graph object", "Edits the graph properties"},
      {"x-Axis", "Drag mouse", "Zooms the graph"},
      {"x-Axis", "Double click", "Zooms to full view"},
      {"y-Axis", "Drag mouse", "Zooms the graph"},
      {"y-Axis", "Double click", "Auto-normalizes"},
      {"y-Axis", option + " Double click", "Normalizes to 0"},
  };
  entries.insert(entries.end(), own.begin(), own.end());
  setAssistantInfo(entries);
  // Building the help also builds the context menu, which is why the constructor makes no separate
  // call for it.
  generateContextMenu();
  return entries;
}

void DataGraph_Display::generateContextMenu() {
  DisplayPane::generateContextMenu();
  QMenu* menu = contextMenu();
  if (menu == nullptr) return;
  // The actions belong to the menu, so their callbacks hold a guarded pointer and do nothing once
  // the pane is gone.
  QPointer<DataGraph_Display> self(this);
  QList<QAction*> items;
  const auto item = [&](const char* title, std::string_view selector, std::function<void(DataGraph_Display&)> action) {
    auto* added = new QAction(QString::fromLatin1(title), menu);
    added->setObjectName(QString::fromLatin1(title));
    // The selector serves validation when the menu opens, while a click runs the lambda directly
    // and does not pass through performAction(). Both must therefore name the same operation.
    setSentAction(*added, selector);
    items.push_back(added);
    connect(added, &QAction::triggered, this, [self, action] {
      if (self != nullptr) action(*self);
    });
  };
  item("Full Range", "drawGraph", [](DataGraph_Display& pane) { pane.manager_.drawGraph(); });
  item("Graph Properties", "displayGraphProperties:", [](DataGraph_Display& pane) { pane.actions().displayGraphProperties(); });
  item("New Graph", "newGraph:", [](DataGraph_Display& pane) { pane.actions().newGraph(); });
  item("Delete Graph", "deleteSelectedGraph:", [](DataGraph_Display& pane) { pane.actions().deleteSelectedGraph(); });
  item("Delete All Graphs", "deleteAllGraphs:", [](DataGraph_Display& pane) { pane.actions().deleteAllGraphs(); });
  item("Hide", "hideSelectedGraph:", [](DataGraph_Display& pane) { pane.actions().hideSelectedGraph(); });
  item("Show all", "showAllGraphs:", [](DataGraph_Display& pane) { pane.actions().showAllGraphs(); });
  item("Label Peaks", labelSelectedPeaksSelector, [](DataGraph_Display& pane) { pane.labelSelectedPeaks(); });
  item("Remove Labels", removeAllLabelsSelector, [](DataGraph_Display& pane) { pane.removeAllLabels(); });
  // The pane's own items go ahead of those from the base class, with a separator between them. If
  // the base menu is empty, a null position makes Qt append the items and no separator is needed.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
  menu->insertActions(first, items);
  if (first != nullptr) menu->insertSeparator(first);
  // Each item is enabled as the pane validates its action when the menu opens.
  connect(menu, &QMenu::aboutToShow, this, [self, items] {
    if (self == nullptr) return;
    for (QAction* added : items) added->setEnabled(self->validateAction(sentAction(*added)));
  });
}

QString DataGraph_Display::toolTipAt(QPointF widgetPosition) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  // frames_ is kept in pane coordinates with y upwards, so the position has to be flipped before
  // it is compared.
  const Point point = panePointOf(widgetPosition);
  const auto region = [&](std::string_view name) { return QString::fromStdString(composeInfoTextForRegion(name)); };
  if (graphView() != nullptr && rectContainsPoint(frames_.graph, point)) return region("Graph");
  if (viewOfXAxis() != nullptr && rectContainsPoint(frames_.xAxis, point)) return region("x-Axis");
  if (viewOfYAxis() != nullptr && rectContainsPoint(frames_.yAxis, point)) return region("y-Axis");
  return {};
}

bool DataGraph_Display::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    DrawContainer* controls = paneControls().view();
    // Positions over the controls fall through to the base class, so that they do not get the help
    // text of the graph region beneath them.
    if (controls == nullptr || !controls->geometry().contains(help->pos())) {
      const QString tip = toolTipAt(help->pos());
      if (tip.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(help->globalPos(), tip, this);
      // Returning true ends the handling even when there was no text, so the base class does not
      // add a tip of its own.
      return true;
    }
  }
  return DisplayPane::event(event);
}

CreationInfo DataGraph_Display::creationInfo() const {
  CreationInfo info;
  info.dataObject = manager_.representedObject();
  info.context = Value::Dictionary{
      {std::string(DataGraph_DisplayManager::xAxisLabelKey), Value(manager_.xAxisLabel())},
      {std::string(DataGraph_DisplayManager::yAxisLabelKey), Value(manager_.yAxisLabel())},
      {std::string(DataGraph_DisplayManager::contentInfoKey), Value(manager_.contentInfo())},
  };
  return info;
}

// ---- Labels

void DataGraph_Display::labelSelectedPeaks() {
  // Each band in the selection layer marks an x interval, and the highest point of the selected
  // graph within it gets a label. Bands that are not a path, or whose interval does not give two
  // extrema, are passed over.
  if (viewOfSelection_ == nullptr || viewOfSelection_->drawElements().empty()) return;
  LabelRecords made;
  if (const std::shared_ptr<DataGraphObject> selected = manager_.selectedGraphObject()) {
    const NumberFormatter xFormatter = currentXValueFormatter();
    const NumberFormatter yFormatter = currentYValueFormatter();
    const bool withY = UserDefaults::standard().boolForKey("ManualYLabeling");
    for (const std::shared_ptr<Drawable>& band : viewOfSelection_->drawElements()) {
      const auto* primitive = dynamic_cast<const DrawPrimitive*>(band.get());
      const auto* path = primitive != nullptr ? std::get_if<BezierPath>(&primitive->graphic()) : nullptr;
      if (path == nullptr) continue;
      // Only the left and right edges matter. They go to the graph object as x values without
      // conversion, so the band paths have to be in data coordinates.
      const QRectF extent = path->path.boundingRect();
      const std::vector<XYPoint> extrema = selected->yExtremaBetween(extent.left(), extent.right());
      if (extrema.size() != 2) continue;
      // The second of the two extrema is the highest point; the first is not used.
      const XYPoint& highest = extrema[1];
      // The numbers are narrowed to float for the text only. The label's location keeps the full
      // values.
      const std::string text = Rules::peakLabelText(xFormatter.stringFromNumber(static_cast<float>(highest.x)),
                                                    yFormatter.stringFromNumber(static_cast<float>(highest.y)), withY);
      made.push_back(LabelRecord{Point{highest.x, highest.y}, SpectrumLabel::labelText(text), true});
    }
  }
  insertLabels(made);
  // The bands are used up here even if none of them led to a label.
  viewOfSelection_->setDrawElements({});
  manager_.invalidateState();
}

void DataGraph_Display::insertLabels(const LabelRecords& records) {
  DrawContainer* graph = graphView();
  if (graph == nullptr) return;
  for (const LabelRecord& record : records) {
    // The graph view owns the label as its parent. That parentage is also the only register of
    // labels: collectLabels() searches the graph's children, so there is no list to keep in step.
    auto* label = new DataGraphLabel(graph);
    label->setText(record.text);
    label->setLocation(record.location);
    label->setBackgroundColor(backgroundColor());
    label->insertInto(*this, graph);
  }
}

void DataGraph_Display::removeAllLabels() {
  // collectLabels() returns a separate vector, so taking labels away from the graph does not
  // disturb the loop.
  for (DataGraphLabel* label : collectLabels()) {
    label->hide();
    // Detaching takes the label out of collectLabels() at once, while deleteLater() puts off its
    // destruction until control is back in the event loop. A label that is still handling an event
    // is thus not destroyed under it.
    label->setParent(nullptr);
    label->deleteLater();
  }
  manager_.invalidateState();
}

std::vector<DataGraphLabel*> DataGraph_Display::collectLabels() const {
  std::vector<DataGraphLabel*> labels;
  if (DrawContainer* graph = graphView())
    for (DataGraphLabel* label : graph->findChildren<DataGraphLabel*>(Qt::FindDirectChildrenOnly))
      if (label->parent() == graph) labels.push_back(label);
  return labels;
}

// The pointer is untyped, so a caller can compare it as an identity but cannot call anything
// through it.
const void* DataGraph_Display::labelCoordinateMaster() const { return graphView(); }

QTransform DataGraph_Display::labelDataToViewTransformation() const {
  DrawContainer* graph = graphView();
  // Without a graph view the result is the identity transformation, which leaves data coordinates
  // unchanged.
  return graph != nullptr ? graph->dataToViewTransformation() : QTransform();
}

DrawContainer* DataGraph_Display::labelPlacementLayer() const { return graphView(); }

Rect DataGraph_Display::labelDataRange() const { return manager_.displayedDataBounds(); }

void DataGraph_Display::labelsChanged() { manager_.invalidateState(); }

bool DataGraph_Display::respondsToAction(std::string_view selector) const {
  // A selector added to performAction() belongs in this list too, unless the base class answers
  // for it. cutSelector is handled there but not listed, so the base class decides whether the
  // pane responds to it.
  constexpr std::string_view own[] = {labelSelectedPeaksSelector, removeAllLabelsSelector, displayGraphPropertiesSelector,
                                      newGraphSelector, deleteSelectedGraphSelector, deleteAllGraphsSelector,
                                      hideSelectedGraphSelector, showAllGraphsSelector};
  return std::find(std::begin(own), std::end(own), selector) != std::end(own) || DisplayPane::respondsToAction(selector);
}

void DataGraph_Display::performAction(std::string_view selector, QObject* sender) {
  // Selectors that the chain does not name go on to the base class together with their sender.
  if (selector == labelSelectedPeaksSelector) labelSelectedPeaks();
  else if (selector == removeAllLabelsSelector) removeAllLabels();
  else if (selector == displayGraphPropertiesSelector) actions_->displayGraphProperties();
  else if (selector == newGraphSelector) actions_->newGraph();
  else if (selector == deleteSelectedGraphSelector) actions_->deleteSelectedGraph();
  else if (selector == deleteAllGraphsSelector) actions_->deleteAllGraphs();
  else if (selector == hideSelectedGraphSelector) actions_->hideSelectedGraph();
  else if (selector == showAllGraphsSelector) actions_->showAllGraphs();
  else if (selector == cutSelector) actions_->cutGraphOrPane();
  else DisplayPane::performAction(selector, sender);
}

// ---- Presses

bool DataGraph_Display::mouseDown(const GestureEvent& press) {
  // A missing view is passed as a zero rectangle instead of its last frame, so a press is not
  // assigned to a region whose view is gone.
  const Rules::Region region = Rules::regionOfPoint(panePointOf(press.position), viewOfXAxis() != nullptr ? frames_.xAxis : zeroRect,
                                                    viewOfYAxis() != nullptr ? frames_.yAxis : zeroRect,
                                                    graphView() != nullptr ? frames_.graph : zeroRect);
  const auto trackIn = [&](std::unique_ptr<Gesture> gesture, const Rect& paneArea) {
    // The tracker gets its area in widget coordinates, flipped as in widgetRectOf() but without
    // rounding.
    const Rect widgetArea{paneArea.x, height() - paneArea.maxY(), paneArea.width, paneArea.height};
    // A null gesture starts no tracking, yet mouseDown() still returns true for the press and so
    // counts it as handled.
    if (gesture != nullptr) gestureTracker().begin(std::move(gesture), press, widgetArea);
  };
  // Double clicks act at once and drags return a gesture to track. The zoom and measuring drags
  // are tracked over the front layer's frame, a plain selection drag only over the graph's frame.
  switch (Rules::mouseAction(region, press.clickCount, press.modifiers.option, press.modifiers.command)) {
    case Rules::MouseAction::xAxisDoubleClick: actionMouseDownInXAxisRegion_DoubleClick(); return true;
    case Rules::MouseAction::xAxisDrag: trackIn(actionMouseDownInXAxisRegion_(press), frames_.xAxis); return true;
    case Rules::MouseAction::yAxisOptionDoubleClick: actionMouseDownInYAxisRegion_AltDoubleClick(); return true;
    case Rules::MouseAction::yAxisDoubleClick: actionMouseDownInYAxisRegion_DoubleClick(); return true;
    case Rules::MouseAction::yAxisDrag: trackIn(actionMouseDownInYAxisRegion_(press), frames_.yAxis); return true;
    case Rules::MouseAction::graphOptionDoubleClick: actionMouseDownInGraphRegion_AltDoubleClick(); return true;
    case Rules::MouseAction::graphDoubleClick: actionMouseDownInGraphRegion_DoubleClick(); return true;
    case Rules::MouseAction::graphOption: trackIn(actionMouseDownInGraphRegion_Alt(press), frames_.front); return true;
    case Rules::MouseAction::graphCommand: trackIn(actionMouseDownInGraphRegion_Cmd(press), frames_.front); return true;
    case Rules::MouseAction::graphPlain: trackIn(actionMouseDownInGraphRegion_(press), frames_.graph); return true;
    // False tells the caller that the pane did not use the press.
    case Rules::MouseAction::none: return false;
  }
  return false;
}

void DataGraph_Display::actionMouseDownInXAxisRegion_DoubleClick() {
  // The old range is saved first, so that a double click in the graph can return to it.
  manager_.pushDisplayedDataBounds();
  manager_.drawGraph();
}

void DataGraph_Display::actionMouseDownInYAxisRegion_DoubleClick() {
  // The x range is copied before anything is redrawn. Only x limits are passed on, so the y range
  // is left to the manager.
  const Rect shown = manager_.displayedDataBounds();
  manager_.pushDisplayedDataBounds();
  manager_.drawGraphFromXToX(shown.x, shown.maxX());
}

void DataGraph_Display::actionMouseDownInYAxisRegion_AltDoubleClick() {
  const Rect shown = manager_.displayedDataBounds();
  manager_.pushDisplayedDataBounds();
  // Unlike the plain double click, this sets both ranges explicitly, with limits worked out from
  // the shown range and the bounds of all data.
  const Rect range = Rules::rangeFromZero(shown, manager_.totalDataBounds());
  manager_.drawGraphFromXToXFromYToY(range.x, range.maxX(), range.y, range.maxY());
}

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInXAxisRegion_(const GestureEvent& press) {
  return axisBandGesture(press, Axis::x);
}

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInYAxisRegion_(const GestureEvent& press) {
  return axisBandGesture(press, Axis::y);
}

std::unique_ptr<Gesture> DataGraph_Display::axisBandGesture(const GestureEvent& press, Axis axis) {
  if (viewOfFrontSelection_ == nullptr) return nullptr;
  const Rect region = axis == Axis::x ? frames_.xAxis : frames_.yAxis;
  // The range is taken at the press, not at the release. A y axis drag uses it to keep the x range
  // as it was when the drag began, whatever is redrawn in between.
  const Rect shownAtPress = manager_.displayedDataBounds();
  // The handlers are stored in the gesture, which may outlive the pane, so each of them checks
  // this guarded pointer first.
  QPointer<DataGraph_Display> self(this);
  AxisBandGesture::Handlers handlers;
  // Anchor and axis region are copied at the press and stay fixed during the drag; only the other
  // end of the band follows the pointer. If the pane is gone, the band is a zero rectangle.
  handlers.bandTo = [self, axis, region, anchor = panePointOf(press.position)](QPointF position) {
    if (self == nullptr) return zeroRect;
    const Point at = self->panePointOf(position);
    return axis == Axis::x ? Rules::xAxisBand(anchor.x, at.x, region) : Rules::yAxisBand(anchor.y, at.y, region);
  };
  handlers.zoomTo = [self, axis, shownAtPress](const Rect& band) {
    if (self != nullptr) self->zoomToAxisBand(axis, band, shownAtPress);
  };
  return std::make_unique<AxisBandGesture>(*viewOfFrontSelection_, press.time, std::move(handlers));
}

void DataGraph_Display::zoomToAxisBand(Axis axis, const Rect& band, const Rect& shownAtPress) {
  DrawContainer* axisView = axis == Axis::x ? viewOfXAxis() : viewOfYAxis();
  // The axis view can disappear between the press and the release, and without it there is no
  // transformation to use.
  if (axisView == nullptr) return;
  const Rect& frame = axis == Axis::x ? frames_.xAxis : frames_.yAxis;
  // The front layer covers the pane, so the band moves into the axis view by the axis frame's origin.
  const QTransform toData = axisView->viewToDataTransformation();
  // With the axis frame at x 50, a band that starts at x 120 in the front layer starts at 70 in
  // the axis view. The size is converted apart from the origin, because the shift belongs to
  // positions only.
  const QPointF origin = toData.map(QPointF(band.x - frame.x, band.y - frame.y));
  const QSizeF size = transformSize(toData, QSizeF(band.width, band.height));
  manager_.pushDisplayedDataBounds();
  // An x band passes only x limits and leaves y to the manager. A y band sets all four limits,
  // with x taken from the range at the press.
  if (axis == Axis::x)
    manager_.drawGraphFromXToX(origin.x(), origin.x() + size.width());
  else
    manager_.drawGraphFromXToXFromYToY(shownAtPress.x, shownAtPress.maxX(), origin.y(), origin.y() + size.height());
}

// ---- Gestures and double clicks

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInGraphRegion_(const GestureEvent& /*press*/) {
  // The press itself is not needed here, since mouseDown() gives it to the tracker together with
  // the gesture. A null result means that no drag is tracked.
  if (viewOfSelection_ == nullptr) return nullptr;
  return std::make_unique<DataGraphSelectionGesture>(*this);
}

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInGraphRegion_Alt(const GestureEvent& /*press*/) {
  if (viewOfFrontSelection_ == nullptr) return nullptr;
  return std::make_unique<DataGraphZoomGesture>(*this);
}

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInGraphRegion_Cmd(const GestureEvent& /*press*/) {
  if (viewOfFrontSelection_ == nullptr) return nullptr;
  return std::make_unique<DataGraphMeasuringGesture>(*this);
}

void DataGraph_Display::actionMouseDownInGraphRegion_DoubleClick() {
  // Takes one step back in the zoom history. The rules return the shortened history and the range
  // to show, and if there is no earlier range the graph goes to its full range. Nothing is pushed
  // here, or stepping back would add the range just left and the history would never run out.
  const GestureRules::StepBack step = GestureRules::stepBackInZoomHistory(manager_.axisIntervalStack());
  manager_.setAxisIntervalStack(step.history);
  if (step.range) manager_.drawGraphFromXToXFromYToY(step.range->x, step.range->maxX(), step.range->y, step.range->maxY());
  else manager_.drawGraph();
}

void DataGraph_Display::actionMouseDownInGraphRegion_AltDoubleClick() {
  if (manager_.selectedGraphObject() == nullptr) return;
  // A properties window that already exists is brought up directly; otherwise the action takes
  // care of it.
  if (DataGraphObjectPropertiesWindowController* controller = DataGraphObjectPropertiesWindowController::applicationController())
    controller->showWindow();
  else
    actions_->displayGraphProperties();
}

// ---- The wheel

bool DataGraph_Display::graphFrameContains(QPointF widgetPosition) const {
  DrawContainer* graph = graphView();
  // This asks the widget for its geometry and does not use frames_.graph. The two differ while the
  // graph is collapsed, because placeLayers() then leaves the widget where it was.
  return graph != nullptr && graph->geometry().contains(widgetPosition.toPoint());
}

void DataGraph_Display::wheelEvent(QWheelEvent* event) {
  // A magnified pane scrolls its content; outside the graph the wheel does what it does anywhere.
  if (paneMagnification().factor() != 1.0 || !graphFrameContains(event->position())) {
    DisplayPane::wheelEvent(event);
    return;
  }
  // The Shift state goes along with the distance, since it switches the scrolling to horizontal.
  scrolling_->actionScrollWheelInGraphRegion(wheelDeltaInPoints(*event), ModifierMap::fromQt(event->modifiers()).shift);
  event->accept();
}

// ---- Keys

void DataGraph_Display::keyPressEvent(QKeyEvent* event) {
  const LogicalModifiers held = ModifierMap::fromQt(event->modifiers());
  // The cursor is updated before the key is sorted out, because pressing a modifier alone takes
  // the early return below.
  updateModifierCursor(held);
  const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
  const bool hasGraphs = manager_.container() != nullptr && !manager_.container()->content().empty();
  // The pane takes only the left and right arrows with Option or Control held, and only if there
  // are graphs to move. Other keys go to the base class.
  if (!hasGraphs || !arrow || !(held.option || held.control)) {
    DisplayPane::keyPressEvent(event);
    return;
  }
  const bool right = event->key() == Qt::Key_Right;
  // Option wins if both modifiers are held.
  if (held.option) right ? scrolling_->actionForAltRightArrowFunctionKey() : scrolling_->actionForAltLeftArrowFunctionKey();
  else right ? scrolling_->actionForControlRightArrowFunctionKey() : scrolling_->actionForControlLeftArrowFunctionKey();
  event->accept();
}

void DataGraph_Display::keyReleaseEvent(QKeyEvent* event) {
  // Qt reports the modifiers as they stand after the release, so letting go of Option brings back
  // the arrow cursor unless Command is still held.
  updateModifierCursor(ModifierMap::fromQt(event->modifiers()));
  DisplayPane::keyReleaseEvent(event);
}

void DataGraph_Display::updateModifierCursor(const LogicalModifiers& held) {
  // The callers are key handlers, whose events carry no pointer position. It is therefore read
  // from the system and mapped from screen to pane coordinates.
  const bool crosshair = (held.option || held.command) && graphFrameContains(mapFromGlobal(QCursor::pos()));
  setCursor(crosshair ? Qt::CrossCursor : Qt::ArrowCursor);
}

// ---- The selection bands in the window state

Value::Dictionary DataGraph_Display::encodeRestorableState() const {
  ArchiveValue::Array bands;
  for (const std::shared_ptr<Drawable>& band : viewOfSelection_->drawElements()) bands.emplace_back(band);
  // The bands are archived into a single block of bytes, which restoreState() looks up under the
  // same key.
  return Value::Dictionary{{std::string(selectionViewDrawElementsKey), Value(KeyedArchiver::archivedData(ArchiveValue(std::move(bands))))}};
}

void DataGraph_Display::restoreState(const Value::Dictionary& state) {
  const auto entry = state.find(std::string(selectionViewDrawElementsKey));
  // A state without this entry is normal and is passed over without a warning, unlike an entry
  // that cannot be read.
  if (entry == state.end()) return;
  const auto refuse = [](const std::string& why) {
    logWarning(displaysLogCategory, "The selection bands of a data graph pane were not restored: " + why);
  };
  const Data* bytes = entry->second.dataValue();
  if (bytes == nullptr) return refuse("the saved state holds no archive of them.");
  // Only the three listed drawing types are accepted from the archive. A new type of band has to
  // be added here, or saved states that contain it will be refused.
  Expected<ArchiveValue> list =
      KeyedUnarchiver::unarchivedValue(*bytes, {DrawPrimitive::typeName, DrawElement::typeName, MutableDrawElementSet::typeName});
  if (!list) return refuse(list.error().message());
  const ArchiveValue::Array* elements = list->arrayValue();
  if (elements == nullptr) return refuse("the saved state holds no list.");
  // The bands are gathered in a local list first and reach the layer only after every element has
  // passed. One unsuitable element refuses the whole list and leaves the present selection as it
  // was.
  DrawContainer::Drawables bands;
  for (const ArchiveValue& element : *elements) {
    std::shared_ptr<Drawable> band = element.objectAs<Drawable>();
    if (band == nullptr) return refuse("the list holds something that is no drawing.");
    bands.push_back(std::move(band));
  }
  viewOfSelection_->setDrawElements(std::move(bands));
}

void DataGraph_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // Restoring waits for the show event, since the constructor cannot count on the pane being in
  // its window yet. The selection layer is repainted only if something was restored.
  if (restoreFromWindowState(*this, *this)) viewOfSelection_->update();
}

// ---- Background and validation

void DataGraph_Display::setBackgroundColor(const QColor& color) {
  // The properties window edits the active graph pane: the one that takes the active colour.
  if (DataGraphObjectPropertiesWindowController* controller = DataGraphObjectPropertiesWindowController::applicationController())
    controller->setRepresentedObject(color == activeBackgroundColor() ? &manager_ : nullptr);
  // New labels read the background colour when they are inserted, but existing ones have to be
  // told about a change.
  for (DataGraphLabel* label : collectLabels()) label->setBackgroundColor(color);
  legend_->giveLegendBackground(color);
  DisplayPane::setBackgroundColor(color);
}

bool DataGraph_Display::validateAction(std::string_view selector) const {
  // Only deleting and peak labelling depend on the state of the pane. Other selectors count as
  // valid here, without a question to the base class.
  if (selector == deleteSelectedGraphSelector) return manager_.selectedGraphObject() != nullptr;
  // Peak labelling needs a selected graph and at least one band. With bands but no graph,
  // labelSelectedPeaks() would clear the bands and add no label.
  if (selector == labelSelectedPeaksSelector)
    return manager_.selectedGraphObject() != nullptr && viewOfSelection_ != nullptr && !viewOfSelection_->drawElements().empty();
  return true;
}

// ---- Drops

bool DataGraph_Display::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

DragInfo DataGraph_Display::withSourceManager(QDropEvent& event) {
  DragInfo info = dragInfoFromDropEvent(event, *this);
  // The cast gives null if the drag did not start in a display pane, and the source manager is
  // then left as dragInfoFromDropEvent() set it.
  if (auto* sourcePane = dynamic_cast<DisplayPane*>(info.sourcePane.data())) info.sourceManager = sourcePane->displayManager();
  return info;
}

void DataGraph_Display::dragEnterEvent(QDragEnterEvent* event) {
  if (drops_->draggingEntered(withSourceManager(*event)) == DragOperation::copy) {
    // The action is set explicitly because the source may propose another one, such as a move. Qt
    // reports the accepted action back to the source.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DataGraph_Display::dragMoveEvent(QDragMoveEvent* event) {
  // The full decision is made when the drag enters. While it moves, only the data type is checked,
  // which keeps this frequent event cheap.
  if (DataGraphDisplayDrops::acceptedDragType(event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DataGraph_Display::dragLeaveEvent(QDragLeaveEvent* event) {
  // A drag that leaves brings no drop, so a popover still open has to be closed here.
  closePopover();
  DisplayPane::dragLeaveEvent(event);
}

void DataGraph_Display::dropEvent(QDropEvent* event) {
  // The event is accepted only after the operation has succeeded. Ignoring it tells the source
  // that nothing was taken over.
  if (performDragOperation(withSourceManager(*event))) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace tessivane
