#include "tessivane/displays/spectrum/Spectrum_Display.h"

#include <QtCore/QPointer>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <chrono>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "foundations/ProcessReportSink.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneModifierKeys.h"
#include "tessivane/displays/framework/SpectrumPanelOpener.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/SpectrumDisplayAccess.h"
#include "tessivane/displays/spectrum/SpectrumDisplayCopyLook.h"
#include "tessivane/displays/spectrum/SpectrumDisplayDrops.h"
#include "tessivane/displays/spectrum/SpectrumDisplayExports.h"
#include "tessivane/displays/spectrum/SpectrumDisplayFragments.h"
#include "tessivane/displays/spectrum/SpectrumDisplayIonChromatograms.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplayMeasuring.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/SpectrumDisplayPinch.h"
#include "tessivane/displays/spectrum/SpectrumDisplayProteinMasses.h"
#include "tessivane/displays/spectrum/SpectrumDisplayScripts.h"
#include "tessivane/displays/spectrum/SpectrumDisplayScrolling.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWalking.h"
#include "tessivane/displays/spectrum/SpectrumDisplayZoomDrags.h"
#include "tessivane/displays/spectrum/SpectrumDisplayZoomSteps.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumCommandEnabling.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

namespace Dispatch = SpectrumInputDispatch;
namespace Layout = SpectrumPaneLayout;
namespace ids = TouchBarIdentifiers;

namespace {

constexpr double defaultTitleFontSize = 9.0;

// The largest label of an axis, drawn first when it has never been drawn.
Size drawnLabelSize(Axis_DisplayManager& axis) {
  if (Layout::isUndrawnAxisLabelSize(axis.maxLabelSize())) axis.drawAxis();
  return axis.maxLabelSize();
}

std::chrono::nanoseconds delayOf(double seconds) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

// A layer the pane stacks: transparent to the mouse, so that presses reach the pane.
DrawContainer* stackedLayer(DrawContainer* layer, QWidget* pane) {
  layer->setParent(pane);
  layer->setHandleMouseDownEvent(false);
  layer->raise();
  layer->show();
  return layer;
}

// The manager at the other end of the first link of kind, or none.
DisplayPane_DisplayManager* partnerOfFirstLink(DisplayPane_DisplayManager& manager, LinkKind kind) {
  const ViewLinks& links = manager.viewLinks();
  const auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
  if (found == links.end() || found->second.empty()) return nullptr;
  const Link& link = *found->second.front();
  return link.sourceOfLinkManager() == &manager ? link.targetOfLinkManager() : link.sourceOfLinkManager();
}


Dispatch::Keys keysOf(LogicalModifiers modifiers) {
  return Dispatch::Keys{.command = modifiers.command, .option = modifiers.option, .control = modifiers.control, .shift = modifiers.shift};
}

Dispatch::ArrowKey arrowKeyOf(int key) {
  if (key == Qt::Key_Left) return Dispatch::ArrowKey::left;
  if (key == Qt::Key_Right) return Dispatch::ArrowKey::right;
  return Dispatch::ArrowKey::other;
}

constexpr const char* commandSelectorProperty = sentActionProperty;
constexpr std::string_view fullRangeSelector = "drawSpectrum";
constexpr std::string_view selectAllSelector = "selectAll:";
constexpr std::string_view createSubviewSelector = "createSubviewFromSelection:";
constexpr std::string_view createDataDisplaySelector = "createDataDisplayFromSelection:";
constexpr std::string_view smoothSpectrumSelector = "smoothSpectrum:";
constexpr std::string_view exportMZMLSelector = "exportChromatogramMZMLFile:";
constexpr std::string_view chromatogramPanelSelector = "displayChromatogramPanel:";
constexpr std::string_view fragmentChromatogramPanelSelector = "displayFragmentChromatogramPanel:";
constexpr std::string_view spectrumPanelSelector = "displaySpectrumPanel:";
constexpr std::string_view zoomPanelSelector = "zoomPanel:";
constexpr std::string_view selectScalePanelSelector = "selectScalePanel:";
constexpr std::string_view labelSelectedPeaksSelector = "labelSelectedPeaks:";
constexpr std::string_view removeAllLabelsSelector = "removeAllLabels:";
constexpr std::string_view correspondingFragmentSpectrumSelector = "displayCorrespondingFragmentSpectrum:";
constexpr std::string_view selectedPrecursorFragmentSpectrumSelector = "displayFragmentSpectrumForSelectedPrecursor:";

// The protein mass, export, centroiding and ion chromatogram commands, each with what it does.
struct PaneCommand {
  std::string_view selector;
  void (*perform)(Spectrum_Display& pane);
};
constexpr PaneCommand spectrumCommands[] = {
    {"calculateProteinMass:", [](Spectrum_Display& pane) { pane.proteinMasses().calculateProteinMass(); }},
    {"defineProjectedProteinMass:", [](Spectrum_Display& pane) { pane.proteinMasses().defineProjectedProteinMass(); }},
    {"deleteProjectedProteinMasses:", [](Spectrum_Display& pane) { pane.proteinMasses().deleteProjectedProteinMasses(); }},
    {"defineProteinMassReconstruction:", [](Spectrum_Display& pane) { pane.proteinMasses().defineProteinMassReconstruction(); }},
    {"stopReconstruction:", [](Spectrum_Display& pane) { pane.proteinMasses().stopReconstruction(); }},
    {"resetNormProtein:", [](Spectrum_Display& pane) { pane.proteinMasses().resetNormProtein(); }},
    {"centroidSpectrum:", [](Spectrum_Display& pane) { pane.exports().centroidSpectrum(); }},
    {"saveSpectrum:", [](Spectrum_Display& pane) { pane.exports().saveSpectrum(); }},
    {"saveSpectrumModel:", [](Spectrum_Display& pane) { pane.exports().saveSpectrumModel(); }},
    {"exportMascotMGFFile:", [](Spectrum_Display& pane) { pane.exports().exportMascotMGFFile(); }},
    {Spectrum_Display::multipleIonChromatogramSelector, [](Spectrum_Display& pane) { pane.multipleIonChromatogram(); }},
};

const PaneCommand* spectrumCommand(std::string_view selector) {
  for (const PaneCommand& command : spectrumCommands)
    if (command.selector == selector) return &command;
  return nullptr;
}

bool isOwnCommand(std::string_view selector) {
  for (std::string_view own : {fullRangeSelector, selectAllSelector, createSubviewSelector, createDataDisplaySelector, smoothSpectrumSelector,
                               Spectrum_Display::calibrateSpectrumSelector, exportMZMLSelector, chromatogramPanelSelector,
                               fragmentChromatogramPanelSelector, spectrumPanelSelector, zoomPanelSelector,
                               selectScalePanelSelector, labelSelectedPeaksSelector, removeAllLabelsSelector,
                               correspondingFragmentSpectrumSelector, selectedPrecursorFragmentSpectrumSelector,
                               Spectrum_Display::shiftXSelector})
    if (own == selector) return true;
  return spectrumCommand(selector) != nullptr;
}

struct MenuItem {
  const char* title;
  std::string_view selector;
};

// The pane's own part of its context menu; the base's items follow.
constexpr MenuItem spectrumMenuItems[] = {
    {"Full Range", fullRangeSelector},
    {"Label Peaks", "labelSelectedPeaks:"},
    {"Remove Labels", "removeAllLabels:"},
    {"Actual Frag. Spec.", correspondingFragmentSpectrumSelector},
    {"Chromatogram...", chromatogramPanelSelector},
};

// The commands of the View menu's spectrum submenu, in groups.
struct ViewMenuItem {
  const char* title;
  std::string_view selector;
  bool startsGroup;
};
constexpr ViewMenuItem viewMenuItems[] = {
    {"Zoom...", zoomPanelSelector, false},
    {"Select and Scale...", selectScalePanelSelector, false},
    {"Smooth Spectrum", smoothSpectrumSelector, true},
    {"Calibrate Spectrum...", Spectrum_Display::calibrateSpectrumSelector, false},
    {"Centroid Spectrum", "centroidSpectrum:", false},
    {"Chromatogram...", chromatogramPanelSelector, true},
    {"Spectrum...", spectrumPanelSelector, false},
    {"Actual Frag. Spec.", correspondingFragmentSpectrumSelector, false},
    {"Frag. Spec. of Selected Precursor", selectedPrecursorFragmentSpectrumSelector, false},
    {"Subview of Selection", createSubviewSelector, true},
    {"Data Table of Selections", createDataDisplaySelector, false},
    {"Multiple Ion Chromatogram", Spectrum_Display::multipleIonChromatogramSelector, false},
    {"Calculate Protein Mass", "calculateProteinMass:", true},
    {"Project Protein Mass...", "defineProjectedProteinMass:", false},
    {"Delete Projected Protein Masses", "deleteProjectedProteinMasses:", false},
    {"Reconstruct Protein Spectrum...", "defineProteinMassReconstruction:", false},
    {"Stop Reconstruction", "stopReconstruction:", false},
    {"Reset Normalisation Protein", "resetNormProtein:", false},
    {"Export Spectrum as Text...", "saveSpectrum:", true},
    {"Save Spectrum Description...", "saveSpectrumModel:", false},
    {"Export Fragment Spectra as MGF...", "exportMascotMGFFile:", false},
    {"Export Chromatogram as mzML...", exportMZMLSelector, false},
};

// The selector of an item: the pane's own, or one of the base's.
std::string selectorOfItem(const QAction* action) {
  for (const char* property : {commandSelectorProperty, "selector"})
    if (const QVariant selector = action->property(property); selector.isValid()) return selector.toByteArray().toStdString();
  return {};
}

}  // namespace

