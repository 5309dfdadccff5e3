/*
 * Lays out the map pane and routes its input. Map, selections and info labels sit in one region
 * widget, with the axes beside it and a front layer over the whole pane. Presses in the region
 * become gestures, wheel turns slide the finished picture until the wheel rests and only then
 * redraw, and commands arrive as selector strings. Most of the work is passed on to helper objects
 * made in the constructor, while the manager holds the displayed range that layout and panning
 * read.
 */
#include "tessivane/displays/chromatogram/Map_Display.h"

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/chromatogram/ChromatogramRunCommands.h"
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapDisplayDrops.h"
#include "tessivane/displays/chromatogram/MapDisplayExports.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapDisplayMarkerClicks.h"
#include "tessivane/displays/chromatogram/MapDisplayMeasuring.h"
#include "tessivane/displays/chromatogram/MapDisplayNewPanes.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/chromatogram/MapDisplaySheets.h"
#include "tessivane/displays/chromatogram/MapDisplayWalking.h"
#include "tessivane/displays/chromatogram/MapDisplayZoomSteps.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapMeasuringGesture.h"
#include "tessivane/displays/chromatogram/MapSelectionGesture.h"
#include "tessivane/displays/chromatogram/MapZoomGesture.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapMouseDispatch.h"
#include "tessivane/displays/chromatogram/rules/MapPaneLayout.h"
#include "tessivane/displays/common/RunExportSheets.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneModifierKeys.h"
#include "tessivane/displays/framework/PressWaitGesture.h"
#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

namespace ids = TouchBarIdentifiers;

namespace {

// The title line's point size when the user has set no label font size.
constexpr double defaultTitleFontSize = 9.0;

// An axis starts with this label size until it has been drawn once.
constexpr Size undrawnLabelSize{35.0, 14.0};

// The starting size doubles as the mark of an undrawn axis, so such an axis is drawn first and its
// size read afterwards. Without this the first layout would reserve room for the placeholder of 35
// by 14 and not for the real labels.
LabelSize drawnLabelSize(Axis_DisplayManager& axis) {
  if (axis.maxLabelSize() == undrawnLabelSize) axis.drawAxis();
  const Size size = axis.maxLabelSize();
  return LabelSize{size.width, size.height};
}

// Position and size are rounded separately, so the right edge is the rounded x plus the rounded
// width: x 10.4 with width 20.4 gives 10 and 20, an edge at 30, though the exact edge is 30.8.
QRect widgetRect(const Rect& rect) {
  return QRect(static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)),
               static_cast<int>(std::lround(rect.width)), static_cast<int>(std::lround(rect.height)));
}

// Selectors are compared by their text. The context menu spells some of them out again as
// literals, so a changed spelling here has to be changed there as well.
constexpr std::string_view exportMZMLSelector = "exportChromatogramMZMLFile:";
constexpr std::string_view chromatogramPanelSelector = "displayChromatogramPanel:";
constexpr std::string_view fragmentChromatogramPanelSelector = "displayFragmentChromatogramPanel:";
constexpr std::string_view spectrumPanelSelector = "displaySpectrumPanel:";
constexpr std::string_view zoomPanelSelector = "zoomPanel:";
constexpr std::string_view saveSpectrumModelSelector = "saveSpectrumModel:";
constexpr std::string_view exportMGFSelector = "exportMascotMGFFile:";

}  // namespace

