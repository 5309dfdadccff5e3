// ProgressWindowState - what a progress window shows after each update.
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessivane {
namespace {

// The largest double below 2^63, and its negative: the ends of the 64-bit range a count can take.
constexpr double largestWholeUnits = 9.2e18;

// Adds without wrapping round. A sum overflows only when both numbers have the same sign, so the
// sign of second alone tells which end was passed.
std::int64_t saturatingSum(std::int64_t first, std::int64_t second) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(first, second, &sum)) return second > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

}  // namespace

std::int64_t ProgressWindowState::wholeUnits(double value) {
  if (std::isnan(value)) return 0;
  // The clamp has to come before the cast, because converting a double outside the 64-bit range is
  // undefined; it also catches the infinities. 2.5 gives 3, -2.5 gives -3.
  return static_cast<std::int64_t>(std::round(std::clamp(value, -largestWholeUnits, largestWholeUnits)));
}

void ProgressWindowState::apply(const ProgressUpdate& update) {
  using Kind = ProgressUpdate::Kind;
  switch (update.kind) {
    case Kind::messageText: messageText = update.text; return;
    case Kind::infoText: infoText = update.text; return;
    case Kind::maximumIndicatorValue:
      if (std::isnan(update.number)) return;
      // Compared before rounding: -1.2 also gives a total of -1, but its bar is empty, not
      // running.
      progressIsIndeterminate = update.number == -1.0;
      totalUnitCount = wholeUnits(update.number);
      // A new maximum restarts the count, so a value sent before it is lost.
      completedUnitCount = 0;
      return;
    case Kind::indicatorValue: completedUnitCount = wholeUnits(update.number); return;
    case Kind::incrementIndicator: completedUnitCount = saturatingSum(completedUnitCount, wholeUnits(update.number)); return;
    case Kind::counter1:
    case Kind::counter2:
    case Kind::incrementCounter1:
    case Kind::incrementCounter2:
    case Kind::show:
    case Kind::close: return;
  }
}

ProgressBarSettings ProgressWindowState::barSettings() const {
  if (progressIsIndeterminate) return {0, 0, 0};
  // The maximum of 1 keeps an empty bar apart from the running one, whose ends are equal.
  if (totalUnitCount <= 0) return {0, 1, 0};
  std::int64_t value = std::clamp<std::int64_t>(completedUnitCount, 0, totalUnitCount);
  if (totalUnitCount <= INT_MAX) return {0, static_cast<int>(totalUnitCount), static_cast<int>(value)};
  // For a total of 4294967294, twice INT_MAX, the scale is 0.5, and a count of 2147483647 shows as
  // 1073741823.
  double scale = static_cast<double>(INT_MAX) / static_cast<double>(totalUnitCount);
  return {0, INT_MAX, static_cast<int>(std::min<double>(INT_MAX, std::floor(static_cast<double>(value) * scale)))};
}

double ProgressWindowState::windowWidth(double messageWidth, double infoWidth) {
  return std::round(std::max(messageWidth, infoWidth) + textMargin);
}

}  // namespace tessivane
