// DataGraph_Display: the graph region's gestures and double clicks, the wheel pan, the arrow keys,
// the modifier cursor and the selection bands in the window state.
#include <cmath>

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/graph/DataGraphMeasuringGesture.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraphSelectionGesture.h"
#include "tessivane/displays/graph/DataGraphZoomGesture.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane {

namespace GestureRules = DataGraphGestureRules;

// ---- Gestures and double clicks

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInGraphRegion_(const GestureEvent& /*press*/) {
  // A null gesture means the press starts nothing. The plain press depends on the selection view,
  // while the Option and Command presses below depend on the front selection view.
  if (viewOfSelection_ == nullptr) return nullptr;
  return std::make_unique<DataGraphSelectionGesture>(*this);
}

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInGraphRegion_Alt(const GestureEvent& /*press*/) {
  if (viewOfFrontSelection_ == nullptr) return nullptr;
  return std::make_unique<DataGraphZoomGesture>(*this);
}

std::unique_ptr<Gesture> DataGraph_Display::actionMouseDownInGraphRegion_Cmd(const GestureEvent& /*press*/) {
  if (viewOfFrontSelection_ == nullptr) return nullptr;
  return std::make_unique<DataGraphMeasuringGesture>(*this);
}

void DataGraph_Display::actionMouseDownInGraphRegion_DoubleClick() {
  // The step yields both the history to keep and the range to show. The history is stored before
  // drawing, and without a range the graph is drawn by drawGraph with no limits given. A range
  // with x 10 and width 20 is drawn from 10 to 30.
  const GestureRules::StepBack step = GestureRules::stepBackInZoomHistory(manager_.axisIntervalStack());
  manager_.setAxisIntervalStack(step.history);
  if (step.range) manager_.drawGraphFromXToXFromYToY(step.range->x, step.range->maxX(), step.range->y, step.range->maxY());
  else manager_.drawGraph();
}

void DataGraph_Display::actionMouseDownInGraphRegion_AltDoubleClick() {
  // The window is opened from here only for a selected series. An existing controller is shown
  // directly; displayGraphProperties is the way when there is none yet.
  if (manager_.selectedGraphObject() == nullptr) return;
  if (DataGraphObjectPropertiesWindowController* controller = DataGraphObjectPropertiesWindowController::applicationController())
    controller->showWindow();
  else
    displayGraphProperties();
}

// ---- The wheel

bool DataGraph_Display::graphFrameContains(QPointF widgetPosition) const {
  // The position is rounded to whole pixels before the test, and without a graph view no position
  // counts as inside.
  DrawContainer* graph = graphView();
  return graph != nullptr && graph->geometry().contains(widgetPosition.toPoint());
}

void DataGraph_Display::wheelEvent(QWheelEvent* event) {
  // A magnified pane scrolls its content; outside the graph the wheel does what it does anywhere.
  if (magnification() != 1.0 || !graphFrameContains(event->position())) {
    DisplayPane::wheelEvent(event);
    return;
  }
  // Accepting the event afterwards keeps Qt from passing it on to the parent widget, which would
  // otherwise scroll as well.
  actionScrollWheelInGraphRegion(wheelDeltaInPoints(*event), ModifierMap::fromQt(event->modifiers()).shift);
  event->accept();
}

// Pans by sliding the view while the wheel turns; the new range is drawn only once the wheel
// rests, in wheelPanTick. The first event creates the pan from the range then shown, and later
// events feed the same pan.
void DataGraph_Display::actionScrollWheelInGraphRegion(QPointF delta, bool shiftHeld) {
  DrawContainer* graph = graphView();
  if (graph == nullptr) return;
  if (!wheelPan_) {
    // The size of one view point in data units: a graph 500 points wide that shows 10 units gives
    // 0.02 per point in x.
    const QSizeF perPoint = transformSize(graph->viewToDataTransformation(), QSizeF(1.0, 1.0));
    wheelPan_.emplace(manager_.displayedDataBounds(), Size{perPoint.width(), perPoint.height()}, 0.0);
    // A new number for each pan, so that timers still pending from an earlier one do not tick this
    // one.
    ++panGeneration_;
    scheduleWheelPanTick();
  }
  const std::optional<Point> slide = wheelPan_->wheel(delta.x(), delta.y(), shiftHeld);
  if (!slide) return;
  // Rounded to whole pixels, halves away from zero: 12.4 becomes 12 and -2.5 becomes -3.
  const QPoint by(static_cast<int>(std::lround(slide->x)), static_cast<int>(std::lround(slide->y)));
  // The offset is applied to the graph's resting frame, not to where the view is now, so slides do
  // not add up: 5 followed by 12 leaves the view 12 pixels off, not 17.
  const QRect frame = widgetRectOf(frames_.graph);
  graph->holdPicture();
  graph->move(frame.topLeft() + by);
}

void DataGraph_Display::scheduleWheelPanTick() {
  const int periodMs = static_cast<int>(wheelRestPeriodSeconds * 1000.0);
  // The generation is captured by value and compared when the timer fires, which makes a timer of
  // a finished pan do nothing. With this as context object Qt drops the call if the pane is
  // destroyed first. Each timer fires once; wheelPanTick asks for the next.
  QTimer::singleShot(periodMs, this, [this, generation = panGeneration_] {
    if (generation == panGeneration_) wheelPanTick();
  });
}

