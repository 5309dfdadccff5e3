/*
 * Draws a measurement over the map while the pointer is dragged and has the intensity inside it
 * summed in the background. start() fixes one corner and makes the schedule that move(), timer()
 * and release() use unchecked, so it has to come first. move() rebuilds the drawing in view points
 * and gives the schedule the same rectangle in map data; timer() starts a sum when the schedule
 * hands out a number. The sum's text is a managed element of the front layer, apart from the
 * feedback's drawables, so move() and release() look it up themselves to repaint its area.
 */
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapMeasuringGesture.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QPointer>

#include "foundations/Color.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "tessivane/displays/chromatogram/MapDisplayMeasuring.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/TextRunLayout.h"

namespace tessivane {

namespace {

constexpr double defaultLabelFontSize = 9.0;
constexpr double measuringFontScale = 1.22;
// How far from its sides the shaded rectangle, and from its legs the line, change pixels.
constexpr double drawnEdge = 2.0;

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

Size textSize(const QString& text, const TextAttributes& attributes) {
  const QSizeF size = TextRunLayout(text, attributes).size();
  return Size{size.width(), size.height()};
}

// With filled the path's area is painted, as for the shading and label backgrounds; without it
// only the outline is, as for the line.
std::shared_ptr<DrawPrimitive> pathPrimitive(const QPainterPath& path, const Color& color, bool filled) {
  auto primitive = std::make_shared<DrawPrimitive>();
  BezierPath graphic;
  graphic.path = path;
  primitive->setGraphic(std::move(graphic));
  primitive->setColor(color);
  primitive->setFillBezierPath(filled);
  return primitive;
}

std::shared_ptr<DrawPrimitive> rectPrimitive(const Rect& rect, const Color& color) {
  QPainterPath path;
  path.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
  return pathPrimitive(path, color, true);
}

std::shared_ptr<DrawPrimitive> textPrimitive(const QString& text, const TextAttributes& attributes, Point origin) {
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setGraphic(text);
  primitive->setTextAttributes(attributes);
  primitive->setViewX(origin.x);
  primitive->setViewY(origin.y);
  return primitive;
}

// The standard format serves in two cases: the pane has no run, or no process services are found
// for the run's context.
NumberFormatter xValueFormatterOf(const Map_Display& pane) {
  Chromatogram* run = pane.mapDisplayManager().chromatogram();
  const std::optional<ProcessServices> services =
      run != nullptr ? ProcessServices::of(run->managedObjectContext()) : std::nullopt;
  return services ? services->delegate().xValueFormatter() : ProcessDelegateProtocol::standardXValueFormatter();
}

}  // namespace

TextAttributes MapMeasuringGesture::labelTextAttributes() {
  const double labelSize = UserDefaults::standard().doubleForKey("LabelFontSize");
  TextAttributes attributes;
  // A setting of zero or less counts as unset. The default gives 9 * 1.22 = 10.98, rounded to 11;
  // a setting of 12 gives 14.64, rounded to 15.
  attributes.fontSize = std::round((labelSize > 0.0 ? labelSize : defaultLabelFontSize) * measuringFontScale);
  attributes.color = TextColor{0.66666, 0.09, 0.06666, 1.0};
  return attributes;
}

// The pane must already have its front selection layer, as the pointer is dereferenced here. Text
// attributes and number format are read once, so they stay the same for the whole drag.
MapMeasuringGesture::MapMeasuringGesture(Map_Display& pane)
    : pane_(pane),
      attributes_(labelTextAttributes()),
      xFormatter_(xValueFormatterOf(pane)),
      feedback_(*pane.viewOfFrontSelection()) {}

// A completion that still arrives after this finds the schedule gone and returns without touching
// the gesture.
MapMeasuringGesture::~MapMeasuringGesture() { cancelSum(); }

Gesture::Progress MapMeasuringGesture::start(const GestureEvent& press) {
  const QPointF inView = pane_.viewOfFrontSelection()->viewPointFromWidget(press.position);
  press_ = Point{inView.x(), inView.y()};
  // Each press gets a schedule of its own, counting from the time of the press.
  schedule_ = std::make_shared<IntensitySumSchedule>(press.time);
  return Progress::tracking;
}

Gesture::Progress MapMeasuringGesture::move(const GestureEvent& event) {
  const QPointF inView = pane_.viewOfFrontSelection()->viewPointFromWidget(event.position);
  const Point pointer{inView.x(), inView.y()};
  const Rect measured = rectSpannedBy(press_, pointer);
  // Two steps: from the pane's view to the map's view, then to m/z and time. The schedule and both
  // extent labels use this data rectangle, while the drawing uses measured.
  const Rect data = pane_.coordinates().dataRectFromMapView(pane_.coordinates().mapViewRectFromPaneView(measured));
  // moved() tells whether a running sum has become stale. Cancelling only drops the handle; the
  // schedule learns of the end through the completion in startSum().
  if (schedule_->moved(event.time, MapRect{data.x, data.y, data.width, data.height})) cancelSum();

  const auto deltaText = [this](const char* axis, double value) {
    return QString::fromUtf8("\u2206") + QString::fromUtf8(axis) + QStringLiteral(": ") +
           fromUtf8(xFormatter_.stringFromNumber(static_cast<float>(value)));
  };
  const QString deltaX = deltaText("x", data.width);
  const QString deltaY = deltaText("y", data.height);
  const QString sum = QString::fromUtf8("\u2211: ") + QString::fromUtf8(calculatingText);
  // The origins depend on the text sizes, so all three labels are measured before any is placed.
  const Size deltaXSize = textSize(deltaX, attributes_);
  const Size deltaYSize = textSize(deltaY, attributes_);
  const Size sumSize = textSize(sum, attributes_);
  const MeasuringLabelOrigins origins = measuringLabelOrigins(press_, pointer, deltaXSize, deltaYSize, sumSize);
  const Color labelBackground = Color::named(NamedColor::textBackgroundColor);

  QPainterPath legs(QPointF(press_.x, press_.y));
  // The vertical leg comes first: from a press at (10, 20) to a pointer at (50, 80) the corner
  // lies at (10, 80).
  legs.lineTo(press_.x, pointer.y);
  legs.lineTo(pointer.x, pointer.y);
  const std::shared_ptr<Drawable> line = pathPrimitive(legs, Color::sRGB(0.0, 0.0, 0.0, 0.5), false);
  const std::shared_ptr<Drawable> shading = rectPrimitive(measured, Color::sRGB(0.0, 0.0, 0.0, 0.04));
  // Each background stands ahead of its own text. The sum has only its background here, because
  // its text goes into the managed elements below.
  DrawContainer::Drawables added{
      line,
      rectPrimitive(labelBackgroundRect(origins.deltaX, deltaXSize), labelBackground),
      textPrimitive(deltaX, attributes_, origins.deltaX),
      rectPrimitive(labelBackgroundRect(origins.deltaY, deltaYSize), labelBackground),
      textPrimitive(deltaY, attributes_, origins.deltaY),
      shading,
      rectPrimitive(labelBackgroundRect(origins.sum, sumSize), labelBackground),
  };
  std::shared_ptr<DrawPrimitive> sumText = textPrimitive(sum, attributes_, origins.sum);
  sumText->setColor(Color::named(NamedColor::textColor));

  DrawContainer& front = *pane_.viewOfFrontSelection();
  sumText->setDrawView(&front);
  // Only the line, the labels and the parts of the rectangle that moved are repainted: the box
  // around them all holds mostly map.
  std::vector<Rect> areas = measuringLineAreas(press_, pointer, drawnEdge);
  // A negative inset enlarges the rectangle by one point on each side, so a label of 40 by 12
  // repaints 42 by 14.
  areas.push_back(insetRect(sumText->bounds(), -1.0, -1.0));
  for (const std::shared_ptr<Drawable>& element : added) {
    element->setDrawView(&front);
    // The bounds of line and shading would span the whole box. The line's areas are already in the
    // list, and the shading's come from changedAreasOfMovedRect below.
    if (element != line && element != shading) areas.push_back(insetRect(element->bounds(), -1.0, -1.0));
  }
  // shownRect_ and shownAreas_ still describe the last move here, so what it drew is repainted as
  // well as the new drawing. On the first move both are empty.
  std::vector<Rect> dirty = changedAreasOfMovedRect(shownRect_, measured, drawnEdge);
  dirty.insert(dirty.end(), shownAreas_.begin(), shownAreas_.end());
  // The sum shown may have come since, in place of the text of the last move.
  const auto shownSum = front.managedDrawElements().find(Map_Display::intensitySumKey);
  if (shownSum != front.managedDrawElements().end())
    if (const auto* single = std::get_if<std::shared_ptr<Drawable>>(&shownSum->second); single && *single)
      dirty.push_back(insetRect((*single)->bounds(), -1.0, -1.0));
  dirty.insert(dirty.end(), areas.begin(), areas.end());
  // Replaces a sum already shown by the "calculating" text. This has to follow the lookup above,
  // which needs the bounds of the old text.
  front.managedDrawElements().insert_or_assign(std::string(Map_Display::intensitySumKey), std::shared_ptr<Drawable>(sumText));
  feedback_.show(std::move(added), dirty);
  // Kept for the next move() or for release(), which must repaint these places to remove the
  // drawing.
  shownRect_ = measured;
  shownAreas_ = std::move(areas);
  return Progress::tracking;
}

// check() yields a number only when a sum is due; whether the pane can sum intensities at present
// is passed in, so that the schedule decides with it.
Gesture::Progress MapMeasuringGesture::timer(double now) {
  if (const std::optional<IntensitySumSchedule::SumNumber> number = schedule_->check(now, pane_.measuring().canSumIntensities()))
    startSum(*number);
  return Progress::tracking;
}

// No timer is wanted before start() has made the schedule.
std::optional<double> MapMeasuringGesture::timerTime() const {
  if (!schedule_) return std::nullopt;
  return schedule_->nextCheckTime();
}

void MapMeasuringGesture::startSum(IntensitySumSchedule::SumNumber number) {
  // The completion holds the schedule weakly: a strong reference would keep it alive past the
  // gesture and defeat the test for whether this may still be used.
  std::weak_ptr<IntensitySumSchedule> schedule = schedule_;
  QPointer<Map_Display> pane(&pane_);
  // The schedule lives exactly as long as this gesture: while it can be locked, so can this be used.
  sum_ = pane_.measuring().startIntensitySum(schedule_->rect(), [this, schedule, pane, number](std::optional<double> intensitySum) {
    const std::shared_ptr<IntensitySumSchedule> running = schedule.lock();
    if (running == nullptr || pane == nullptr) return;
    // Asked before finished() reports the number as done and moves the schedule on. A sum that
    // ended without a value is not current either.
    const bool current = intensitySum && running->accepts(number);
    const std::optional<IntensitySumSchedule::SumNumber> next = running->finished(number);
    if (current) pane->measuring().drawDeferredIntensitySum(*intensitySum);
    // A sum that fell due while this one ran starts only now, after its end, which keeps two from
    // running at once.
    if (next) startSum(*next);
  });
  // No operation was started, so the number is reported finished here; otherwise the schedule
  // would go on counting it as running. A next sum that is due is tried at once.
  if (sum_ == nullptr)
    if (const std::optional<IntensitySumSchedule::SumNumber> next = schedule_->finished(number)) startSum(*next);
}

// May be called repeatedly or with no sum running: after release() the destructor finds no handle
// and does nothing.
void MapMeasuringGesture::cancelSum() {
  if (sum_ != nullptr && !sum_->isFinished()) sum_->cancel();
  sum_.reset();
}

Gesture::Progress MapMeasuringGesture::release(const GestureEvent& /*event*/) {
  if (schedule_->released()) cancelSum();
  DrawContainer& front = *pane_.viewOfFrontSelection();
  // With no new rectangle, the areas returned are those the old shading leaves.
  std::vector<Rect> dirty = changedAreasOfMovedRect(shownRect_, std::nullopt, drawnEdge);
  dirty.insert(dirty.end(), shownAreas_.begin(), shownAreas_.end());
  const auto found = front.managedDrawElements().find(Map_Display::intensitySumKey);
  if (found != front.managedDrawElements().end()) {
    // The bounds are read before the erase below, which gives up the layer's hold on the text.
    if (const auto* single = std::get_if<std::shared_ptr<Drawable>>(&found->second); single && *single)
      dirty.push_back(insetRect((*single)->bounds(), -1.0, -1.0));
    front.managedDrawElements().erase(found);
  }
  // Comes after the managed text is gone, and its list includes that text's area, so one call
  // covers the repaint of the whole measurement.
  feedback_.clear(dirty);
  return Progress::finished;
}

}  // namespace tessivane
