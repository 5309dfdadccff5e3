/*
 * Paints a map image stretched over the widget with overlay images on top, and holds the transform
 * from data to view coordinates. setupViewWithDisplayManager has to run before there are staining
 * controls; these write to the manager, which is then asked to colour the image anew. Zooming and
 * resizing set the transform, and a visible master view posts the change, while linkCoordinates
 * takes over a master's transform. setImage stores the picture under a lock, and paintEvent works
 * on a copy of it.
 */
#include "tessivane/displays/chromatogram/MapDataExtraction.h"
#include "tessivane/displays/chromatogram/MapView.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>

#include "platform/observe/NotificationCenter.h"
#include "stored/ChromatogramMap.h"
#include "platform/observe/Notification.h"
#include "stored/runs/MapDataFilling.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/LinkedMapBounds.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/rules/StainingControls.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/ui/Binding.h"
#include "tessivane/ui/rules/LogValueTransformer.h"

namespace tessivane {
namespace {

constexpr int fieldFontPixelSize = 9;
// The revealing region is a tenth wider than the slider and rounded up: a slider 24 wide gives
// 26.4, thus 27.
constexpr double sliderRegionWidthFactor = 1.1;

NumberFormatter fieldFormatter(NumberFormatter::Style style) {
  NumberFormatter formatter;
  formatter.setStyle(style);
  formatter.setExponentSymbol("e");
  formatter.setGroupingSeparator(" ");
  formatter.setUsesGroupingSeparator(true);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(1);
  return formatter;
}

// The widget rectangle (y down) of a frame in view coordinates (y up).
QRect widgetRectOf(const Rect& frame, int viewHeight) {
  return QRect(static_cast<int>(std::lround(frame.x)), viewHeight - static_cast<int>(std::lround(frame.maxY())),
               static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
}

QLineEdit* newStainingField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  QFont font = field->font();
  font.setPixelSize(fieldFontPixelSize);
  field->setFont(font);
  field->setFrame(false);
  field->setAlignment(Qt::AlignCenter);
  field->setAttribute(Qt::WA_TranslucentBackground);
  field->hide();
  return field;
}

}  // namespace

MapView::MapView(QWidget* parent)
    : QWidget(parent),
      activityIndicator_(new QProgressBar(this)),
      upperFormatter_(fieldFormatter(NumberFormatter::Style::scientific)),
      lowerFormatter_(fieldFormatter(NumberFormatter::Style::decimal)) {
  // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
  activityIndicator_->setRange(0, 0);
  activityIndicator_->setTextVisible(false);
  activityIndicator_->setFixedSize(48, 8);
  activityIndicator_->hide();
  // Needed to get moves with no button pressed, from which mouseMoveEvent reveals the controls.
  setMouseTracking(true);
}

MapView::~MapView() = default;

void MapView::setupViewWithDisplayManager(MapView_DisplayManager* manager) {
  if (manager == nullptr) return;
  displayManager_ = manager;
  slider_ = new NormalizationSlider(this);
  slider_->hide();
  // normalizeMap reads the slider itself rather than the stored intensity, so this connection may
  // precede the slider's binding.
  connect(slider_, &QSlider::valueChanged, this, [this] { normalizeMap(); });
  upperField_ = newStainingField(this);
  lowerField_ = newStainingField(this);
  // After the bindings, which store the typed value first.
  bindControls();
  // Qt runs slots in the order of their connection. normalizationWidthChanged reads the bounds
  // from the manager, so connected ahead of the bindings it would work with the old ones.
  connect(upperField_, &QLineEdit::editingFinished, this, [this] { normalizationWidthChanged(upperField_); });
  connect(lowerField_, &QLineEdit::editingFinished, this, [this] { normalizationWidthChanged(lowerField_); });
  layoutControls();
}

// Needs the manager, the slider and both fields to exist. The closures hold plain pointers to the
// manager, the slider and the formatters, so these have to live as long as the bindings use them.
void MapView::bindControls() {
  MapView_DisplayManager* manager = displayManager_;
  const auto numberKey = [manager](std::string_view name, auto getter, auto setter) {
    return Binding::Key{.object = manager,
                        .name = std::string(name),
                        .get = [manager, getter]() -> std::optional<Value> {
                          const std::optional<double> value = (manager->*getter)();
                          return value ? std::optional<Value>(Value(*value)) : std::optional<Value>(Value(0.0));
                        },
                        .set = [manager, setter](const Value& value) {
                          if (std::optional<double> number = value.doubleValue()) (manager->*setter)(*number);
                        }};
  };
  const auto textOf = [](NumberFormatter* formatter) {
    return Binding::ValueTransformer{
        .transformedValue = [formatter](const Value& value) -> std::optional<Value> {
          const std::optional<double> number = value.doubleValue();
          if (!number) return std::nullopt;
          return Value(formatter->stringFromNumber(*number));
        },
        .reverseTransformedValue = [formatter](const Value& value) -> std::optional<Value> {
          const std::string* text = value.stringValue();
          const std::optional<double> number = text != nullptr ? formatter->numberFromString(*text) : std::nullopt;
          // Text that is no number leaves the bound unchanged; the fields' action keeps the rest sound.
          if (!number || std::isnan(*number)) return std::nullopt;
          return Value(*number);
        }};
  };
  NormalizationSlider* slider = slider_;
  const Binding::ValueTransformer logarithmicSteps{
      .transformedValue = [slider](const Value& value) -> std::optional<Value> {
        const std::optional<double> intensity = value.doubleValue();
        const std::optional<double> position = intensity ? LogValueTransformer().transformedValue(*intensity) : std::nullopt;
        return Value(static_cast<std::int64_t>(slider->stepOfValue(position.value_or(slider->doubleMinimum()))));
      },
      .reverseTransformedValue = [slider](const Value& value) -> std::optional<Value> {
        const std::optional<double> step = value.doubleValue();
        if (!step) return std::nullopt;
        const std::optional<double> intensity =
            LogValueTransformer().reverseTransformedValue(slider->valueOfStep(static_cast<int>(*step)));
        return intensity ? std::optional<Value>(Value(*intensity)) : std::nullopt;
      }};
  // The range is set before the slider is bound, since the step for an intensity depends on it;
  // the observations keep it in line with the bounds later.
  updateSliderRange();
  upperObservation_ = manager->observe(std::string(MapView_DisplayManager::upperNormRangeValueKey),
                                       [this](const Change&) { updateSliderRange(); });
  lowerObservation_ = manager->observe(std::string(MapView_DisplayManager::lowerNormRangeValueKey),
                                       [this](const Change&) { updateSliderRange(); });
  sliderBinding_ = std::make_unique<Binding>(
      *slider_,
      numberKey(MapView_DisplayManager::intensityMaxKey, &MapView_DisplayManager::intensityMax,
                &MapView_DisplayManager::setIntensityMax),
      logarithmicSteps);
  upperBinding_ = std::make_unique<Binding>(
      *upperField_,
      numberKey(MapView_DisplayManager::upperNormRangeValueKey, &MapView_DisplayManager::upperNormRangeValue,
                &MapView_DisplayManager::setUpperNormRangeValue),
      textOf(&upperFormatter_));
  lowerBinding_ = std::make_unique<Binding>(
      *lowerField_,
      numberKey(MapView_DisplayManager::lowerNormRangeValueKey, &MapView_DisplayManager::lowerNormRangeValue,
                &MapView_DisplayManager::setLowerNormRangeValue),
      textOf(&lowerFormatter_));
}

void MapView::updateSliderRange() {
  if (slider_ == nullptr || !displayManager_) return;
  const SliderLimits limits =
      stainingSliderLimits(displayManager_->lowerNormRangeValue(), displayManager_->upperNormRangeValue());
  // Keeps the new range and step from emitting valueChanged, which would run normalizeMap and
  // re-colour the map.
  const QSignalBlocker blocker(slider_);
  slider_->setDoubleRange(limits.minimum, limits.maximum);
  if (sliderBinding_) sliderBinding_->updateControl();
}

// ---- The image and the transform

QImage MapView::image() const {
  // The copy shares the pixels, so the lock is held briefly, and the caller's picture stays whole
  // when setImage puts another in place.
  std::lock_guard lock(imageLock_);
  return image_;
}

void MapView::setImage(const QImage& image, OverlayImages overlays) {
  {
    std::lock_guard lock(imageLock_);
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  }
  overlays_ = std::move(overlays);
  // Without overlays the merged picture has no use and its memory is freed; with them,
  // mergedUnderTopmost notices a new image by its cache key.
  if (!overlays_) merged_ = MergedLayers{};
  // The image replaces every pixel of the view: what lies behind it need not be painted first.
  setAttribute(Qt::WA_OpaquePaintEvent, !image.isNull());
  update();
}

void MapView::zoomToDataBounds(const Rect& bounds) {
  Rect shown = bounds;
  // A zero rectangle stands for the whole run, provided there is one.
  if (isZeroRect(shown) && displayManager_ && displayManager_->chromatogram() != nullptr) {
    shown = displayManager_->wholeRunBounds();
  }
  const DataToViewMap map = dataToViewMap(shown, Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())});
  // The axes are independent, with no shear. QTransform works out x * scale + offset, so a scale
  // of 10 and an offset of -100 put data x 60 at 500.
  setDataToViewTransformation(QTransform(map.x.scale, 0, 0, map.y.scale, map.x.offset, map.y.offset));
  update();
}

