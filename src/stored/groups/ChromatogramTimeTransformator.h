// ChromatogramTimeTransformator - maps a chromatogram's own times onto its group's norm times for a
// map pane. Holds the least a map needs: the eigen-to-norm time table, when there is one.
#pragma once

#include <optional>
#include <vector>

namespace tessivane {

struct ChromatogramTimeTransformator {
  std::optional<std::vector<double>> eigenToNormTimeXValues;
  std::optional<std::vector<double>> eigenToNormTimeYValues;
};

}  // namespace tessivane
