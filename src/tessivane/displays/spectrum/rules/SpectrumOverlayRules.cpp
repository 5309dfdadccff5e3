/*
 * Computes colour, opacity, grabbing and shift for overlaid curves, in functions that keep no
 * state. A drag passes from clickGrabsOverlay through constrainedMovement to draggedShift, while
 * typed text is parsed by acceptedShiftText and then limited by acceptedShift. Dragged shifts do
 * not pass that limit.
 */
#include "tessivane/displays/spectrum/rules/SpectrumOverlayRules.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tessivane::SpectrumOverlayRules {

std::optional<std::size_t> colourNumber(std::size_t existingOverlays, std::size_t stackSize) {
  if (stackSize == 0) return std::nullopt;
  // With a stack of 3, overlays 0, 1, 2, 3 take colours 2, 1, 0, 2. The empty stack has to be
  // ruled out first, as the remainder would divide by zero.
  return stackSize - 1 - (existingOverlays % stackSize);
}

double clampedOpacity(double requested) {
  if (std::isnan(requested) || requested <= 0.0) return lowestOpacity;
  return requested > 1.0 ? 1.0 : requested;
}

bool clickGrabsOverlay(double clickY, double curveY) { return curveY >= clickY; }

Movement constrainedMovement(Movement whole, bool shiftHeld) {
  if (!shiftHeld) return whole;
  if (std::fabs(whole.dx) > std::fabs(whole.dy)) return Movement{whole.dx, 0.0};
  return Movement{0.0, whole.dy};
}

Shift draggedShift(Shift atStart, Movement inDataUnits) {
  return Shift{atStart.x + inDataUnits.dx, atStart.y + inDataUnits.dy};
}

std::optional<double> acceptedShift(double typed) {
  if (!std::isfinite(typed) || std::fabs(typed) > largestShift) return std::nullopt;
  return typed;
}

std::optional<double> acceptedShiftText(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits.push_back(c);
  if (digits.empty()) return std::nullopt;
  const char* first = digits.data();
  // std::from_chars takes a minus sign but no leading plus.
  if (*first == '+') ++first;
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), value);
  // The end check refuses trailing characters such as "12x"; words like "inf" do parse and are
  // refused by acceptedShift.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return acceptedShift(value);
}

}  // namespace tessivane::SpectrumOverlayRules
