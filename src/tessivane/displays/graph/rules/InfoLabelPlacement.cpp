// InfoLabelPlacement - places the labels of a graph's info layer without overlap.
#include "tessivane/displays/graph/rules/InfoLabelPlacement.h"

#include <algorithm>

namespace tessivane {
namespace {

// A label already accepted; index is its position in the candidates, which the sorting by bottom
// edge would otherwise lose.
struct Placed {
  Rect bounds;
  std::size_t index;
};

bool overlapsPlaced(const std::vector<Placed>& placed, const Rect& candidate, double tallest) {
  auto below = [](double y, const Placed& label) { return y < label.bounds.y; };
  // A label that starts tallest or more below the candidate can at most touch it. For a candidate
  // at y = 50 and a tallest of 12, the search begins with labels above 38.
  auto first = std::upper_bound(placed.begin(), placed.end(), candidate.y - tallest, below);
  for (auto label = first; label != placed.end(); ++label) {
    if (rectsIntersect(label->bounds, candidate)) return true;
    // The labels are sorted by bottom edge, so once one starts at or above the candidate's top, no
    // later one can overlap.
    if (!(label->bounds.y < candidate.maxY())) break;
  }
  return false;
}

}  // namespace

std::vector<std::size_t> placeLabelsWithoutOverlap(const Rect& layerBounds, std::span<const Rect> candidates) {
  std::vector<Placed> placed;
  double tallest = 0.0;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const Rect& candidate = candidates[index];
    if (!rectContainsRect(layerBounds, candidate)) continue;
    if (overlapsPlaced(placed, candidate, tallest)) continue;
    // Inserting in place keeps the order that the binary search in overlapsPlaced relies on.
    auto at = std::upper_bound(placed.begin(), placed.end(), candidate.y,
                               [](double y, const Placed& label) { return y < label.bounds.y; });
    placed.insert(at, Placed{candidate, index});
    tallest = std::max(tallest, candidate.height);
  }
  std::vector<std::size_t> order;
  order.reserve(placed.size());
  for (const Placed& label : placed) order.push_back(label.index);
  return order;
}

}  // namespace tessivane
