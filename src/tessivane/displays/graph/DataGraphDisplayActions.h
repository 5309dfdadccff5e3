// DataGraphDisplayActions - the actions of a generic graph pane on its graphs: the properties
// window, new, cut, delete, hide and show graphs. Owned by its pane; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tessivane {

class DataGraphObject;
class DataGraph_Display;
class DataGraph_DisplayManager;

class DataGraphDisplayActions {
public:
  // The point style of the graphs the pane makes.
  static constexpr std::uint64_t newGraphPointStyle = 3;

  DataGraphDisplayActions(DataGraph_Display& pane, DataGraph_DisplayManager& manager);

  // Brings the application's properties window forward, making it for this pane's manager when
  // there is none.
  void displayGraphProperties();
  // The selected series, or without one the pane.
  void cutGraphOrPane();
  void deleteSelectedGraph();
  void deleteAllGraphs();
  // A straight line across the range shown, from 10 % to 90 % of it, selected and opened in the
  // properties window.
  void newGraph();
  void hideSelectedGraph();
  void showAllGraphs();
  // graphs after those of the manager's container, which must be there.
  void appendGraphs(const std::vector<std::shared_ptr<DataGraphObject>>& graphs);

private:
  DataGraph_Display& pane_;
  DataGraph_DisplayManager& manager_;
};

}  // namespace tessivane
