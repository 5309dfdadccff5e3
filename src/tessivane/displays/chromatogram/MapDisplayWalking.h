// MapDisplayWalking - walking the run from a map pane: the Option-Command line that opens an
// extracted ion chromatogram or a spectrum in a linked pane (made below the map when missing), the
// arrow keys that walk those linked panes while held, and the Option and Control arrows that scroll
// the map. Owned by its pane; main thread only.
#pragma once

#include <memory>

#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/ModifierMap.h"

class QKeyEvent;
class QPointF;

namespace tessivane {

class Gesture;
class Map_Display;
class Map_DisplayManager;
struct GestureEvent;

class MapDisplayWalking {
public:
  MapDisplayWalking(Map_Display& pane, Map_DisplayManager& manager);

  // The gesture of an Option-Command press: a line that ends in
  // showChromatogramOrSpectrumFromPaneViewRect; none without a run or a front layer.
  std::unique_ptr<Gesture> rangeLineGesture();
  // The end of an Option-Command line over paneViewRange (the pane's view coordinates): a sideways
  // line shows the extracted ion chromatogram of its m/z range in the linked chromatogram pane, an
  // upright line or a click the spectrum of its time range in the linked spectrum pane. A missing
  // linked pane is made in a new row below this one and linked both ways.
  void showChromatogramOrSpectrumFromPaneViewRect(const Rect& paneViewRange, bool sideways);

  // The arrow keys: plain ones walk the linked chromatogram's m/z window (Left, Right) or the linked
  // spectrum (Up, Down) while held, committing at the release; Option scrolls the map by 3 % and
  // Control by 90 % of its extent, within the run's limits. Answers whether the key was one of
  // these; the event is then accepted.
  bool keyDown(QKeyEvent& event);
  void actionForLeftArrowFunctionKey(const GestureEvent& press);
  void actionForRightArrowFunctionKey(const GestureEvent& press);
  void actionForUpArrowFunctionKey(const GestureEvent& press);
  void actionForDownArrowFunctionKey(const GestureEvent& press);
  void actionForAltLeftArrowFunctionKey();
  void actionForAltRightArrowFunctionKey();
  void actionForAltUpArrowFunctionKey();
  void actionForAltDownArrowFunctionKey();
  void actionForControlLeftArrowFunctionKey();
  void actionForControlRightArrowFunctionKey();
  void actionForControlUpArrowFunctionKey();
  void actionForControlDownArrowFunctionKey();
  // The cursor over the map for the modifier keys held with the pointer at widgetPosition.
  void flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition);

private:
  void walkChromatogramWindow(bool higher, const GestureEvent& press);
  void walkLinkedSpectrum(bool forward, const GestureEvent& press);
  void scrollMap(MapScrollDirection direction, double fraction);

  Map_Display& pane_;
  Map_DisplayManager& manager_;
};

}  // namespace tessivane