void DataGraph_Display::wheelPanTick() {
  if (!wheelPan_) return;
  const std::optional<Rect> rested = wheelPan_->tick();
  // No range yet means the wheel has not rested, so another period is waited for.
  if (!rested) {
    scheduleWheelPanTick();
    return;
  }
  // The pan is ended before drawing, so the next wheel event starts a fresh one from the range
  // then shown. The rested range is a copy and outlives it.
  wheelPan_.reset();
  ++panGeneration_;
  if (DrawContainer* graph = graphView()) {
    // The view returns to its frame because the new range now holds the shift; left in place, the
    // graph would be displaced twice.
    graph->move(widgetRectOf(frames_.graph).topLeft());
    graph->releasePicture();
  }
  manager_.drawGraphFromXToXFromYToY(rested->x, rested->maxX(), rested->y, rested->maxY());
}

// ---- Keys

void DataGraph_Display::keyPressEvent(QKeyEvent* event) {
  const LogicalModifiers held = ModifierMap::fromQt(event->modifiers());
  // Done before any key is sorted out, so the cursor follows the modifiers also for keys that go
  // on to the base class.
  updateModifierCursor(held);
  const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
  const bool hasGraphs = manager_.container() != nullptr && !manager_.container()->content().empty();
  // Only Left and Right with Option or Control are taken, and only when there are graphs to move;
  // all else stays with the pane.
  if (!hasGraphs || !arrow || !(held.option || held.control)) {
    DisplayPane::keyPressEvent(event);
    return;
  }
  const bool right = event->key() == Qt::Key_Right;
  // Option is tested first, so it wins when both modifiers are held.
  if (held.option) right ? actionForAltRightArrowFunctionKey() : actionForAltLeftArrowFunctionKey();
  else right ? actionForControlRightArrowFunctionKey() : actionForControlLeftArrowFunctionKey();
  event->accept();
}

void DataGraph_Display::keyReleaseEvent(QKeyEvent* event) {
  // Qt reports the modifiers as they are after the release, so letting go of Option with nothing
  // else held brings the arrow back.
  updateModifierCursor(ModifierMap::fromQt(event->modifiers()));
  DisplayPane::keyReleaseEvent(event);
}

void DataGraph_Display::updateModifierCursor(const LogicalModifiers& held) {
  // The crosshair goes with the two modifiers that start the zoom and measuring gestures. A key
  // event carries no pointer position, so the cursor's global position is asked for and mapped
  // into the pane.
  const bool crosshair = (held.option || held.command) && graphFrameContains(mapFromGlobal(QCursor::pos()));
  setCursor(crosshair ? Qt::CrossCursor : Qt::ArrowCursor);
}

void DataGraph_Display::moveXRange(bool right, double fraction) {
  const Rect shown = manager_.displayedDataBounds();
  const Rect total = manager_.totalDataBounds();
  // The rules get the total bounds beside the shown ones and the step as a fraction; only an x
  // range comes back, so no y limits are passed on. Option and Control arrows differ just in the
  // fraction.
  const GestureRules::XRange range =
      right ? GestureRules::rangeMovedRight(shown, total, fraction) : GestureRules::rangeMovedLeft(shown, total, fraction);
  manager_.drawGraphFromXToX(range.from, range.to);
}

void DataGraph_Display::actionForAltLeftArrowFunctionKey() { moveXRange(false, GestureRules::optionArrowFraction); }
void DataGraph_Display::actionForAltRightArrowFunctionKey() { moveXRange(true, GestureRules::optionArrowFraction); }
void DataGraph_Display::actionForControlLeftArrowFunctionKey() { moveXRange(false, GestureRules::controlArrowFraction); }
void DataGraph_Display::actionForControlRightArrowFunctionKey() { moveXRange(true, GestureRules::controlArrowFraction); }

// ---- The selection bands in the window state

Value::Dictionary DataGraph_Display::encodeRestorableState() const {
  ArchiveValue::Array bands;
  // The bands are archived together as one list under one key, the form restoreState expects.
  for (const std::shared_ptr<Drawable>& band : viewOfSelection_->drawElements()) bands.emplace_back(band);
  return Value::Dictionary{{std::string(selectionViewDrawElementsKey), Value(KeyedArchiver::archivedData(ArchiveValue(std::move(bands))))}};
}

void DataGraph_Display::restoreState(const Value::Dictionary& state) {
  const auto entry = state.find(std::string(selectionViewDrawElementsKey));
  // A state without the key is normal and passes silently; the warnings below are for an entry
  // that is there but cannot be used.
  if (entry == state.end()) return;
  const auto refuse = [](const std::string& why) {
    logWarning(displaysLogCategory, "The selection bands of a data graph pane were not restored: " + why);
  };
  const Data* bytes = entry->second.dataValue();
  if (bytes == nullptr) return refuse("the saved state holds no archive of them.");
  // Only these three drawing types may be decoded from the saved bytes.
  Expected<ArchiveValue> list =
      KeyedUnarchiver::unarchivedValue(*bytes, {DrawPrimitive::typeName, DrawElement::typeName, MutableDrawElementSet::typeName});
  if (!list) return refuse(list.error().message());
  const ArchiveValue::Array* elements = list->arrayValue();
  if (elements == nullptr) return refuse("the saved state holds no list.");
  // Collected in full before the view is touched: if the third of three elements is no drawing,
  // none is set and the present bands stay.
  DrawContainer::Drawables bands;
  for (const ArchiveValue& element : *elements) {
    std::shared_ptr<Drawable> band = element.objectAs<Drawable>();
    if (band == nullptr) return refuse("the list holds something that is no drawing.");
    bands.push_back(std::move(band));
  }
  viewOfSelection_->setDrawElements(std::move(bands));
}

void DataGraph_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // The selection view is repainted only when restoreFromWindowState returns true.
  if (restoreFromWindowState(*this, *this)) viewOfSelection_->update();
}

}  // namespace tessivane