Spectrum_Display::Spectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : manager_(manager), scheduler_(scheduler) {
  setFocusPolicy(Qt::ClickFocus);
  setAcceptDrops(true);
  gestureTracker().setScheduler(&scheduler);
  stackLayers();
  selections_ = std::make_unique<SpectrumDisplaySelections>(*this, manager, *selectionView_);
  labels_ = std::make_unique<SpectrumDisplayLabels>(*this, manager, *selections_);
  overlays_ = std::make_unique<SpectrumDisplayOverlays>(*this, manager, *frontView_);
  measuring_ = std::make_unique<SpectrumDisplayMeasuring>(*this, *frontView_);
  sums_ = std::make_unique<SpectrumDisplaySums>(*this, manager, *frontView_);
  drops_ = std::make_unique<SpectrumDisplayDrops>(*this, manager);
  proteinMasses_ = std::make_unique<SpectrumDisplayProteinMasses>(*this, manager, *selections_);
  fragments_ = std::make_unique<SpectrumDisplayFragments>(*this, manager, *selections_);
  ionChromatograms_ = std::make_unique<SpectrumDisplayIonChromatograms>(*this, manager, *selectionView_);
  scrolling_ = std::make_unique<SpectrumDisplayScrolling>(*this, manager, scheduler);
  pinch_ = std::make_unique<SpectrumDisplayPinch>(*this, manager);
  zoomSteps_ = std::make_unique<SpectrumDisplayZoomSteps>(*this, manager);
  zoomDrags_ = std::make_unique<SpectrumDisplayZoomDrags>(*this, manager, *frontView_);
  walking_ = std::make_unique<SpectrumDisplayWalking>(*this, manager);
  exports_ = std::make_unique<SpectrumDisplayExports>(*this, manager);
  sheets_ = std::make_unique<SpectrumDisplaySheets>(*this, manager);
  access_ = std::make_unique<SpectrumDisplayAccess>(*this, manager, *selections_);
  scripts_ = std::make_unique<SpectrumDisplayScripts>(manager, *selections_, *labels_);
  copyLook_ = std::make_unique<SpectrumDisplayCopyLook>(this, manager, *labels_, *selectionView_, *frontView_);
  if (SpectrumView* view = manager.spectrumView()) setObjectName(QStringLiteral("spectrumPane ") + QString::fromStdString(uriOfObject(*view)));
  setBackgroundColor(inactiveBackgroundColor());
  generateAssistantInfoText();
  paneControls().setToolTipForViewDisplacer(QStringLiteral("Mouse actions:\r  Drag: Moves/copies the view to another location\r  ") +
                             ModifierMap::keyNameOfOption() + QStringLiteral(" Drag: Copies spectrum and chromatogram"));
  paneControls().setToolTipForViewLinker(QStringLiteral("Dropping onto another spectrum links the x-axis,\r") + ModifierMap::keyNameOfOption() +
                          QStringLiteral(" Drag links the x-axis and the y-axis."));
  displayTitleOfContent();
  // Overlays restored with the pane lie over it in plain views: none is movable yet.
  for (const auto& overlay : manager_.overlays()) overlays_->addViewOfOverlay(*overlay);
  labels_->insertLabels(manager_.takeStoredLabels());
}

