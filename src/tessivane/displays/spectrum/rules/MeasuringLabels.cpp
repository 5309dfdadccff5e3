/*
 * Computes the geometry of a measuring drag from its anchor and pointer, and the rectangles to
 * redraw as the pointer moves. placeLabels and lineLegs give the positions of labels and line,
 * which fit the marks of a Drawn; changedRects compares two such drawings. Nothing is stored here,
 * so the caller has to supply the previous drawing.
 */
#include "tessivane/displays/spectrum/rules/MeasuringLabels.h"

#include <algorithm>
#include <cmath>

#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"

namespace tessivane::MeasuringLabels {

namespace {

constexpr double backgroundMargin = 2.0;
constexpr double lineSpacing = 1.2;
constexpr double offsetOverLine = 0.25;

Rect backgroundOf(Point origin, Size text) {
  return Rect{origin.x - backgroundMargin, origin.y - backgroundMargin, text.width + 2.0 * backgroundMargin,
              text.height + 2.0 * backgroundMargin};
}

}  // namespace

std::array<Placed, 4> placeLabels(Point anchor, Point pointer, const std::array<Size, 4>& textSizes) {
  const Rect measured = SpectrumSelectionRules::rectSpanning(anchor, pointer);
  const Size dx = textSizes[deltaX], dy = textSizes[deltaY], area = textSizes[integral], total = textSizes[sum];
  std::array<Placed, 4> placed{};

  // The offset grows from label to label. With all texts 10 high, the m/z difference stands 2.5
  // above the pointer, the integral 14.5 and the sum 26.5.
  double offset = offsetOverLine * dx.height;
  const Point dxOrigin{measured.x + measured.width / 2.0 - dx.width / 2.0, pointer.y + offset};
  placed[deltaX] = {dxOrigin, backgroundOf(dxOrigin, dx)};

  const Point dyOrigin{anchor.x - dy.width / 2.0, measured.y + measured.height / 2.0 - dy.height / 2.0};
  placed[deltaY] = {dyOrigin, backgroundOf(dyOrigin, dy)};

  offset += lineSpacing * area.height;
  const Point areaOrigin{pointer.x - area.width / 2.0, pointer.y + offset};
  placed[integral] = {areaOrigin, backgroundOf(areaOrigin, area)};

  // The sum takes the integral's x instead of being centred on the pointer, which keeps the two
  // left-aligned when their widths differ.
  const Point totalOrigin{areaOrigin.x, pointer.y + offset + lineSpacing * total.height};
  Rect totalBackground = backgroundOf(totalOrigin, total);
  totalBackground.x = placed[integral].background.x;
  placed[sum] = {totalOrigin, totalBackground};
  return placed;
}

// The legs have no thickness of their own; the margin in changedRects gives them an area to
// redraw.
std::array<Rect, 2> lineLegs(Point anchor, Point pointer) {
  return {Rect{anchor.x, std::min(anchor.y, pointer.y), 0.0, std::abs(pointer.y - anchor.y)},
          Rect{std::min(anchor.x, pointer.x), pointer.y, std::abs(pointer.x - anchor.x), 0.0}};
}

std::vector<Rect> changedRects(const std::optional<Drawn>& previous, const Drawn& current, double margin) {
  std::vector<Rect> changed;
  const auto add = [&](const Rect& rect) {
    // A coordinate that is NaN or infinite would make a meaningless redraw area, so such a
    // rectangle is left out.
    if (std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height))
      changed.push_back(insetRect(rect, -margin, -margin));
  };
  for (const Rect& mark : current.marks) add(mark);
  if (!previous) {
    add(current.band);
    return changed;
  }
  for (const Rect& mark : previous->marks) add(mark);
  const Rect& before = previous->band;
  const Rect& now = current.band;
  // With another y or height the whole band looks different, so strips along x would not cover the
  // change.
  if (before.y != now.y || before.height != now.height) {
    add(before);
    add(now);
    return changed;
  }
  // Two x ranges differ only between their left edges and between their right edges.
  const auto strip = [&](double from, double to) {
    if (from != to) add(Rect{std::min(from, to), now.y, std::abs(to - from), now.height});
  };
  // When a band from 10 to 50 becomes one from 5 to 10, the pointer having crossed the anchor at
  // 10, the strips are 5 to 10 and 10 to 50.
  strip(before.x, now.x);
  strip(before.maxX(), now.maxX());
  return changed;
}

}  // namespace tessivane::MeasuringLabels
