// SpectrumInputDispatch - which action of a spectrum pane a press, a key or a change of the
// modifier keys starts: presses by the region they fall in (x axis, then y axis, then the curve),
// the modifier keys held and the click count; the left and right arrows alone, with Option or with
// Control; the cursor over the curve. Also the ranges the Option and Control arrows show, and the
// view history a pinch pushes. Keys are the logical ones (Command, Option, Control, Shift) that the
// modifier map gives; rectangles are in the pane's coordinates with y up.
#pragma once

#include <optional>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::SpectrumInputDispatch {

struct Keys {
  bool command = false;
  bool option = false;
  bool control = false;
  bool shift = false;
};

enum class Region { none, xAxis, yAxis, spectrum };
// The first region holding the point, tested in the order x axis, y axis, spectrum (half-open).
Region regionOfPoint(Point point, const Rect& xAxisRegion, const Rect& yAxisRegion, const Rect& spectrumRegion);

enum class MouseAction {
  none,
  xAxisDrag,
  xAxisDoubleClick,
  yAxisDrag,
  yAxisDoubleClick,
  yAxisOptionDoubleClick,
  spectrumPlain,  // select, add a selection with Shift, or clear the selections when held
  spectrumDoubleClick,
  spectrumOption,
  spectrumCommand,
  spectrumOptionCommand,
  spectrumOptionCommandShift,
};
// Control is never looked at; Shift only together with Option and Command; the click count only
// in the x axis, in the y axis and in the curve without Option and Command.
MouseAction mouseAction(Region region, int clickCount, Keys keys);

enum class ArrowKey { left, right, other };
enum class KeyAction {
  passOn,  // to the base pane (the zoom key and every other key)
  nextSpectrum,
  previousSpectrum,
  slideRight,
  slideLeft,
  shiftRight,
  shiftLeft,
};
// Option wins over Control; Shift or Command alone pass every key on.
KeyAction keyAction(ArrowKey key, Keys keys);

enum class Cursor { unchanged, pointingHand, crosshair, arrow };
// The cursor over the curve: a pointing hand for Option and Command over a spectrum of a run, a
// crosshair for Option or Command, else the arrow. Outside the curve it stays as it is.
Cursor cursorForKeys(bool overSpectrum, Keys keys, bool spectrumHasRun);

// The fractions of the shown width by which the arrows move the range.
inline constexpr double slideFraction = 0.03;  // Option
inline constexpr double shiftFraction = 0.9;   // Control

struct XRange {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const XRange&, const XRange&) = default;
};
// The shown x range moved by fraction of its width, the width kept: to the left no further than the
// spectrum's start, to the right ending at the spectrum's end at most.
XRange movedXRange(const Rect& shown, double fraction, bool toTheRight, double spectrumStartX, double spectrumEndX);

// The view history of a pane: three data rectangles, the newest first, the zero rectangle for an
// empty entry. bounds pushed in front, the oldest dropped.
std::vector<Rect> pushedViewHistory(const std::vector<Rect>& history, const Rect& bounds);
// A step back through the view history: the newest view, taken out with an empty entry appended;
// none, the history unchanged, when it holds no view (the full view is shown then).
struct FormerView {
  std::optional<Rect> view;
  std::vector<Rect> history;
};
FormerView poppedViewHistory(const std::vector<Rect>& history);

// The x range a pinch by magnification (positive: closer) shows around centreX; the shown range
// for a magnification that is not a number or that would turn the range inside out.
XRange pinchedXRange(const Rect& shown, double magnification, double centreX);

}  // namespace tessivane::SpectrumInputDispatch
