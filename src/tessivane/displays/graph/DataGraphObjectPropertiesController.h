// DataGraphObjectPropertiesController - what the content view of the graph object properties window
// asks of the window's controller for the edit menu on its data point table: remove or copy the
// points of rows, copy the values of columns, replace the values of columns by pasted ones, add
// pasted points. Main thread only.
#pragma once

#include <optional>
#include <vector>

#include "foundations/DataPoint.h"

namespace tessivane {

class DataGraphObjectPropertiesController {
public:
  // The values of one pasted column; none when its data could not be read (that column changes
  // nothing).
  using PastedColumnValues = std::optional<std::vector<double>>;

  virtual ~DataGraphObjectPropertiesController() = default;

  // Row and column indexes are ascending.
  virtual void removeObjectsInRows(const std::vector<int>& rows) = 0;
  virtual void copyObjectsInRows(const std::vector<int>& rows) = 0;
  virtual void copyObjectValuesInColumns(const std::vector<int>& columns) = 0;
  // The k-th column takes the k-th pasted item's values.
  virtual void replaceObjectValuesAtColumnIndexesByValuesFromPasteboard(const std::vector<int>& columns,
                                                                        const std::vector<PastedColumnValues>& items) = 0;
  virtual void addDataPointsToTable(const std::vector<DataPoint>& points) = 0;
};

}  // namespace tessivane
