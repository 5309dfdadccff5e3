/*
 * Limits a divider's position and filters stored row indexes, using nothing but the arguments.
 */
#include "tessivane/displays/common/rules/TablePaneRules.h"

namespace tessivane {

double constrainSplitPosition(double proposed, double height) {
  const double smallest = smallestSplitFraction * height;
  const double largest = largestSplitFraction * height;
  // For a height of 500 the limits are 100 and 400, so 450 gives 400.
  if (proposed > largest) return largest;
  if (proposed < smallest) return smallest;
  return proposed;
}

std::optional<std::set<std::size_t>> restorableSelection(const std::vector<std::int64_t>& stored, std::size_t rowCount) {
  if (stored.empty()) return std::nullopt;
  std::set<std::size_t> rows;
  for (std::int64_t index : stored)
    if (index >= 0 && static_cast<std::uint64_t>(index) < rowCount) rows.insert(static_cast<std::size_t>(index));
  // Stored 2, 7, 2, -1 with five rows gives just row 2. If no stored row exists any more, the set
  // is empty but still present, unlike the result for an empty list.
  return rows;
}

}  // namespace tessivane
