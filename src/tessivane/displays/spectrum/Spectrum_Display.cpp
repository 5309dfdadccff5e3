#include "tessivane/displays/spectrum/Spectrum_Display.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QToolTip>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

namespace Layout = SpectrumPaneLayout;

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

}  // namespace

Spectrum_Display::Spectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : manager_(manager), scheduler_(scheduler) {
  setFocusPolicy(Qt::ClickFocus);
  setAcceptDrops(true);
  gestureTracker().setScheduler(&scheduler);
  stackLayers();
  if (SpectrumView* view = manager.spectrumView()) setObjectName(QStringLiteral("spectrumPane ") + QString::fromStdString(uriOfObject(*view)));
  setBackgroundColor(inactiveBackgroundColor());
  generateAssistantInfoText();
  setToolTipForViewDisplacer(QStringLiteral("Mouse actions:\r  Drag: Moves/copies the view to another location\r  ") +
                             ModifierMap::keyNameOfOption() + QStringLiteral(" Drag: Copies spectrum and chromatogram"));
  setToolTipForViewLinker(QStringLiteral("Dropping onto another spectrum links the x-axis,\r") + ModifierMap::keyNameOfOption() +
                          QStringLiteral(" Drag links the x-axis and the y-axis."));
  displayTitleOfContent();
  // Overlays restored with the pane lie over it in plain views: none is movable yet.
  for (const auto& overlay : manager_.overlays()) addViewOfOverlay(*overlay);
  insertLabels(manager_.takeStoredLabels());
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
  placeOverlayViewsAndControls();
  moveLabelsToLocations();
}

void Spectrum_Display::placeLayers(const Layout::Frames& frames) {
  // A collapsed curve keeps its frame, so that neither its transform nor its range change.
  if (!Layout::isCollapsed(frames.curve)) {
    viewOfSpectrum()->setGeometry(widgetRectOf(frames.curve));
    selectionView_->setGeometry(widgetRectOf(frames.curve));
    manager_.infoDisplayManager().view()->setGeometry(widgetRectOf(frames.infoLayer));
    for (const auto& overlay : manager_.overlays())
      if (DrawContainer* curve = overlay->curveViewIfLoaded(); curve != nullptr && curve->parent() == this)
        curve->setGeometry(widgetRectOf(frames.curve));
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
  for (const auto& overlay : manager_.overlays())
    if (DrawContainer* overlayCurve = overlay->curveViewIfLoaded(); overlayCurve != nullptr && overlayCurve->parent() == this)
      overlayCurve->linkCoordinates(*curve);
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
    for (const auto& overlay : manager_.overlays())
      if (DrawContainer* curve = overlay->curveViewIfLoaded(); curve != nullptr && curve->parent() == this) curve->hide();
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
  for (const auto& overlay : manager_.overlays()) {
    DrawContainer* curve = overlay->curveViewIfLoaded();
    if (curve == nullptr || curve->parent() != this) continue;
    curve->show();
    overlay->redrawSpectrum();
  }
}

// ---- Entering a window: the view entity takes the manager's collection a little later

bool Spectrum_Display::event(QEvent* event) {
  if (handlePaneDrag(event)) return true;
  if (event->type() == QEvent::ParentChange && parentWidget() != nullptr) scheduleDataCollection();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    DrawContainer* controls = viewOfPaneControl();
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
  for (SpectrumLabel* label : labels()) label->setBackgroundColor(color);
}

// ---- Restorable state

Value::Dictionary Spectrum_Display::encodeRestorableState() const {
  ArchiveValue::Array selections;
  for (const std::shared_ptr<Drawable>& selection : selectionView_->drawElements()) selections.emplace_back(selection);
  return Value::Dictionary{
      {std::string(selectionViewDrawElementsKey), Value(KeyedArchiver::archivedData(ArchiveValue(std::move(selections))))}};
}

void Spectrum_Display::restoreState(const Value::Dictionary& state) {
  const auto entry = state.find(std::string(selectionViewDrawElementsKey));
  if (entry == state.end()) return;
  const auto refuse = [](const std::string& why) {
    logWarning(displaysLogCategory, "The selections of a spectrum pane were not restored: " + why);
  };
  const Data* bytes = entry->second.dataValue();
  if (bytes == nullptr) return refuse("the saved state holds no archive of them.");
  Expected<ArchiveValue> list = KeyedUnarchiver::unarchivedValue(
      *bytes, {DrawPrimitive::typeName, DrawElement::typeName, MutableDrawElementSet::typeName});
  if (!list) return refuse(list.error().message());
  const ArchiveValue::Array* elements = list->arrayValue();
  if (elements == nullptr) return refuse("the saved state holds no list.");
  DrawContainer::Drawables selections;
  for (const ArchiveValue& element : *elements) {
    std::shared_ptr<Drawable> selection = element.objectAs<Drawable>();
    if (selection == nullptr) return refuse("the list holds something that is no drawing.");
    selections.push_back(std::move(selection));
  }
  selectionView_->setDrawElements(std::move(selections));
}

}  // namespace tessivane
