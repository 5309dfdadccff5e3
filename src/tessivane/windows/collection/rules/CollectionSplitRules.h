// CollectionSplitRules - where the dividers of a collection window's split view go when its side
// panes open or close, and when a pane counts as open. The split view holds, left to right, the
// library's source list (library window only), the view box, the utility pane and the hidden
// views pane; a viewer window therefore has 3 subviews, the library window 4. Frames are in the
// split view's coordinates; a missing pane counts as the zero rectangle.
//
// With fewer than 3 subviews there is no divider to move: the index functions answer none.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::CollectionSplitRules {

inline constexpr double assistantMaximumWidth = 300.0;
inline constexpr double assistantShareOfBox = 0.33;
inline constexpr double hiddenViewsMaximumWidth = 200.0;
inline constexpr double hiddenViewsShareOfBox = 0.2;
// Widths above these count as open.
inline constexpr double utilityPaneOpenWidth = 0.0;
inline constexpr double hiddenViewsPaneOpenWidth = 5.0;

// The dividers before the utility pane and before the hidden views pane.
std::optional<std::size_t> dividerBeforeUtilityPane(std::size_t subviewCount);
std::optional<std::size_t> dividerBeforeHiddenViewsPane(std::size_t subviewCount);

double openedAssistantPosition(const Rect& box);
double closedAssistantPosition(const Rect& box, const Rect& utility);
double openedHiddenViewsPosition(const Rect& box, const Rect& utility);
double closedHiddenViewsPosition(const Rect& box, const Rect& utility, const Rect& hidden);

bool isUtilityPaneOpen(double width);
bool isHiddenViewsPaneOpen(double width);

// The subview sizes once divider `divider` stands at position: the subview before it ends there and
// the one after it gives or takes the difference; the divider stays between the outer edges of those
// two subviews, except that a position left of the subview before it collapses that subview and
// takes the rest from the subviews further left. Sizes and handles in the split view's units;
// unknown dividers change nothing.
std::vector<int> sizesWithDividerAt(const std::vector<int>& sizes, int handleWidth, std::size_t divider, double position);

}  // namespace tessivane::CollectionSplitRules
