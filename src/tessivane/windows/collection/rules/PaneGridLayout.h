// PaneGridLayout - the frames of the panes of a collection window's grid, in the grid view's
// widget coordinates (y down). The rows share the height above the slider band: each row
// ceil(A / rows) high (divided in single precision), the last row the remainder; within a row each
// pane ceil(W / panes) wide, the last the remainder. No height or width falls below 0 when the view
// is too small for its rows. A pane that is not attached to the view is skipped and takes no
// column; a row that lays out no pane lets the next start again at the top. Attached hidden panes
// fill the whole view behind the grid. Without a slider band nothing is laid out.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane::PaneGridLayout {

struct Frames {
  // For each row, each pane's frame; none for a pane not attached (or with no slider band).
  std::vector<std::vector<std::optional<Rect>>> rows;
  std::vector<std::optional<Rect>> hidden;
};

// The nominal extent of each of count parts of total: ceil(total / count) in single precision.
std::int64_t nominalExtent(std::int64_t total, std::size_t count);
// The extent of part index: nominal while it fits, else what is left, never below 0.
std::int64_t extentOfPart(std::int64_t total, std::int64_t nominal, std::size_t index);

// bounds: the view's size; sliderBandHeight: the height of the slider band (none: no slider);
// attachedRows and attachedHidden: for each pane, whether it is attached to the view.
Frames layOut(Size bounds, std::optional<double> sliderBandHeight, const std::vector<std::vector<bool>>& attachedRows,
              const std::vector<bool>& attachedHidden);

}  // namespace tessivane::PaneGridLayout
