/*
 * Computes divider positions and the subview sizes that follow from them, from the arguments
 * alone. The index functions pick a divider, the position functions give a coordinate from the
 * current frames, and sizesWithDividerAt turns an index and a coordinate into whole sizes. That
 * last step only moves width between subviews, so the sum of the sizes stays the same.
 */
#include "tessivane/windows/collection/rules/CollectionSplitRules.h"

#include <algorithm>
#include <cmath>

namespace tessivane::CollectionSplitRules {

namespace {
constexpr std::size_t viewerSubviews = 3;
}

std::optional<std::size_t> dividerBeforeUtilityPane(std::size_t subviewCount) {
  if (subviewCount < viewerSubviews) return std::nullopt;
  return subviewCount == viewerSubviews ? 0 : 1;
}

std::optional<std::size_t> dividerBeforeHiddenViewsPane(std::size_t subviewCount) {
  if (subviewCount < viewerSubviews) return std::nullopt;
  return subviewCount == viewerSubviews ? 1 : 2;
}

// The smaller of share and maximum wins: a box 600 wide gives up 198, one 1000 wide gives up 300
// instead of 330.
double openedAssistantPosition(const Rect& box) {
  return box.maxX() - std::min(assistantMaximumWidth, assistantShareOfBox * box.width);
}

double closedAssistantPosition(const Rect& box, const Rect& utility) { return box.maxX() + utility.width; }

double openedHiddenViewsPosition(const Rect& box, const Rect& utility) {
  return box.maxX() + utility.width - std::min(hiddenViewsMaximumWidth, hiddenViewsShareOfBox * box.width);
}

double closedHiddenViewsPosition(const Rect& box, const Rect& utility, const Rect& hidden) {
  return box.maxX() + utility.width + hidden.width;
}

bool isUtilityPaneOpen(double width) { return width > utilityPaneOpenWidth; }

bool isHiddenViewsPaneOpen(double width) { return width > hiddenViewsPaneOpenWidth; }

std::vector<int> sizesWithDividerAt(const std::vector<int>& sizes, int handleWidth, std::size_t divider, double position) {
  // A position that is not finite has to stop here, because lround has no usable result for it.
  if (divider + 1 >= sizes.size() || !std::isfinite(position)) return sizes;
  int start = 0;  // left edge of the subview before the divider
  for (std::size_t index = 0; index < divider; ++index) start += sizes[index] + handleWidth;
  const int pair = sizes[divider] + sizes[divider + 1];
  std::vector<int> moved = sizes;
  if (position < start && divider > 0) {
    // Left of the subview before it (a collapsed utility pane): the subviews further left give the
    // rest, so that the hidden views pane opens with the assistant closed.
    int deficit = static_cast<int>(std::lround(start - position));
    moved[divider] = 0;
    int taken = sizes[divider];
    // With sizes 200, 500, 0, 100, handles of 1, divider 2 and position 600, start is 702 and the
    // deficit 102: the 500 shrinks to 398 and the 100 grows to 202.
    for (std::size_t index = divider; index-- > 0 && deficit > 0;) {
      const int given = std::min(moved[index], deficit);
      moved[index] -= given;
      deficit -= given;
      taken += given;
    }
    moved[divider + 1] = sizes[divider + 1] + taken;
    return moved;
  }
  const double wanted = std::clamp(position - start, 0.0, static_cast<double>(pair));
  moved[divider] = static_cast<int>(std::lround(wanted));
  // Taking the remainder instead of rounding both sides keeps the pair's sum exact.
  moved[divider + 1] = pair - moved[divider];
  return moved;
}

}  // namespace tessivane::CollectionSplitRules
