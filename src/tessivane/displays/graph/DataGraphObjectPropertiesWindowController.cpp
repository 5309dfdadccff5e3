/*
 * Loads the points of the selected series into rows_, lets the table and the pop-ups change them,
 * and writes the result back to the series. The table's model gets its row count and cell texts
 * from rows_ through callbacks, and typed text comes back through editCell. Adding, cutting,
 * pasting columns and editing a cell each record an undo step, change rows_ or its points and end
 * in transferDataPointsToSelectedDataGraphObject, as does undoing. Rows and undo steps share the
 * same DataPoint objects, so a step finds its points by identity and not by row number.
 */
#include "tessivane/displays/graph/DataGraphDisplayActions.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesView.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {

namespace {

// The QPointer turns null when the controller is deleted, also when the application deletes it as
// its child, so callers get null and not a dangling pointer.
QPointer<DataGraphObjectPropertiesWindowController>& keptController() {
  static QPointer<DataGraphObjectPropertiesWindowController> kept;
  return kept;
}

// The QByteArray constructor copies the bytes, so the result may outlive data.
QByteArray bytesOf(const Data& data) { return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())); }

// Twelve significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. Large values switch to
// an exponent, so 1e15 shows as 1e+15.
QString numberText(double value) { return QString::number(value, 'g', 12); }

std::optional<double> finiteNumberOf(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The series, then its former ones back to the first, then its next ones to the last; a chain that
// loops is followed once round.
std::set<const DataGraphObject*> chainOf(const std::shared_ptr<DataGraphObject>& series) {
  // The set is both the result and the loop guard: insert answers false for a series already met,
  // which ends the walk.
  std::set<const DataGraphObject*> chain;
  if (series == nullptr) return chain;
  chain.insert(series.get());
  for (std::shared_ptr<DataGraphObject> former = series->formerObject(); former != nullptr && chain.insert(former.get()).second;
       former = former->formerObject()) {
  }
  // This walk starts again from the series itself. In a ring of A, B and C entered at A, the first
  // walk has already collected C and B, so this one stops at its first step.
  for (std::shared_ptr<DataGraphObject> next = series->nextObject(); next != nullptr && chain.insert(next.get()).second;
       next = next->nextObject()) {
  }
  return chain;
}

}  // namespace

// ---- The application's controller

DataGraphObjectPropertiesWindowController* DataGraphObjectPropertiesWindowController::applicationController() { return keptController(); }

// Deletes the kept controller before storing the new one; its destructor also takes its window
// down. A null argument just leaves no controller. The pointer is stored before release gives up
// ownership, and from then on the application object is the owner.
void DataGraphObjectPropertiesWindowController::setApplicationController(std::unique_ptr<DataGraphObjectPropertiesWindowController> controller) {
  delete keptController().data();
  keptController() = controller.get();
  // The application ends the controller with itself, after its windows.
  if (controller != nullptr) controller.release()->setParent(QCoreApplication::instance());
}

// Has to run while the manager is still a live QObject. Once it is destroyed manager_ is null, the
// comparison no longer matches, and the table would keep the points of the manager that is gone.
void DataGraphObjectPropertiesWindowController::managerGoes(const DataGraph_DisplayManager* manager) {
  DataGraphObjectPropertiesWindowController* controller = applicationController();
  if (controller != nullptr && controller->representedObject() == manager) controller->setRepresentedObject(nullptr);
}

// The window comes first because loading a manager fills its pop-ups. A null manager equals the
// initial state, so setRepresentedObject returns at once and the table stays empty.
DataGraphObjectPropertiesWindowController::DataGraphObjectPropertiesWindowController(DataGraph_DisplayManager* manager) {
  buildWindow();
  setRepresentedObject(manager);
}

DataGraphObjectPropertiesWindowController::~DataGraphObjectPropertiesWindowController() {
  // The filter goes first so that events sent during the deletion do not end up in
  // windowWillClose. The window, with its table, is deleted here while rows_ still exists; model_
  // is a child of this object and goes later, after rows_, when no table asks it for rows any
  // more.
  if (window_ != nullptr) {
    window_->removeEventFilter(this);
    delete window_.data();
  }
}

// ---- The window

