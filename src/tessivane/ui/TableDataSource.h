// TableDataSource - a table model that answers its cells' values itself, row by row, instead of
// reading them from an array controller's arranged objects; what code reading tables as data (the
// text form, the filter) asks it. A model implements it beside QAbstractItemModel.
#pragma once

#include <cstddef>

#include "tessivane/ui/rules/CellValue.h"

namespace tessivane {

class TableDataSource {
public:
  virtual ~TableDataSource() = default;

  virtual std::size_t numberOfRows() const = 0;
  // The value of the cell in the model's column at row (attributed text with its plain text).
  virtual CellValue objectValue(int column, std::size_t row) const = 0;
};

}  // namespace tessivane
