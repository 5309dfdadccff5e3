#include "tessivane/displays/spectrum/rules/MeasuringLabels.h"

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

  double offset = offsetOverLine * dx.height;
  const Point dxOrigin{measured.x + measured.width / 2.0 - dx.width / 2.0, pointer.y + offset};
  placed[deltaX] = {dxOrigin, backgroundOf(dxOrigin, dx)};

  const Point dyOrigin{anchor.x - dy.width / 2.0, measured.y + measured.height / 2.0 - dy.height / 2.0};
  placed[deltaY] = {dyOrigin, backgroundOf(dyOrigin, dy)};

  offset += lineSpacing * area.height;
  const Point areaOrigin{pointer.x - area.width / 2.0, pointer.y + offset};
  placed[integral] = {areaOrigin, backgroundOf(areaOrigin, area)};

  const Point totalOrigin{areaOrigin.x, pointer.y + offset + lineSpacing * total.height};
  Rect totalBackground = backgroundOf(totalOrigin, total);
  totalBackground.x = placed[integral].background.x;
  placed[sum] = {totalOrigin, totalBackground};
  return placed;
}

}  // namespace tessivane::MeasuringLabels
