#include "tessivane/drawing/rules/NonOverlappingLabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tessivane::NonOverlappingLabelPlacement {
namespace {

bool doesNotFit(const Rect& label, const Rect& bounds) {
  return bounds.x > bounds.maxX() - label.width || bounds.y > bounds.maxY() - label.height;
}

Rect shrunkAndIntegral(const Rect& grown) { return integralRect(insetRect(grown, margin, margin)); }

// Moves grown into bounds; a later edge wins over an earlier one.
Rect movedInside(Rect grown, const Rect& bounds) {
  if (rectContainsRect(bounds, grown)) return grown;
  if (grown.y < bounds.y) grown.y = bounds.y;
  if (grown.maxY() > bounds.maxY()) grown.y = bounds.maxY() - grown.height;
  if (grown.x < bounds.x) grown.x = bounds.x;
  if (grown.maxX() > bounds.maxX()) grown.x = bounds.maxX() - grown.width;
  return grown;
}

// The occupied rectangles that overlap grown along x.
std::vector<Rect> horizontalRun(const Rect& grown, std::span<const Rect> occupied) {
  std::size_t first = 0;
  while (first < occupied.size() && grown.x > occupied[first].maxX()) ++first;
  std::vector<Rect> run;
  for (std::size_t j = first; j < occupied.size() && grown.maxX() > occupied[j].x; ++j) run.push_back(occupied[j]);
  return run;
}

// Of run (ascending y), those that overlap grown along y.
std::vector<Rect> verticalRun(const Rect& grown, const std::vector<Rect>& run) {
  std::size_t first = 0;
  while (first < run.size() && grown.y > run[first].maxY()) ++first;
  std::vector<Rect> conflicts;
  for (std::size_t l = first; l < run.size() && grown.maxY() > run[l].y; ++l) conflicts.push_back(run[l]);
  return conflicts;
}

std::optional<Rect> searchUpward(const Rect& grown, const std::vector<Rect>& conflicts, const Rect& bounds) {
  const double h = grown.height;
  const std::size_t m = conflicts.size();
  std::size_t k = 0;
  while (k + 1 < m && conflicts[k + 1].y - conflicts[k].maxY() < h) ++k;
  const Rect place{grown.x, conflicts[k].maxY(), grown.width, h};
  if (k + 1 < m) return place;
  if (bounds.maxY() - conflicts[k].maxY() > h) return place;
  return std::nullopt;
}

std::optional<Rect> searchDownward(const Rect& grown, const std::vector<Rect>& conflicts, const Rect& bounds) {
  const double h = grown.height;
  for (std::size_t k = conflicts.size() - 1; k >= 1; --k)
    if (conflicts[k].y - conflicts[k - 1].maxY() >= h) return Rect{grown.x, conflicts[k].y - h, grown.width, h};
  if (conflicts[0].y - bounds.y > h) return Rect{grown.x, conflicts[0].y - h, grown.width, h};
  return std::nullopt;
}

Rect placeCandidate(const Rect& candidate, const Rect& label, const Rect& bounds, std::span<const Rect> occupied) {
  if (doesNotFit(label, bounds)) return zeroRect;
  const Rect grown = movedInside(insetRect(candidate, -margin, -margin), bounds);
  std::vector<Rect> run = horizontalRun(grown, occupied);
  if (run.empty()) return shrunkAndIntegral(grown);
  std::stable_sort(run.begin(), run.end(), [](const Rect& a, const Rect& b) { return a.y < b.y; });
  const std::vector<Rect> conflicts = verticalRun(grown, run);
  if (conflicts.empty()) return shrunkAndIntegral(grown);
  // A horizontal distance set against a vertical room decides which way is tried first.
  const bool upwardFirst = grown.x - bounds.x > bounds.maxY() - grown.maxY();
  std::optional<Rect> place = upwardFirst ? searchUpward(grown, conflicts, bounds) : searchDownward(grown, conflicts, bounds);
  if (!place) place = upwardFirst ? searchDownward(grown, conflicts, bounds) : searchUpward(grown, conflicts, bounds);
  return place ? shrunkAndIntegral(*place) : zeroRect;
}

bool overlapsAny(const Rect& place, std::span<const Rect> occupied) {
  return std::any_of(occupied.begin(), occupied.end(), [&place](const Rect& other) { return rectsIntersect(place, other); });
}

// The searches only see the labels beside the grown candidate: a label placed out of that band may
// land on one outside it. Such a place is taken as the next candidate, which then sees that label
// too. A place still taken once the rounds come back to a place tried before, or after a few
// rounds (a graph with thousands of series must not search for long), counts as none, so that a
// label is left out rather than drawn over another.
constexpr std::size_t mostRounds = 16;

Rect placeFree(Rect candidate, const Rect& label, const Rect& bounds, std::span<const Rect> occupied) {
  std::vector<Rect> tried;
  for (std::size_t round = 0; round < mostRounds; ++round) {
    const Rect place = placeCandidate(candidate, label, bounds, occupied);
    if (isZeroRect(place) || !overlapsAny(place, occupied)) return place;
    if (std::find(tried.begin(), tried.end(), place) != tried.end()) return zeroRect;
    tried.push_back(place);
    candidate = place;
  }
  return zeroRect;
}

}  // namespace

Rect findNonOverlappingRect(const Rect& label, const Rect& bounds, std::span<const Rect> occupied) {
  if (doesNotFit(label, bounds)) return zeroRect;
  Rect candidate = label;
  if (const Rect placed = placeFree(candidate, label, bounds, occupied); !isZeroRect(placed)) return placed;
  const double roomLeft = label.x - bounds.x;
  const double roomRight = bounds.maxX() - label.maxX();
  const double step = std::round(label.width * 0.5) * (roomRight < roomLeft ? -1.0 : 1.0);
  candidate.x += step;
  if (const Rect placed = placeFree(candidate, label, bounds, occupied); !isZeroRect(placed)) return placed;
  candidate.x += step;
  return placeFree(candidate, label, bounds, occupied);
}

void insertOccupied(std::vector<Rect>& occupied, const Rect& placed) {
  const auto at = std::upper_bound(occupied.begin(), occupied.end(), placed, [](const Rect& a, const Rect& b) { return a.x < b.x; });
  occupied.insert(at, placed);
}

}  // namespace tessivane::NonOverlappingLabelPlacement
