#include "tessivane/displays/common/TablePaneParts.h"

#include <algorithm>
#include <set>

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>

#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/common/rules/TablePaneRules.h"

namespace tessivane::TablePaneParts {
namespace {

constexpr int headerFontPixelSize = 11;

}  // namespace

std::optional<std::size_t> arrangedRowOf(const Rows& rows, const ManagedObject* object) {
  if (object == nullptr) return std::nullopt;
  for (std::size_t row = 0; row < rows.count(); ++row)
    if (rows.objectAtArrangedIndex(row).get() == object) return row;
  return std::nullopt;
}

RestorableTableView* makeTable(QWidget* parent, const QString& name, RowWriter writer) {
  RestorableTableView* table = PaneTable::makeView(parent, name, std::move(writer));
  table->horizontalHeader()->setSectionsMovable(true);
  table->setWordWrap(false);
  return table;
}

void insertColumn(RestorableTableView& table, ArrayControllerModel& model, ColumnDescriptor column, int position) {
  QFont font = table.font();
  font.setPixelSize(headerFontPixelSize);
  const int titleWidth = QFontMetrics(font).horizontalAdvance(column.title);
  const int logical = model.appendColumn(std::move(column));
  QHeaderView* header = table.horizontalHeader();
  header->resizeSection(logical, titleWidth);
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

void widenQuantityColumns(RestorableTableView& table, const ArrayControllerModel& model) {
  const int least = QFontMetrics(table.font()).horizontalAdvance(QStringLiteral("0 000 000.0")) + 12;
  QHeaderView* header = table.horizontalHeader();
  for (int column : quantityColumnIndexes(model))
    if (header->sectionSize(column) < least) header->resizeSection(column, least);
}

void clampDivider(QSplitter& split, std::function<void()> moved) {
  QPointer<QSplitter> guarded(&split);
  QObject::connect(&split, &QSplitter::splitterMoved, &split, [guarded, moved = std::move(moved)](int position, int index) {
    if (guarded == nullptr) return;
    const int height = guarded->orientation() == Qt::Vertical ? guarded->height() : guarded->width();
    const int kept = static_cast<int>(constrainSplitPosition(position, height));
    if (kept != position) {
      QList<int> sizes = guarded->sizes();
      const int before = index - 1;
      if (before >= 0 && before < sizes.size() && index < sizes.size()) {
        const int shift = kept - position;
        sizes[before] += shift;
        sizes[index] -= shift;
        guarded->setSizes(sizes);
      }
    }
    if (moved) moved();
  });
}

Value encodeSelection(const Rows& rows) {
  Value::Array indexes;
  for (std::size_t row : rows.selectionIndexes()) indexes.emplace_back(static_cast<std::int64_t>(row));
  return Value(std::move(indexes));
}

void restoreSelection(Rows& rows, const Value::Dictionary& state, std::string_view key) {
  auto entry = state.find(key);
  if (entry == state.end() || entry->second.arrayValue() == nullptr) return;
  std::vector<std::int64_t> stored;
  for (const Value& row : *entry->second.arrayValue())
    if (const std::optional<std::int64_t> index = row.integerValue()) stored.push_back(*index);
  if (std::optional<std::set<std::size_t>> kept = restorableSelection(stored, rows.count()))
    rows.setSelectionIndexes(std::move(*kept));
}

}  // namespace tessivane::TablePaneParts
