/*
 * Shows the controls for editing a data series and turns edit menu actions into calls on the
 * window's controller. The menu side asks respondsToAction and validateAction, then performAction
 * leads to cut, copy or paste. These read the table's selection or the clipboard and pass on row
 * numbers, column numbers or parsed points; the view changes no data itself. Clipboard content is
 * parsed and checked in full before the controller is called. Separately, an event filter on the
 * enclosing window renews the tool tips on each resize.
 */
#include "tessivane/displays/graph/DataGraphObjectPropertiesView.h"

#include <QtCore/QEvent>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "tessivane/displays/graph/DataGraphObjectPropertiesController.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {
namespace {

// The longest pasted text read for points: about thirty characters a point.
constexpr qsizetype largestPastedTextBytes = qsizetype(DataGraphObjectPropertiesView::largestPastedPointCount) * 32;

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Reads one coordinate, row or column, from each index through the member pointer. The result is
// sorted and free of duplicates, as the controller expects ascending indexes: 3, 1, 3 becomes 1,
// 3.
std::vector<int> ascending(const QModelIndexList& indexes, int (QModelIndex::*position)() const) {
  std::vector<int> positions;
  for (const QModelIndex& index : indexes) positions.push_back((index.*position)());
  std::ranges::sort(positions);
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

// The texts of the clipboard's items: each item's text of an envelope, else the one text.
std::vector<QByteArray> pastedTexts(const QMimeData& data, const PasteboardItems& items) {
  const QString textType = pasteboardType(plainTextPasteboardName);
  // Several items can only be told apart through PasteboardItems; a single one is read as the mime
  // data's ordinary text.
  if (items.count() > 1) return items.allOfType(textType);
  if (data.hasText()) return {data.text().toUtf8()};
  return {};
}

}  // namespace

DataGraphObjectPropertiesView::DataGraphObjectPropertiesView(std::function<bool()> showsToolTips, QWidget* parent)
    : QWidget(parent), showsToolTips_(std::move(showsToolTips)) {
  setObjectName("DataGraphObjectProperties");
  // The controls have to exist before the tool tips are set, since resetToolTipRects finds two of
  // them by tag.
  buildControls();
  resetToolTipRects();
}

DataGraphObjectPropertiesView::~DataGraphObjectPropertiesView() {
  // The QPointer is null if the window was destroyed first.
  if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
}

void DataGraphObjectPropertiesView::buildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* controls = new QHBoxLayout;
  auto* groupSelector = new QComboBox(this);
  groupSelector->setObjectName("graphObjectGroupSelector");
  // The tag is how resetToolTipRects finds the control again; the point style selector has none
  // and gets no tool tip.
  setTag(*groupSelector, groupSelectorTag);
  auto* pointStyle = new QComboBox(this);
  pointStyle->setObjectName("pointStyleSelector");
  auto* undo = new QPushButton("Undo", this);
  undo->setObjectName("undoDataPointEditing");
  setTag(*undo, undoButtonTag);
  controls->addWidget(groupSelector);
  controls->addWidget(pointStyle);
  controls->addStretch();
  controls->addWidget(undo);
  layout->addLayout(controls);
  auto* table = new QTableView(this);
  table->setObjectName("dataTable");
  // Single cells can be selected, so the selection may hold whole rows, whole columns or neither.
  // The edit actions look only at whole ones; a few loose cells count as no selection.
  table->setSelectionBehavior(QAbstractItemView::SelectItems);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(table);
  dataTable_ = table;
  pointStyleSelector_ = pointStyle;
}

// Sets the tool tip on the new table at once. The pointer is a plain one, so the table must stay
// alive while it is set here.
void DataGraphObjectPropertiesView::setDataTable(QTableView* table) {
  dataTable_ = table;
  resetToolTipRects();
}

void DataGraphObjectPropertiesView::setPointStyleSelector(QComboBox* selector) { pointStyleSelector_ = selector; }

void DataGraphObjectPropertiesView::resetToolTipRects() {
  // An empty function counts as no. The answer is asked for anew on every call, so a changed
  // setting shows at the next resize.
  const bool shows = showsToolTips_ && showsToolTips_();
  const std::pair<QWidget*, std::string_view> tips[] = {{findByTag(this, groupSelectorTag), groupSelectorToolTip},
                                                        {dataTable_, dataTableToolTip},
                                                        {findByTag(this, undoButtonTag), undoButtonToolTip}};
  for (auto [widget, tip] : tips)
    if (widget != nullptr) widget->setToolTip(shows ? textOf(tip) : QString());
}

void DataGraphObjectPropertiesView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The enclosing window is looked up on showing, because the view may have been put into another
  // window since it was built.
  watchWindowResizing();
}

void DataGraphObjectPropertiesView::watchWindowResizing() {
  QWidget* top = window();
  // A repeated show in the same window changes nothing; in a new window the filter moves over, so
  // only one window is watched at a time.
  if (top == watchedWindow_.data()) return;
  if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = top;
  top->installEventFilter(this);
}

bool DataGraphObjectPropertiesView::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed and goes on to the window through the base class's answer.
  if (watched == watchedWindow_.data() && event->type() == QEvent::Resize) resetToolTipRects();
  return QWidget::eventFilter(watched, event);
}

std::vector<int> DataGraphObjectPropertiesView::selectedRows() const {
  // Without a table or a model there is no selection, which the edit actions treat like an empty
  // one.
  if (dataTable_ == nullptr || dataTable_->selectionModel() == nullptr) return {};
  return ascending(dataTable_->selectionModel()->selectedRows(), &QModelIndex::row);
}