// The layers go with the pane; the manager makes new ones when it is shown again.
Spectrum_Display::~Spectrum_Display() = default;

// ---- Layers

// From the bottom: the pane's controls (the base's), the selection layer, the curve, the axes, the
// info layer, the title line and the front layer.
void Spectrum_Display::stackLayers() {
  selectionView_ = stackedLayer(manager_.spectrumSelectionView(), this);
  DrawContainer* curve = stackedLayer(manager_.graphView(), this);
  curve->setIsMasterView(true);
  stackedLayer(manager_.xAxisDisplayManager().view(), this);
  stackedLayer(manager_.yAxisDisplayManager().view(), this);
  stackedLayer(manager_.infoDisplayManager().view(), this);
  infoTextView_ = stackedLayer(new DrawContainer(), this);
  frontView_ = stackedLayer(new DrawContainer(), this);
}

DrawContainer* Spectrum_Display::viewOfSpectrum() const { return manager_.graphView(); }
DrawContainer* Spectrum_Display::viewOfXAxis() const { return manager_.xAxisDisplayManager().viewIfLoaded(); }
DrawContainer* Spectrum_Display::viewOfYAxis() const { return manager_.yAxisDisplayManager().viewIfLoaded(); }
DrawContainer* Spectrum_Display::viewOfSpectrumInfo() const { return manager_.infoDisplayManager().viewIfLoaded(); }

// ---- Layout

QRect Spectrum_Display::widgetRectOf(const Rect& paneRect) const {
  const double top = height() - paneRect.maxY();
  return QRect(static_cast<int>(std::lround(paneRect.x)), static_cast<int>(std::lround(top)),
               static_cast<int>(std::lround(paneRect.width)), static_cast<int>(std::lround(paneRect.height)));
}

Point Spectrum_Display::panePointOf(QPointF widgetPosition) const {
  return Point{widgetPosition.x(), height() - widgetPosition.y()};
}

Point Spectrum_Display::viewPointIn(const DrawContainer& container, QPointF widgetPosition) const {
  const QPointF point = container.viewPointFromWidget(container.mapFrom(this, widgetPosition));
  return Point{point.x(), point.y()};
}

Rect Spectrum_Display::convertRect(const Rect& rect, const DrawContainer& from, const DrawContainer& to) const {
  const QRectF inPane = from.widgetRectFromView(rect).translated(from.pos());
  return to.viewRectFromWidget(inPane.translated(-QPointF(to.pos())));
}

Rect Spectrum_Display::widgetRegion(const Rect& paneRegion) const {
  return Rect{paneRegion.x, height() - paneRegion.maxY(), paneRegion.width, paneRegion.height};
}

void Spectrum_Display::layoutSpectrumPane() {
  const Size yLabels = drawnLabelSize(manager_.yAxisDisplayManager());
  const Size xLabels = drawnLabelSize(manager_.xAxisDisplayManager());
  const Layout::Frames frames = Layout::framesForPane(Size{static_cast<double>(width()), static_cast<double>(height())},
                                                      Layout::yAxisWidth(yLabels), Layout::xAxisHeight(xLabels.height));
  placeLayers(frames);
  fitCurve(frames);
  followCurve(frames);
  overlays_->placeOverlayViewsAndControls();
  labels_->moveLabelsToLocations();
}

void Spectrum_Display::placeLayers(const Layout::Frames& frames) {
  // A collapsed curve keeps its frame, so that neither its transform nor its range change.
  if (!Layout::isCollapsed(frames.curve)) {
    viewOfSpectrum()->setGeometry(widgetRectOf(frames.curve));
    selectionView_->setGeometry(widgetRectOf(frames.curve));
    manager_.infoDisplayManager().view()->setGeometry(widgetRectOf(frames.infoLayer));
    for (DrawContainer* overlayCurve : overlays_->viewsOnPane()) overlayCurve->setGeometry(widgetRectOf(frames.curve));
  }
  manager_.xAxisDisplayManager().view()->setGeometry(widgetRectOf(frames.xAxis));
  manager_.yAxisDisplayManager().view()->setGeometry(widgetRectOf(frames.yAxis));
  const QRect title = widgetRectOf(frames.titleLine);
  infoTextView_->move(title.x(), title.y() + title.height() - infoTextView_->height());
  frontView_->setGeometry(widgetRectOf(frames.frontLayer));
}

void Spectrum_Display::fitCurve(const Layout::Frames& frames) {
  if (Layout::isCollapsed(frames.curve)) return;
  // A pane restored from its archive knows its range but has drawn nothing: it draws once it has
  // a frame, when its axes are measured against their views.
  if (isZeroRect(manager_.displayedDataBounds()))
    manager_.drawSpectrum();
  else if (manager_.drawObjects().empty())
    manager_.redrawSpectrum();
  const Rect shown = manager_.displayedDataBounds();
  if (!isZeroRect(shown)) viewOfSpectrum()->zoomToDataBounds(shown);
  spectrumRegion_ = frames.curve;
}

void Spectrum_Display::followCurve(const Layout::Frames& frames) {
  DrawContainer* curve = viewOfSpectrum();
  DrawContainer* info = manager_.infoDisplayManager().view();
  selectionView_->linkCoordinates(*curve);
  info->linkCoordinates(*curve);
  for (DrawContainer* overlayCurve : overlays_->viewsOnPane()) overlayCurve->linkCoordinates(*curve);
  if (!resizing_) manager_.infoDisplayManager().drawInfoLabels();

  const Rect curveFrame = spectrumRegion_;
  Axis_DisplayManager& xAxis = manager_.xAxisDisplayManager();
  Axis_DisplayManager& yAxis = manager_.yAxisDisplayManager();
  xAxisRegion_ = Layout::xAxisRegion(curveFrame, bounds(), frames.xAxis.height);
  yAxisRegion_ = Layout::yAxisRegion(curveFrame, bounds(), frames.yAxis.width);
  const Rect shown = manager_.displayedDataBounds();
  if (isZeroRect(shown) || isZeroRect(curveFrame)) return;
  xAxis.view()->zoomXAxisToDataBounds(shown, Rect{curveFrame.x - frames.xAxis.x, 0.0, curveFrame.width, 0.0});
  if (Layout::axisNeedsLayout(Layout::xAxisLabelRoom(curveFrame.width, xAxis.maxLabelSize().width), xAxis.maximumNumberOfLabels()))
    xAxis.drawAxis();
  yAxis.view()->zoomYAxisToDataBounds(shown, Rect{0.0, curveFrame.y - frames.yAxis.y, 0.0, curveFrame.height});
  if (Layout::axisNeedsLayout(Layout::yAxisLabelRoom(curveFrame.height), yAxis.maximumNumberOfLabels())) yAxis.drawAxis();
}

