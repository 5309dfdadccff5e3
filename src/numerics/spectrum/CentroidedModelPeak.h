// CentroidedModelPeak - the model peak of a centroided data point: one value per grid index of
// its index range.
#pragma once

#include <vector>

#include "numerics/IndexRange.h"

namespace tessivane {

struct CentroidedModelPeak {
  IndexRange xIndexRange;
  std::vector<double> yValues;
};

}  // namespace tessivane
