/*
 * Shows a series' data points as a two-column, read-only table under a title strip, and copies
 * either the selected points or the whole view. showTable connects the manager's row controller to
 * a table model and mirrors the selection between them; detachTable undoes this and also runs on
 * destruction. Mouse presses and copy keys reach the pane through an event filter on the table and
 * its viewport. The copy key, the menu item and the copy action all end in copyPointsOrView, so
 * they make the same choice.
 */
#include "tessivane/displays/graph/Data_Display.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableView>

#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

Data_Display::Data_Display(QWidget* parent) : DisplayPane(parent) {
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setAutoFillBackground(true);
  title_->setContentsMargins(6, 0, 6, 0);
  dataTable_ = new QTableView(this);
  dataTable_->setObjectName(QStringLiteral("dataTable"));
  dataTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  dataTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  dataTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dataTable_->verticalHeader()->hide();
  dataTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // With this policy the table emits customContextMenuRequested instead of handling the event
  // itself, which lets the handler below build the menu on demand.
  dataTable_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both filters are needed: key events go to the table itself, while mouse presses go to its
  // viewport.
  dataTable_->installEventFilter(this);
  dataTable_->viewport()->installEventFilter(this);
  connect(dataTable_, &QTableView::customContextMenuRequested, this, [this](const QPoint& position) {
    mouseClickedInTable();
    generateContextMenu();
    if (auto* menu = dataTable_->findChild<QMenu*>(QStringLiteral("dataTableContextMenu"), Qt::FindDirectChildrenOnly))
      menu->popup(dataTable_->viewport()->mapToGlobal(position));
  });
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);  // a press on it reaches the pane through the parent chain
    controls->raise();
  }
  // Uses the same height that addStaticConstraints reserves for the title above the table.
  paneControls().setOffsetSize(Size{0.0, static_cast<double>(titleHeight)});
  setBackgroundColor(inactiveBackgroundColor());
  generateAssistantInfoText();
  addStaticConstraints();
}

Data_Display::~Data_Display() { detachTable(); }

// Takes the connections down in reverse: first the controller stops notifying, then the selection
// model is released, and the row model goes last because the others refer to it.
void Data_Display::detachTable() {
  if (Data_DisplayManager* manager = dataDisplayManager()) {
    stopListening(manager->dataTableController());
  }
  // The old selection model mirrors the rows: it goes with them.
  releaseMirroredModel(*dataTable_);
  model_.reset();
}

// Null when there is no manager or it is of another class, so callers test the result before using
// it.
Data_DisplayManager* Data_Display::dataDisplayManager() const { return dynamic_cast<Data_DisplayManager*>(displayManager()); }

// The model reads through references to the manager's rows and formatters instead of keeping its
// own points. The manager must therefore outlive the model, or detachTable must run first.
void Data_Display::showTable(Data_DisplayManager& manager) {
  Data_DisplayManager::Rows& rows = manager.dataTableController();
  model_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  const auto column = [&rows](std::string_view identifier, const NumberFormatter& formatter, bool x) {
    // Both columns share this builder, and x picks which coordinate is formatted. The row is an
    // arranged index and is dereferenced unchecked, so it must be below rows.count().
    return ColumnDescriptor{.identifier = std::string(identifier),
                            .title = QString::fromUtf8(identifier.data(), static_cast<qsizetype>(identifier.size())),
                            .value = [&rows, &formatter, x](std::size_t row) {
                              const DataPoint& point = *rows.objectAtArrangedIndex(row);
                              return QString::fromStdString(formatter.stringFromNumber(x ? point.xValue() : point.yValue()));
                            }};
  };
  model_->setColumns({column(Data_DisplayManager::xColumnIdentifier, manager.xFormatter(), true),
                      column(Data_DisplayManager::yColumnIdentifier, manager.yFormatter(), false)});
  rows.setListener(model_->changeListener());
  dataTable_->setModel(model_.get());
  // Must follow setModel, because the view creates a new selection model whenever its model is
  // set.
  mirrorSelection(rows, *dataTable_->selectionModel(), nullptr);
  displayTitleOfContent();
}

