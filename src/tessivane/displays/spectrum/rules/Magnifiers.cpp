/*
 * Amplifies points that fall in magnified x ranges and brings a list of such ranges into the form
 * this needs. applyMagnifiers carries one index forward through both lists, so points and
 * magnifiers must both ascend in x. normalizedMagnifiers establishes that order for the magnifiers
 * and removes overlaps, so a point meets one factor at most.
 */
#include "tessivane/displays/spectrum/rules/Magnifiers.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

double endOf(const Rect& magnifier) { return magnifier.x + magnifier.width; }

bool isUsable(const Rect& magnifier) {
  return std::isfinite(magnifier.x) && std::isfinite(magnifier.y) && std::isfinite(magnifier.width) &&
         std::isfinite(magnifier.height) && magnifier.width >= 0.0;
}

}  // namespace

// A range given backwards (x2 < x1) gets a negative width, which normalizedMagnifiers drops.
std::optional<Rect> makeMagnifier(double x1, double x2, double reference, double factor) {
  if (factor == 1.0) return std::nullopt;
  return Rect{x1, reference, x2 - x1, factor};
}

std::size_t applyMagnifierToPoint(XYPoint& point, std::span<const Rect> magnifiers, std::size_t index) {
  if (index >= magnifiers.size()) return index;
  while (point.x > endOf(magnifiers[index])) {
    if (++index == magnifiers.size()) return index;
  }
  // The reference stays fixed and distances from it grow: with factor 5 about 10, a y of 12
  // becomes 5 * 2 + 10 = 20.
  const Rect& current = magnifiers[index];
  if (point.x > current.x && std::fabs(current.height - 1.0) > magnifierFactorTolerance)
    point.y = current.height * (point.y - current.y) + current.y;
  return index;
}

void applyMagnifiers(std::span<XYPoint> points, std::span<const Rect> magnifiers) {
  std::size_t index = 0;
  for (XYPoint& point : points) {
    if (index >= magnifiers.size()) return;
    index = applyMagnifierToPoint(point, magnifiers, index);
  }
}

std::vector<Rect> normalizedMagnifiers(std::vector<Rect> magnifiers, const LowestIntensityBetween& lowestIntensity) {
  std::erase_if(magnifiers, [](const Rect& magnifier) { return !isUsable(magnifier); });
  if (magnifiers.size() < 2) return magnifiers;
  std::stable_sort(magnifiers.begin(), magnifiers.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
  std::vector<Rect> widest;
  for (const Rect& magnifier : magnifiers) {
    if (!widest.empty() && widest.back().x == magnifier.x) {
      // At equal widths the one earlier in the given list stays, since the sort is stable.
      if (magnifier.width > widest.back().width) widest.back() = magnifier;
      continue;
    }
    widest.push_back(magnifier);
  }
  std::vector<Rect> kept{widest.front()};
  for (std::size_t i = 1; i < widest.size(); ++i) {
    const Rect& next = widest[i];
    const double previousEnd = endOf(kept.back());
    if (previousEnd <= next.x) {
      kept.push_back(next);
      continue;
    }
    if (endOf(next) <= previousEnd) continue;
    // Ranges 100 to 150 and 120 to 200 become 100 to 150 and 150 to 200, the second with a
    // reference taken from 150 to 200 only.
    const double reference = lowestIntensity ? lowestIntensity(previousEnd, endOf(next)) : 0.0;
    kept.push_back(Rect{previousEnd, reference, endOf(next) - previousEnd, next.height});
  }
  return kept;
}

}  // namespace tessivane