// The order matters in places: the selections must exist before they follow the map's transform,
// and the labels helper before the stored labels are inserted at the end. The map, info and axis
// views come from their managers and are only given a new parent here.
Map_Display::Map_Display(Map_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : manager_(manager), scheduler_(scheduler) {
  setAcceptDrops(true);
  // Map, selections and info labels are children of this widget, and Qt clips children to their
  // parent. That keeps them off the axes when the wheel slides them out of place.
  mapRegion_ = new QWidget(this);
  mapView_ = manager.mapView();
  mapView_->setParent(mapRegion_);
  mapView_->setIsMasterView(true);
  selectionView_ = new DrawContainer(mapRegion_);
  selectionView_->setHandleMouseDownEvent(false);
  selectionView_->hide();
  mapInfoView_ = manager.infoDisplayManager().view();
  mapInfoView_->setParent(mapRegion_);
  mapInfoView_->raise();
  coordinates_ = std::make_unique<MapDisplayCoordinates>(*this);
  selections_ = std::make_unique<MapDisplaySelections>(*this);
  selections_->followMapTransform();
  // Only notifications of this pane's own map view are observed, so another map's change of
  // coordinates does not move the selections here.
  mapTransformObservation_ = NotificationCenter::defaultCenter().addObserver(
      MapView::masterCoordinateSystemChanged, mapView_.data(),
      [this](const Notification&) { selections_->followMapTransform(); });
  manager.xAxisDisplayManager().view()->setParent(this);
  manager.yAxisDisplayManager().view()->setParent(this);
  titleStrip_ = new QLabel(this);
  frontView_ = new DrawContainer(this);
  frontView_->setHandleMouseDownEvent(false);
  frontView_->raise();
  gestureTracker().setScheduler(&scheduler);
  sheets_ = std::make_unique<MapDisplaySheets>(*this, manager);
  drops_ = std::make_unique<MapDisplayDrops>(*this, manager);
  labels_ = std::make_unique<MapDisplayLabels>(*this, manager);
  exports_ = std::make_unique<MapDisplayExports>(*this, manager);
  markerClicks_ = std::make_unique<MapDisplayMarkerClicks>(*this, manager);
  measuring_ = std::make_unique<MapDisplayMeasuring>(*this, manager);
  zoomSteps_ = std::make_unique<MapDisplayZoomSteps>(*this, manager);
  walking_ = std::make_unique<MapDisplayWalking>(*this, manager);
  newPanes_ = std::make_unique<MapDisplayNewPanes>(*this, manager);
  displayTitleOfContent();
  generateAssistantInfoText();
  labels_->insertLabels(manager.takeStoredLabels());
}

// Destroying the helpers held by unique_ptr needs their complete types, which the includes of this
// file supply.
Map_Display::~Map_Display() = default;

MapView* Map_Display::viewOfMap() const { return mapView_; }

DrawContainer* Map_Display::xAxisView() const {
  return manager_.xAxisDisplayManager().viewIfLoaded();
}
DrawContainer* Map_Display::yAxisView() const {
  return manager_.yAxisDisplayManager().viewIfLoaded();
}

QRect Map_Display::mapDisplayRegion() const {
  return mapRegion_->geometry();
}

// The title line is written in the label font of the user's "LabelFontSize" (9 when unset).
void Map_Display::displayTitleOfContent() {
  const double size = UserDefaults::standard().doubleForKey("LabelFontSize");
  QFont font = titleStrip_->font();
  // Any size that is not positive falls back too, because Qt requires a point size above zero: a
  // stored 12 is used, while 0 or -3 gives 9.
  font.setPointSizeF(size > 0.0 ? size : defaultTitleFontSize);
  titleStrip_->setFont(font);
  titleStrip_->setText(QString::fromUtf8("\u25b8 ") + QString::fromStdString(manager_.titleOfContent()));
}

std::vector<AssistantEntry> Map_Display::generateAssistantInfoText() {
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  const std::string control = ModifierMap::keyNameOfControl().toStdString();
  const std::string shift = "Shift";
  const std::string drag = "Click and drag mouse";
  // Builds the four arrow combinations for one key name, in the order up, down, right, left; the
  // name is repeated before each arrow.
  const auto arrows = [](const std::string& key) {
    return key + "+\u2191, " + key + "+\u2193, " + key + "+\u2192, " + key + "+\u2190";
  };
  const std::string shiftsZoomedMap = "Shifts a zoomed map into the chosen direction";
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  const std::vector<AssistantEntry> mapEntries{
      {"Map", drag, "Generates a selection area for peak labeling"},
      {"Map", shift + " " + drag, "Adds a selection area"},
      {"Map", option + " " + drag, "Zooms the map to the chosen region"},
      {"Map", option + "+" + shift + " " + drag, "Zooms the map while keeping the x/y ratio constant"},
      {"Map", "Double mouse click", "Restores the former view"},
      {"Map", option + "+" + command + " " + drag,
       "Generates a chromatogram from the chosen x-axis interval or\na spectrum from the chosen y-axis interval"},
      {"Map", option + "+" + command + " Click", "Generates a spectrum at the chosen time coordinate"},
      {"Map", command + " " + drag, "Measures within the map"},
      {"Map", "\u2191, \u2193", "Shifts the time point of a linked spectrum up resp. down."},
      {"Map", "\u2192, \u2190", "Shifts the m/z value of a linked chromatogram up resp. down."},
      {"Map", arrows(option), "Moves a zoomed map into the chosen direction"},
      {"Map", arrows(control), shiftsZoomedMap},
      {"Map", "Scroll wheel", shiftsZoomedMap},
      // The pinch of a touchpad, for a mouse.
      {"Map", command + " Scroll wheel", "Zooms the map about the pointer"},
      {"Map", "Click on an precursor ion selection marker", "Displays the fragment spectrum"},
      {"Map", "Click on an ion selection marker", "Displays the ion chromatogram"},
      {"Map", "Click on an peptide selection marker", "Displays the fragment spectrum linked to the sequence"},
      {"Staining Slider", "Click shift slider", "Sets the ion intensity for the maximum staining level"},
      {"Staining Slider", option + " Click shift slider", "Sets the ion intensity for the minimum staining level"},
      {"Staining Slider Fields", "Fill in an ion intensity in the form 1e6 (= 1 000 000)",
       "Sets the range of the staining slider"},
      {"Label", option + " click and drag", "Allows to drop the label into an ion group"},
  };
  // The entries common to all panes come first and the map's follow. The full list is both stored
  // in the pane and returned, so the constructor can ignore the result.
  entries.insert(entries.end(), mapEntries.begin(), mapEntries.end());
  setAssistantInfo(entries);
  return entries;
}

// Puts the map's nine items ahead of those the base class made. Titles and selectors are parallel
// arrays, and the code below addresses items by index, so inserting or moving one means adjusting
// both arrays and every index after it.
void Map_Display::generateContextMenu() {
  DisplayPane::generateContextMenu();
  QMenu* menu = contextMenu();
  if (menu == nullptr) return;
  const char* titles[] = {"Zoom...",           "Full Range",  "Label Peaks",        "Remove Labels",
                          "Chromatogram...",   "Spectrum...", "Show Normalization", "Reset Norm-Protein",
                          "Export as mzML..."};
  // Remembered before anything is added, because the new items go in front of it. It is null for
  // an empty menu.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
  const std::string_view selectors[] = {"zoomPanel:",      "drawMap",           "labelSelectedPeaks:", "removeAllLabels:",
                                        "displayChromatogramPanel:", "displaySpectrumPanel:", "showNormalization:",
                                        "resetNormProtein:", "exportChromatogramMZMLFile:"};
  QList<QAction*> items;
  for (std::size_t index = 0; index < std::size(titles); ++index) {
    auto* item = new QAction(QString::fromUtf8(titles[index]), menu);
    setSentAction(*item, selectors[index]);
    // Items start disabled, and each is enabled below only under its own condition, so a newly
    // added one stays grey until it gets a rule of its own.
    item->setEnabled(false);
    items.push_back(item);
  }
  items[1]->setEnabled(true);
  QObject::connect(items[1], &QAction::triggered, this, [manager = QPointer<Map_DisplayManager>(&manager_)] {
    if (manager != nullptr) manager->drawMap();
  });
  // The three sheets.
  const std::pair<qsizetype, std::string_view> sheetItems[] = {
      {0, "zoomPanel:"}, {4, "displayChromatogramPanel:"}, {5, "displaySpectrumPanel:"}};
  // The captured selector is a view of a string literal, which lives as long as the program, so it
  // remains valid when the item is triggered long after this loop.
  for (const auto& [index, selector] : sheetItems) {
    items[index]->setEnabled(true);
    QObject::connect(items[index], &QAction::triggered, this, [self = QPointer<Map_Display>(this), selector] {
      if (self != nullptr) self->performAction(selector, nullptr);
    });
  }
  // The state is taken when the menu is generated: labelling needs at least one drawn selection
  // element, and removing needs at least one label.
  items[2]->setEnabled(!selectionView_->drawElements().empty());
  QObject::connect(items[2], &QAction::triggered, this, [this] { labels_->labelSelectedPeaks(); });
  items[3]->setEnabled(!labels_->all().empty());
  QObject::connect(items[3], &QAction::triggered, this, [this] { labels_->removeAllLabels(); });
  connectRunCommandItems(*menu, items[6], items[7]);
  // The run's mzML file, through the application's export and its save panel.
  items[8]->setEnabled(manager_.chromatogram() != nullptr && manager_.environment().exportActions != nullptr);
  QObject::connect(items[8], &QAction::triggered, this, [this] { exports_->exportChromatogramMZMLFile(); });
  // With a null position Qt appends the actions, which covers an empty base menu. The separator is
  // added only when there are base items to set apart.
  menu->insertActions(first, items);
  if (first != nullptr) menu->insertSeparator(first);
}

void Map_Display::contextMenuEvent(QContextMenuEvent* event) {
  // Both the event position and the region are in the pane's widget coordinates. Outside the map
  // the event is ignored, so Qt offers it to the parent widget and no map menu opens over the axes
  // or the title.
  if (!rectContainsPoint(mapRegionRect(), Point{static_cast<double>(event->pos().x()), static_cast<double>(event->pos().y())})) {
    event->ignore();
    return;
  }
  DisplayPane::contextMenuEvent(event);
}

void Map_Display::resizeEvent(QResizeEvent* event) {
  DisplayPane::resizeEvent(event);
  layoutMapPane();
  // The info labels are drawn after the layout, because only then does their view have its new
  // size.
  manager_.infoDisplayManager().drawInfoLabels();
}

// The axis labels are measured first, since their sizes decide how much room the axes take from
// the map. Then the views are placed, the axes are zoomed to the displayed range, axes whose label
// count no longer fits are redrawn, and the labels are moved last, when all geometry is settled.
void Map_Display::layoutMapPane() {
  Axis_DisplayManager& xAxis = manager_.xAxisDisplayManager();
  Axis_DisplayManager& yAxis = manager_.yAxisDisplayManager();
  const LabelSize xLabels = drawnLabelSize(xAxis);
  const LabelSize yLabels = drawnLabelSize(yAxis);
  const MapPaneFrames frames =
      mapPaneFrames(width(), height(), yAxisWidthForLabels(yLabels), xAxisHeightForLabels(xLabels));

  mapRegion_->setGeometry(widgetRect(frames.map));
  // During a wheel pan these three views are shifted away from the origin. Setting their geometry
  // now would make the picture jump back under the user's hand, so they are left alone until the
  // pan has ended.
  if (!wheelPan_) {
    mapView_->setGeometry(0, 0, mapRegion_->width(), mapRegion_->height());
    mapInfoView_->setGeometry(mapView_->geometry());
    selectionView_->setGeometry(mapView_->geometry());
  }
  // The front layer spans the whole pane, not just the map region, and is raised again so that it
  // stays above its siblings.
  frontView_->setGeometry(rect());
  frontView_->raise();
  selections_->followMapTransform();
  // The strip keeps its top and grows to the text's height, so that no descender is cut.
  QRect title = widgetRect(frames.titleStrip);
  title.setHeight(std::max(title.height(), titleStrip_->sizeHint().height()));
  titleStrip_->setGeometry(title);
  titleStrip_->setVisible(!titleStripHidden(frames.map.height, titleStrip_->sizeHint().width(), width()));
  xAxis.view()->setGeometry(widgetRect(frames.xAxis));
  yAxis.view()->setGeometry(widgetRect(frames.yAxis));

  // A zero rectangle means that no range has been shown yet. The map is then drawn first and the
  // range read again, because both axes are zoomed to it below.
  Rect shown = manager_.displayedDataBounds();
  if (isZeroRect(shown)) {
    manager_.drawMap();
    shown = manager_.displayedDataBounds();
  }
  // Each axis view lines up with the map: along x from the map's left edge, along y (view
  // coordinates, y up) from the map's lower edge.
  xAxis.view()->zoomXAxisToDataBounds(shown, Rect{frames.map.x - frames.xAxis.x, 0.0, frames.map.width, 0.0});
  // Widget coordinates grow downwards but the axis view's grow upwards, so the offset is measured
  // between the lower edges. If the axis frame ends at 300 and the map at 270, the map's bottom
  // lies 30 above the bottom of the axis view.
  const double mapBottomInYAxis = frames.yAxis.maxY() - frames.map.maxY();
  yAxis.view()->zoomYAxisToDataBounds(shown, Rect{0.0, mapBottomInYAxis, 0.0, frames.map.height});
  // Besides the band of label counts, an axis drawn while its view had another size (before the
  // pane was laid out) is drawn again once other labels fit.
  if (axisLabelsNeedRedraw(fittingLabelCount(frames.map.width, xLabelSpacing(xLabels)), xAxis.maximumNumberOfLabels()) ||
      xAxis.labelsFittingView() != xAxis.maximumNumberOfLabels())
    xAxis.drawAxis();
  if (axisLabelsNeedRedraw(fittingLabelCount(frames.map.height, yLabelSpacing), yAxis.maximumNumberOfLabels()) ||
      yAxis.labelsFittingView() != yAxis.maximumNumberOfLabels())
    yAxis.drawAxis();
  labels_->moveLabelsToLocations();
}

// Returning false reports a press outside the map region as not handled; inside it, the press
// counts as taken whatever action it leads to.
bool Map_Display::mouseDown(const GestureEvent& press) {
  if (!rectContainsPoint(mapRegionRect(), Point{press.position.x(), press.position.y()})) return false;
  actionMouseDownInMapRegion(press);
  return true;
}

// Looks for at least one link of a kind that puts markers on the map. A kind may be present with
// an empty list, which does not count. The answer decides whether a plain press must first wait
// for a possible marker click.
bool Map_Display::mapShowsMarkers() const {
  constexpr LinkKind markerKinds[] = {LinkKind::PrecursorMap, LinkKind::DatabaseSearchMap, LinkKind::IonGroupMap,
                                      LinkKind::MarkerMap};
  const ViewLinks& links = manager_.viewLinks();
  for (const LinkKind kind : markerKinds) {
    const auto found = links.find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    if (found != links.end() && !found->second.empty()) return true;
  }
  return false;
}

// The click count, the modifier keys and the presence of markers choose one action. A double click
// acts at once, while the other cases build a gesture that the tracker then feeds with the
// following events.
void Map_Display::actionMouseDownInMapRegion(const GestureEvent& press) {
  const MapPressKeys keys{.option = press.modifiers.option, .command = press.modifiers.command, .shift = press.modifiers.shift};
  switch (chooseMapMouseAction(press.clickCount, keys, mapShowsMarkers())) {
    case MapMouseAction::restoreFormerView:
      actionMouseDownInMapRegion_DoubleClick(press);
      return;
    case MapMouseAction::zoomKeepingProportions:
      trackInMapRegion(actionMouseDownInMapRegion_AltShift(press), press);
      return;
    case MapMouseAction::chromatogramOrSpectrum:
      trackInMapRegion(actionMouseDownInMapRegion_AltCmd(press), press);
      return;
    case MapMouseAction::zoom:
      trackInMapRegion(actionMouseDownInMapRegion_Alt(press), press);
      return;
    case MapMouseAction::measure:
      trackInMapRegion(actionMouseDownInMapRegion_Cmd(press), press);
      return;
    case MapMouseAction::awaitMarkerClick:
      // The first callback treats the press as a click on a marker, the second supplies the
      // selection gesture that a map without markers starts directly. Both capture the press by
      // value, since they are stored in the gesture and can run after this reference has gone.
      trackInMapRegion(std::make_unique<PressWaitGesture>(
                           markerClickWaitSeconds, [this, press] { actionClickInMapRegionWithIonsDisplayed(press); },
                           [this, press] { return actionMouseDownInMapRegion_(press); }),
                       press);
      return;
    case MapMouseAction::selectArea:
      trackInMapRegion(actionMouseDownInMapRegion_(press), press);
      return;
  }
}

void Map_Display::trackInMapRegion(std::unique_ptr<Gesture> gesture, const GestureEvent& press) {
  // A null gesture starts nothing. The tracker also receives the map region as it is at the press.
  if (gesture != nullptr) gestureTracker().begin(std::move(gesture), press, mapRegionRect());
}

Rect Map_Display::mapRegionRect() const {
  const QRect region = mapDisplayRegion();
  // Width and height are copied instead of the far corner, because QRect counts its last pixel: x
  // 10 with width 100 has right() 109, while the rectangle built here ends at 110.
  return Rect{static_cast<double>(region.x()), static_cast<double>(region.y()), static_cast<double>(region.width()),
              static_cast<double>(region.height())};
}

std::unique_ptr<Gesture> Map_Display::actionMouseDownInMapRegion_(const GestureEvent& /*press*/) {
  return std::make_unique<MapSelectionGesture>(*this);
}

std::unique_ptr<Gesture> Map_Display::actionMouseDownInMapRegion_Alt(const GestureEvent& /*press*/) {
  return std::make_unique<MapZoomGesture>(*this, MapZoomGesture::Shape::dragged);
}

std::unique_ptr<Gesture> Map_Display::actionMouseDownInMapRegion_AltShift(const GestureEvent& /*press*/) {
  return std::make_unique<MapZoomGesture>(*this, MapZoomGesture::Shape::mapProportions);
}

std::unique_ptr<Gesture> Map_Display::actionMouseDownInMapRegion_Cmd(const GestureEvent& /*press*/) {
  return std::make_unique<MapMeasuringGesture>(*this);
}

std::unique_ptr<Gesture> Map_Display::actionMouseDownInMapRegion_AltCmd(const GestureEvent& /*press*/) {
  return walking_->rangeLineGesture();
}

void Map_Display::actionMouseDownInMapRegion_DoubleClick(const GestureEvent& /*press*/) { zoomSteps_->restoreFormerView(); }

// ---- Keys

void Map_Display::keyPressEvent(QKeyEvent* event) {
  // Modifier keys are offered to the gesture tracking first, then the walking helper may take the
  // key, and only what both decline reaches the base class.
  const auto flagsChanged = [this](LogicalModifiers keys, QPointF at) { walking_->flagsChanged(keys, at); };
  if (!takeModifierKeyPress(gestureTracker(), *this, *event, flagsChanged) && !walking_->keyDown(*event))
    DisplayPane::keyPressEvent(event);
}

void Map_Display::keyReleaseEvent(QKeyEvent* event) {
  // A release has no walking step: what the modifier handling does not take goes straight to the
  // base class.
  const auto flagsChanged = [this](LogicalModifiers keys, QPointF at) { walking_->flagsChanged(keys, at); };
  if (!takeModifierKeyRelease(gestureTracker(), *this, *event, flagsChanged)) DisplayPane::keyReleaseEvent(event);
}

// ---- The wheel

void Map_Display::wheelEvent(QWheelEvent* event) {
  const bool inMap = mapDisplayRegion().contains(event->position().toPoint());
  // Panning by sliding is used only at a pane magnification of exactly 1 and with the pointer over
  // the map. Otherwise the base class handles the wheel.
  if (paneMagnification().factor() != 1.0 || !inMap) {
    DisplayPane::wheelEvent(event);
    return;
  }
  // The first turn of the wheel opens a pan from the range and region size of that moment. Later
  // turns add to the same pan, so the range is not read again until the wheel has rested. The new
  // generation number sets this pan's rest checks apart from those of earlier ones.
  if (!wheelPan_) {
    wheelPan_.emplace(manager_.displayedDataBounds(), mapRegion_->width(), mapRegion_->height(), 0.0);
    ++panGeneration_;
    scheduleWheelRestCheck();
  }
  const QPointF delta = wheelDeltaInPoints(*event);
  const std::optional<Point> slide =
      wheelPan_->wheel(delta.x(), delta.y(), ModifierMap::fromQt(event->modifiers()).shift);
  // Only the finished picture moves here, with the info labels and selections shifted by the same
  // amount so that they stay aligned. No map data is drawn until the rest check ends the pan.
  // Without a slide the views stay where they are.
  if (slide) {
    const QPoint to(static_cast<int>(std::lround(slide->x)), static_cast<int>(std::lround(slide->y)));
    mapView_->move(to);
    mapInfoView_->move(to);
    selectionView_->move(to);
  }
  event->accept();
}

void Map_Display::scheduleWheelRestCheck() {
  const auto period = std::chrono::duration<double>(wheelRestPeriodSeconds);
  // The scheduler is given whole nanoseconds, so the period in seconds is converted; 0.25 s, for
  // instance, would become 250000000 ns.
  scheduler_.scheduleAfter(std::chrono::duration_cast<std::chrono::nanoseconds>(period),
                           [pane = QPointer<Map_Display>(this), generation = panGeneration_] {
                             // The pane may be gone or a newer pan running when the check fires. A
                             // check scheduled under generation 4 does nothing once the pane has
                             // reached generation 5, so two chains of checks never drive one pan.
                             if (pane && generation == pane->panGeneration_) pane->checkWheelRest();
                           });
}

// Polls until the wheel rests: as long as the pan reports no final range, the check schedules
// itself again. Once there is one, the pan ends and the map is drawn over that range.
void Map_Display::checkWheelRest() {
  if (!wheelPan_) return;
  const std::optional<Rect> rested = wheelPan_->tick();
  if (!rested) {
    scheduleWheelRestCheck();
    return;
  }
  // The pan is cleared before the views return to the origin and the map is drawn, so that a
  // layout from here on places the three views again. The final range is a copy and outlives the
  // cleared pan.
  wheelPan_.reset();
  mapView_->move(0, 0);
  mapInfoView_->move(0, 0);
  selectionView_->move(0, 0);
  manager_.drawMapFromXToXFromYToY(rested->x, rested->maxX(), rested->y, rested->maxY());
}

void Map_Display::actionClickInMapRegionWithIonsDisplayed(const GestureEvent& press) { markerClicks_->click(press); }

// ---- Drops

bool Map_Display::event(QEvent* event) {
  // Drag events are tried first, and whatever the routing does not handle goes on to the base
  // class. The drop itself passes through the pane's own performDragOperation, so calling that
  // method directly has the same effect as a drop.
  const bool handled = routePaneDragEvent(
      *event, *this,
      PaneDropHandlers{
          .offersPaneType = [](const DragInfo& info) { return MapDisplayDrops::offersDrop(info); },
          .draggingEntered = [this](const DragInfo& info) { return drops_->draggingEntered(info); },
          .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
          .concludeDragOperation = [this](const DragInfo& info) { drops_->concludeDragOperation(info); },
      });
  return handled || DisplayPane::event(event);
}

bool Map_Display::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

// ---- The staining slider on the strip and the zoom steps

std::optional<TouchBarItem> Map_Display::touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) {
  // The staining item takes two steps: its identifier is appended to the group the base class
  // builds, and the item itself is made when that identifier is asked for. If the base class
  // returns no group, nothing is appended.
  if (identifier == ids::displayPaneGroup) {
    std::optional<TouchBarItem> group = DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
    static constexpr std::string_view own[] = {ids::stainingLevel};
    if (group) appendOwnItems(*group, own);
    return group;
  }
  if (identifier == ids::stainingLevel) return zoomSteps_->stainingLevelItem();
  return DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
}

