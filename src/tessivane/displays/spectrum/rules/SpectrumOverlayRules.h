// SpectrumOverlayRules - the arithmetic of the curves laid over a spectrum pane: the colour an
// overlay takes from the colour stack, its opacity, which click grabs the movable overlay, how a
// drag (Shift keeping one axis) becomes a shift in data units, and which typed shifts are taken.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessivane::SpectrumOverlayRules {

inline constexpr double defaultOpacity = 0.75;
inline constexpr double scaledOpacity = 1.0;
inline constexpr double lowestOpacity = 0.1;
// A typed shift beyond this magnitude would push the curve off any range a person can show.
inline constexpr double largestShift = 1.0e12;

// The colour number of an overlay added while existingOverlays are laid over the pane: counted from
// the end of the stack, cycling. None for an empty stack.
std::optional<std::size_t> colourNumber(std::size_t existingOverlays, std::size_t stackSize);

// The opacity asked for, kept within (0, 1]: 0 or below (or not a number) becomes 0.1, above 1 becomes 1.
double clampedOpacity(double requested);

// A click at data height clickY over the overlay's curve at curveY starts a drag when it is on or
// below the curve; a height that is not a number never does.
bool clickGrabsOverlay(double clickY, double curveY);

struct Movement {
  double dx = 0.0;
  double dy = 0.0;
  friend bool operator==(const Movement&, const Movement&) = default;
};
// With Shift only the larger component of the whole movement counts; equal ones keep the vertical.
Movement constrainedMovement(Movement whole, bool shiftHeld);

struct Shift {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Shift&, const Shift&) = default;
};
// The shift at the start of the drag plus the movement in data units.
Shift draggedShift(Shift atStart, Movement inDataUnits);

// A typed shift is taken when it is a finite number no larger than largestShift in magnitude.
std::optional<double> acceptedShift(double typed);
// The same for text: a number (spaces as digit groups allowed), else none.
std::optional<double> acceptedShiftText(std::string_view text);

}  // namespace tessivane::SpectrumOverlayRules
