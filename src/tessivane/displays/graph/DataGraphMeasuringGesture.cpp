/*
 * Measures distances in a graph during a drag and draws the result in the pane's front layer.
 * start stores the press both in front layer coordinates, for drawing, and in data coordinates,
 * for the numbers. Each move builds the line and texts anew and hands them to feedback_ with the
 * area to redraw; release and the destructor both end in clear. drawnArea_ carries the area from
 * one move to the next and is zero while nothing is drawn.
 */
#include "tessivane/displays/graph/DataGraphMeasuringGesture.h"

#include <cmath>

#include <QtGui/QPainterPath>

#include "platform/settings/UserDefaults.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/TextRunLayout.h"

namespace tessivane {

namespace GestureRules = DataGraphGestureRules;

namespace {

constexpr double measuringDefaultLabelFontSize = 9.0;
constexpr double measuringFontScale = 1.22;

// Measures the text with the attributes it is later drawn with, so that the boxes placed from this
// size fit it.
Size textSize(const std::string& text, const TextAttributes& attributes) {
  const QSizeF size = TextRunLayout(QString::fromStdString(text), attributes).size();
  return Size{size.width(), size.height()};
}

std::shared_ptr<DrawPrimitive> pathPrimitive(const QPainterPath& path, const Color& color, bool filled) {
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setGraphic(BezierPath{.path = path});
  primitive->setColor(color);
  primitive->setFillBezierPath(filled);
  return primitive;
}

std::shared_ptr<DrawPrimitive> boxPrimitive(const Rect& box) {
  QPainterPath path;
  path.addRect(QRectF(box.x, box.y, box.width, box.height));
  return pathPrimitive(path, Color::named(NamedColor::textBackgroundColor), true);
}

std::shared_ptr<DrawPrimitive> textPrimitive(const std::string& text, const TextAttributes& attributes, Point origin) {
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setGraphic(QString::fromStdString(text));
  primitive->setTextAttributes(attributes);
  primitive->setViewX(origin.x);
  primitive->setViewY(origin.y);
  return primitive;
}

}  // namespace

TextAttributes DataGraphMeasuringGesture::textAttributes() {
  const double labelSize = UserDefaults::standard().doubleForKey("LabelFontSize");
  TextAttributes attributes;
  // With a label size of 10 the result is round(12.2) = 12; with none stored it is round(9 * 1.22
  // = 10.98) = 11.
  attributes.fontSize = std::round((labelSize > 0.0 ? labelSize : measuringDefaultLabelFontSize) * measuringFontScale);
  attributes.color = TextColor{0.66666, 0.09, 0.06666, 1.0};
  return attributes;
}

// The pane must have its front layer by now, as feedback_ is bound to it by reference. Attributes
// and formatters are taken once, so texts keep one look and number format through the whole drag.
DataGraphMeasuringGesture::DataGraphMeasuringGesture(DataGraph_Display& pane)
    : pane_(&pane),
      front_(pane.viewOfFrontSelection()),
      feedback_(*pane.viewOfFrontSelection()),
      attributes_(textAttributes()),
      xFormatter_(currentXValueFormatter()),
      yFormatter_(currentYValueFormatter()) {}

// Takes the measurement away when the gesture is dropped without a release.
DataGraphMeasuringGesture::~DataGraphMeasuringGesture() { clear(); }

// Goes from pane widget coordinates to those of the front widget, then to its view coordinates, in
// which the drawing is placed.
Point DataGraphMeasuringGesture::inFront(QPointF widgetPosition) const {
  return toPoint(front_->viewPointFromWidget(front_->mapFrom(pane_.data(), widgetPosition)));
}

// Takes the same route through the graph view and then its view-to-data transformation. Without a
// graph the answer is a default Point.
Point DataGraphMeasuringGesture::dataPointAt(QPointF widgetPosition) const {
  DrawContainer* graph = pane_->graphView();
  if (graph == nullptr) return Point{};
  const QPointF inGraph = graph->viewPointFromWidget(graph->mapFrom(pane_.data(), widgetPosition));
  return toPoint(graph->viewToDataTransformation().map(inGraph));
}

void DataGraphMeasuringGesture::clear() {
  // The zero rectangle marks that nothing is drawn, so a second call, such as the destructor's
  // after a release, does nothing.
  if (front_ == nullptr || isZeroRect(drawnArea_)) return;
  feedback_.clear(drawnArea_);
  drawnArea_ = zeroRect;
}

Gesture::Progress DataGraphMeasuringGesture::start(const GestureEvent& press) {
  // Pane and front layer are held by QPointer and may be destroyed during a drag; the gesture then
  // ends instead of using them.
  if (pane_ == nullptr || front_ == nullptr) return Progress::finished;
  start_ = inFront(press.position);
  startData_ = dataPointAt(press.position);
  return Progress::tracking;
}

Gesture::Progress DataGraphMeasuringGesture::move(const GestureEvent& event) {
  if (pane_ == nullptr || front_ == nullptr) return Progress::finished;
  const Point pointer = inFront(event.position);
  // Outside the front layer the last measurement stays as it is and the drag goes on.
  if (!rectContainsPoint(front_->viewBounds(), pointer)) return Progress::tracking;
  const Point data = dataPointAt(event.position);
  const auto x = [this](double value) { return xFormatter_.stringFromNumber(value); };
  const auto y = [this](double value) { return yFormatter_.stringFromNumber(value); };
  // The differences are signed: a press at x = 5 and a pointer at x = 2 give -3.
  const std::string deltaX = "\u2206x: " + x(data.x - startData_.x);
  const std::string deltaY = "\u2206y: " + y(data.y - startData_.y);
  const std::string startText = "(" + x(startData_.x) + " ; " + y(startData_.y) + ")";
  const GestureRules::MeasuringLabels placed = GestureRules::placeMeasuringLabels(
      start_, pointer, textSize(deltaX, attributes_), textSize(deltaY, attributes_), textSize(startText, attributes_));

  QPainterPath line(QPointF(start_.x, start_.y));
  // The corner has the press's x and the pointer's y: from (10, 10) to (50, 40) the line runs by
  // (10, 40).
  line.lineTo(start_.x, pointer.y);
  line.lineTo(pointer.x, pointer.y);
  // Each box stands before its text, so that drawing in list order leaves the text on top.
  DrawContainer::Drawables shown{
      pathPrimitive(line, Color::sRGB(0.0, 0.0, 0.0, 0.5), false),
      boxPrimitive(placed.deltaX.box), textPrimitive(deltaX, attributes_, placed.deltaX.text),
      boxPrimitive(placed.deltaY.box), textPrimitive(deltaY, attributes_, placed.deltaY.text),
      boxPrimitive(placed.start.box), textPrimitive(startText, attributes_, placed.start.text),
  };
  // Starting from the previous area makes the redraw also cover the old drawing, which would
  // otherwise leave traces where the new one does not reach.
  Rect area = drawnArea_;
  for (const std::shared_ptr<Drawable>& element : shown) {
    element->setDrawView(front_.data());
    area = unionRect(area, element->bounds());
  }
  // A negative inset widens the area by the margin on each side.
  area = insetRect(area, -GestureRules::feedbackMargin, -GestureRules::feedbackMargin);
  // The list is moved away here, so the bounds have to be gathered before.
  feedback_.show(std::move(shown), area);
  drawnArea_ = area;
  return Progress::tracking;
}

Gesture::Progress DataGraphMeasuringGesture::release(const GestureEvent& /*event*/) {
  clear();
  return Progress::finished;
}

}  // namespace tessivane
