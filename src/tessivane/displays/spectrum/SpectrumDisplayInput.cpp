/*
 * Sorts mouse, wheel and key input of a spectrum pane and calls the matching entry of the action
 * table. Positions are turned from widget into pane coordinates and tested against the layout's
 * regions; the rules in SpectrumInputDispatch then choose the action from region, click count and
 * modifier keys. Entries that return a gesture hand it to the pane's tracker, while clicks and
 * steps are done when they return. The boolean results tell the pane whether its own handling
 * should still run.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayInput.h"

#include <utility>

#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>

#include "stored/SpectrumSingle.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

namespace Dispatch = SpectrumInputDispatch;

namespace {

// Keys other than left and right are folded into one value, so the dispatch rules need not know
// Qt's key codes.
Dispatch::ArrowKey arrowKeyOf(int key) {
  if (key == Qt::Key_Left) return Dispatch::ArrowKey::left;
  if (key == Qt::Key_Right) return Dispatch::ArrowKey::right;
  return Dispatch::ArrowKey::other;
}

}  // namespace

SpectrumDisplayInput::SpectrumDisplayInput(DisplayPane& pane, const Spectrum_DisplayManager& manager, const SpectrumDisplayLayers& layers,
                                           const SpectrumDisplayLayout& layout, Actions actions)
    : pane_(pane), manager_(manager), layers_(layers), layout_(layout), actions_(std::move(actions)) {
  // Just two entries have a fallback. The pane must fill the others before input arrives, since
  // calling an empty std::function throws. Both fallbacks capture this, so a copy of the table
  // must not outlive this object.
  if (!actions_.spectrumPress) actions_.spectrumPress = [this](const GestureEvent& press) { routeSpectrumPress(press); };
  if (!actions_.modifiersChanged)
    actions_.modifiersChanged = [this](LogicalModifiers modifiers, QPointF at) { showCursorForKeys(modifiers, at); };
}

Dispatch::Keys SpectrumDisplayInput::keysOf(LogicalModifiers modifiers) {
  return Dispatch::Keys{.command = modifiers.command, .option = modifiers.option, .control = modifiers.control, .shift = modifiers.shift};
}

// ---- Presses

bool SpectrumDisplayInput::mouseDown(const GestureEvent& press) {
  // The layout keeps its regions in pane coordinates, so the widget position of the press is
  // converted before the comparison.
  switch (Dispatch::regionOfPoint(layers_.panePointOf(press.position), layout_.xAxisDisplayRegion(), layout_.yAxisDisplayRegion(),
                                  layout_.spectrumDisplayRegion())) {
    case Dispatch::Region::xAxis: xAxisPress(press); return true;
    case Dispatch::Region::yAxis: yAxisPress(press); return true;
    case Dispatch::Region::spectrum: actions_.spectrumPress(press); return true;
    case Dispatch::Region::none: return false;
  }
  return false;
}

void SpectrumDisplayInput::xAxisPress(const GestureEvent& press) {
  // Whatever the rules do not call a drag is treated as a double click here; on the y axis it is
  // the other way round, and the drag is the default.
  if (Dispatch::mouseAction(Dispatch::Region::xAxis, press.clickCount, keysOf(press.modifiers)) == Dispatch::MouseAction::xAxisDrag)
    trackIn(actions_.xAxisDrag(press), press, layout_.xAxisDisplayRegion());
  else
    actions_.xAxisDoubleClick(press);
}

void SpectrumDisplayInput::yAxisPress(const GestureEvent& press) {
  switch (Dispatch::mouseAction(Dispatch::Region::yAxis, press.clickCount, keysOf(press.modifiers))) {
    case Dispatch::MouseAction::yAxisOptionDoubleClick: actions_.yAxisOptionDoubleClick(press); return;
    case Dispatch::MouseAction::yAxisDoubleClick: actions_.yAxisDoubleClick(press); return;
    default: trackIn(actions_.yAxisDrag(press), press, layout_.yAxisDisplayRegion()); return;
  }
}

void SpectrumDisplayInput::routeSpectrumPress(const GestureEvent& press) {
  // Selection and the Option-Command drag are followed over the curve alone, unlike the Option and
  // Command drags below.
  const Rect& curve = layout_.spectrumDisplayRegion();
  switch (Dispatch::mouseAction(Dispatch::Region::spectrum, press.clickCount, keysOf(press.modifiers))) {
    // With Shift added this is a plain click action, so nothing is handed to the tracker.
    case Dispatch::MouseAction::spectrumOptionCommandShift: actions_.optionCommandShiftClick(press); return;
    case Dispatch::MouseAction::spectrumOptionCommand: trackIn(actions_.optionCommandDrag(press), press, curve); return;
    // The zoom and the measuring draw into the front layer, over the whole pane.
    case Dispatch::MouseAction::spectrumOption: trackIn(actions_.optionDrag(press), press, layers_.wholePane()); return;
    case Dispatch::MouseAction::spectrumCommand: trackIn(actions_.commandDrag(press), press, layers_.wholePane()); return;
    case Dispatch::MouseAction::spectrumDoubleClick: actions_.spectrumDoubleClick(press); return;
    // A press that matches no special case starts a selection.
    default: trackIn(actions_.selectionDrag(press), press, curve); return;
  }
}

void SpectrumDisplayInput::trackIn(std::unique_ptr<Gesture> gesture, const GestureEvent& press, const Rect& paneRegion) {
  // An action may answer no gesture, for example the ion chromatogram drag on a spectrum without a
  // run; the press then ends here. The tracker takes its region in widget coordinates, hence the
  // conversion.
  if (gesture != nullptr) pane_.gestureTracker().begin(std::move(gesture), press, layers_.widgetRegion(paneRegion));
}

// ---- The wheel

bool SpectrumDisplayInput::wheel(QWheelEvent& event, QPointF deltaInPoints) {
  // Returned before the event is accepted or ignored, so the pane can still scroll with it.
  if (pane_.paneMagnification().factor() != 1.0) return false;
  if (!rectContainsPoint(layout_.spectrumDisplayRegion(), layers_.panePointOf(event.position()))) {
    // True with an ignored event means that the decision is made here: the pane should not scroll,
    // and Qt may offer the event to the parent widget.
    event.ignore();
    return true;
  }
  actions_.wheel(deltaInPoints, ModifierMap::fromQt(event.modifiers()));
  event.accept();
  return true;
}

// ---- Keys

bool SpectrumDisplayInput::keyPress(QKeyEvent& event) {
  // Modifier keys are tried first; the arrows are looked at if that did not take the key.
  return takeModifierKeyPress(pane_.gestureTracker(), pane_, event, actions_.modifiersChanged) || arrowKey(event);
}

bool SpectrumDisplayInput::keyRelease(QKeyEvent& event) {
  // Arrows act on the press, so a release matters for the modifier keys alone.
  return takeModifierKeyRelease(pane_.gestureTracker(), pane_, event, actions_.modifiersChanged);
}

void SpectrumDisplayInput::flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition) {
  // Goes through the table and not straight to showCursorForKeys, so that a replaced entry sees
  // these changes too.
  actions_.modifiersChanged(modifiers, widgetPosition);
}

void SpectrumDisplayInput::showCursorForKeys(LogicalModifiers modifiers, QPointF widgetPosition) {
  const bool overSpectrum = rectContainsPoint(layout_.spectrumDisplayRegion(), layers_.panePointOf(widgetPosition));
  const SpectrumSingle* shown = manager_.spectrum();
  // The run matters because the Option-Command drag extracts from it; without one the cursor must
  // not promise that action.
  const bool hasRun = shown != nullptr && shown->chromatogram() != nullptr;
  showCursor(Dispatch::cursorForKeys(overSpectrum, keysOf(modifiers), hasRun));
}

void SpectrumDisplayInput::showCursor(Dispatch::Cursor cursor) {
  switch (cursor) {
    // Leaves the cursor that is set now, which is not the same as going back to the arrow.
    case Dispatch::Cursor::unchanged: return;
    case Dispatch::Cursor::pointingHand: pane_.setCursor(Qt::PointingHandCursor); return;
    case Dispatch::Cursor::crosshair: pane_.setCursor(Qt::CrossCursor); return;
    case Dispatch::Cursor::arrow: pane_.setCursor(Qt::ArrowCursor); return;
  }
}

// A spectrum without points takes no arrows.
bool SpectrumDisplayInput::arrowKey(QKeyEvent& event) {
  const SpectrumSingle* shown = manager_.spectrum();
  // False leaves the key to the pane's base.
  if (shown == nullptr || shown->dataArray().empty()) return false;
  // The event built by the tracker supplies the modifiers for the choice below and is passed on to
  // the two actions that step between spectra; sliding and shifting need no event.
  const GestureEvent press = pane_.gestureTracker().keyEvent(event);
  switch (Dispatch::keyAction(arrowKeyOf(event.key()), keysOf(press.modifiers))) {
    // Leaves the event untouched for the pane's base; the other cases break out of the switch and
    // accept it.
    case Dispatch::KeyAction::passOn: return false;
    case Dispatch::KeyAction::nextSpectrum: actions_.rightArrow(press); break;
    case Dispatch::KeyAction::previousSpectrum: actions_.leftArrow(press); break;
    case Dispatch::KeyAction::slideRight: actions_.optionRightArrow(); break;
    case Dispatch::KeyAction::slideLeft: actions_.optionLeftArrow(); break;
    case Dispatch::KeyAction::shiftRight: actions_.controlRightArrow(); break;
    case Dispatch::KeyAction::shiftLeft: actions_.controlLeftArrow(); break;
  }
  event.accept();
  return true;
}

}  // namespace tessivane
