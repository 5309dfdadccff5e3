/*
 * Pure arithmetic for laying out an axis, with no state kept between calls. A displayed extent
 * becomes an ordered, finite range through axisRange, and planTicks turns that range and a label
 * limit into step, first tick, count and label scaling. The remaining functions adjust the result
 * to the room available. planTicks relies on a range of positive width, which axisRange provides.
 */
#include "tessivane/displays/graph/rules/AxisArithmetic.h"

#include <algorithm>
#include <cmath>

namespace tessivane::AxisArithmetic {

int labelsThatFit(double axisLength, double spacePerLabel) {
  const double fitting = std::floor(axisLength / spacePerLabel);
  // Handles NaN (0 / 0) before the clamp, and the clamp comes before the cast, so an infinite
  // quotient gives 20 instead of an undefined conversion. An axis of 300 with 60 per label gives
  // 5.
  const double atLeastOne = std::isnan(fitting) ? 1.0 : std::max(fitting, 1.0);
  return static_cast<int>(std::clamp(atLeastOne, static_cast<double>(fewestLabels), static_cast<double>(mostLabels)));
}

AxisRange axisRange(double origin, double extent) {
  double min = origin;
  double max = origin + extent;
  if (!std::isfinite(min) || !std::isfinite(max)) return AxisRange{0.0, 1.0};
  if (max < min) std::swap(min, max);
  if (min == max) min = max - 1.0;
  // Catches widening that had no effect: at 1e17, subtracting 1 gives the same double, so the
  // width is still zero.
  if (!std::isfinite(max - min) || !(max - min > 0.0)) return AxisRange{0.0, 1.0};
  return AxisRange{min, max};
}

namespace {

// Starts from a fifth or a half of the range's power of ten and doubles until the labels fit. A
// range of 60 with 10 labels starts at 5, which gives 12 intervals, and so becomes 10.
double tickStep(double range, int maximumNumberOfLabels) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(range)));
  double step = std::floor(range / magnitude) < 5.0 ? magnitude / 5.0 : magnitude * 0.5;
  while (step > 0.0 && std::isfinite(step) && std::floor(range / step) > maximumNumberOfLabels) step *= 2.0;
  return step;
}

// Finds the first multiple of step inside the range: a minimum of 7 with step 5 gives 10, and -7
// gives -5. A minimum within tolerance above a multiple keeps that multiple.
double firstTickOf(const AxisRange& range, double step, double tolerance, bool roundFirstTick) {
  double first = 0.0;
  if (range.min >= 0.0) {
    const double remainder = std::fmod(range.min, step);
    first = range.min - remainder;
    if (std::fabs(remainder) >= tolerance) first += step;
  } else {
    first = std::ceil(range.min / step) * step;
  }
  if (first == 0.0) first = 0.0;  // no negative zero
  if (roundFirstTick) first = std::round(first);
  return first;
}

// From 10 000 up the exponent is a multiple of three: 25 000 has p = 4, exponent 3 and label 25.
// Below 1 it is one lower than the magnitude: 0.05 has p = -2, exponent -3 and label 50.
void chooseExponent(const AxisRange& range, TickPlan& plan) {
  const double largest = std::max(std::fabs(range.min), std::fabs(range.max));
  const double power = std::floor(std::log10(largest));
  const int p = std::isfinite(power) ? static_cast<int>(power) : 0;
  if (p >= 4) {
    plan.exponent = 3 * (p / 3);
  } else if (p < 0) {
    plan.exponent = p - 1;
  }
  plan.divisor = plan.exponent ? std::pow(10.0, *plan.exponent) : 1.0;
}

}  // namespace

TickPlan planTicks(const AxisRange& range, int maximumNumberOfLabels, bool roundFirstTick) {
  TickPlan plan;
  const double width = range.width();
  chooseExponent(range, plan);
  const double scaledWidth = width / plan.divisor;
  plan.maximumFractionDigits = scaledWidth < 2.0 ? 2 : scaledWidth < 20.0 ? 1 : 0;
  plan.step = tickStep(width, maximumNumberOfLabels);
  if (!(plan.step > 0.0) || !std::isfinite(plan.step)) return plan;  // a range too narrow for doubles
  const double tolerance = 0.0001 * width;
  plan.firstTick = firstTickOf(range, plan.step, tolerance, roundFirstTick);
  const double count = std::floor((tolerance + range.max - plan.firstTick) / plan.step) + 1.0;
  // The step limits intervals, and ticks can be one more: 0 to 50 with 10 labels keeps step 5 and
  // has 11 ticks, so the cap drops the one at 50.
  plan.count = count > 0.0 ? static_cast<std::int64_t>(std::min(count, static_cast<double>(maximumNumberOfLabels))) : 0;
  return plan;
}

bool isWholeNumberTick(double tick, double divisor, double step) {
  const double value = tick / divisor;
  return std::fabs(std::round(value) - value) <= step / 1000.0;
}

std::int64_t ticksLeftOfLimit(const TickPlan& plan, double limit, const std::function<double(std::int64_t)>& halfLabelWidth) {
  std::int64_t count = plan.count;
  while (count > 0 && plan.tick(count - 1) + halfLabelWidth(count - 1) > limit) --count;
  return count;
}

double titleCentreWithin(double middle, double width, double viewLeft, double viewRight) {
  if (!(width > 0.0) || !(viewRight > viewLeft)) return middle;
  // Must precede the clamp, whose bounds would otherwise cross.
  if (width >= viewRight - viewLeft) return viewLeft + width / 2.0;
  return std::clamp(middle, viewLeft + width / 2.0, viewRight - width / 2.0);
}

}  // namespace tessivane::AxisArithmetic
