// SpectrumDisplayInput - how the input of a spectrum pane reaches its actions. A press that no pane
// control takes goes by region (x axis, y axis, curve), modifier keys and click count to one
// action; the wheel over the curve of a pane that is not magnified goes to the wheel action; the
// arrows step through the run's spectra, or with Option or Control slide or shift the shown range;
// a change of the modifier keys sets the cursor. Drags are gestures the pane's tracker follows over
// the region they began in until the release.
//
// The actions are a table: the pane fills it from its roles, and a kind of spectrum pane replaces
// single entries (an action that answers no gesture is over at once). Main thread only.
#pragma once

#include <functional>
#include <memory>

#include <QtCore/QPointF>

#include "tessivane/displays/framework/PaneModifierKeys.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/ModifierMap.h"

class QKeyEvent;
class QWheelEvent;

namespace tessivane {

class DisplayPane;
class Gesture;
class SpectrumDisplayLayers;
class SpectrumDisplayLayout;
class Spectrum_DisplayManager;
struct GestureEvent;

class SpectrumDisplayInput {
public:
  using Drag = std::function<std::unique_ptr<Gesture>(const GestureEvent& press)>;
  using Click = std::function<void(const GestureEvent& press)>;
  using Step = std::function<void()>;
  using Wheel = std::function<void(QPointF deltaInPoints, LogicalModifiers modifiers)>;

  struct Actions {
    // A press in the curve: routeSpectrumPress unless a kind routes it its own way.
    Click spectrumPress;
    Drag xAxisDrag;
    Click xAxisDoubleClick;
    Drag yAxisDrag;
    Click yAxisDoubleClick;
    Click yAxisOptionDoubleClick;
    Drag selectionDrag;
    Click spectrumDoubleClick;
    Drag optionDrag;
    Drag commandDrag;
    Drag optionCommandDrag;
    Click optionCommandShiftClick;
    // The wheel over the curve of a pane that is not magnified.
    Wheel wheel;
    Click rightArrow;
    Click leftArrow;
    Step optionRightArrow;
    Step optionLeftArrow;
    Step controlRightArrow;
    Step controlLeftArrow;
    // A change of the modifier keys with the pointer at a widget position: showCursorForKeys
    // unless a kind sets its own cursor.
    ModifiersChanged modifiersChanged;
  };

  // Every argument outlives this object; actions are the pane's own (a press in the curve and a
  // change of the modifier keys left empty take the spectrum pane's routing and cursor).
  SpectrumDisplayInput(DisplayPane& pane, const Spectrum_DisplayManager& manager, const SpectrumDisplayLayers& layers,
                       const SpectrumDisplayLayout& layout, Actions actions);

  Actions& actions() { return actions_; }

  // A press that no pane control took; false outside the curve and the axes.
  bool mouseDown(const GestureEvent& press);
  // A press in the curve, by modifier keys and click count.
  void routeSpectrumPress(const GestureEvent& press);
  // Tracks gesture (none: nothing) over paneRegion (pane coordinates) from press.
  void trackIn(std::unique_ptr<Gesture> gesture, const GestureEvent& press, const Rect& paneRegion);
  // The wheel turned by deltaInPoints; false when the pane is magnified (the pane scrolls then).
  bool wheel(QWheelEvent& event, QPointF deltaInPoints);
  // Whether the key was taken; else the pane's base handles it.
  bool keyPress(QKeyEvent& event);
  bool keyRelease(QKeyEvent& event);
  void flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition);
  // The spectrum pane's cursor for the keys held: the pointing hand over the curve of a spectrum
  // with run when Option and Command are held.
  void showCursorForKeys(LogicalModifiers modifiers, QPointF widgetPosition);
  void showCursor(SpectrumInputDispatch::Cursor cursor);
  static SpectrumInputDispatch::Keys keysOf(LogicalModifiers modifiers);

private:
  void xAxisPress(const GestureEvent& press);
  void yAxisPress(const GestureEvent& press);
  bool arrowKey(QKeyEvent& event);

  DisplayPane& pane_;
  const Spectrum_DisplayManager& manager_;
  const SpectrumDisplayLayers& layers_;
  const SpectrumDisplayLayout& layout_;
  Actions actions_;
};

}  // namespace tessivane