// ---- Resizing: the layers follow at once, the labels once resizing has rested

void Spectrum_Display::resizeEvent(QResizeEvent* event) {
  DisplayPane::resizeEvent(event);
  if (isVisible() && event->oldSize().isValid()) beginLiveResize();
  layoutSpectrumPane();
}

void Spectrum_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  layoutSpectrumPane();
  // A pane made after its window was restored takes its selections when it is first shown.
  if (restoredFromWindow_) return;
  restoredFromWindow_ = true;
  if (restoreFromWindowState(*this, *this)) selectionView_->update();
}

void Spectrum_Display::beginLiveResize() {
  ++resizeGeneration_;
  if (!resizing_) {
    resizing_ = true;
    manager_.infoDisplayManager().view()->hide();
    for (DrawContainer* overlayCurve : overlays_->viewsOnPane()) overlayCurve->hide();
  }
  scheduleResizeRestCheck();
}

void Spectrum_Display::scheduleResizeRestCheck() {
  scheduler_.scheduleAfter(delayOf(resizeRestSeconds), [pane = QPointer<Spectrum_Display>(this), generation = resizeGeneration_] {
    if (pane != nullptr && pane->resizing_ && generation == pane->resizeGeneration_) pane->endLiveResize();
  });
}

void Spectrum_Display::endLiveResize() {
  resizing_ = false;
  DrawContainer* info = manager_.infoDisplayManager().view();
  info->show();
  manager_.infoDisplayManager().drawInfoLabels();
  info->update();
  manager_.xAxisDisplayManager().drawAxis();
  manager_.xAxisDisplayManager().view()->update();
  overlays_->showAndRedrawViews();
}

// ---- Entering a window: the view entity takes the manager's collection a little later

bool Spectrum_Display::event(QEvent* event) {
  if (handlePaneDrag(event)) return true;
  if (event->type() == QEvent::ParentChange && parentWidget() != nullptr) scheduleDataCollection();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    DrawContainer* controls = paneControls().view();
    if (controls == nullptr || !controls->geometry().contains(help->pos())) {
      const QString tip = toolTipAt(help->pos());
      if (tip.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), tip, this);
      return true;
    }
  }
  return DisplayPane::event(event);
}

void Spectrum_Display::scheduleDataCollection() {
  scheduler_.scheduleAfter(delayOf(dataCollectionDelaySeconds), [pane = QPointer<Spectrum_Display>(this)] {
    if (pane == nullptr) return;
    DataCollection* collection = pane->manager_.dataCollection();
    SpectrumView* view = pane->manager_.spectrumView();
    if (collection != nullptr && view != nullptr) view->setDataCollection(collection);
  });
}

// ---- Title, assistant, tool tips, information

void Spectrum_Display::displayTitleOfContent() {
  const double size = UserDefaults::standard().doubleForKey("LabelFontSize");
  TextAttributes attributes;
  attributes.fontSize = size > 0.0 ? size : defaultTitleFontSize;
  auto title = std::make_shared<DrawElement>();
  title->setGraphic(AttributedText("\u25b8 " + manager_.titleOfContent(), attributes));
  title->setViewX(0.0);
  title->setViewY(0.0);
  title->setDrawView(infoTextView_);
  infoTextView_->setDrawElements({title});
  const Rect text = infoTextView_->boundsOfDrawElements();
  const QRect old = infoTextView_->geometry();
  const int textHeight = static_cast<int>(std::ceil(text.maxY()));
  infoTextView_->setGeometry(old.x(), old.y() + old.height() - textHeight, static_cast<int>(std::ceil(text.maxX())), textHeight);
  update(old.united(infoTextView_->geometry()));
}

std::vector<AssistantEntry> Spectrum_Display::generateAssistantInfoText() {
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  const std::string control = ModifierMap::keyNameOfControl().toStdString();
  const std::string shift = "Shift";
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  const std::vector<AssistantEntry> spectrumEntries{
      {"Spectrum", "Click-Drag mouse", "Defines a selection"},
      {"Spectrum", shift + " Click-Drag mouse", "Adds a new selection"},
      {"Spectrum", "Click-Hold mouse", "Deletes all selections"},
      {"Spectrum", option + " Drag mouse", "Zooms the spectrum"},
      {"Spectrum", "Double click", "Zooms to former view"},
      {"Spectrum", command + " Drag mouse", "Measures within the spectrum"},
      {"Spectrum", option + "+\u2192, " + option + "+\u2190", "Slides spectrum"},
      {"Spectrum", control + "+\u2192, " + control + "+\u2190", "Shifts spectrum"},
      {"Spectrum", "Mouse scroll", "Scrolls the spectrum"},
      {"Spectrum", shift + " Mouse scroll", "Scrolls the spectrum horizontally"},
      // The pinch of a touchpad, for a mouse.
      {"Spectrum", command + " Mouse scroll", "Zooms the spectrum about the pointer"},
      {"Spectrum", option + "+" + command + " Click or drag mouse", "Generates a chromatogram"},
      {"Spectrum", "\u2192", "If the spectrum is linked to its chromatogram: next spectrum within the chromatogram"},
      {"Spectrum", "\u2190", "If the spectrum is linked to its chromatogram: previous spectrum within the chromatogram"},
      {"Spectrum", shift + "+" + option + "+" + command + " Click",
       "Parallel Fragmentation: Display the corresponding fragment spectrum"},
      {"x-Axis", "Drag mouse", "Zooms the spectrum"},
      {"x-Axis", "Double click", "Zooms to full view"},
      {"y-Axis", "Drag mouse", "Zooms the spectrum"},
      {"y-Axis", "Double click", "Auto-normalizes"},
      {"y-Axis", option + " Double click", "Normalizes to 0"},
      {"Label", option + " click and drag", "Allows to drop the label into an ion group"},
  };
  entries.insert(entries.end(), spectrumEntries.begin(), spectrumEntries.end());
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

CreationInfo Spectrum_Display::creationInfo() const {
  return CreationInfo{.dataObject = RepresentedObject{.storedObject = manager_.spectrum()}, .context = {}};
}

ManagedObject* Spectrum_Display::exportedObject() const {
  return displayManager() != nullptr ? manager_.spectrum() : nullptr;
}

std::string Spectrum_Display::exportedObjectName() const {
  const SpectrumSingle* shown = displayManager() != nullptr ? manager_.spectrum() : nullptr;
  return shown != nullptr ? shown->descriptiveName() : std::string();
}

QString Spectrum_Display::toolTipAt(QPointF widgetPosition) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  const auto hits = [&widgetPosition](const QWidget* layer) {
    return layer != nullptr && rectContainsPoint(Rect{static_cast<double>(layer->x()), static_cast<double>(layer->y()),
                                                      static_cast<double>(layer->width()), static_cast<double>(layer->height())},
                                                 Point{widgetPosition.x(), widgetPosition.y()});
  };
  if (hits(viewOfSpectrum())) return QString::fromStdString(composeInfoTextForRegion("Spectrum"));
  if (hits(viewOfXAxis())) return QString::fromStdString(composeInfoTextForRegion("x-Axis"));
  if (hits(viewOfYAxis())) return QString::fromStdString(composeInfoTextForRegion("y-Axis"));
  return {};
}

