// AxisArithmetic - how an axis chooses its ticks: how many labels fit, the range shown, a tick step
// that gives round numbers and no more labels than fit, the first tick and the number of ticks,
// the power of ten written beside the labels ("x 10" with a superscript exponent) and the divisor it
// stands for, the fraction digits of the labels, which ticks a whole-number (discrete) axis keeps,
// and how many labels leave room for the exponent at the end of an x axis.
//
// Values are data values along the axis. A range that is not finite is taken as 0 to 1, a reversed
// one is turned round, and one of zero width is widened to one unit below its maximum.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tessivane::AxisArithmetic {

inline constexpr double initialMaxLabelWidth = 35.0;
inline constexpr double initialMaxLabelHeight = 14.0;
inline constexpr int initialMaximumNumberOfLabels = 10;
inline constexpr int fewestLabels = 2;
inline constexpr int mostLabels = 20;
// Room a label of an x axis takes beyond its width, and the room of a label of a y axis.
inline constexpr double xLabelGap = 25.0;
inline constexpr double yLabelSpacing = 40.0;
inline constexpr double tickLength = 6.0;
// Points kept free left of the exponent at the end of an x axis.
inline constexpr double exponentGap = 5.0;

// floor(axisLength / spacePerLabel), at least 1 (a value that is not a number counts as 1), then
// limited to 2...20.
int labelsThatFit(double axisLength, double spacePerLabel);

struct AxisRange {
  double min = 0.0;
  double max = 1.0;
  double width() const { return max - min; }
  friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// The range of a displayed rectangle along the axis: origin to origin + extent.
AxisRange axisRange(double origin, double extent);

struct TickPlan {
  double step = 0.0;
  double firstTick = 0.0;
  std::int64_t count = 0;  // may be cut by the room for the exponent; never negative
  // The power shown as "x 10^exponent", none when the labels need none (largest magnitude 1 to
  // under 10 000); the labels show value / divisor.
  std::optional<int> exponent;
  double divisor = 1.0;
  int maximumFractionDigits = 0;

  double tick(std::int64_t index) const { return firstTick + static_cast<double>(index) * step; }
};

// The ticks of range with at most maximumNumberOfLabels labels; roundFirstTick rounds the first
// tick to a whole number (a discrete x axis). A first tick past the end gives no ticks.
TickPlan planTicks(const AxisRange& range, int maximumNumberOfLabels, bool roundFirstTick);

// Whether a discrete axis draws the tick: its label value is a whole number within step / 1000.
bool isWholeNumberTick(double tick, double divisor, double step);

// The number of ticks whose labels end left of limit (the end of the axis less the exponent and
// its gap): labels are dropped from the right while the last one's right edge (its tick plus
// halfLabelWidth(index), in data units) passes the limit.
std::int64_t ticksLeftOfLimit(const TickPlan& plan, double limit, const std::function<double(std::int64_t)>& halfLabelWidth);

// Where an axis title of width (its length along the axis, in data units) is centred: at the
// middle of the axis, unless it would then reach past either end of the axis view (from viewLeft
// to viewRight, the lower end first), where it is moved inwards just far enough; a title longer
// than the view starts at its lower end.
double titleCentreWithin(double middle, double width, double viewLeft, double viewRight);

}  // namespace tessivane::AxisArithmetic
