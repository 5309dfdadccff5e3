// NormalizationCurveSource - what the manager of a normalisation group pane answers a data graph
// pane the group is dropped on ("NormIonGroup"): the group's normalisation curves (retention time
// against normalisation factor, one series per chromatogram, each naming its chromatogram under
// "chromatogramURIString" in its link information), and the write-back of a curve's edited points
// into the group's normalisation values. Main thread only.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class DataGraphObject;
class DataGraph_DisplayManager;

class NormalizationCurveSource {
public:
  virtual ~NormalizationCurveSource() = default;

  // Empty when the group has no usable normalisation values.
  virtual std::vector<std::shared_ptr<DataGraphObject>> dataGraphObjectsForNormalizationCurvesForGraph(
      DataGraph_DisplayManager& graph) = 0;
  // For each point (x, y): the first normalisation value whose retention time is exactly x takes y
  // as the factor of chromatogramURI; then the value table is arranged again.
  virtual void writeNormalizationFactors(std::string_view chromatogramURI, std::span<const XYPoint> points) = 0;
};

}  // namespace tessivane