std::string Spectrum_Display::info() const {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return {};
  std::string text;
  if (const std::string kind = shown->kindOfObject(); !kind.empty()) text = "Displayed:" + kind;
  if (const std::string name = shown->objectName(); !name.empty()) text += text.empty() ? "Content name: " + name : ", name: " + name;
  return text;
}

void Spectrum_Display::setBackgroundColor(const QColor& color) {
  if (color == backgroundColor()) return;
  DisplayPane::setBackgroundColor(color);
  manager_.infoDisplayManager().adjustBackgroundColor(color);
  for (SpectrumLabel* label : labels_->all()) label->setBackgroundColor(color);
}

// ---- Restorable state: the selections

Value::Dictionary Spectrum_Display::encodeRestorableState() const { return selections_->encodeRestorableState(); }

void Spectrum_Display::restoreState(const Value::Dictionary& state) { selections_->restoreState(state); }

// ---- Labels and selections

SpectrumLabelPane Spectrum_Display::labelPaneKind() const {
  return typeid(*this) == typeid(Spectrum_Display) ? SpectrumLabelPane::spectrum : SpectrumLabelPane::other;
}

// ---- The pointer over the overlay controls

void Spectrum_Display::mouseMoveEvent(QMouseEvent* event) {
  overlays_->overlayControlsHover(event->position());
  DisplayPane::mouseMoveEvent(event);
}

void Spectrum_Display::leaveEvent(QEvent* event) {
  overlays_->setPointerOverOverlayControls(false);
  DisplayPane::leaveEvent(event);
}

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInSpectrumRegion_(const GestureEvent& press) {
  QPointer<Spectrum_Display> self(this);
  return selections_->selectionDrag(press, [self](double x1, double x2) {
    if (self != nullptr) self->selectionDragEnded(x1, x2);
  });
}

// ---- Presses

bool Spectrum_Display::mouseDown(const GestureEvent& press) {
  switch (Dispatch::regionOfPoint(panePointOf(press.position), xAxisRegion_, yAxisRegion_, spectrumRegion_)) {
    case Dispatch::Region::xAxis: actionMouseDownInXAxisRegion(press); return true;
    case Dispatch::Region::yAxis: actionMouseDownInYAxisRegion(press); return true;
    case Dispatch::Region::spectrum: actionMouseDownInSpectrumRegion(press); return true;
    case Dispatch::Region::none: return false;
  }
  return false;
}

void Spectrum_Display::actionMouseDownInXAxisRegion(const GestureEvent& press) {
  if (Dispatch::mouseAction(Dispatch::Region::xAxis, press.clickCount, keysOf(press.modifiers)) == Dispatch::MouseAction::xAxisDrag)
    trackIn(actionMouseDownInXAxisRegion_(press), press, xAxisRegion_);
  else
    actionMouseDownInXAxisRegion_DoubleClick(press);
}

void Spectrum_Display::actionMouseDownInYAxisRegion(const GestureEvent& press) {
  switch (Dispatch::mouseAction(Dispatch::Region::yAxis, press.clickCount, keysOf(press.modifiers))) {
    case Dispatch::MouseAction::yAxisOptionDoubleClick: actionMouseDownInYAxisRegion_AltDoubleClick(press); return;
    case Dispatch::MouseAction::yAxisDoubleClick: actionMouseDownInYAxisRegion_DoubleClick(press); return;
    default: trackIn(actionMouseDownInYAxisRegion_(press), press, yAxisRegion_); return;
  }
}

void Spectrum_Display::actionMouseDownInSpectrumRegion(const GestureEvent& press) {
  switch (Dispatch::mouseAction(Dispatch::Region::spectrum, press.clickCount, keysOf(press.modifiers))) {
    case Dispatch::MouseAction::spectrumOptionCommandShift: actionMouseDownInSpectrumRegion_AltCmdShift(press); return;
    case Dispatch::MouseAction::spectrumOptionCommand:
      trackIn(actionMouseDownInSpectrumRegion_AltCmd(press), press, spectrumRegion_);
      return;
    // The zoom and the measuring draw into the front layer, over the whole pane.
    case Dispatch::MouseAction::spectrumOption: trackIn(actionMouseDownInSpectrumRegion_Alt(press), press, wholePane()); return;
    case Dispatch::MouseAction::spectrumCommand: trackIn(actionMouseDownInSpectrumRegion_Cmd(press), press, wholePane()); return;
    case Dispatch::MouseAction::spectrumDoubleClick: actionMouseDownInSpectrumRegion_DoubleClick(press); return;
    default: trackIn(actionMouseDownInSpectrumRegion_(press), press, spectrumRegion_); return;
  }
}

void Spectrum_Display::trackIn(std::unique_ptr<Gesture> gesture, const GestureEvent& press, const Rect& paneRegion) {
  if (gesture != nullptr) gestureTracker().begin(std::move(gesture), press, widgetRegion(paneRegion));
}

void Spectrum_Display::actionMouseDownInSpectrumRegion_AltCmdShift(const GestureEvent& /*press*/) {
  displayCorrespondingFragmentSpectrum();
}

// ---- The wheel