void DataGraphObjectPropertiesWindowController::buildWindow() {
  // The window has no parent, so the destructor of this controller has to delete it. The layout
  // and view_ belong to the window and go with it.
  window_ = new QWidget(nullptr, Qt::Tool);
  window_->setObjectName(QString::fromLatin1(windowNibName.data(), static_cast<qsizetype>(windowNibName.size())));
  window_->setWindowTitle(QStringLiteral("Graph Object Properties"));
  window_->resize(300, 420);
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  // The setting is passed as a function, so the view can read its current value whenever it calls
  // it.
  view_ = new DataGraphObjectPropertiesView([] { return UserDefaults::standard().boolForKey("displayInfoMessages"); }, window_);
  view_->setWindowController(this);
  layout->addWidget(view_);
  window_->installEventFilter(this);

  model_ = new ArrayControllerModel([this] { return rows_.count(); }, this);
  const auto column = [this](std::string_view identifier, bool isX) {
    ColumnDescriptor descriptor;
    descriptor.identifier = std::string(identifier);
    descriptor.title = QString::fromLatin1(identifier.data(), static_cast<qsizetype>(identifier.size()));
    descriptor.value = [this, isX](std::size_t row) {
      const DataPoint& point = *rows_.objectAtArrangedIndex(row);
      return numberText(isX ? point.xValue() : point.yValue());
    };
    // Typed text takes the same path as a direct call of editCell, so it is checked, made undoable
    // and written to the series.
    descriptor.setValue = [this, isX](std::size_t row, const QString& text) { editCell(static_cast<int>(row), isX ? 0 : 1, text); };
    return descriptor;
  };
  // The order is fixed: editCell takes column 0 for x and column 1 for y, while the column copy
  // and paste go by the identifiers.
  model_->setColumns({column(xValuesIdentifier, true), column(yValuesIdentifier, false)});
  showArrangedObjects(*model_, rows_);
  QTableView* table = view_->dataTable();
  table->setModel(model_);
  table->verticalHeader()->setDefaultSectionSize(18);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

  fillPointStyleSelector();
  // activated is emitted for a choice by the user only. The setCurrentIndex calls that follow the
  // selection therefore do not write a style back or hide any series.
  connect(view_->pointStyleSelector(), &QComboBox::activated, this, [this](int index) { pointStyleChosen(index); });
  if (auto* chooser = qobject_cast<QComboBox*>(findByTag(view_, DataGraphObjectPropertiesView::groupSelectorTag)))
    connect(chooser, &QComboBox::activated, this, [this, chooser](int index) {
      if (manager_ == nullptr || manager_->container() == nullptr) return;
      const auto& content = manager_->container()->content();
      // The item holds the position its series had when the chooser was filled. The container may
      // have become shorter since, hence the range check before the access.
      const int at = chooser->itemData(index).toInt();
      if (at >= 0 && static_cast<std::size_t>(at) < content.size()) manager_->setSelectedGraphObject(content[static_cast<std::size_t>(at)]);
      activeGraphSelected(ModifierMap::current().option);
    });
  if (auto* undoButton = qobject_cast<QPushButton*>(findByTag(view_, DataGraphObjectPropertiesView::undoButtonTag)))
    connect(undoButton, &QPushButton::clicked, this, [this] { undoPointChange(); });
}

void DataGraphObjectPropertiesWindowController::showWindow() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

bool DataGraphObjectPropertiesWindowController::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class answers false, so the window goes on to close.
  // Closing merely hides it, and showWindow can bring it back.
  if (watched == window_ && event->type() == QEvent::Close) windowWillClose();
  return QObject::eventFilter(watched, event);
}

void DataGraphObjectPropertiesWindowController::windowWillClose() {
  if (manager_ == nullptr) return;
  manager_->setSelectedGraphObject(nullptr);
  if (auto* pane = manager_->dataGraphDisplay(); pane != nullptr) pane->actions().showAllGraphs();
}

// ---- The point style pop-up

