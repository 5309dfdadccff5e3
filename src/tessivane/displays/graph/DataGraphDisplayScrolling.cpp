/*
 * Changes the data range that the manager draws, from wheel movements or arrow keys. Arrow keys
 * ask for the new x range at once. A wheel pan only moves the graph widget with a held picture,
 * while a chain of single-shot timers asks the pan whether the wheel has rested; the range is
 * drawn once, at the end. wheelPan_ exists just as long as a pan runs.
 */
#include "tessivane/displays/graph/DataGraphDisplayScrolling.h"

#include <cmath>

#include <QtCore/QTimer>

#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

namespace GestureRules = DataGraphGestureRules;

DataGraphDisplayScrolling::DataGraphDisplayScrolling(DataGraph_Display& pane, DataGraph_DisplayManager& manager)
    : pane_(pane), manager_(manager) {}

void DataGraphDisplayScrolling::actionScrollWheelInGraphRegion(QPointF delta, bool shiftHeld) {
  DrawContainer* graph = pane_.graphView();
  if (graph == nullptr) return;
  // The first event of a pan fixes the shown range and the data units per view point, which later
  // events of the same pan build on.
  if (!wheelPan_) {
    const QSizeF perPoint = transformSize(graph->viewToDataTransformation(), QSizeF(1.0, 1.0));
    wheelPan_.emplace(manager_.displayedDataBounds(), Size{perPoint.width(), perPoint.height()}, 0.0);
    ++panGeneration_;
    scheduleWheelPanTick();
  }
  const std::optional<Point> slide = wheelPan_->wheel(delta.x(), delta.y(), shiftHeld);
  if (!slide) return;
  const QPoint by(static_cast<int>(std::lround(slide->x)), static_cast<int>(std::lround(slide->y)));
  // The slide is added to the graph's resting place, not to its current position, so it must be
  // the whole offset since the pan began.
  const QRect frame = pane_.widgetRectOf(pane_.frames().graph);
  graph->holdPicture();
  graph->move(frame.topLeft() + by);
}

void DataGraphDisplayScrolling::scheduleWheelPanTick() {
  const int periodMs = static_cast<int>(DataGraph_Display::wheelRestPeriodSeconds * 1000.0);
  // The pane as context keeps the timer from firing once the pane is destroyed.
  QTimer::singleShot(periodMs, &pane_, [this, generation = panGeneration_] {
    if (generation == panGeneration_) wheelPanTick();
  });
}

void DataGraphDisplayScrolling::wheelPanTick() {
  if (!wheelPan_) return;
  const std::optional<Rect> rested = wheelPan_->tick();
  if (!rested) {
    scheduleWheelPanTick();
    return;
  }
  wheelPan_.reset();
  // A check still scheduled for the finished pan now carries an outdated number and is dropped,
  // even if a new pan has begun by then.
  ++panGeneration_;
  if (DrawContainer* graph = pane_.graphView()) {
    // The widget goes back to its resting place before the range is drawn, or the new drawing
    // would appear shifted by the slide.
    graph->move(pane_.widgetRectOf(pane_.frames().graph).topLeft());
    graph->releasePicture();
  }
  manager_.drawGraphFromXToXFromYToY(rested->x, rested->maxX(), rested->y, rested->maxY());
}

void DataGraphDisplayScrolling::moveXRange(bool right, double fraction) {
  const Rect shown = manager_.displayedDataBounds();
  const Rect total = manager_.totalDataBounds();
  const GestureRules::XRange range =
      right ? GestureRules::rangeMovedRight(shown, total, fraction) : GestureRules::rangeMovedLeft(shown, total, fraction);
  manager_.drawGraphFromXToX(range.from, range.to);
}

void DataGraphDisplayScrolling::actionForAltLeftArrowFunctionKey() { moveXRange(false, GestureRules::optionArrowFraction); }
void DataGraphDisplayScrolling::actionForAltRightArrowFunctionKey() { moveXRange(true, GestureRules::optionArrowFraction); }
void DataGraphDisplayScrolling::actionForControlLeftArrowFunctionKey() { moveXRange(false, GestureRules::controlArrowFraction); }
void DataGraphDisplayScrolling::actionForControlRightArrowFunctionKey() { moveXRange(true, GestureRules::controlArrowFraction); }

}  // namespace tessivane
