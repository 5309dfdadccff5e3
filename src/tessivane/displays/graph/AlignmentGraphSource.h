// AlignmentGraphSource - what the manager of a chromatogram group pane answers a data graph pane the
// group is dropped on ("ChromatogramGroupLinkage"): the graphs of all the group's alignments, one
// after the other. Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace tessivane {

class DataGraphObject;
class DataGraph_DisplayManager;

class AlignmentGraphSource {
public:
  virtual ~AlignmentGraphSource() = default;

  // Empty when the group has no alignments.
  virtual std::vector<std::shared_ptr<DataGraphObject>> dataGraphObjectsForChromatogramAlignmentsForGraph(
      DataGraph_DisplayManager& graph) = 0;
};

}  // namespace tessivane
