/*
 * Lays five controls over a map view and ties them to one overlay at a time. bind hands the
 * overlay to the staining controls, which keep it; the transparency slider asks them for it.
 * Changes of the overlay's alpha come in through an observation, slider moves go out through
 * setAlpha and the caller's actions. layout sets geometry, visibility and tool tips together, and
 * runs again when the pointer enters or leaves the strip.
 */
#include "tessivane/displays/chromatogram/MapOverlayControls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "tessivane/displays/chromatogram/MapStainingControls.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/rules/OverlayControlsLayout.h"

namespace tessivane {
namespace {

constexpr int overlayMiniFontPixelSize = 9;
constexpr int overlayFieldFractionDigits = 2;

void useOverlayMiniFont(QWidget& widget) {
  QFont font = widget.font();
  font.setPixelSize(overlayMiniFontPixelSize);
  widget.setFont(font);
}

QLineEdit* newOverlayIntensityField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  useOverlayMiniFont(*field);
  field->setFrame(false);
  field->setAlignment(Qt::AlignCenter);
  field->setAttribute(Qt::WA_TranslucentBackground);
  return field;
}

// The widget rectangle (y down) of a frame in view coordinates (y up).
QRect widgetRectOfOverlayFrame(const Rect& frame, int viewHeight) {
  // The widget's top is the view height less the frame's upper edge: in a view 400 high, a frame
  // with y 300 and height 20 has its maxY at 320 and so its top at 80.
  return QRect(static_cast<int>(std::lround(frame.x)), viewHeight - static_cast<int>(std::lround(frame.maxY())),
               static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
}

// No run, a run without a name and an empty name all lead to the same fallback, so that no menu
// item gets an empty title.
QString titleOfOverlay(const MapView_DisplayManager& overlay) {
  const Chromatogram* run = overlay.chromatogram();
  const std::string name = run != nullptr ? run->chromatogramName().value_or(std::string()) : std::string();
  return QString::fromStdString(name.empty() ? std::string(MapOverlayControls::untitledOverlay) : name);
}

}  // namespace

// The staining controls take references to the slider and the fields, so these have to be
// declared, and thereby made, before staining_.
MapOverlayControls::MapOverlayControls(MapView& mapView, Actions actions)
    : mapView_(&mapView),
      actions_(std::move(actions)),
      stainingSlider_(new NormalizationSlider(&mapView)),
      upperField_(newOverlayIntensityField(&mapView)),
      lowerField_(newOverlayIntensityField(&mapView)),
      transparencySlider_(new QSlider(Qt::Horizontal, &mapView)),
      menuButton_(new QToolButton(&mapView)),
      staining_(std::make_unique<MapStainingControls>(*stainingSlider_, *upperField_, *lowerField_, overlayFieldFractionDigits)) {
  stainingSlider_->setTickPosition(QSlider::TicksLeft);
  QObject::connect(stainingSlider_.data(), &QSlider::valueChanged, stainingSlider_.data(), [this] { staining_->normalizeMap(); });
  QObject::connect(upperField_.data(), &QLineEdit::editingFinished, upperField_.data(),
                   [this] { staining_->normalizationWidthChanged(upperField_.data()); });
  QObject::connect(lowerField_.data(), &QLineEdit::editingFinished, lowerField_.data(),
                   [this] { staining_->normalizationWidthChanged(lowerField_.data()); });
  // A slider counts in whole steps, so alpha is shown in thousandths: step 250 is an alpha of
  // 0.25.
  transparencySlider_->setRange(0, transparencySteps);
  transparencySlider_->setTickPosition(QSlider::TicksBelow);
  QObject::connect(transparencySlider_.data(), &QSlider::valueChanged, transparencySlider_.data(),
                   [this](int step) { transparencyMoved(step); });
  useOverlayMiniFont(*menuButton_);
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  menuButton_->setMenu(new QMenu(menuButton_));
  layout();
}

// The staining controls and the alpha observation go first, since they refer to the widgets and to
// this object. Widgets that the map view has already destroyed are missing from widgets(), so none
// is deleted twice.
MapOverlayControls::~MapOverlayControls() {
  staining_.reset();
  alphaObservation_ = Subscription();
  for (QWidget* control : widgets()) delete control;
}

std::vector<QWidget*> MapOverlayControls::widgets() const {
  std::vector<QWidget*> alive;
  for (QWidget* control : {static_cast<QWidget*>(stainingSlider_.data()), static_cast<QWidget*>(upperField_.data()),
                           static_cast<QWidget*>(lowerField_.data()), static_cast<QWidget*>(transparencySlider_.data()),
                           static_cast<QWidget*>(menuButton_.data())})
    if (control != nullptr) alive.push_back(control);
  return alive;
}

void MapOverlayControls::bind(MapView_DisplayManager* topmost) {
  // Comes first, because showTransparency asks the staining controls for the overlay.
  staining_->bind(topmost);
  alphaObservation_ = Subscription();
  if (topmost != nullptr)
    alphaObservation_ = topmost->observe(std::string(MapView_DisplayManager::alphaKey), [this](const Change&) {
      showTransparency();
    });
  showTransparency();
}

MapView_DisplayManager* MapOverlayControls::boundOverlay() const { return staining_->boundManager(); }

void MapOverlayControls::showTransparency() {
  if (!transparencySlider_) return;
  const MapView_DisplayManager* overlay = boundOverlay();
  const double alpha = overlay != nullptr ? overlay->alpha() : 0.0;
  // Without the blocker, setValue would run transparencyMoved and write the rounded step back: an
  // alpha of 0.1234 gives step 123 and would become 0.123.
  const QSignalBlocker blocker(transparencySlider_);
  transparencySlider_->setValue(static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * transparencySteps)));
}

