/*
 * Places the ruler's ticks and snaps dragged indents on one grid of quarter centimetres counted
 * from the origin, so a snapped indent coincides with a tick position.
 */
#include "tessivane/displays/graph/rules/TextRulerScale.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

constexpr double quarter = pixelsPerCentimetre / 4.0;

}  // namespace

std::vector<RulerTick> rulerTicks(double origin, double width) {
  std::vector<RulerTick> ticks;
  if (!std::isfinite(origin) || !std::isfinite(width) || width <= 0.0) return ticks;
  // The first index whose tick is not left of 0: origin -20 gives 20 / 9.45, about 2.1, rounded up
  // to 3, which lies at about 8.3 pixels.
  const long first = static_cast<long>(std::max(0.0, std::ceil(-origin / quarter)));
  for (long index = first;; ++index) {
    const double x = origin + static_cast<double>(index) * quarter;
    if (x > width) break;
    RulerTick tick{.x = x, .kind = RulerTick::Kind::quarter, .number = std::nullopt};
    if (index % 4 == 0) {
      tick.kind = RulerTick::Kind::centimetre;
      tick.number = static_cast<int>(index / 4);
    } else if (index % 2 == 0) {
      tick.kind = RulerTick::Kind::half;
    }
    ticks.push_back(tick);
  }
  return ticks;
}

double indentAtRulerX(double x, double origin, double widestIndent) {
  const double snapped = std::round((x - origin) / quarter) * quarter;
  // std::clamp would hand a NaN through, so a result that is not finite becomes 0.
  if (!std::isfinite(snapped)) return 0.0;
  return std::clamp(snapped, 0.0, std::max(widestIndent, 0.0));
}

}  // namespace tessivane