QTransform MapView::viewToDataTransformation() const { return invertedOrIdentity(dataToView_); }

void MapView::setDataToViewTransformation(const QTransform& transform) {
  // An equal transform returns here, so that no notification goes out without a change.
  if (transform == dataToView_) return;
  dataToView_ = transform;
  if (isMasterView_ && window() != nullptr && isVisible())
    NotificationCenter::defaultCenter().post(masterCoordinateSystemChanged, this);
}

void MapView::linkCoordinates(const MapView& master) {
  // Set directly and not through setDataToViewTransformation, so following a master posts no
  // notification of its own.
  dataToView_ = master.dataToViewTransformation();
  update();
}

// Stops this map's running extraction when its range does not serve the bounds that follow from
// the other map's request. Nothing happens when no extraction runs or when this view's manager is
// no Map_DisplayManager.
void MapView::cancelDataExtractionOperation(const Notification& notification) {
  if (!displayManager_) return;
  const std::shared_ptr<MapDataFilling> running = displayManager_->currentDataExtractionOperation();
  if (running == nullptr || running->isFinished() || running->isCancelled()) return;
  auto* thisMap = dynamic_cast<Map_DisplayManager*>(displayManager_.data());
  // Only map views post the notification, and the link registered for this one's view.
  const auto* otherView = static_cast<const MapView*>(notification.object);
  const MapView_DisplayManager* otherMap = otherView != nullptr ? otherView->displayManager() : nullptr;
  if (thisMap == nullptr || otherMap == nullptr) return;
  const Value* requested = nullptr;
  if (const Value::Dictionary* info = notification.userInfo.dictionaryValue()) {
    const auto found = info->find(MapView_DisplayManager::dataRangeOfInterestKey);
    if (found != info->end()) requested = &found->second;
  }
  const Rect wanted = thisMap->desiredDataBoundsAccordingToLinkedMap(otherMap, MapDataExtraction::dataRangeOfValue(requested));
  if (!runningExtractionServes(displayManager_->currentExtractionRange(), wanted)) running->cancel();
}

