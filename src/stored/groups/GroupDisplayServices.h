// GroupDisplayServices - what chromatogram groups, alignments and normalisations ask of the panes
// that show them. The application installs its implementation at start; without one (headless
// programs, tests) nothing is shown and nothing needs removing.
//
// install() and installed() may be called from any thread; the services are used on the main thread.
#pragma once

#include <string>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class DataCollection;
class ManagedObject;

// A series of points that a data graph pane draws.
struct GraphSeries {
  std::vector<XYPoint> points{};
  int pointStyle = 0;
  bool connected = false;
  std::string label{};
  std::string linkURI{};  // the object the series stands for, as its URI; empty for none
};

struct GraphPaneContext {
  std::string xAxisLabel{};
  std::string yAxisLabel{};
  std::string contentInfo{};
  XYPoint position{};
};

class GroupDisplayServices {
public:
  virtual ~GroupDisplayServices() = default;

  // Removes every pane of collection that shows object, also from the collection's proxies.
  virtual void removeAllViewsForDataObject(DataCollection& collection, ManagedObject& object) = 0;
  // Adds a graph pane showing series to the current collection window.
  virtual void addGraphPane(const std::vector<GraphSeries>& series, const GraphPaneContext& context) = 0;

  // The installed services, or nullptr. The installer keeps them alive while installed.
  static GroupDisplayServices* installed();
  static void install(GroupDisplayServices* services);
};

}  // namespace tessivane