// Without a manager the data object keeps its default value.
CreationInfo Data_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

// Adds the table's entry after the inherited ones, stores the whole list and rebuilds the context
// menu as well.
std::vector<AssistantEntry> Data_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  entries.push_back({"Table", (ModifierMap::keyNameOfCommand() + QStringLiteral("+C")).toStdString(),
                     "Copies selected data points to the clipboard if more than one data point is selected - otherwise "
                     "copies the view."});
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

void Data_Display::generateContextMenu() {
  auto* menu = new QMenu(dataTable_);
  menu->setFont(QApplication::font("QMenu"));
  QAction* copyItem = menu->addAction(QString::fromUtf8(copyTitle.data(), static_cast<qsizetype>(copyTitle.size())));
  QPointer<Data_Display> self(this);
  // The choice between points and view is made when the item is triggered, from the selection at
  // that moment.
  connect(copyItem, &QAction::triggered, this, [self] {
    if (self != nullptr) self->copyPointsOrView();
  });
  QMenu* made = addToContextMenu(menu);
  if (auto* previous = dataTable_->findChild<QMenu*>(QStringLiteral("dataTableContextMenu"), Qt::FindDirectChildrenOnly))
    previous->deleteLater();
  if (made != nullptr) made->setObjectName(QStringLiteral("dataTableContextMenu"));
}

void Data_Display::addStaticConstraints() {
  if (dataTable_ == nullptr) return;
  title_->setGeometry(0, 0, width(), titleHeight);
  // The table gets what is left below the title; in a pane shorter than the title its height is 0,
  // not negative.
  dataTable_->setGeometry(0, titleHeight, width(), std::max(height() - titleHeight, 0));
  DisplayPane::addStaticConstraints();
}

void Data_Display::displayTitleOfContent() {
  Data_DisplayManager* manager = dataDisplayManager();
  if (manager == nullptr) return;
  const std::string text = manager->titleOfContent();
  // An empty text leaves the previous title standing.
  if (!text.empty()) title_->setText(QString::fromStdString(text));
}

void Data_Display::setBackgroundColor(const QColor& color) {
  if (dataTable_ != nullptr) {
    // Activity is judged by the colour alone: anything other than the active background gives the
    // title its inactive colour.
    const bool active = color == activeBackgroundColor();
    colourTable(*dataTable_, color);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::Window, active ? activeLabelColor() : inactiveLabelColor());
    title_->setPalette(titlePalette);
  }
  DisplayPane::setBackgroundColor(color);
}

// Makes this the host's active pane, skipping the call when it already is. Without a host nothing
// happens.
void Data_Display::mouseClickedInTable() {
  PaneGridHost* host = gridHost();
  if (host != nullptr && host->activeView() != this) host->setActiveView(this);
}

// Two or more selected rows are copied as points. With one row, none, or no manager of the
// expected class, the view is copied instead.
void Data_Display::copyPointsOrView() {
  Data_DisplayManager* manager = dataDisplayManager();
  if (manager != nullptr && manager->dataTableController().selectionIndexes().size() >= 2) manager->copySelectedObjectsToClipboard();
  else copy();
}

void Data_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == copySelector) {
    copyPointsOrView();
    return;
  }
  DisplayPane::performAction(selector, sender);
}

// Returning true stops an event here, while false lets the table handle it normally.
bool Data_Display::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dataTable_->viewport() && event->type() == QEvent::MouseButtonPress) {
    mouseClickedInTable();
    return false;  // the table selects the row as usual
  }
  if (watched == dataTable_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    // Accepting the ShortcutOverride makes Qt deliver the combination as an ordinary KeyPress
    // instead of triggering a shortcut. Copying only on that KeyPress gives one copy per press,
    // and consuming it keeps the table's built-in cell copy from replacing the clipboard.
    event->accept();
    if (event->type() == QEvent::KeyPress) copyPointsOrView();
    return true;
  }
  return false;
}

}  // namespace tessivane