void Map_Display::zoomXIn(QObject* /*sender*/) { zoomSteps_->zoomXIn(); }

void Map_Display::zoomXOut(QObject* /*sender*/) { zoomSteps_->zoomXOut(); }

void Map_Display::pinch(PinchPhase phase, double delta, QPointF widgetPosition) { zoomSteps_->pinch(phase, delta, widgetPosition); }

// ---- The actions the pane answers

void Map_Display::showAlertOnWindow(const QString& message, const QString& informative, bool critical) {
  RunExportSheets::showAlert(window(), message, informative, critical);
}

// Has to name the same selectors as the chain in performAction; one added to only one of the two
// would be either refused though it works or accepted and passed on to the base class.
bool Map_Display::respondsToAction(std::string_view selector) const {
  return selector == exportMZMLSelector || selector == saveSpectrumModelSelector || selector == exportMGFSelector ||
         selector == chromatogramPanelSelector || selector == fragmentChromatogramPanelSelector ||
         selector == spectrumPanelSelector || selector == zoomPanelSelector ||
         selector == changeStainingLevelSelector || ChromatogramRunCommands::isRunCommand(selector, true) ||
         DisplayPane::respondsToAction(selector);
}

void Map_Display::performAction(std::string_view selector, QObject* sender) {
  // The flag tells the shared chromatogram sheet whether it is opened for fragments. Selectors
  // that match no branch end in the base class.
  if (selector == chromatogramPanelSelector) sheets_->displayChromatogramPanel(false);
  else if (selector == fragmentChromatogramPanelSelector) sheets_->displayChromatogramPanel(true);
  else if (selector == spectrumPanelSelector) sheets_->displaySpectrumPanel();
  else if (selector == zoomPanelSelector) sheets_->zoomPanel();
  else if (selector == exportMZMLSelector) exports_->exportChromatogramMZMLFile();
  else if (selector == saveSpectrumModelSelector) exports_->saveSpectrumModel();
  else if (selector == exportMGFSelector) exports_->exportMascotMGFFile();
  else if (selector == changeStainingLevelSelector) zoomSteps_->changeStainingLevel(sender);
  else if (ChromatogramRunCommands::isRunCommand(selector, true)) ChromatogramRunCommands(*this, manager_.chromatogram()).perform(selector);
  else DisplayPane::performAction(selector, sender);
}

