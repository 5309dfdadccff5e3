// PaneGridRows - how the visible panes of a grid fill its rows.
#include "tessivane/displays/framework/PaneGridRows.h"

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane {

// Counts come from each pane's location rather than from the order of visibleViews, so panes may
// arrive in any order.
std::vector<std::size_t> paneCountsOfRows(const PaneGridHost& host) {
  std::vector<std::size_t> counts;
  for (DisplayPane* pane : host.visibleViews()) {
    if (pane == nullptr) continue;
    const Point location = host.viewLocation(*pane);
    // The negated comparison also drops NaN, and the upper limit keeps a stray location from
    // growing the vector hugely.
    if (PaneGeometry::isNotFound(location) || !(location.y >= 0.0) || location.y > 1e6) continue;
    const auto row = static_cast<std::size_t>(location.y);
    // A first pane in row 2 gives {0, 0, 1}.
    if (counts.size() <= row) counts.resize(row + 1, 0);
    ++counts[row];
  }
  return counts;
}

}  // namespace tessivane
