// TablePaneRules - the arithmetic the table panes share, without Qt: where the divider of a split
// between two tables may go, and which rows of a selection kept in the window's state come back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace tessivane {

inline constexpr double smallestSplitFraction = 0.2;
inline constexpr double largestSplitFraction = 0.8;

// The divider's position proposed by a drag, kept between 20 % and 80 % of the split's height.
double constrainSplitPosition(double proposed, double height);

// The stored selection of a table restored: only the rows that exist; none (leave the selection
// alone) when nothing was stored.
std::optional<std::set<std::size_t>> restorableSelection(const std::vector<std::int64_t>& stored, std::size_t rowCount);

}  // namespace tessivane