bool Map_Display::validateAction(std::string_view selector) const {
  // A run command must be enabled for the current run and also pass the base class check, while
  // other selectors face only the latter. The cast is needed because the command object takes a
  // non-const pane, even for a mere query.
  if (ChromatogramRunCommands::isRunCommand(selector, true) &&
      !ChromatogramRunCommands(*const_cast<Map_Display*>(this), manager_.chromatogram()).isEnabled(selector))
    return false;
  return DisplayPane::validateAction(selector);
}

void Map_Display::connectRunCommandItems(QMenu& menu, QAction* showNormalization, QAction* resetNormProtein) {
  const std::pair<QAction*, std::string_view> items[] = {
      {showNormalization, ChromatogramRunCommands::showNormalizationSelector},
      {resetNormProtein, ChromatogramRunCommands::resetNormProteinSelector}};
  QPointer<Map_Display> self(this);
  for (const auto& entry : items) {
    const std::string_view selector = entry.second;
    // The command is validated once more when triggered, because the run's state may have changed
    // since the item was enabled.
    QObject::connect(entry.first, &QAction::triggered, this, [self, selector] {
      if (self != nullptr && self->validateAction(selector)) self->performAction(selector, nullptr);
    });
    entry.first->setEnabled(validateAction(selector));
  }
  // The menu can be shown long after it was generated, so both items get their enabled state
  // afresh each time it is about to open.
  QObject::connect(&menu, &QMenu::aboutToShow, this, [self, showNormalization, resetNormProtein] {
    if (self == nullptr) return;
    showNormalization->setEnabled(self->validateAction(ChromatogramRunCommands::showNormalizationSelector));
    resetNormProtein->setEnabled(self->validateAction(ChromatogramRunCommands::resetNormProteinSelector));
  });
}

}  // namespace tessivane