void Spectrum_Display::wheelEvent(QWheelEvent* event) {
  if (paneMagnification().factor() != 1.0) {
    DisplayPane::wheelEvent(event);
    return;
  }
  if (!rectContainsPoint(spectrumRegion_, panePointOf(event->position()))) {
    event->ignore();
    return;
  }
  actionScrollWheelInSpectrumRegion(wheelDeltaInPoints(*event), ModifierMap::fromQt(event->modifiers()));
  event->accept();
}

// ---- Keys

void Spectrum_Display::keyPressEvent(QKeyEvent* event) {
  if (!takeModifierKeyPress(gestureTracker(), *this, *event, [this](LogicalModifiers keys, QPointF at) { flagsChanged(keys, at); }))
    keyDown(*event);
}

void Spectrum_Display::keyReleaseEvent(QKeyEvent* event) {
  if (!takeModifierKeyRelease(gestureTracker(), *this, *event, [this](LogicalModifiers keys, QPointF at) { flagsChanged(keys, at); }))
    DisplayPane::keyReleaseEvent(event);
}

void Spectrum_Display::flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition) {
  const bool overSpectrum = rectContainsPoint(spectrumRegion_, panePointOf(widgetPosition));
  const SpectrumSingle* shown = manager_.spectrum();
  const bool hasRun = shown != nullptr && shown->chromatogram() != nullptr;
  switch (Dispatch::cursorForKeys(overSpectrum, keysOf(modifiers), hasRun)) {
    case Dispatch::Cursor::unchanged: return;
    case Dispatch::Cursor::pointingHand: setCursor(Qt::PointingHandCursor); return;
    case Dispatch::Cursor::crosshair: setCursor(Qt::CrossCursor); return;
    case Dispatch::Cursor::arrow: setCursor(Qt::ArrowCursor); return;
  }
}

void Spectrum_Display::keyDown(QKeyEvent& event) {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || shown->dataArray().empty()) {
    DisplayPane::keyPressEvent(&event);
    return;
  }
  const GestureEvent press = gestureTracker().keyEvent(event);
  switch (Dispatch::keyAction(arrowKeyOf(event.key()), keysOf(press.modifiers))) {
    case Dispatch::KeyAction::passOn: DisplayPane::keyPressEvent(&event); return;
    case Dispatch::KeyAction::nextSpectrum: actionForRightArrowFunctionKey(press); break;
    case Dispatch::KeyAction::previousSpectrum: actionForLeftArrowFunctionKey(press); break;
    case Dispatch::KeyAction::slideRight: actionForAltRightArrowFunctionKey(); break;
    case Dispatch::KeyAction::slideLeft: actionForAltLeftArrowFunctionKey(); break;
    case Dispatch::KeyAction::shiftRight: actionForControlRightArrowFunctionKey(); break;
    case Dispatch::KeyAction::shiftLeft: actionForControlLeftArrowFunctionKey(); break;
  }
  event.accept();
}

// ---- The arrow actions

void Spectrum_Display::actionForRightArrowFunctionKey(const GestureEvent& press) { walking_->walkSpectra(true, press); }
void Spectrum_Display::actionForLeftArrowFunctionKey(const GestureEvent& press) { walking_->walkSpectra(false, press); }
void Spectrum_Display::actionForAltRightArrowFunctionKey() { walking_->moveShownRange(Dispatch::slideFraction, true); }
void Spectrum_Display::actionForAltLeftArrowFunctionKey() { walking_->moveShownRange(Dispatch::slideFraction, false); }
void Spectrum_Display::actionForControlRightArrowFunctionKey() { walking_->moveShownRange(Dispatch::shiftFraction, true); }
void Spectrum_Display::actionForControlLeftArrowFunctionKey() { walking_->moveShownRange(Dispatch::shiftFraction, false); }

// ---- The zooming presses

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInSpectrumRegion_Alt(const GestureEvent& press) {
  return zoomDrags_->rubberBandDrag(press);
}

void Spectrum_Display::actionMouseDownInSpectrumRegion_DoubleClick(const GestureEvent& /*press*/) { zoomDrags_->zoomToFormerView(); }

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInXAxisRegion_(const GestureEvent& press) { return zoomDrags_->xAxisDrag(press); }

void Spectrum_Display::actionMouseDownInXAxisRegion_DoubleClick(const GestureEvent& /*press*/) { zoomDrags_->zoomToFullView(); }

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInYAxisRegion_(const GestureEvent& press) { return zoomDrags_->yAxisDrag(press); }

void Spectrum_Display::actionMouseDownInYAxisRegion_DoubleClick(const GestureEvent& /*press*/) { zoomDrags_->autoNormalize(); }

void Spectrum_Display::actionMouseDownInYAxisRegion_AltDoubleClick(const GestureEvent& /*press*/) { zoomDrags_->normalizeToZero(); }

// ---- The shown spectrum's run and the sheets

Chromatogram* Spectrum_Display::chromatogramOfShownSpectrum() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->chromatogram() : nullptr;
}

Spectrum_Display* Spectrum_Display::spectrumSheetTarget(Chromatogram& run) {
  if (typeid(*this) == typeid(Spectrum_Display)) return this;
  return sheets_->insertSpectrumPaneBelowActivePane(nullSpectrum(run));
}

// ---- Drops

bool Spectrum_Display::handlePaneDrag(QEvent* event) {
  return routePaneDragEvent(*event, *this,
                            PaneDropHandlers{
                                .offersPaneType = [this](const DragInfo& info) { return offersDropType(info); },
                                .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
                                .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
                                .concludeDragOperation = [this](const DragInfo& info) { concludeDragOperation(info); },
                            });
}

void Spectrum_Display::scaleSpectrumViewsToDataBounds(const Rect& bounds) {
  DrawContainer* curve = viewOfSpectrum();
  if (curve == nullptr) return;
  curve->zoomToDataBounds(bounds);
  if (DrawContainer* xAxis = viewOfXAxis())
    xAxis->zoomXAxisToDataBounds(bounds, Rect{static_cast<double>(curve->x() - xAxis->x()), 0.0,
                                              static_cast<double>(curve->width()), 0.0});
  if (DrawContainer* yAxis = viewOfYAxis()) {
    const double curveBottomInYAxis = (yAxis->y() + yAxis->height()) - (curve->y() + curve->height());
    yAxis->zoomYAxisToDataBounds(bounds, Rect{0.0, curveBottomInYAxis, 0.0, static_cast<double>(curve->height())});
  }
  if (const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay = manager_.movableOverlay())
    if (DrawContainer* overlayCurve = overlay->curveViewIfLoaded()) overlayCurve->zoomToDataBounds(bounds);
}

