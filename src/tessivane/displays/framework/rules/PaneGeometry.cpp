/*
 * Pure functions from sizes, points and bounds to new rectangles, plus two text builders; no state
 * is kept. Zooming runs from the current bounds to a magnification, through the clamp, and back to
 * bounds.
 */
#include "tessivane/displays/framework/rules/PaneGeometry.h"

#include <algorithm>

namespace tessivane::PaneGeometry {

std::optional<double> clampedMagnification(double magnification) {
  // Without this test the comparisons below would turn NaN into 4, the maximum. Infinity is simply
  // clamped.
  if (std::isnan(magnification)) return std::nullopt;
  return std::max(minMagnification, std::min(maxMagnification, magnification));
}

Rect magnifiedBounds(Size frame, double magnification, Point center) {
  if (magnification == 1.0) return Rect{0.0, 0.0, frame.width, frame.height};
  // The center keeps its relative place: for a 400 x 300 frame at 2 about (100, 50), the origin is
  // (50, 25) and the size 200 x 150, and x = 100 is still a quarter of the way across.
  const double factor = 1.0 - 1.0 / magnification;
  return Rect{factor * center.x, factor * center.y, frame.width / magnification, frame.height / magnification};
}

namespace {
double keptInside(double origin, double extent, double frameExtent) {
  origin = std::max(origin, 0.0);
  // This limit comes last and wins, so an extent larger than the frame gives a negative origin.
  if (origin + extent > frameExtent) origin = frameExtent - extent;
  return origin;
}
}  // namespace

std::optional<Rect> scrolledBounds(const Rect& bounds, Size frame, double deltaX, double deltaY) {
  if (bounds.x == 0.0 && bounds.y == 0.0 && bounds.width == frame.width && bounds.height == frame.height) return std::nullopt;
  // The deltas have opposite signs in x and y. With a frame 400 wide and bounds 200 wide at x =
  // 150, a deltaX of -100 gives 250, which is held at 200.
  return Rect{keptInside(bounds.x - deltaX, bounds.width, frame.width), keptInside(bounds.y + deltaY, bounds.height, frame.height),
              bounds.width, bounds.height};
}

Point zoomStepCenter(const Rect& bounds) { return Point{bounds.x + 0.5 * bounds.width, bounds.y + bounds.height}; }

std::optional<Rect> zoomStepBounds(Size frame, const Rect& bounds, double factor) {
  // Width alone measures the magnification; a zero width counts as unmagnified and avoids the
  // division.
  const double magnification = bounds.width > 0.0 ? frame.width / bounds.width : 1.0;
  const std::optional<double> stepped = clampedMagnification(magnification * factor);
  if (!stepped) return std::nullopt;
  return magnifiedBounds(frame, *stepped, zoomStepCenter(bounds));
}

Rect controlViewWidgetFrame(Size pane, Size offset, Size controls) {
  const double top = offset.height + 4.0;
  // With the initial offset of -2 the gap is 2 points: a pane 300 wide puts the right edge at 298.
  const double right = pane.width + (-4.0 - offset.width);
  return Rect{right - controls.width, top, controls.width, controls.height};
}

Rect moverDragFrame(Point click) {
  return Rect{click.x - moverDragImageSide / 2.0, click.y - moverDragImageSide / 2.0, moverDragImageSide, moverDragImageSide};
}

Rect linkerDragFrame(Point click, Size image) {
  const double height = image.width == 0.0 ? linkerDragImageWidth : linkerDragImageWidth * image.height / image.width;
  return Rect{click.x - linkerDragImageWidth / 2.0, click.y - height / 2.0, linkerDragImageWidth, height};
}

Rect popoverAnchor(const Rect& bounds) {
  // Centred in x, but in y the lower edge sits at two thirds of the height; both are rounded to
  // whole points.
  return Rect{std::round(bounds.x + bounds.width * 0.5 - 5.0), std::round(bounds.y + bounds.height * 0.6666666666666666), 10.0, 10.0};
}

std::string contentInfo(std::string_view kindOfObject, std::string_view objectName) {
  std::string info;
  if (!kindOfObject.empty()) info = "Displayed:" + std::string(kindOfObject);
  // The prefix depends on whether a kind was written; with both empty the text stays empty.
  if (!objectName.empty()) info += (info.empty() ? "Content name: " : ", name: ") + std::string(objectName);
  return info;
}

std::string infoTextForRegion(std::string_view region) { return "See \"Assistant: " + std::string(region) + "\" for actions"; }

}  // namespace tessivane::PaneGeometry
