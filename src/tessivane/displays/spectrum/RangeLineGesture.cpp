/*
 * Tracks a drag as a line from the press and hands the range it covers to a callback. start stores
 * the press in view coordinates, each move replaces the line and remembers the area it was shown
 * in, and release clears that area before reporting. One object serves one drag, as line_ and
 * shownArea_ are not reset by start.
 */
#include "tessivane/displays/spectrum/RangeLineGesture.h"

#include "foundations/Color.h"
#include "tessivane/displays/spectrum/rules/RangeLineRules.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawPrimitive.h"

namespace tessivane {

namespace {

constexpr double lineWidth = 2.0;

}  // namespace

RangeLineGesture::RangeLineGesture(QWidget& pane, DrawContainer& frontLayer, Lines lines, Chosen chosen)
    : pane_(pane), frontLayer_(frontLayer), lines_(lines), chosen_(std::move(chosen)), feedback_(frontLayer) {}

std::shared_ptr<DrawPrimitive> RangeLineGesture::makeRangeLine(Point from, Point to) {
  auto primitive = std::make_shared<DrawPrimitive>();
  BezierPath path;
  path.path.moveTo(from.x, from.y);
  path.path.lineTo(to.x, to.y);
  path.lineWidth = lineWidth;
  primitive->setGraphic(std::move(path));
  primitive->setColor(Color::sRGB(0.2, 0.2, 0.2, 0.6));
  primitive->setFillBezierPath(false);
  primitive->setLineWidth(lineWidth);
  return primitive;
}

// Events carry pane widget coordinates, so the point goes through global coordinates into the
// front layer's widget and from there into its view.
Point RangeLineGesture::viewPointOf(const GestureEvent& event) const {
  const QPointF inView = frontLayer_.viewPointFromWidget(frontLayer_.mapFromGlobal(pane_.mapToGlobal(event.position)));
  return Point{inView.x(), inView.y()};
}

Gesture::Progress RangeLineGesture::start(const GestureEvent& press) {
  press_ = viewPointOf(press);
  return Progress::tracking;
}

Gesture::Progress RangeLineGesture::move(const GestureEvent& event) {
  const Point pointer = viewPointOf(event);
  RangeLine line = rangeLineFromTo(press_, pointer);
  // The upright choice is overridden: a press at (100, 50) with the pointer at (130, 90) gives a
  // line ending at (130, 50).
  if (lines_ == Lines::sidewaysOnly) line = RangeLine{.end = Point{pointer.x, press_.y}, .horizontal = true};
  sideways_ = line.horizontal;
  line_ = makeRangeLine(press_, line.end);
  const Rect grown = insetRect(line_->bounds(), -2.0, -2.0);
  // The area joins the new line's surroundings with those of the previous one, so that the old
  // line is redrawn away when the drag shrinks or turns.
  feedback_.show({line_}, unionRect(grown, shownArea_));
  shownArea_ = insetRect(grown, -2.0, -2.0);
  return Progress::tracking;
}

Gesture::Progress RangeLineGesture::release(const GestureEvent& event) {
  const Point last = viewPointOf(event);
  // The range comes from the last move's line, not from the release point. Without a move there is
  // no line, and an empty rectangle is reported with sideways false.
  const Rect range = line_ != nullptr ? line_->bounds() : Rect{last.x, last.y, 0.0, 0.0};
  feedback_.clear(shownArea_);
  chosen_(range, line_ != nullptr && sideways_);
  return Progress::finished;
}

}  // namespace tessivane
