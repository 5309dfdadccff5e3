// PaneFocusSets - which visible panes focusing a pane hides. The pane keeps its linked neighbours:
// the other ends of its links (the first ring) and the other ends of their links (the second ring),
// leaving out ends that are hidden or gone. When that would keep every visible pane, the second
// ring is dropped; when that still keeps all, only the pane itself stays. Nothing is hidden with
// fewer than two visible panes, or for a pane that is not visible.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tessivane::PaneFocusSets {

// Focusing needs at least this many visible panes.
inline constexpr std::size_t visiblePanesToFocus = 2;

// The panes of visible to hide, in visible's order. otherEnds(q) answers the other ends of q's links
// (null for a gone end); isHidden(q) whether an end is a hidden pane.
template <typename T, typename OtherEnds, typename IsHidden>
std::vector<T> panesToHide(const std::vector<T>& visible, const T& pane, OtherEnds otherEnds, IsHidden isHidden) {
  const auto holds = [](const std::vector<T>& items, const T& item) { return std::find(items.begin(), items.end(), item) != items.end(); };
  if (visible.size() < visiblePanesToFocus || !holds(visible, pane)) return {};
  const auto ringAround = [&](const std::vector<T>& centres) {
    std::vector<T> ring;
    for (const T& centre : centres)
      for (const T& end : otherEnds(centre))
        if (end != nullptr && !isHidden(end) && !holds(ring, end)) ring.push_back(end);
    return ring;
  };
  // Only kept panes that stand in the grid count: a linked pane of another window keeps nothing here.
  const auto keepsAll = [&](const std::vector<T>& kept) {
    return std::all_of(visible.begin(), visible.end(), [&](const T& shown) { return holds(kept, shown); });
  };
  const std::vector<T> firstRing = ringAround({pane});
  std::vector<T> kept = firstRing;
  if (!holds(kept, pane)) kept.push_back(pane);
  std::vector<T> near = kept;
  for (const T& end : ringAround(firstRing))
    if (!holds(kept, end)) kept.push_back(end);
  if (keepsAll(kept)) kept = near;
  if (keepsAll(kept)) kept = {pane};
  std::vector<T> hide;
  for (const T& shown : visible)
    if (!holds(kept, shown)) hide.push_back(shown);
  return hide;
}

}  // namespace tessivane::PaneFocusSets
