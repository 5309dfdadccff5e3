/*
 * Shows a dragged band in a front layer shared with other drawables and zooms to it on release.
 * Each move asks the bandTo handler for the band and redraws it through show(), which replaces
 * only the primitives this gesture put there. The release judges the band of the last move, not
 * its own position.
 */
#include "tessivane/displays/graph/AxisBandGesture.h"

#include <algorithm>

#include <QtGui/QPainterPath>

#include "tessivane/displays/graph/rules/DataGraphRules.h"
#include "tessivane/drawing/DrawPrimitive.h"

namespace tessivane {
namespace {

std::shared_ptr<DrawPrimitive> bandPrimitive(const Rect& band, const Color& color, bool filled) {
  QPainterPath path;
  path.addRect(QRectF(band.x, band.y, band.width, band.height));
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setGraphic(BezierPath{.path = path});
  primitive->setColor(color);
  primitive->setFillBezierPath(filled);
  primitive->setLineWidth(1.0);
  return primitive;
}

}  // namespace

DrawContainer::Drawables AxisBandGesture::bandFrame(const Rect& rect) {
  return {bandPrimitive(rect, Color::sRGB(0.8, 0.8, 0.8, 0.4), true), bandPrimitive(rect, Color::sRGB(0.2, 0.2, 0.2, 0.6), false)};
}

AxisBandGesture::AxisBandGesture(DrawContainer& frontLayer, double pressTime, Handlers handlers)
    : front_(&frontLayer), pressTime_(pressTime), handlers_(std::move(handlers)) {}

AxisBandGesture::~AxisBandGesture() {
  // A gesture dropped before its release still takes its band off the layer; after a release own_
  // is already empty.
  if (!own_.empty()) show(zeroRect);
}

void AxisBandGesture::show(const Rect& band) {
  if (front_ == nullptr) return;
  DrawContainer::Drawables kept;
  // The layer takes its elements as one whole list, so the foreign ones are collected first and
  // put back.
  for (const std::shared_ptr<Drawable>& drawable : front_->drawElements())
    if (std::find(own_.begin(), own_.end(), drawable) == own_.end()) kept.push_back(drawable);
  own_.clear();
  if (!isZeroRect(band)) own_ = bandFrame(band);
  kept.insert(kept.end(), own_.begin(), own_.end());
  const Rect dirty = unionRect(lastMarked_, band);
  // Remembered 2 points larger on each side, because the outline's stroke reaches past the
  // rectangle and must be repainted when the band goes.
  lastMarked_ = isZeroRect(band) ? zeroRect : insetRect(band, -2.0, -2.0);
  front_->setDrawElements(std::move(kept), dirty);
}

Gesture::Progress AxisBandGesture::move(const GestureEvent& event) {
  band_ = handlers_.bandTo(event.position);
  show(band_);
  return Progress::tracking;
}

Gesture::Progress AxisBandGesture::release(const GestureEvent& event) {
  if (DataGraphRules::releaseZooms(pressTime_, event.time, band_)) handlers_.zoomTo(band_);
  show(zeroRect);
  return Progress::finished;
}

}  // namespace tessivane
