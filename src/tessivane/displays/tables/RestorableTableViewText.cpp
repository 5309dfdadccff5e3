// RestorableTableView: the column descriptions, the text form and saving it.
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include "platform/io/AtomicFile.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/displays/tables/rules/TableText.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/TableDataSource.h"

namespace tessivane {

namespace {

// Carries its dot because path::extension() returns one, and withTextExtension compares the two
// directly.
constexpr std::string_view textExtension = ".txt";

// The proposed file name: a "/" in an object's name would make the name a path.
QString proposedFileName(std::string name) {
  // "Run 3/4" becomes "Run 3-4.txt".
  for (char& character : name)
    if (character == '/') character = '-';
  return QString::fromStdString(name + std::string(textExtension));
}

// Appends and never replaces, so a dot within the chosen name loses nothing: "run.2" has the
// extension ".2" and becomes "run.2.txt", while "run.txt" stays as it is.
std::filesystem::path withTextExtension(std::filesystem::path file) {
  if (file.extension() != textExtension) file += textExtension;
  return file;
}

}  // namespace

// Null when the table has no model or one of another kind; the callers below use that to choose
// how a column is read.
ArrayControllerModel* RestorableTableView::arrayControllerModel() const { return dynamic_cast<ArrayControllerModel*>(model()); }

TableDataSource* RestorableTableView::dataSource() const { return dynamic_cast<TableDataSource*>(model()); }

// Wraps the model in closures for the descriptions. They hold it through a QPointer, since a
// description can outlive the model: the count is then 0, and clearing or filtering does nothing.
std::shared_ptr<ArrayControllerHandle> RestorableTableView::arrayControllerHandle() {
  QPointer<ArrayControllerModel> rows(arrayControllerModel());
  if (rows == nullptr) return nullptr;
  // The count is asked of the model at each call, so it follows the filter. filterRows is left an
  // empty function when the model cannot filter rows at this moment, so whoever uses the handle
  // has to test it before calling.
  return std::make_shared<ArrayControllerHandle>(ArrayControllerHandle{
      .arrangedCount = [rows]() -> std::size_t { return rows != nullptr ? static_cast<std::size_t>(rows->rowCount()) : 0; },
      .clearFilterPredicate =
          [rows] {
            if (rows != nullptr) rows->clearFilter();
          },
      .filterRows = !rows->canFilterRows() ? std::function<void(const std::function<bool(std::size_t)>&)>()
                                           : [rows](const std::function<bool(std::size_t)>& test) {
                                               if (rows != nullptr) rows->filterRows(test);
                                             },
  });
}

// Chooses between the two ways of reading a column: through the array controller when the model
// has object values for it, else through the data source.
std::optional<ColumnDescription> RestorableTableView::tableColumnDescription(int position) {
  if (position < 0 || position >= columnCountInOrder()) return std::nullopt;
  // The position follows the header's present order, while the model is asked by logical index.
  // With the third column dragged to the front, position 0 gives logical 2.
  const int logical = logicalColumnAt(position);
  QPointer<ArrayControllerModel> rows(arrayControllerModel());
  // No controller is passed on here, so a column described this way carries no handle for clearing
  // or applying a filter.
  if (rows == nullptr || !rows->hasObjectValues(static_cast<std::size_t>(logical)))
    return dataSourceBasedTableColumnDescription(position, nullptr);
  const ColumnDescriptor& column = rows->columns()[static_cast<std::size_t>(logical)];
  // The sort key takes precedence as key path; the identifier stands in when the column has none.
  std::string keyPath = column.sortKey.empty() ? column.identifier : column.sortKey;
  // Captures the logical index and not the position, so the description keeps reading the same
  // column after the header is reordered.
  auto rowValue = [rows, logical](std::size_t row) {
    return rows != nullptr ? rows->objectValue(static_cast<std::size_t>(logical), row) : CellValue::nil();
  };
  return describeArrangedObjectsColumn(static_cast<std::size_t>(position), columnTitle(columnTitleAt(position), static_cast<std::size_t>(position)),
                                       arrayControllerHandle(), std::move(keyPath), std::move(rowValue));
}

std::optional<ColumnDescription> RestorableTableView::dataSourceBasedTableColumnDescription(
    int position, std::shared_ptr<ArrayControllerHandle> controller) {
  TableDataSource* source = dataSource();
  // The position is checked again because this method is public and can be called without
  // tableColumnDescription.
  if (source == nullptr || position < 0 || position >= columnCountInOrder()) return std::nullopt;
  const int logical = logicalColumnAt(position);
  // The source is a raw pointer to the same object as the model, so the QPointer on the model
  // tells when the source is gone and must not be touched.
  QPointer<QAbstractItemModel> owner(model());
  auto rowValue = [owner, source, logical](std::size_t row) {
    return owner != nullptr ? source->objectValue(logical, row) : CellValue::nil();
  };
  // The row count is taken once, now, unlike the array controller's, which is asked again at each
  // call.
  return describeDataSourceColumn(static_cast<std::size_t>(position), columnTitle(columnTitleAt(position), static_cast<std::size_t>(position)),
                                  source->numberOfRows(), std::move(rowValue), std::move(controller));
}

std::vector<ColumnDescription> RestorableTableView::columnDescriptions() {
  std::vector<ColumnDescription> descriptions;
  for (int position = 0; position < columnCountInOrder(); ++position)
    if (std::optional<ColumnDescription> description = tableColumnDescription(position)) descriptions.push_back(std::move(*description));
  return descriptions;
}

std::string RestorableTableView::textRepresentation() {
  // Returns before any description is built, so a table without columns gives empty text.
  if (columnCountInOrder() == 0) return {};
  return tableText(columnDescriptions());
}

// Only prepares and queues the sheet; the file is written later, in the callback, once a name has
// been accepted.
void RestorableTableView::saveAsText() {
  auto* panel = new QFileDialog(window());
  // Has to be Qt's own dialog: the label below is added to its widget grid, which a native dialog
  // does not offer.
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setNameFilter(QStringLiteral("Text (*.txt)"));
  panel->setDefaultSuffix(QStringLiteral("txt"));
  const QString message = QString::fromUtf8(saveMessage.data(), static_cast<qsizetype>(saveMessage.size()));
  panel->setWindowTitle(message);
  // A sheet has no title bar to show the title in: the message stands beneath the fields too.
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
    auto* label = new QLabel(message, panel);
    label->setObjectName(QStringLiteral("saveMessage"));
    // rowCount() is the index one past the last row, so the label gets a new row, spanning the
    // full width.
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
  }
  panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
  if (const std::string name = underlyingObjectDescription(); !name.empty()) panel->selectFile(proposedFileName(name));
  // The callback runs after this method has returned, when the table or the dialog may already be
  // destroyed. Both are held weakly and tested before use.
  QPointer<RestorableTableView> self(this);
  QPointer<QFileDialog> chooser(panel);
  SheetQueue::forWindow(window()).enqueue(panel, [self, chooser](int resultCode) {
    if (self == nullptr || chooser == nullptr || resultCode != QDialog::Accepted) return;
    const QStringList chosen = chooser->selectedFiles();
    if (chosen.isEmpty()) return;
    self->saveAsTextTo(withTextExtension(chosen.first().toStdString()));  // a failure shows its own sheet
  });
}

bool RestorableTableView::saveAsTextTo(const std::filesystem::path& file) {
  // The text is complete before the file is touched.
  const std::string text = textRepresentation();
  Expected<void> written = writeFileAtomically(file, std::string_view(text));
  if (written) return true;
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QString::fromUtf8(saveErrorMessage.data(), static_cast<qsizetype>(saveErrorMessage.size())));
  // The reason line is left out when the error describes nothing.
  if (const std::string reason = written.error().description(); !reason.empty())
    alert->setInformativeText(QStringLiteral("Reason: %1").arg(QString::fromStdString(reason)));
  alert->beginSheetModalForWindow(window(), nullptr);
  return false;
}

}  // namespace tessivane