QString DataGraphObjectPropertiesWindowController::pointStyleTitle(std::uint64_t style) {
  switch (style) {
    // The two leading spaces of the other titles set the symbols in under None. A style outside 0
    // to 8 gets an empty title.
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("  Cross");
    case 2: return QStringLiteral("  Oblique Cross");
    case 3: return QStringLiteral("  Point");
    case 4: return QStringLiteral("  Circle");
    case 5: return QStringLiteral("  Solid Star");
    case 6: return QStringLiteral("  Star");
    case 7: return QStringLiteral("  Solid Square");
    case 8: return QStringLiteral("  Square");
    default: return {};
  }
}

QIcon DataGraphObjectPropertiesWindowController::pointStyleIcon(std::uint64_t style, const QColor& color) {
  const std::optional<BezierPath> symbol = DataGraphObject::pointSymbolForPointStyle(style);
  if (!symbol) return {};
  constexpr double side = 12.0;
  // The pixmap has 24 by 24 pixels at a ratio of 2, so the painter works in coordinates from 0 to
  // 12.
  constexpr int scale = 2;
  QPixmap picture(static_cast<int>(side) * scale, static_cast<int>(side) * scale);
  picture.setDevicePixelRatio(scale);
  picture.fill(Qt::transparent);
  const QRectF bounds = symbol->path.boundingRect();
  // The scaling below divides by both extents, so a symbol that is flat in one direction gets an
  // empty icon.
  if (bounds.width() <= 0.0 || bounds.height() <= 0.0) return {};
  // Scaled to 9 by 9 with its lower left corner at (1, 0.3), y up; the picture's y runs down.
  QTransform place;
  // QTransform applies the last call first: the symbol moves to the origin, is scaled and flipped,
  // then placed. For bounds from (-2, -2) to (2, 2) the factor is 2.25; (-2, -2) lands at (1,
  // 11.7) and (2, 2) at (10, 2.7).
  place.translate(1.0, side - 0.3);
  place.scale(9.0 / bounds.width(), -9.0 / bounds.height());
  place.translate(-bounds.left(), -bounds.top());
  // The path is mapped instead of transforming the painter, so the pen below stays 1 point wide
  // whatever the size of the symbol.
  const QPainterPath path = place.map(symbol->path);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  if (DataGraphObject::pointStyleIsFilled(style)) painter.fillPath(path, color);
  else painter.strokePath(path, QPen(color, 1.0));
  // The painter has to let go of the pixmap before the icon takes it.
  painter.end();
  return QIcon(picture);
}

void DataGraphObjectPropertiesWindowController::fillPointStyleSelector() {
  QComboBox* selector = view_->pointStyleSelector();
  selector->clear();
  selector->setIconSize(QSize(12, 12));
  const QColor text = NamedColors::color(NamedColor::textColor);
  // The style travels as item data because positions and style numbers differ: the second item is
  // style 3. selectPointStyleOf searches for the same qulonglong type.
  for (const std::uint64_t style : pointStyleOrder)
    selector->addItem(pointStyleIcon(style, text), pointStyleTitle(style), QVariant::fromValue<qulonglong>(style));
}

void DataGraphObjectPropertiesWindowController::selectPointStyleOf(const DataGraphObject* series) {
  if (series == nullptr) return;
  QComboBox* selector = view_->pointStyleSelector();
  const int index = selector->findData(QVariant::fromValue<qulonglong>(series->pointStyle()));
  // A style without an item leaves the pop-up as it is.
  if (index >= 0) selector->setCurrentIndex(index);
}

void DataGraphObjectPropertiesWindowController::pointStyleChosen(int index) {
  QComboBox* selector = view_->pointStyleSelector();
  if (manager_ == nullptr || index < 0 || index >= selector->count()) return;
  if (std::shared_ptr<DataGraphObject> series = manager_->selectedGraphObject())
    series->setPointStyle(selector->itemData(index).toULongLong());
}

// ---- The chooser of the visible series

