// GraphPaneGroupServices - the application's answer to what chromatogram groups, alignments and
// normalisations ask of the panes: their graphs open as data graph panes in the grid of the current
// collection window, and the panes of an object that goes are taken out of its collection (and of
// the collection's proxies). Which grid is current is asked of the windows at each call. Main thread
// only.
#pragma once

#include <functional>

#include "platform/core/Value.h"
#include "stored/groups/GroupDisplayServices.h"

namespace tessivane {

class PaneGridHost;

class GraphPaneGroupServices final : public GroupDisplayServices {
public:
  // The grid of the current collection window, or nullptr when there is none.
  using CurrentGrid = std::function<PaneGridHost*()>;

  explicit GraphPaneGroupServices(CurrentGrid currentGrid) : currentGrid_(std::move(currentGrid)) {}

  void removeAllViewsForDataObject(DataCollection& collection, ManagedObject& object) override;
  // Without a current collection window the graph is not shown, with a log line.
  void addGraphPane(const std::vector<GraphSeries>& series, const GraphPaneContext& context) override;

  // The creation context of a graph pane: its axis titles, content information and position.
  static Value::Dictionary creationContext(const GraphPaneContext& context);

private:
  CurrentGrid currentGrid_;
};

}  // namespace tessivane