void MapView::paintEvent(QPaintEvent* /*event*/) {
  const QImage shown = image();
  if (shown.isNull()) return;
  QPainter painter(this);
  if (!overlays_) {
    drawImage(painter, shown);
    return;
  }
  const std::vector<OverlayImage> overlays = overlays_();
  // The last overlay is the topmost. The merged picture does not depend on its alpha, so while
  // just that changes, a paint copies the picture and blends one layer. With a single overlay
  // there is nothing to merge but the map image.
  if (overlays.size() > 1) {
    if (const QImage* merged = mergedUnderTopmost(painter, shown, overlays)) {
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(QPointF(0.0, 0.0), *merged);
      // drawImage, which turns smoothing off, is not run on this path, so it is turned off here
      // for the overlay.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      drawOverlays(painter, std::span(overlays).last(1));
      return;
    }
  }
  drawImage(painter, shown);
  drawOverlays(painter, overlays);
}

void MapView::drawImage(QPainter& painter, const QImage& shown) const {
  // Source copies the pixels with their alpha instead of blending, so what was there is fully
  // replaced, as the opaque paint attribute promises. Without smoothing, the stretched image keeps
  // hard edges between its pixels.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRectF(rect()), shown);
}

void MapView::drawOverlays(QPainter& painter, std::span<const OverlayImage> overlays) const {
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const OverlayImage& overlay : overlays) {
    // An overlay with a NaN alpha is left out here and reaches neither clamp nor setOpacity.
    if (overlay.image.isNull() || !std::isfinite(overlay.alpha)) continue;
    painter.setOpacity(std::clamp(overlay.alpha, 0.0, 1.0));
    painter.drawImage(QRectF(rect()), overlay.image);
  }
}