void DataGraphObjectPropertiesWindowController::fillGraphChooser() {
  auto* chooser = qobject_cast<QComboBox*>(findByTag(view_, DataGraphObjectPropertiesView::groupSelectorTag));
  if (chooser == nullptr) return;
  // Cleared before the checks, so that without a manager no items of the former one remain.
  chooser->clear();
  if (manager_ == nullptr || manager_->container() == nullptr) return;
  const auto& content = manager_->container()->content();
  const std::shared_ptr<DataGraphObject> selected = manager_->selectedGraphObject();
  for (std::size_t index = 0; index < content.size(); ++index) {
    const std::string& label = content[index]->label();
    // A series without a label is named by its place counted from 1, so the third becomes Graph 3,
    // while its item data stays the index 2.
    chooser->addItem(label.empty() ? QStringLiteral("Graph %1").arg(index + 1) : QString::fromStdString(label), static_cast<int>(index));
    if (content[index] == selected) chooser->setCurrentIndex(static_cast<int>(index));
  }
}

void DataGraphObjectPropertiesWindowController::activeGraphSelected(bool optionHeld) {
  if (manager_ == nullptr) return;
  const std::shared_ptr<DataGraphObject> selected = manager_->selectedGraphObject();
  if (optionHeld) {
    if (selected != nullptr) selected->setIsHidden(false);
  } else if (manager_->container() != nullptr) {
    // If A, B and C are linked and D stands alone, selecting B shows the first three and hides D.
    // With nothing selected the chain is empty and all series are hidden.
    const std::set<const DataGraphObject*> chain = chainOf(selected);
    for (const std::shared_ptr<DataGraphObject>& series : manager_->container()->content()) series->setIsHidden(!chain.contains(series.get()));
  }
  manager_->generateGraph();
}

// ---- Loading and writing back the points

void DataGraphObjectPropertiesWindowController::setRepresentedObject(DataGraph_DisplayManager* manager) {
  // Returning here keeps the rows and the undo history. When only the selection within the same
  // manager changes, getDataPointsFromSelectedDataGraphObject has to be called directly.
  if (manager_ == manager) return;
  manager_ = manager;
  getDataPointsFromSelectedDataGraphObject();
}

void DataGraphObjectPropertiesWindowController::getDataPointsFromSelectedDataGraphObject() {
  const std::shared_ptr<DataGraphObject> series = manager_ != nullptr ? manager_->selectedGraphObject() : nullptr;
  std::vector<std::shared_ptr<DataPoint>> points;
  if (series != nullptr) {
    points.reserve(series->points().size());
    // The rows get points of their own, so edits reach the series only through the transfer.
    for (const XYPoint& point : series->points()) points.push_back(std::make_shared<DataPoint>(point.x, point.y));
    // The stable sort keeps points of equal x in the order the series had them.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a->compareX(*b) < 0; });
    selectPointStyleOf(series.get());
  }
  rows_.setContent(std::move(points));
  // Steps recorded for another series would edit these points.
  undo_.removeAllActions();
  undo_.setLevelsOfUndo(pointEditingUndoLevels);
  fillGraphChooser();
}

std::vector<DataPoint> DataGraphObjectPropertiesWindowController::dataPoints() const {
  std::vector<DataPoint> points;
  points.reserve(rows_.count());
  for (const std::shared_ptr<DataPoint>& point : rows_.content()) points.push_back(*point);
  return points;
}

void DataGraphObjectPropertiesWindowController::transferDataPointsToSelectedDataGraphObject() {
  const std::shared_ptr<DataGraphObject> series = manager_ != nullptr ? manager_->selectedGraphObject() : nullptr;
  if (series == nullptr) return;
  // A copy is sorted, so this call does not move rows under the user. After x of (1, 5) becomes 3
  // beside (2, 6), the series receives (2, 6), (3, 5).
  std::vector<DataPoint> sorted = dataPoints();
  std::stable_sort(sorted.begin(), sorted.end(), [](const DataPoint& a, const DataPoint& b) { return a.compareX(b) < 0; });
  auto points = std::make_shared<std::vector<XYPoint>>();
  points->reserve(sorted.size());
  for (const DataPoint& point : sorted) points->push_back(XYPoint{point.xValue(), point.yValue()});
  series->setDataPoints(std::move(points));
}

// ---- Rows

std::vector<std::shared_ptr<DataPoint>> DataGraphObjectPropertiesWindowController::pointsInRows(const std::vector<int>& rows) const {
  // Rows out of range are skipped. The result holds the points themselves, which stay valid when a
  // removal shifts the row numbers.
  std::vector<std::shared_ptr<DataPoint>> points;
  for (const int row : rows)
    if (row >= 0 && static_cast<std::size_t>(row) < rows_.count()) points.push_back(rows_.objectAtArrangedIndex(static_cast<std::size_t>(row)));
  return points;
}

