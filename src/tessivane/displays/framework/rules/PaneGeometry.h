// PaneGeometry - the arithmetic of the display pane: magnification and the bounds it gives,
// scrolling a magnified pane, where the pane controls sit, and the frames of drag images and of
// the information popover. Rectangles here are in the pane's coordinates with y up, as the panes
// use them; widget code flips them once.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct Size {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const Size&, const Size&) = default;
};

namespace PaneGeometry {

inline constexpr double minMagnification = 1.0;
inline constexpr double maxMagnification = 4.0;
// A pane outside the layout: NSNotFound (2^63 - 1) held in a double, which is 2^63.
inline constexpr double notFoundLocation = 9223372036854775808.0;
inline constexpr Size initialControlElementsOffset{-2.0, -2.0};
inline constexpr double moverDragImageSide = 35.0;
inline constexpr double linkerDragImageWidth = 25.0;
// One zoom step of the touch strip multiplies the magnification by this, or divides it.
inline constexpr double zoomStepFactor = 1.15;
inline constexpr double zoomOutStepFactor = 1.0 / zoomStepFactor;  // 0.8695652173913044

// max(min, min(max, m)); NaN has no magnification to give and answers nullopt.
std::optional<double> clampedMagnification(double magnification);
// The bounds of a pane of frame size magnified by m (already clamped) about point: the whole frame
// at 1, else origin (1 - 1/m) * point and size frame / m.
Rect magnifiedBounds(Size frame, double magnification, Point center);
// The bounds after a scroll by (deltaX, deltaY) points; none when the pane is not magnified
// (bounds at the origin with the frame's size). Each origin coordinate is raised to 0 and then kept
// so that origin + bounds size does not pass the frame.
std::optional<Rect> scrolledBounds(const Rect& bounds, Size frame, double deltaX, double deltaY);
// The point a zoom step keeps in place: the middle of the bounds in x, their maximum y.
Point zoomStepCenter(const Rect& bounds);
// The bounds after one zoom step by factor of a pane of frame size showing bounds: its
// magnification (frame width / bounds width) times factor, clamped, about zoomStepCenter; none
// when there is no magnification to step from (NaN).
std::optional<Rect> zoomStepBounds(Size frame, const Rect& bounds, double factor);

// The frame of the control view in the pane's widget coordinates (y down): its top at h + 4 below
// the pane's top, its right edge at -4 - w from the pane's right, for the offset (w, h) and the
// control view's size.
Rect controlViewWidgetFrame(Size pane, Size offset, Size controls);

// The mover's drag image, 35 x 35 about the click point.
Rect moverDragFrame(Point click);
// The linker's drag image: 25 wide, 25 * height / width high (25 for a zero width), centred on the
// click point.
Rect linkerDragFrame(Point click, Size image);
// The rectangle the information popover points at, for the pane's bounds.
Rect popoverAnchor(const Rect& bounds);

// "Displayed:<kind>" and ", name: <name>", or "Content name: <name>" without a kind.
std::string contentInfo(std::string_view kindOfObject, std::string_view objectName);
// See "Assistant: <region>" for actions
std::string infoTextForRegion(std::string_view region);

inline bool isNotFound(Point location) { return location.x == notFoundLocation; }

}  // namespace PaneGeometry
}  // namespace tessivane