bool Spectrum_Display::offersDropType(const DragInfo& info) const { return SpectrumDisplayDrops::offersDropType(info); }

std::uint32_t Spectrum_Display::draggingEntered(const DragInfo& info) { return drops_->draggingEntered(info); }

bool Spectrum_Display::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

void Spectrum_Display::concludeDragOperation(const DragInfo& info) { drops_->concludeDragOperation(info); }

// ---- What the pane shows

void Spectrum_Display::displaySpectrum(SpectrumSingle* spectrum) {
  sums_->abandonSum();
  manager_.displaySpectrum(spectrum);
  displayTitleOfContent();
}

void Spectrum_Display::displayNullSpectrum() {
  sums_->abandonSum();
  manager_.displayNullSpectrum();
  displayTitleOfContent();
}

void Spectrum_Display::displaySpectrumFromTimeToTime(double t0, double t1, std::optional<Interval> focus) {
  sums_->sumSpectraFromTimeToTime(t0, t1, focus);
}

void Spectrum_Display::redrawLinkedMarkers() {
  for (const LinkKind kind : {LinkKind::ChromSpec, LinkKind::SpectrumMap})
    if (auto* drawer = dynamic_cast<LinkedMarkerDrawer*>(partnerOfFirstLink(manager_, kind))) drawer->redrawLinkMarkers();
}

void Spectrum_Display::smoothSpectrum() {
  PaneGridHost* host = tessivaneViewerDisplayPane()->gridHost();
  const SpectrumSingle* shown = manager_.spectrum();
  manager_.points().smoothSpectrum(host != nullptr ? &host->undoManager() : nullptr,
                          reportSinkOf(shown != nullptr ? shown->managedObjectContext() : nullptr));
}

// ---- Linked panes shown from the pane

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInSpectrumRegion_AltCmd(const GestureEvent& press) {
  return fragments_->chromatogramDrag(press, *frontView_);
}

void Spectrum_Display::multipleIonChromatogram() { ionChromatograms_->multipleIonChromatogram(); }

void Spectrum_Display::displayCorrespondingFragmentSpectrum() { fragments_->displayCorrespondingFragmentSpectrum(); }

Interval Spectrum_Display::dataRangeOfFrontViewRect(const Rect& frontViewRect) const {
  DrawContainer* front = viewOfFrontSelection();
  DrawContainer* curve = viewOfSpectrum();
  if (front == nullptr || curve == nullptr) return Interval{};
  const QRectF inFront = front->widgetRectFromView(frontViewRect);
  const QRectF inCurve = inFront.translated(curve->mapFromGlobal(front->mapToGlobal(QPointF(0.0, 0.0))));
  const Rect curveRect = curve->viewRectFromWidget(inCurve);
  const QRectF data = curve->viewToDataTransformation().mapRect(QRectF(curveRect.x, curveRect.y, curveRect.width, curveRect.height));
  return Interval{data.x(), data.width()};
}

void Spectrum_Display::presentWarning(const QString& message, const QString& informative) {
  auto* alert = new Alert(parentWidget() != nullptr ? window() : nullptr);
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->beginSheetModalForWindow(parentWidget() != nullptr ? window() : nullptr, [](int) {});
}

// ---- The wheel, the pinch, the zoom steps and the strip

std::vector<DrawContainer*> Spectrum_Display::scrolledLayers() const {
  std::vector<DrawContainer*> layers{viewOfSpectrum(), viewOfSpectrumInfo()};
  for (const auto& overlay : manager_.overlays())
    if (DrawContainer* curve = overlay->curveViewIfLoaded(); overlay->drawsAsTopOverlay() && curve != nullptr && curve->parent() == this)
      layers.push_back(curve);
  if (!selectionView_->isHidden()) layers.push_back(selectionView_);
  std::erase(layers, nullptr);
  return layers;
}

void Spectrum_Display::actionScrollWheelInSpectrumRegion(QPointF deltaInPoints, LogicalModifiers modifiers) {
  scrolling_->scrollWheel(deltaInPoints, modifiers);
}

void Spectrum_Display::pinch(PinchPhase phase, double delta, QPointF widgetPosition) { pinch_->pinch(phase, delta, widgetPosition); }

void Spectrum_Display::zoomXIn(QObject* /*sender*/) { zoomSteps_->zoomXIn(); }

void Spectrum_Display::zoomXOut(QObject* /*sender*/) { zoomSteps_->zoomXOut(); }

std::optional<TouchBarItem> Spectrum_Display::touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) {
  if (identifier == ids::displayPaneGroup) {
    std::optional<TouchBarItem> group = DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
    static constexpr std::string_view own[] = {ids::shiftX};
    if (group) appendOwnItems(*group, own);
    return group;
  }
  if (identifier == ids::shiftX) {
    std::optional<TouchBarItem> slider = ids::itemFromTable(identifier);
    if (slider) zoomSteps_->configureShiftSlider(*slider);
    return slider;
  }
  return DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
}

// ---- Measuring

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInSpectrumRegion_Cmd(const GestureEvent& press) {
  return measuring_->measuringDrag(press);
}

Spectrum_Display::MeasurementValues Spectrum_Display::calculateDataValuesFromSelection(const Rect& inSpectrumView) const {
  const SpectrumSingle* shown = manager_.spectrum();
  if (viewOfSpectrum() == nullptr || shown == nullptr) return {};
  return SpectrumDisplayMeasuring::spectrumValues(*viewOfSpectrum(), *shown, inSpectrumView);
}

SpectrumPaneAccess& Spectrum_Display::spectrumPaneAccess() const { return *access_; }

// ---- The context menu and enabling

const std::vector<MainMenu::ViewCommand>& Spectrum_Display::menuCommands() {
  static const std::vector<MainMenu::ViewCommand> commands = [] {
    std::vector<MainMenu::ViewCommand> made;
    for (const ViewMenuItem& item : viewMenuItems)
      made.push_back({item.title, std::string(item.selector), item.startsGroup});
    return made;
  }();
  return commands;
}

void Spectrum_Display::generateContextMenu() {
  std::vector<ContextMenuItem> items;
  for (const MenuItem& item : spectrumMenuItems) items.push_back({item.title, std::string(item.selector)});
  installContextMenu(items);
}