std::vector<int> DataGraphObjectPropertiesView::selectedColumns() const {
  if (dataTable_ == nullptr || dataTable_->selectionModel() == nullptr) return {};
  return ascending(dataTable_->selectionModel()->selectedColumns(), &QModelIndex::column);
}

void DataGraphObjectPropertiesView::cut() {
  // Only whole rows can be cut; selected columns are ignored.
  const std::vector<int> rows = selectedRows();
  if (controller_ != nullptr && !rows.empty()) controller_->removeObjectsInRows(rows);
}

void DataGraphObjectPropertiesView::copy() {
  if (controller_ == nullptr) return;
  // Rows come before columns: when every cell is selected, both lists are filled and the rows are
  // copied.
  if (const std::vector<int> rows = selectedRows(); !rows.empty()) {
    controller_->copyObjectsInRows(rows);
  } else if (const std::vector<int> columns = selectedColumns(); !columns.empty()) {
    controller_->copyObjectValuesInColumns(columns);
  }
}

void DataGraphObjectPropertiesView::paste() { pasteFrom(QGuiApplication::clipboard()->mimeData()); }

void DataGraphObjectPropertiesView::pasteFrom(const QMimeData* data) {
  if (controller_ == nullptr || data == nullptr) return;
  const PasteboardItems items(data);
  if (items.count() == 0) return;
  const QString columnType = pasteboardType(columnValuesPasteboardName);
  // Column values take precedence over text. Once they are offered, the text is not tried, even if
  // no column is selected or the values cannot be read.
  if (items.offers(columnType)) {
    // Column values go only into selected columns, and only when the first item's can be read.
    const std::vector<int> columns = selectedColumns();
    if (columns.empty()) return;
    // A later item that cannot be read stays in the list as an empty optional, so that the k-th
    // item still belongs to the k-th column.
    std::vector<DataGraphObjectPropertiesController::PastedColumnValues> columnValues;
    for (const QByteArray& bytes : items.allOfType(columnType))
      columnValues.push_back(columnValuesFromData(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))));
    if (columnValues.empty() || !columnValues.front()) return;
    controller_->replaceObjectValuesAtColumnIndexesByValuesFromPasteboard(columns, columnValues);
    return;
  }
  std::vector<DataPoint> points;
  for (const QByteArray& text : pastedTexts(*data, items)) {
    // The size is checked before parsing, so an oversized text costs no work: the limit is
    // 1,000,000 * 32 = 32,000,000 bytes for each item.
    if (text.size() > largestPastedTextBytes) return;
    std::optional<std::vector<DataPoint>> read = dataPointsFromText(std::string_view(text.constData(), text.size()));
    // One unreadable item, or too many points in total, drops the whole paste: two items of
    // 600,000 points each exceed the limit together and add nothing.
    if (!read || points.size() + read->size() > largestPastedPointCount) return;
    points.insert(points.end(), read->begin(), read->end());
  }
  if (!points.empty()) controller_->addDataPointsToTable(points);
}

// Cuts one line after another off the front of the text. The first bad line gives nullopt for the
// whole text, while empty or blank text gives an empty list, from which pasteFrom adds nothing.
std::optional<std::vector<DataPoint>> DataGraphObjectPropertiesView::dataPointsFromText(std::string_view text) {
  std::vector<DataPoint> points;
  while (!text.empty()) {
    // Without a further line break find_first_of gives npos, and min turns it into the end of the
    // text.
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    // Only one break character is removed. In "1<tab>2\r\n3<tab>4" the \n left over then forms an
    // empty line, which the blank test skips, so all common line endings work.
    text.remove_prefix(end == text.size() ? end : end + 1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    std::optional<DataPoint> point =
        DataPoint::initWithPasteboardPropertyListOfType(Data(line.begin(), line.end()), DataPoint::plainTextType);
    if (!point || !std::isfinite(point->xValue()) || !std::isfinite(point->yValue())) return std::nullopt;
    // Tested before adding, so exactly 1,000,000 points are accepted and one more rejects the
    // text.
    if (points.size() == largestPastedPointCount) return std::nullopt;
    points.push_back(*point);
  }
  return points;
}

// Tells which actions the view handles at all, whatever its state; whether one can run now is for
// validateAction to say.
bool DataGraphObjectPropertiesView::respondsToAction(std::string_view selector) const {
  return selector == MainMenu::cutSelector || selector == MainMenu::copySelector || selector == MainMenu::pasteSelector;
}

bool DataGraphObjectPropertiesView::validateAction(std::string_view selector) const {
  if (controller_ == nullptr) return false;
  if (selector == MainMenu::cutSelector) return !selectedRows().empty();
  if (selector == MainMenu::copySelector) return !selectedRows().empty() || !selectedColumns().empty();
  // Paste is allowed whenever there is a controller; the clipboard is not looked at until
  // pasteFrom, which may then find nothing to use.
  return selector == MainMenu::pasteSelector;
}

// A selector other than these three is ignored.
void DataGraphObjectPropertiesView::performAction(std::string_view selector, QObject* /*sender*/) {
  if (selector == MainMenu::cutSelector)
    cut();
  else if (selector == MainMenu::copySelector)
    copy();
  else if (selector == MainMenu::pasteSelector)
    paste();
}

}  // namespace tessivane