// Gives the map image and the overlays below the topmost as one picture, kept in merged_ from
// paint to paint; nullptr sends paintEvent back to drawing layer by layer. overlays must not be
// empty, as size() - 1 would wrap around. The picture pointed to lasts until merged_ is next
// replaced, here or in setImage.
const QImage* MapView::mergedUnderTopmost(const QPainter& painter, const QImage& shown,
                                          std::span<const OverlayImage> overlays) {
  // The device is an image (a window's backing store, a rendered picture) placed by whole pixels
  // only: the view merged into a picture of the device's format then holds what it would hold.
  QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
  if (engine == nullptr || engine->type() != QPaintEngine::Raster || device == nullptr ||
      device->devType() != QInternal::Image)
    return nullptr;
  // A shift by 10 passes; one by 10.5, or a scale of 2, would resample the pixels and is refused.
  const QTransform placed = painter.deviceTransform();
  if (placed.type() > QTransform::TxTranslate || placed.dx() != std::round(placed.dx()) ||
      placed.dy() != std::round(placed.dy()))
    return nullptr;
  const QImage::Format format = static_cast<const QImage*>(device)->format();
  const std::span<const OverlayImage> under = overlays.first(overlays.size() - 1);
  std::vector<std::pair<std::int64_t, double>> keys;
  keys.reserve(under.size());
  for (const OverlayImage& overlay : under) keys.emplace_back(overlay.image.cacheKey(), overlay.alpha);
  // NaN differs from itself; without this case an overlay with a NaN alpha would have the picture
  // rebuilt at each paint.
  const auto sameAlphas = [](const auto& first, const auto& second) {
    return first.first == second.first &&
           (first.second == second.second || (std::isnan(first.second) && std::isnan(second.second)));
  };
  // The picture is reused when its size and format, the map image, and the lower overlays with
  // their order and alphas all match; equal with both ends given also refuses lists of different
  // length.
  if (!merged_.picture.isNull() && merged_.picture.size() == size() && merged_.picture.format() == format &&
      merged_.imageKey == shown.cacheKey() &&
      std::equal(keys.begin(), keys.end(), merged_.overlays.begin(), merged_.overlays.end(), sameAlphas))
    return &merged_.picture;
  // Dropped first, so that the old picture is not held beside the new one and a failure below
  // leaves no outdated one.
  merged_ = MergedLayers{};
  QImage picture(size(), format);
  if (picture.isNull()) return nullptr;
  {
    // This painter ends with the block, before the picture is moved.
    QPainter merging(&picture);
    if (!merging.isActive()) return nullptr;
    merging.setRenderHints(painter.renderHints());
    // A new QImage starts with undefined pixels; the map image is drawn over all of them.
    drawImage(merging, shown);
    drawOverlays(merging, under);
  }
  merged_ = MergedLayers{.imageKey = shown.cacheKey(), .overlays = std::move(keys), .picture = std::move(picture)};
  return &merged_.picture;
}

// ---- Controls

void MapView::extractionStarted() {
  // Counted because extractions can overlap: after two starts and one end the indicator stays.
  ++runningExtractions_;
  activityIndicator_->move((width() - activityIndicator_->width()) / 2, (height() - activityIndicator_->height()) / 2);
  activityIndicator_->show();
}

void MapView::extractionEnded() {
  // An extra end leaves the count at 0. At -1, the next start and end would lead back to -1 and
  // leave the indicator showing.
  runningExtractions_ = std::max(0, runningExtractions_ - 1);
  if (runningExtractions_ == 0) activityIndicator_->hide();
}

void MapView::layoutControls() {
  activityIndicator_->move((width() - activityIndicator_->width()) / 2, (height() - activityIndicator_->height()) / 2);
  // The slider and the fields are made together, so this check stands for all three.
  if (slider_ == nullptr) return;
  const MapViewControlFrames frames = mapViewControlFrames(height());
  controlsLaidOut_ = frames.shown;
  slider_->setFrame(widgetRectOf(frames.slider, height()));
  upperField_->setGeometry(widgetRectOf(frames.upperField, height()));
  lowerField_->setGeometry(widgetRectOf(frames.lowerField, height()));
  const bool visible = controlsLaidOut_ && controlsRevealed_;
  slider_->setVisible(visible);
  upperField_->setVisible(visible);
  lowerField_->setVisible(visible);
}