void DataGraphObjectPropertiesWindowController::removePoints(const std::vector<std::shared_ptr<DataPoint>>& points) {
  PointRows::IndexSet indexes;
  // Pointers are compared, not values: of two rows that both read (1, 2) only the one meant goes.
  // Points no longer in the table are passed over.
  for (std::size_t row = 0; row < rows_.count(); ++row)
    if (std::find(points.begin(), points.end(), rows_.objectAtArrangedIndex(row)) != points.end()) indexes.insert(row);
  rows_.removeObjectsAtArrangedObjectIndexes(std::move(indexes));
}

void DataGraphObjectPropertiesWindowController::addPoints(const std::vector<std::shared_ptr<DataPoint>>& points) { rows_.addObjects(points); }

// The step puts the very same objects back, which its copy of the vector keeps alive meanwhile.
// Older cell edit steps that hold these points therefore still act on the rows shown. Running it
// registers the opposite step, and registerRemoval does likewise.
void DataGraphObjectPropertiesWindowController::registerReAdding(const std::vector<std::shared_ptr<DataPoint>>& points) {
  undo_.registerUndo(&rows_, [this, points] {
    addPoints(points);
    registerRemoval(points);
  });
}

void DataGraphObjectPropertiesWindowController::registerRemoval(const std::vector<std::shared_ptr<DataPoint>>& points) {
  undo_.registerUndo(&rows_, [this, points] {
    removePoints(points);
    registerReAdding(points);
  });
}

void DataGraphObjectPropertiesWindowController::addDataPointsToTable(const std::vector<DataPoint>& points) {
  if (points.empty()) return;
  std::vector<std::shared_ptr<DataPoint>> added;
  added.reserve(points.size());
  // Each point is copied into a new object, so that a later removal by identity hits just these
  // rows.
  for (const DataPoint& point : points) added.push_back(std::make_shared<DataPoint>(point));
  registerRemoval(added);
  addPoints(added);
  transferDataPointsToSelectedDataGraphObject();
}

void DataGraphObjectPropertiesWindowController::copyObjectsInRows(const std::vector<int>& rows) {
  const std::vector<std::shared_ptr<DataPoint>> points = pointsInRows(rows);
  if (points.empty()) return;
  std::vector<PasteboardItems::PromisedItem> items;
  const QString textType = pasteboardType(plainTextPasteboardName);
  for (const std::shared_ptr<DataPoint>& point : points) {
    // The text is made now and captured by value, so later edits or removals do not change what is
    // pasted. Each row becomes an item of its own.
    const QByteArray text = bytesOf(point->pasteboardPropertyListForType(DataPoint::plainTextType));
    items.push_back({{textType, [text] { return text; }}});
  }
  QGuiApplication::clipboard()->setMimeData(PasteboardItems::promisedMimeData(std::move(items)).release());
}

void DataGraphObjectPropertiesWindowController::removeObjectsInRows(const std::vector<int>& rows) {
  const std::vector<std::shared_ptr<DataPoint>> points = pointsInRows(rows);
  if (points.empty()) return;
  // Copying looks the rows up again by number, so it has to come before removePoints shifts them.
  copyObjectsInRows(rows);
  registerReAdding(points);
  removePoints(points);
  transferDataPointsToSelectedDataGraphObject();
}

// ---- Columns

