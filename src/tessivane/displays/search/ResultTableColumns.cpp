// ResultTableColumns - the columns the result and group tables share.
#include "tessivane/displays/search/ResultTableColumns.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QHeaderView>

#include <algorithm>

#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane::ResultTableColumns {
namespace {

constexpr int headerFontPixelSize = 11;

}  // namespace

// The new column is appended to the model first, then moved in the header only, so the model
// indexes of the existing columns stay as they were.
void insertColumn(RestorableTableView& table, ArrayControllerModel& model, ColumnDescriptor column, int position) {
  QFont font = table.font();
  font.setPixelSize(headerFontPixelSize);
  // Measured before the append, because column is moved from there and its title can't be relied
  // on afterwards.
  const int titleWidth = QFontMetrics(font).horizontalAdvance(column.title);
  const int logical = model.appendColumn(std::move(column));
  QHeaderView* header = table.horizontalHeader();
  header->resizeSection(logical, titleWidth);
  // moveSection takes visual places, hence the translation from the logical index. With five
  // columns, the new one included, position 9 becomes 4 and -2 becomes 0.
  header->moveSection(header->visualIndex(logical), std::clamp(position, 0, header->count() - 1));
  model.reloadColumn(logical);
}

std::vector<int> quantityColumnIndexes(const ArrayControllerModel& model) {
  std::vector<int> indexes;
  const std::vector<ColumnDescriptor>& columns = model.columns();
  for (std::size_t index = 0; index < columns.size(); ++index)
    if (parseQuantityColumnIdentifier(columns[index].identifier)) indexes.push_back(static_cast<int>(index));
  return indexes;
}

}  // namespace tessivane::ResultTableColumns
