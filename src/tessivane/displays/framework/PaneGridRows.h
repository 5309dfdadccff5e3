// PaneGridRows - how the visible panes of a grid fill its rows.
#pragma once

#include <cstddef>
#include <vector>

namespace tessivane {

class PaneGridHost;

// The number of visible panes in each row of host's grid, row 0 first; panes without a place are
// left out.
std::vector<std::size_t> paneCountsOfRows(const PaneGridHost& host);

}  // namespace tessivane
