// ArrayControllerModel - a table model over arranged rows.
#include "tessivane/ui/ArrayControllerModel.h"

#include <QtWidgets/QHeaderView>

namespace tessivane {

// Presents rows that are kept elsewhere as a flat Qt table: the row count comes from a callback,
// and cell contents from the functions in each ColumnDescriptor. A change of the rows reaches
// applyChange twice, before and after it happens, and becomes Qt's matching begin and end
// notifications, so the callback must still answer the old count at the first call and the new one
// at the second. Sorting is not done here: sort only passes the column's key and direction to the
// handler. Functions missing from a descriptor fall back to plain behaviour, such as a text cell.
ArrayControllerModel::ArrayControllerModel(std::function<std::size_t()> rowCount, QObject* parent)
    : QAbstractTableModel(parent), rowCount_(std::move(rowCount)) {}

// A reset makes views drop their selection and persistent indexes; appendColumn and removeColumn
// announce just the one column and so keep them.
void ArrayControllerModel::setColumns(std::vector<ColumnDescriptor> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  endResetModel();
}

int ArrayControllerModel::appendColumn(ColumnDescriptor column) {
  const int index = static_cast<int>(columns_.size());
  beginInsertColumns({}, index, index);
  columns_.push_back(std::move(column));
  endInsertColumns();
  return index;
}

void ArrayControllerModel::removeColumn(int column) {
  if (column < 0 || column >= columnCount()) return;
  beginRemoveColumns({}, column, column);
  columns_.erase(columns_.begin() + column);
  endRemoveColumns();
}

std::vector<CellMenuItem> ArrayControllerModel::cellMenu(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const ColumnDescriptor& column = columns_[static_cast<std::size_t>(index.column())];
  return column.menu ? column.menu(static_cast<std::size_t>(index.row())) : std::vector<CellMenuItem>{};
}

// Gives the first match when identifiers repeat, and -1 when there is none. The index holds only
// until a column before it is removed.
int ArrayControllerModel::columnIndex(std::string_view identifier) const {
  for (std::size_t index = 0; index < columns_.size(); ++index) {
    if (columns_[index].identifier == identifier) return static_cast<int>(index);
  }
  return -1;
}

// The listener captures this model by pointer, so it must not be called once the model is gone.
std::function<void(const ArrangedObjectsChange&, bool)> ArrayControllerModel::changeListener() {
  return [this](const ArrangedObjectsChange& change, bool done) { applyChange(change, done); };
}

void ArrayControllerModel::applyChange(const ArrangedObjectsChange& change, bool done) {
  using Kind = ArrangedObjectsChange::Kind;
  const int first = static_cast<int>(change.first);
  // Qt wants an inclusive last row: first 3 and count 2 give 4. A count of 0 would give a last row
  // before the first.
  const int last = static_cast<int>(change.first + change.count) - 1;
  switch (change.kind) {
    case Kind::reset:
      if (done) endResetModel();
      else beginResetModel();
      break;
    case Kind::insert:
      if (done) endInsertRows();
      else beginInsertRows({}, first, last);
      break;
    case Kind::remove:
      if (done) endRemoveRows();
      else beginRemoveRows({}, first, last);
      break;
    case Kind::update:
      // An update needs no begin call, so only the second call emits. Without columns there is no
      // valid index to name.
      if (done && !columns_.empty()) emit dataChanged(index(first, 0), index(last, columnCount() - 1));
      break;
    case Kind::rearrange:
      if (!done) {
        // The hint tells views that only rows move, so they can keep what they know about columns.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        break;
      }
      {
        // Persistent indexes hold selections and the current cell; they are moved along with their
        // rows, or they would afterwards point at whatever row took the old place.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& old : before) {
          const auto row = static_cast<std::size_t>(old.row());
          // movedTo is indexed by old row and holds the new one: with movedTo[2] = 0, an index on
          // row 2 moves to row 0. A row beyond its end gets an invalid index.
          after.append(row < change.movedTo.size() ? index(static_cast<int>(change.movedTo[row]), old.column())
                                                   : QModelIndex());
        }
        changePersistentIndexList(before, after);
      }
      emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
      break;
  }
}

void ArrayControllerModel::sortOnHeaderClicks(QHeaderView& header, SortHandler handler) {
  sortHandler_ = std::move(handler);
  header.setSectionsClickable(true);
  header.setSortIndicator(-1, Qt::AscendingOrder);
  header.setSortIndicatorShown(true);
  // The header flips its indicator on each click of a section; the first click on a section asks
  // for descending order there, which sorts ascending here as the first click should (descending
  // for a column that sorts descending first).
  auto sorted = std::make_shared<std::pair<int, Qt::SortOrder>>(-1, Qt::AscendingOrder);
  // The signal's order is ignored, since the header has already flipped it by its own rule; the
  // order is worked out from sorted instead. That pair is shared because it must outlive this
  // method and keep its value between clicks.
  connect(&header, &QHeaderView::sortIndicatorChanged, this, [this, &header, sorted](int section, Qt::SortOrder) {
    // A column without a sort key cannot sort, so the indicator returns to the last sorted
    // section.
    if (section < 0 || section >= columnCount() || columns_[static_cast<std::size_t>(section)].sortKey.empty()) {
      // Moving the indicator emits this same signal; without the blocker the handler would call
      // itself.
      const QSignalBlocker blocker(header);
      header.setSortIndicator(sorted->first, sorted->second);
      return;
    }
    const Qt::SortOrder first =
        columns_[static_cast<std::size_t>(section)].sortsDescendingFirst ? Qt::DescendingOrder : Qt::AscendingOrder;
    const Qt::SortOrder other = first == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // For a column that starts ascending, repeated clicks give ascending, descending, ascending. A
    // click on another section starts with that section's own first order.
    const Qt::SortOrder order = section == sorted->first && sorted->second == first ? other : first;
    *sorted = {section, order};
    {
      const QSignalBlocker blocker(header);
      header.setSortIndicator(section, order);
    }
    header.viewport()->update();
    sort(section, order);
  });
}