void MapView::setStainingControlsRevealed(bool revealed) {
  controlsRevealed_ = revealed;
  layoutControls();
}

void MapView::resizeEvent(QResizeEvent* /*event*/) {
  layoutControls();
  // The scale depends on the widget's size, so the same data bounds are mapped anew.
  if (displayManager_) zoomToDataBounds(displayManager_->displayedDataBounds());
}

void MapView::followScreenChanges() {
  QWindow* handle = window()->windowHandle();
  // The handle is null until there is a native window, so showEvent is where this gets called. A
  // window already followed is skipped, which prevents a second connection at the next show.
  if (handle == nullptr || handle == followedWindow_) return;
  followedWindow_ = handle;
  devicePixelRatio_ = devicePixelRatioF();
  connect(handle, &QWindow::screenChanged, this, [this] {
    const double ratio = devicePixelRatioF();
    if (ratio == devicePixelRatio_) return;
    const double old = devicePixelRatio_;
    devicePixelRatio_ = ratio;
    if (displayManager_) displayManager_->dataExtraction().adaptToDevicePixelRatio(old, ratio);
  });
}

void MapView::showEvent(QShowEvent* /*event*/) {
  if (!displayManager_) return;
  followScreenChanges();
  updateSliderRange();
  displayManager_->redrawMap();
  displayManager_->setHasChanges(false);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (slider_ != nullptr) {
    const double regionWidth = std::ceil(sliderRegionWidthFactor * slider_->width());
    const bool inRegion = event->position().x() < regionWidth;
    // Layout runs just when the pointer crosses the region's edge, not at each move.
    if (inRegion != controlsRevealed_) setStainingControlsRevealed(inRegion);
  }
  QWidget::mouseMoveEvent(event);
}

void MapView::leaveEvent(QEvent* event) {
  // Once the pointer is outside, no more moves arrive to hide the controls, so leaving does it.
  if (controlsRevealed_) setStainingControlsRevealed(false);
  QWidget::leaveEvent(event);
}

// Ignored, the press goes on to the parent widget.
void MapView::mousePressEvent(QMouseEvent* event) { event->ignore(); }

void MapView::normalizeMap() {
  if (!displayManager_ || slider_ == nullptr) return;
  const SliderLimits limits{slider_->doubleMinimum(), slider_->doubleMaximum()};
  displayManager_->normalizeMapImageToIntensityRange(
      stainingIntervalOfSlider(slider_->doubleValue(), limits, slider_->optionHeld()));
}

void MapView::normalizationWidthChanged(QLineEdit* sender) {
  if (!displayManager_ || (sender != upperField_ && sender != lowerField_)) return;
  ChromatogramMap* map = displayManager_->chromatogramMap();
  const double mapMaximum = map != nullptr ? map->intensityMax().value_or(0.0f) : 0.0;
  const double mapMinimum = map != nullptr ? map->intensityMin().value_or(0.0f) : 0.0;
  // The bindings have stored the typed bounds by now; text that was no number left the earlier
  // ones. An unset bound is passed to clampedStainingFields as NaN.
  const StainingFieldValues typed{
      static_cast<float>(displayManager_->upperNormRangeValue().value_or(std::nan(""))),
      static_cast<float>(displayManager_->lowerNormRangeValue().value_or(std::nan("")))};
  const StainingFieldValues kept = clampedStainingFields(typed, mapMinimum, mapMaximum);
  displayManager_->setUpperNormRangeValue(kept.upper);
  displayManager_->setLowerNormRangeValue(kept.lower);
  if (sender == lowerField_) {
    lowerFormatter_.setStyle(lowerStainingFieldIsScientific(kept.lower) ? NumberFormatter::Style::scientific
                                                                         : NumberFormatter::Style::decimal);
    // The style may be new while the bound is unchanged, so the field is updated here without
    // waiting for a change.
    lowerBinding_->updateControl();
  }
  // Start and length again: bounds of 20 and 500 become 20 and 480.
  displayManager_->normalizeMapImageToIntensityRange(Interval{kept.lower, kept.upper - kept.lower});
}

}  // namespace tessivane
