// SpectrumInputDispatch - which action of a spectrum pane a press, a key or the modifier keys start.
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"

#include <algorithm>
#include <cmath>

namespace tessivane::SpectrumInputDispatch {
namespace {

// Fixes the size of every history that pushedViewHistory builds: the new view plus two older ones.
// poppedViewHistory never reads it and relies on a zero rectangle to mark where the views end.
constexpr std::size_t viewHistoryLength = 3;

MouseAction spectrumAction(int clickCount, Keys keys) {
  // Option is tested before Command, and both before the click count, so a double click with
  // Command held is still spectrumCommand. Option with Shift but no Command falls through to
  // spectrumOption.
  if (keys.option) {
    if (keys.command && keys.shift) return MouseAction::spectrumOptionCommandShift;
    if (keys.command) return MouseAction::spectrumOptionCommand;
    return MouseAction::spectrumOption;
  }
  if (keys.command) return MouseAction::spectrumCommand;
  return clickCount < 2 ? MouseAction::spectrumPlain : MouseAction::spectrumDoubleClick;
}

}  // namespace

Region regionOfPoint(Point point, const Rect& xAxisRegion, const Rect& yAxisRegion, const Rect& spectrumRegion) {
  if (rectContainsPoint(xAxisRegion, point)) return Region::xAxis;
  if (rectContainsPoint(yAxisRegion, point)) return Region::yAxis;
  if (rectContainsPoint(spectrumRegion, point)) return Region::spectrum;
  return Region::none;
}

MouseAction mouseAction(Region region, int clickCount, Keys keys) {
  switch (region) {
    case Region::xAxis: return clickCount < 2 ? MouseAction::xAxisDrag : MouseAction::xAxisDoubleClick;
    case Region::yAxis:
      if (clickCount < 2) return MouseAction::yAxisDrag;
      return keys.option ? MouseAction::yAxisOptionDoubleClick : MouseAction::yAxisDoubleClick;
    case Region::spectrum: return spectrumAction(clickCount, keys);
    case Region::none: return MouseAction::none;
  }
  return MouseAction::none;
}

KeyAction keyAction(ArrowKey key, Keys keys) {
  if (key == ArrowKey::other) return KeyAction::passOn;
  const bool right = key == ArrowKey::right;
  if (keys.option) return right ? KeyAction::slideRight : KeyAction::slideLeft;
  if (keys.control) return right ? KeyAction::shiftRight : KeyAction::shiftLeft;
  // Reached only without Option and Control, so Shift held together with either of those still
  // slides or shifts.
  if (keys.shift || keys.command) return KeyAction::passOn;
  return right ? KeyAction::nextSpectrum : KeyAction::previousSpectrum;
}

Cursor cursorForKeys(bool overSpectrum, Keys keys, bool spectrumHasRun) {
  if (!overSpectrum) return Cursor::unchanged;
  // Must come before the crosshair test, which Option and Command together also satisfy; without a
  // run the pair falls through to that crosshair.
  if (keys.option && keys.command && spectrumHasRun) return Cursor::pointingHand;
  if (keys.option || keys.command) return Cursor::crosshair;
  return Cursor::arrow;
}

XRange movedXRange(const Rect& shown, double fraction, bool toTheRight, double spectrumStartX, double spectrumEndX) {
  const double width = shown.width;
  if (!toTheRight) {
    // Only the start is limited and the end follows from the width. Showing 100 to 150 with
    // fraction 0.9 gives 55 to 105, or 70 to 120 when the spectrum starts at 70.
    const double start = std::max(spectrumStartX, shown.x - fraction * width);
    return {start, start + width};
  }
  const double start = shown.x + fraction * width;
  // Here the end is limited and the start derived from it: showing 100 to 150 with fraction 0.9
  // would reach 195, so a spectrum ending at 180 gives 130 to 180.
  if (spectrumEndX < start + width) return {spectrumEndX - width, spectrumEndX};
  return {start, start + width};
}

std::vector<Rect> pushedViewHistory(const std::vector<Rect>& history, const Rect& bounds) {
  std::vector<Rect> pushed{bounds};
  // Pushing N on A, B, C gives N, A, B; a shorter history is filled up with zero rectangles, so
  // the result has three entries whatever came in.
  for (std::size_t i = 0; i + 1 < viewHistoryLength; ++i) pushed.push_back(i < history.size() ? history[i] : zeroRect);
  return pushed;
}

FormerView poppedViewHistory(const std::vector<Rect>& history) {
  // A zero rectangle at the front counts as no view, the same as an empty vector. Otherwise A, B,
  // zero yields A and leaves B, zero, zero, which keeps the length.
  if (history.empty() || isZeroRect(history.front())) return FormerView{std::nullopt, history};
  std::vector<Rect> popped(history.begin() + 1, history.end());
  popped.push_back(zeroRect);
  return FormerView{history.front(), std::move(popped)};
}

XRange pinchedXRange(const Rect& shown, double magnification, double centreX) {
  const XRange unchanged{shown.x, shown.maxX()};
  // At -1 the scale below would divide by zero, and under it the scale would be negative and swap
  // the two ends.
  if (!std::isfinite(magnification) || !std::isfinite(centreX) || magnification <= -1.0) return unchanged;
  const double scale = 1.0 / (1.0 + magnification);
  // A centre outside the shown range is moved to its nearer end, which then stays fixed. For 100
  // to 200 and magnification 1 the scale is 0.5: centre 150 gives 125 to 175, centre 90 gives 100
  // to 150. The clamp needs a width that is not negative.
  const double centre = std::clamp(centreX, shown.x, shown.maxX());
  return {centre - (centre - shown.x) * scale, centre + (shown.maxX() - centre) * scale};
}

}  // namespace tessivane::SpectrumInputDispatch