// Called directly, this sorts without moving the header's indicator; only the click handler keeps
// the two in step.
void ArrayControllerModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount() || !sortHandler_) return;
  const std::string& key = columns_[static_cast<std::size_t>(column)].sortKey;
  if (!key.empty()) sortHandler_(key, order == Qt::AscendingOrder);
}

void ArrayControllerModel::reloadColumn(int column) {
  // With no rows the last index would be row -1, which is not a valid range to report.
  if (column < 0 || column >= columnCount() || rowCount() == 0) return;
  // Only the display role is named, so views need not ask again for colours or tool tips.
  emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

void ArrayControllerModel::reloadData() {
  if (rowCount() == 0 || columnCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ArrayControllerModel::performButtonAction(const QModelIndex& index) const {
  if (!index.isValid()) return;
  const CellKind kind = kindAt(index);
  // Other kinds have no button to press, so their action is not run even if the column has one.
  if (kind != CellKind::button && kind != CellKind::pictureWithCheckBox) return;
  const ColumnDescriptor& column = columns_.at(static_cast<std::size_t>(index.column()));
  if (column.action) column.action(static_cast<std::size_t>(index.row()));
}

int ArrayControllerModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells of a table have no children. The count is asked anew
  // each time and not cached.
  return parent.isValid() ? 0 : static_cast<int>(rowCount_());
}

int ArrayControllerModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

CellKind ArrayControllerModel::kindAt(const QModelIndex& index) const {
  const ColumnDescriptor& column = columns_.at(static_cast<std::size_t>(index.column()));
  return column.cellKind ? column.cellKind(static_cast<std::size_t>(index.row())) : CellKind::text;
}

QVariant ArrayControllerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const ColumnDescriptor& column = columns_[static_cast<std::size_t>(index.column())];
  const auto row = static_cast<std::size_t>(index.row());
  // The column's own answer goes first, and an invalid one falls through to the defaults below.
  // The cell kind is left out because flags and performButtonAction take it from kindAt, and the
  // delegate's view must agree with them.
  if (column.roleValue && role != CellKindRole) {
    QVariant answer = column.roleValue(row, role);
    if (answer.isValid()) return answer;
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return column.value ? column.value(row) : QString();
    case Qt::ToolTipRole: {
      QString tip = column.toolTip ? column.toolTip() : QString();
      // An empty text is turned into an invalid value, which Qt reads as no tool tip.
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::ForegroundRole: {
      const QColor colour = column.foreground ? column.foreground(row) : QColor();
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case CellKindRole:
      return static_cast<int>(kindAt(index));
    case PopUpChoicesRole:
      return column.choices;
    default:
      return {};
  }
}

bool ArrayControllerModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount()) return false;
  const ColumnDescriptor& column = columns_.at(static_cast<std::size_t>(index.column()));
  // This path does not consult isEditable. Anything but Qt::Checked, a partial state included,
  // arrives as false.
  if (role == Qt::CheckStateRole && column.setChecked) {
    column.setChecked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
    emit dataChanged(index, index);
    return true;
  }
  if (role != Qt::EditRole) return false;
  if (!column.setValue) return false;
  column.setValue(static_cast<std::size_t>(index.row()), value.toString());
  // Emitted after the setter, because views may read the cell back at once. Naming no roles means
  // that all of them may have changed.
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags ArrayControllerModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (rowsDragEnabled_) flags |= Qt::ItemIsDragEnabled;
  const ColumnDescriptor& column = columns_.at(static_cast<std::size_t>(index.column()));
  // A missing isEditable means that every row may be edited, yet the flag still needs a setValue,
  // and a button cell never gets it.
  const bool editable = !column.isEditable || column.isEditable(static_cast<std::size_t>(index.row()));
  if (column.setValue && editable && kindAt(index) != CellKind::button) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ArrayControllerModel::hasObjectValues(std::size_t column) const {
  if (column >= columns_.size()) return false;
  const ColumnDescriptor& descriptor = columns_[column];
  // The shown text stands in for a value only in columns without a cellKind function; the others
  // must supply objectValue themselves.
  return descriptor.objectValue || (descriptor.value && !descriptor.cellKind);
}

CellValue ArrayControllerModel::objectValue(std::size_t column, std::size_t row) const {
  if (!hasObjectValues(column)) return CellValue::nil();
  const ColumnDescriptor& descriptor = columns_[column];
  if (descriptor.objectValue) return descriptor.objectValue(row);
  // hasObjectValues has made sure that value is set when objectValue is not, so this call cannot
  // hit an empty function.
  const QString text = descriptor.value(row);
  // A null string means no value, while an empty but non-null one stays a text.
  return text.isNull() ? CellValue::nil() : CellValue::ofText(text.toStdString());
}

QVariant ArrayControllerModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const ColumnDescriptor& column = columns_[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return column.title;
  if (role == ColumnIdentifierRole) return QString::fromStdString(column.identifier);
  if (role == Qt::ToolTipRole && column.toolTip) {
    QString tip = column.toolTip();
    if (!tip.isEmpty()) return tip;
  }
  return {};
}

bool ArrayControllerModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return false;
  // Both roles change the title; Qt's setHeaderData uses EditRole when the caller names none. The
  // identifier stays as it was, so columnIndex still finds a renamed column.
  if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
  columns_[static_cast<std::size_t>(section)].title = value.toString();
  emit headerDataChanged(Qt::Horizontal, section, section);
  return true;
}

}  // namespace tessivane
