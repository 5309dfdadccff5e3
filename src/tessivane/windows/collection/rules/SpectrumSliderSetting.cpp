/*
 * Turns the extent of a spectrum pane into slider numbers with free functions that keep no state.
 * All of them check the extent first: the two gesture functions then answer unusable input with no
 * setting, while the idle one falls back to resting and so has a result for every input.
 */
#include "tessivane/windows/collection/rules/SpectrumSliderSetting.h"

#include <cmath>

namespace tessivane::SpectrumSliderSetting {
namespace {

bool isFiniteRect(const Rect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// Finite bounds and a spectrum of some width.
bool isUsable(const SpectrumExtent& extent) {
  return isFiniteRect(extent.displayedDataBounds) && std::isfinite(extent.startX) && std::isfinite(extent.endX) && extent.endX > extent.startX;
}

bool isPositiveNumber(double value) { return value > 0.0 && std::isfinite(value); }

double singlePrecision(double value) { return static_cast<double>(static_cast<float>(value)); }

}  // namespace

std::optional<Setting> forSliding(const SpectrumExtent& extent) {
  if (!isUsable(extent)) return std::nullopt;
  const Rect& shown = extent.displayedDataBounds;
  double minimum = extent.startX + 0.5 * shown.width;
  double maximum = extent.endX - 0.5 * shown.width;
  // With the whole spectrum shown both ends meet: 100 to 500 with 400 shown gives 300 twice. An
  // uncertainty of 0.5 then makes the range 299.5 to 300.5.
  if (minimum == maximum) {
    if (!isPositiveNumber(extent.xUncertaintyAtEndX)) return std::nullopt;
    minimum -= extent.xUncertaintyAtEndX;
    maximum += extent.xUncertaintyAtEndX;
  }
  return Setting{minimum, maximum, singlePrecision(shown.x + 0.5 * shown.width)};
}

std::optional<Setting> forZooming(const SpectrumExtent& extent) {
  if (!isUsable(extent) || !isPositiveNumber(extent.xUncertaintyAtEndX)) return std::nullopt;
  const double range = extent.endX - extent.startX;
  const double uncertainty = 10.0 * extent.xUncertaintyAtEndX;
  const double minimum = range < uncertainty ? 0.0 : uncertainty;
  // Subtracting the shown width reverses the direction. For a range of 400 and a minimum of 5,
  // showing 400 puts the value at 5, and showing 5 puts it at 400.
  return Setting{minimum, range, singlePrecision(minimum + range - extent.displayedDataBounds.width)};
}

Setting following(const SpectrumExtent& extent, double drawingWidth) {
  if (!isUsable(extent) || !std::isfinite(drawingWidth)) return resting;
  const Rect& shown = extent.displayedDataBounds;
  const double minimum = extent.startX + shown.width / 2.0;
  const double maximum = extent.endX - shown.width / 2.0;
  // At most two points of the drawing wide, or no drawing at all: nothing to slide.
  const double twoPoints = 2.0 * (shown.width / drawingWidth);
  // The negated test also catches NaN, which zero width over zero drawing width yields; a plain >=
  // would let it through.
  if (!(twoPoints < std::abs(maximum - minimum))) return resting;
  return Setting{minimum, maximum, shown.x + shown.width / 2.0};
}

}  // namespace tessivane::SpectrumSliderSetting
