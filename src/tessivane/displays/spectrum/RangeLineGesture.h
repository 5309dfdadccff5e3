// RangeLineGesture - an Option-Command drag that chooses a range by a line from the press: while
// the pointer moves, a line runs from the press sideways (an m/z or time range) or, where the pane
// lets it, up or down (a time range in a map), whichever way the pointer went further; equal counts
// as up or down. Moves outside the tracked area leave the last line; presses of other buttons are
// swallowed. On the release the chosen rectangle (the line's bounds, or the empty rectangle at the
// release for a click) goes to the pane, and the line leaves the front layer, whose other elements
// stay as they were.
//
//   press --moves: the line follows--> release: range chosen, line gone
#pragma once

#include <functional>
#include <memory>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/FrontLayerFeedback.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"

namespace tessivane {

class RangeLineGesture final : public Gesture {
public:
  enum class Lines { sidewaysOnly, sidewaysOrUpright };
  // The chosen rectangle in the front layer's view coordinates; sideways tells how the line ran.
  using Chosen = std::function<void(const Rect& range, bool sideways)>;

  // frontLayer lies in pane, whose widget coordinates the events carry.
  RangeLineGesture(QWidget& pane, DrawContainer& frontLayer, Lines lines, Chosen chosen);

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;

  // The line's primitive: dark grey at 0.6 alpha, 2 points wide, not filled.
  static std::shared_ptr<DrawPrimitive> makeRangeLine(Point from, Point to);

private:
  Point viewPointOf(const GestureEvent& event) const;

  QWidget& pane_;
  DrawContainer& frontLayer_;
  Lines lines_;
  Chosen chosen_;
  FrontLayerFeedback feedback_;
  Point press_;
  std::shared_ptr<DrawPrimitive> line_;
  bool sideways_ = false;
  Rect shownArea_;
};

}  // namespace tessivane