void Spectrum_Display::installContextMenu(const std::vector<ContextMenuItem>& items) {
  auto* menu = new QMenu(this);
  menu->setFont(QApplication::font("QMenu"));
  QPointer<Spectrum_Display> self(this);
  for (const ContextMenuItem& item : items) {
    QAction* action = menu->addAction(QString::fromUtf8(item.title));
    action->setProperty(commandSelectorProperty, QByteArray::fromStdString(item.selector));
    connect(action, &QAction::triggered, this, [self, selector = item.selector] {
      if (self != nullptr) sendAction(selector, self.data(), nullptr);
    });
  }
  addToContextMenu(menu);
  // The base names its own menu and enables its own items; this menu takes the name over.
  if (QMenu* previous = contextMenu()) {
    previous->setObjectName(QString());
    previous->deleteLater();
  }
  menu->setObjectName(QStringLiteral("paneContextMenu"));
  connect(menu, &QMenu::aboutToShow, menu, [self, menu] {
    if (self == nullptr) return;
    for (QAction* action : menu->actions())
      if (const std::string selector = selectorOfItem(action); !selector.empty()) action->setEnabled(self->validateAction(selector));
  });
}

bool Spectrum_Display::respondsToAction(std::string_view selector) const {
  if (selector == calibrationFlowSelector) return spectrumPanels() != nullptr;
  return isOwnCommand(selector) || DisplayPane::respondsToAction(selector);
}

bool Spectrum_Display::validateAction(std::string_view selector) const {
  if (selector == calibrateSpectrumSelector)
    return tessivane::validateAction(calibrationFlowSelector, const_cast<Spectrum_Display*>(this));
  if (selector == selectScalePanelSelector) return spectrumPanels() != nullptr;
  const SpectrumSingle* shown = manager_.spectrum();
  const SpectrumCommandEnabling::PaneFacts facts{
      .selections = selections_->count(),
      .chromatogramPane = manager_.nibName() == Spectrum_DisplayManager::chromSpectrumViewNib,
      .exactlySpectrumPane = typeid(*this) == typeid(Spectrum_Display),
      .reconstructionRunning = manager_.reconstructionOperation() != nullptr && !manager_.reconstructionOperation()->isFinished(),
      .hasLabels = !labels_->all().empty(),
      .spectrumHasRun = shown != nullptr && shown->chromatogram() != nullptr,
      .storeHasChromatograms = (selector == chromatogramPanelSelector || selector == spectrumPanelSelector) && storeHoldsAChromatogram(),
      .hasProjectedMasses = manager_.projectedProteinMasses().has_value() && !manager_.projectedProteinMasses()->empty(),
      .parallelFragmentation = shown != nullptr && shown->chromatogram() != nullptr &&
                               shown->chromatogram()->parallelFragmentation().value_or(false),
  };
  if (!SpectrumCommandEnabling::passesCondition(selector, facts)) return false;
  return DisplayPane::validateAction(selector);
}

bool Spectrum_Display::storeHoldsAChromatogram() const {
  const ManagedObject* shown = manager_.representedObject().storedObject.get();
  ManagedObjectContext* context = shown != nullptr ? shown->managedObjectContext() : nullptr;
  if (context == nullptr) return false;
  return context->countForFetchRequest(FetchRequest{.entityName = "Chromatogram", .fetchLimit = 1}).value_or(0) > 0;
}

void Spectrum_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == fullRangeSelector) manager_.drawSpectrum();
  else if (selector == selectAllSelector) selections_->selectAll();
  else if (selector == createSubviewSelector) selections_->createSubviewFromSelection();
  else if (selector == createDataDisplaySelector) selections_->createDataDisplayFromSelection();
  else if (selector == smoothSpectrumSelector) smoothSpectrum();
  else if (selector == calibrateSpectrumSelector) sendAction(calibrationFlowSelector, nullptr, this, this);
  else if (selector == calibrationFlowSelector) startCalibrationWorkFlow();
  else if (selector == chromatogramPanelSelector) sheets_->displayChromatogramPanel(false);
  else if (selector == fragmentChromatogramPanelSelector) sheets_->displayChromatogramPanel(true);
  else if (selector == spectrumPanelSelector) sheets_->displaySpectrumPanel();
  else if (selector == zoomPanelSelector) sheets_->zoomPanel();
  else if (selector == selectScalePanelSelector) sheets_->selectScalePanel();
  else if (selector == exportMZMLSelector) exports_->exportChromatogramMZMLFile();
  else if (selector == labelSelectedPeaksSelector) labels_->labelSelectedPeaks();
  else if (selector == removeAllLabelsSelector) labels_->removeAllLabels();
  else if (selector == correspondingFragmentSpectrumSelector) displayCorrespondingFragmentSpectrum();
  else if (selector == selectedPrecursorFragmentSpectrumSelector) fragments_->displayFragmentSpectrumForSelectedPrecursor();
  else if (selector == shiftXSelector) zoomSteps_->shiftXFromStripSlider(sender);
  else if (selector == cutSelector) cutPane();
  else if (const PaneCommand* command = spectrumCommand(selector)) command->perform(*this);
  else DisplayPane::performAction(selector, sender);
}

// ---- The panels

SpectrumPanelOpener* Spectrum_Display::spectrumPanels() const {
  WindowServices* services = paneEnvironment().windowServices;
  return services != nullptr ? services->spectrumPanels() : nullptr;
}

SpectrumPanelOpener::PaneResolver Spectrum_Display::paneResolver() {
  return [pane = QPointer<Spectrum_Display>(this)]() -> SpectrumPaneAccess* { return pane != nullptr ? &pane->spectrumPaneAccess() : nullptr; };
}

void Spectrum_Display::startCalibrationWorkFlow() {
  if (SpectrumPanelOpener* panels = spectrumPanels()) panels->startCalibrationWorkFlow(paneResolver());
}

// ---- Cut

void Spectrum_Display::cutPane() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->performAction(cutSelector, nullptr);
    return;
  }
  if (manager_.overlays().empty()) {
    cut();
    return;
  }
  PaneGridHost* host = gridHost();
  manager_.overlayCurves().removeOverlay(manager_.overlays().back(), host != nullptr ? &host->undoManager() : nullptr);
}

void Spectrum_Display::prepareViewForCopyWithUndo(UndoManager& undo) {
  DisplayPane::prepareViewForCopyWithUndo(undo);
  copyLook_->prepareWithUndo(undo);
}


}  // namespace tessivane