void DataGraphObjectPropertiesWindowController::copyObjectValuesInColumns(const std::vector<int>& columns) {
  if (columns.empty()) return;
  std::vector<PasteboardItems::PromisedItem> items;
  const QString columnType = pasteboardType(columnValuesPasteboardName);
  const QString textType = pasteboardType(plainTextPasteboardName);
  // The set drops duplicates and sorts, so columns 1, 0, 1 are copied as x, then y, whatever the
  // order of selection.
  for (const int column : std::set<int>(columns.begin(), columns.end())) {
    if (column < 0 || column >= model_->columnCount()) break;
    const std::string& identifier = model_->columns()[static_cast<std::size_t>(column)].identifier;
    std::vector<double> values;
    values.reserve(rows_.count());
    for (std::size_t row = 0; row < rows_.count(); ++row) {
      const DataPoint& point = *rows_.objectAtArrangedIndex(row);
      values.push_back(identifier == xValuesIdentifier ? point.xValue() : identifier == yValuesIdentifier ? point.yValue() : 0.0);
    }
    const QByteArray archive = bytesOf(columnValuesArchive(values));
    const std::string text = columnValuesText(values);
    const QByteArray textBytes(text.data(), static_cast<qsizetype>(text.size()));
    // Each column is one item in two forms, the archive of its numbers and plain text for other
    // receivers.
    items.push_back({{columnType, [archive] { return archive; }}, {textType, [textBytes] { return textBytes; }}});
  }
  if (items.empty()) return;
  QGuiApplication::clipboard()->setMimeData(PasteboardItems::promisedMimeData(std::move(items)).release());
}

void DataGraphObjectPropertiesWindowController::replaceObjectValuesAtColumnIndexesByValuesFromPasteboard(
    const std::vector<int>& columns, const std::vector<PastedColumnValues>& items) {
  if (columns.empty() || items.empty()) return;
  const std::size_t count = rows_.count();
  const std::size_t firstCount = items.front() ? items.front()->size() : 0;
  // The undo step gives the touched points back their values of now.
  std::vector<std::pair<std::shared_ptr<DataPoint>, DataPoint>> before;
  for (std::size_t row = 0; row < std::min(firstCount, count); ++row) {
    const std::shared_ptr<DataPoint>& point = rows_.objectAtArrangedIndex(row);
    before.emplace_back(point, *point);
  }
  undo_.registerUndo(&rows_, [this, before] {
    for (const auto& [point, values] : before) *point = values;
    model_->reloadData();
  });
  std::size_t item = 0;
  for (const int column : std::set<int>(columns.begin(), columns.end())) {
    if (column < 0 || column >= model_->columnCount() || item == items.size()) break;
    const std::string& identifier = model_->columns()[static_cast<std::size_t>(column)].identifier;
    if (identifier != xValuesIdentifier && identifier != yValuesIdentifier) break;
    // The item is used up even when it holds no values, so later items stay with their columns:
    // nothing and then a list, pasted on both columns, leaves x alone and fills y.
    const PastedColumnValues& values = items[item++];
    if (!values) continue;
    // Pasting never adds rows. Five values on three rows change three and drop two; two values
    // leave the third row as it was.
    for (std::size_t row = 0; row < std::min(values->size(), count); ++row) {
      DataPoint& point = *rows_.objectAtArrangedIndex(row);
      if (identifier == xValuesIdentifier) point.setX((*values)[row]);
      else point.setY((*values)[row]);
    }
    model_->reloadColumn(column);
  }
  transferDataPointsToSelectedDataGraphObject();
}

// ---- Cell edits and their undo

bool DataGraphObjectPropertiesWindowController::editCell(int row, int column, const QString& text) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.count() || column < 0 || column > 1) return false;
  const std::optional<double> value = finiteNumberOf(text);
  if (!value) {
    logInfo(displaysLogCategory, "A data point keeps its value: \"" + text.toStdString() + "\" is no finite number.");
    return false;
  }
  const std::shared_ptr<DataPoint> point = rows_.objectAtArrangedIndex(static_cast<std::size_t>(row));
  // Copied before the change, since the undo step restores the whole point. The step holds the
  // point and not its row, so it still fits after rows were added or removed.
  const DataPoint editedPoint = *point;
  if (column == 0) point->setX(*value);
  else point->setY(*value);
  undo_.registerUndo(&rows_, [this, point, editedPoint] {
    *point = editedPoint;
    model_->reloadData();
  });
  transferDataPointsToSelectedDataGraphObject();
  return true;
}

void DataGraphObjectPropertiesWindowController::undoPointChange() {
  if (!undo_.canUndo()) return;
  undo_.undo();
  // The recorded steps change only the rows and the model, so the series is written here. Code
  // that undoes through pointEditingUndoManager has to call the transfer itself.
  transferDataPointsToSelectedDataGraphObject();
}

}  // namespace tessivane