void MapOverlayControls::transparencyMoved(int step) {
  MapView_DisplayManager* overlay = boundOverlay();
  if (overlay == nullptr) return;
  // The alpha is set before the action runs, so that the receiver finds the new value. The cast
  // matters: whole-number division would give 0 for each step below 1000.
  overlay->setAlpha(static_cast<double>(step) / transparencySteps);
  if (actions_.transparencyChanged) actions_.transparencyChanged();
}

void MapOverlayControls::setMenuOverlays(const std::vector<MapView_DisplayManager*>& topmostFirst) {
  if (!menuButton_) return;
  QMenu* menu = menuButton_->menu();
  // clear also deletes the items the menu owns, and with them the connections made for the
  // previous list.
  menu->clear();
  for (MapView_DisplayManager* overlay : topmostFirst) {
    QAction* item = menu->addAction(titleOfOverlay(*overlay));
    // The item may outlast its overlay; the QPointer is then null and the choice does nothing.
    QObject::connect(item, &QAction::triggered, menuButton_.data(), [this, chosen = QPointer<MapView_DisplayManager>(overlay)] {
      if (chosen && actions_.overlayChosen) actions_.overlayChosen(chosen);
    });
  }
  menuButton_->setText(topmostFirst.empty() ? QString() : titleOfOverlay(*topmostFirst.front()));
}

// Takes the width of the map view's own slider, or that of the staining slider here when the map
// view has none.
Rect MapOverlayControls::revealingStrip() const {
  if (!mapView_) return zeroRect;
  const NormalizationSlider* mapSlider = mapView_->normalizationSlider();
  const double sliderWidth = mapSlider != nullptr ? mapSlider->width() : stainingSlider_->width();
  return overlayControlStrip(mapView_->width(), mapView_->height(), sliderWidth);
}

void MapOverlayControls::setPointerOverStrip(bool over) {
  if (over == pointerOverStrip_) return;
  pointerOverStrip_ = over;
  layout();
}

bool MapOverlayControls::areShown() const { return mapView_ && overlayControlsFit(mapView_->width()) && pointerOverStrip_; }

void MapOverlayControls::layout() {
  // A destroyed widget is left out of widgets(), so a count of five means that the pointers below
  // need no check of their own.
  if (!mapView_ || widgets().size() != 5) return;
  const int height = mapView_->height();
  const OverlayControlFrames frames = overlayControlFrames(mapView_->width(), height);
  stainingSlider_->setFrame(widgetRectOfOverlayFrame(frames.stainingSlider, height));
  upperField_->setGeometry(widgetRectOfOverlayFrame(frames.upperField, height));
  lowerField_->setGeometry(widgetRectOfOverlayFrame(frames.lowerField, height));
  transparencySlider_->setGeometry(widgetRectOfOverlayFrame(frames.transparencySlider, height));
  menuButton_->setGeometry(widgetRectOfOverlayFrame(frames.menuButton, height));
  const bool shown = areShown();
  for (QWidget* control : widgets()) {
    control->setVisible(shown);
    // Raised to lie above the map view's other children, its own staining controls among them.
    if (shown) control->raise();
  }
  // Read at each layout, so a changed setting shows after the next one; an empty text takes a tip
  // away.
  const bool tips = UserDefaults::standard().boolForKey("displayInfoMessages");
  const auto tip = [tips](const char* text) { return tips ? QString::fromUtf8(text) : QString(); };
  stainingSlider_->setToolTip(
      tip("Change staining level for the topmost overlay. Displayed peak intensity corresponds to full staining "
          "level.\nAlt click changes the peak intensity for white stain."));
  upperField_->setToolTip(tip("Maximal peak intensity level for the staining slider."));
  lowerField_->setToolTip(tip("Peak intensity for transparent staining level of the topmost overlay."));
  transparencySlider_->setToolTip(tip("Change transparency of the topmost overlay."));
  menuButton_->setToolTip(tip("Select topmost overlay"));
}

}  // namespace tessivane
