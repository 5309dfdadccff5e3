/*
 * Shows a database search result as two tables in a vertical splitter, the proteins above and the
 * base class's peptides below. The protein rows and their selection belong to a controller in the
 * manager; the table and its model mirror it, and dragging, Select All and the saved window state
 * work on the controller. Actions and events that do not concern the proteins are passed to the
 * base class. The pane control floats over the protein table, so whatever scrolls, resizes or
 * changes that table has to place it again.
 */
#include "tessivane/displays/search/DatabaseSearch_Display.h"

#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <algorithm>
#include <cmath>
#include <set>

#include "exchange/ProteinQuantitationExport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ProteinID.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PromisedMimeData.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

constexpr int proteinHeaderFontPixelSize = 11;

// A string_view need not end in a null character, so the length is passed along with the data.
QString resultPaneText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether the result is linked to a chromatogram to quantify in.
bool hasLinkedChromatogram(const DatabaseSearchResult* result) {
  // A linked chromatogram group without chromatograms counts as no link, as there is nothing in it
  // to quantify.
  if (result == nullptr) return false;
  if (result->chromatogram() != nullptr) return true;
  const ChromatogramGroup* group = result->chromatogramGroup();
  return group != nullptr && !group->chromatograms().empty();
}

// The message tells which export failed, and the error's description tells why.
void showSaveFailure(QWidget* window, std::string_view message, const Error& error) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(resultPaneText(message));
  alert->setInformativeText(QString::fromStdString(error.description()));
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// The protein table: its selected rows drag as their protein identifications.
class ProteinTableView final : public RestorableTableView {
public:
  using RowsWriter = std::function<std::unique_ptr<QMimeData>()>;
  // The table only gives rows away; DragOnly keeps it from taking drops itself.
  explicit ProteinTableView(QWidget* parent) : RestorableTableView(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }
  void setRowsWriter(RowsWriter writer) { writer_ = std::move(writer); }

protected:
  void startDrag(Qt::DropActions supportedActions) override {
    // No drag is started when there is no writer or when the writer has nothing to offer.
    std::unique_ptr<QMimeData> data = writer_ ? writer_() : nullptr;
    if (data == nullptr) return;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the MIME data, hence release().
    drag->setMimeData(data.release());
    // Copy and link are added to whatever the view supports, so a target can accept either; link
    // is the one proposed by default.
    drag->exec(supportedActions | Qt::CopyAction | Qt::LinkAction, Qt::LinkAction);
  }

private:
  RowsWriter writer_;
};

}  // namespace

// Builds the widgets only. The protein table has no model until awakeFromNib() runs, so methods
// that can be called earlier have to allow for a null proteinModel_.
DatabaseSearch_Display::DatabaseSearch_Display(QWidget* parent) : DatabaseSearchPeptide_Display(parent) {
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("resultSplitView"));
  splitter_->setChildrenCollapsible(false);
  auto* proteinTable = new ProteinTableView(splitter_);
  // Runs when a drag starts, so it reads the selection of that moment. A row whose protein is gone
  // is left out, and without a manager of the right class there is no drag.
  proteinTable->setRowsWriter([this]() -> std::unique_ptr<QMimeData> {
    DatabaseSearch_DisplayManager* manager = resultDisplayManager();
    if (manager == nullptr) return nullptr;
    std::vector<ManagedObject*> proteins;
    for (std::size_t row : manager->proteinTableController().selectionIndexes())
      if (ProteinID* protein = manager->proteinAtRow(row)) proteins.push_back(protein);
    return StoredObjectMimeData::provided(proteins, PasteboardKind::drag);
  });
  proteinIDTable_ = proteinTable;
  proteinIDTable_->setObjectName(QStringLiteral("proteinIDTable"));
  proteinIDTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  proteinIDTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  proteinIDTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  proteinIDTable_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  proteinIDTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  proteinIDTable_->verticalHeader()->hide();
  proteinIDTable_->horizontalHeader()->setSectionsMovable(true);
  proteinIDTable_->setItemDelegate(new CellDelegate(proteinIDTable_));
  // Both the viewport and the table are watched: mouse presses and context menu requests arrive at
  // the viewport, while the table itself gets the show and layout events. eventFilter() tells them
  // apart.
  proteinIDTable_->viewport()->installEventFilter(this);
  proteinIDTable_->installEventFilter(this);
  splitter_->addWidget(proteinIDTable_);
  // The peptide table was made by the base class; adding it here moves it into the splitter, below
  // the proteins because it is added second.
  splitter_->addWidget(peptideIDTable());
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  connect(splitter_, &QSplitter::splitterMoved, this, [this](int position, int) { splitterMoved(position); });
  // The pane control stays over the visible protein rows however they are scrolled.
  connect(proteinIDTable_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePaneControl(); });
  connect(proteinIDTable_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePaneControl(); });
}

// The members, the model among them, are destroyed right after this body, but the child tables
// only with the QWidget base. The table therefore has to let go of the model here.
DatabaseSearch_Display::~DatabaseSearch_Display() {
  detachProteinTable();
}

// Gives nullptr while there is no manager or one of another class, so callers test the result
// before they use it.
DatabaseSearch_DisplayManager* DatabaseSearch_Display::resultDisplayManager() const {
  return dynamic_cast<DatabaseSearch_DisplayManager*>(displayManager());
}

QWidget* DatabaseSearch_Display::tableArea() const {
  return splitter_;
}

void DatabaseSearch_Display::detachProteinTable() {
  // The order matters: the controller's notices stop first, then the table gives up the model, and
  // only then is the model deleted. Without a manager there is no controller to stop, but the
  // model is released all the same.
  if (DatabaseSearch_DisplayManager* manager = resultDisplayManager()) {
    stopListening(manager->proteinTableController());
  }
  releaseMirroredModel(*proteinIDTable_);
  proteinModel_.reset();
}

// ---- Set-up

void DatabaseSearch_Display::awakeFromNib(DatabaseSearch_DisplayManager& manager) {
  // The protein table first: the peptide pane's set-up adds the quantity columns of both tables.
  showProteinTable(manager);
  DatabaseSearchPeptide_Display::awakeFromNib(manager);
  // The result's URI in the object name tells this pane from those of other results; without a
  // result the name stays as it was.
  if (DatabaseSearchResult* result = manager.searchResult())
    setObjectName(QStringLiteral("resultPane ") + QString::fromStdString(uriOfObject(*result)));
  placePaneControl();
}

void DatabaseSearch_Display::showProteinTable(DatabaseSearch_DisplayManager& manager) {
  // The model's row count below reads this reference each time, so the rows have to live until
  // detachProteinTable() has dropped the model.
  DatabaseSearch_DisplayManager::ProteinRows& rows = manager.proteinTableController();
  // The rows the controller arranges, not the result's stored count: a pending recount never
  // shows rows that are not there.
  proteinModel_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  proteinModel_->setColumns(manager.proteinColumns());
  proteinModel_->setRowsDragEnabled(true);
  showArrangedObjects(*proteinModel_, rows);
  proteinIDTable_->setModel(proteinModel_.get());
  proteinIDTable_->fitColumnsToTitles();
  // setModel() gives the table a new selection model, so the selection can be mirrored only after
  // it. Each change also marks the window's saved state as stale, because the selected rows are
  // part of it.
  mirrorSelection(rows, *proteinIDTable_->selectionModel(), [this] { invalidateRestorableState(*this); });
  QPointer<DatabaseSearch_Display> self(this);
  // The callback looks up the manager at the time of the click instead of keeping a reference to
  // it, and does nothing once the pane is gone.
  proteinModel_->sortOnHeaderClicks(*proteinIDTable_->horizontalHeader(),
                                    [self](const std::string& key, bool ascending) {
                                      if (self == nullptr) return;
                                      DatabaseSearch_DisplayManager* owner = self->resultDisplayManager();
                                      if (owner == nullptr) return;
                                      // The name column does not use the direction of the click:
                                      // the manager is told only whether Option is held down. The
                                      // other columns sort by their key and direction.
                                      if (key == DatabaseSearch_DisplayManager::nameColumn)
                                        owner->mouseDownInProteinNameHeader(ModifierMap::current().option);
                                      else
                                        owner->sortProteinRows(key, ascending);
                                    });
}

// position is a place on the screen, whereas the model can only append. With four columns and
// position 2, the new column gets logical index 4; there are then five sections, the clamp allows
// 0 to 4, and the section moves to visual place 2 while its logical index stays 4.
void DatabaseSearch_Display::insertProteinColumn(ColumnDescriptor column, int position) {
  if (proteinModel_ == nullptr) return;
  QFont font = proteinIDTable_->font();
  font.setPixelSize(proteinHeaderFontPixelSize);
  // Measured before the column is moved into the model below, after which its title can no longer
  // be read here.
  const int titleWidth = QFontMetrics(font).horizontalAdvance(column.title);
  const int logical = proteinModel_->appendColumn(std::move(column));
  QHeaderView* header = proteinIDTable_->horizontalHeader();
  // Starts as wide as the title, but not narrower than the header allows, so a short title still
  // leaves a column that can be grasped.
  header->resizeSection(logical, std::max(titleWidth, header->minimumSectionSize()));
  header->moveSection(header->visualIndex(logical), std::clamp(position, 0, header->count() - 1));
  proteinModel_->reloadColumn(logical);
  placePaneControl();
}

void DatabaseSearch_Display::removeProteinColumn(const std::string& identifier) {
  // The index is looked up by identifier at the moment of removal, since a removed column shifts
  // those behind it.
  if (proteinModel_ != nullptr) proteinModel_->removeColumn(proteinModel_->columnIndex(identifier));
  placePaneControl();
}

// The list is empty before set-up and after the table has been detached, when there is no model.
std::vector<int> DatabaseSearch_Display::indexSetOfProteinColumnsWithQuantityValues() const {
  return proteinModel_ != nullptr ? TablePaneParts::quantityColumnIndexes(*proteinModel_) : std::vector<int>{};
}

CreationInfo DatabaseSearch_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

// ---- Assistant and menus

std::vector<AssistantEntry> DatabaseSearch_Display::proteinTableAssistantEntries() {
  // The modifier's name comes from ModifierMap, which is also asked about it when the protein name
  // header is clicked.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  return {{"Protein Table", "Click-drag",
           "Dragging a single row onto a chromatogram map, a spectrum or a chromatogram group sets the "
           "chromatogram's norm-protein."},
          {"Protein Table", option + " Drag",
           "Dragging a single row onto a chromatogram map, a spectrum or a chromatogram group resets the "
           "chromatogram's norm-protein."},
          {"Protein Table", "Click-drag",
           "Dragging several rows onto a data view displays the protein quantities for several chromatograms."}};
}

std::vector<AssistantEntry> DatabaseSearch_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DatabaseSearchPeptide_Display::generateAssistantInfoText();
  // The returned vector lives until the loop ends, so its entries can be moved instead of copied.
  // They follow those of the base class, and the joined list is then set as the pane's assistant
  // text.
  for (AssistantEntry& entry : proteinTableAssistantEntries()) entries.push_back(std::move(entry));
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

void DatabaseSearch_Display::generateContextMenu() {
  DatabaseSearchPeptide_Display::generateContextMenu();
  // This method runs again at each context menu request on the protein table, so the earlier menu
  // is deleted before a new one takes its place. Its action goes with it as its child.
  delete proteinMenu_;
  proteinMenu_ = new QMenu(this);
  proteinMenu_->setObjectName(QStringLiteral("proteinTableMenu"));
  proteinMenu_->setFont(QApplication::font("QMenu"));
  QAction* recalculate = proteinMenu_->addAction(resultPaneText(recalculateTitle));
  setSentAction(*recalculate, recalculateProteinQuantitiesSelector);
  QPointer<DatabaseSearch_Display> self(this);
  connect(recalculate, &QAction::triggered, this, [self] {
    if (self != nullptr) sendAction(recalculateProteinQuantitiesSelector, self.data(), nullptr);
  });
  // The state is settled each time the menu opens, since the result may have been linked to a
  // chromatogram meanwhile. With the action as the context object, the connection ends together
  // with the menu.
  connect(proteinMenu_, &QMenu::aboutToShow, recalculate, [self, recalculate] {
    if (self != nullptr) recalculate->setEnabled(self->validateAction(recalculateProteinQuantitiesSelector));
  });
  DisplayPane::addToContextMenu(proteinMenu_);
}

// The refusal comes before the base class is asked, as its answer would count otherwise.
bool DatabaseSearch_Display::respondsToAction(std::string_view selector) const {
  // The pane is the protein view already.
  if (selector == displayProteinViewSelector) return false;
  return selector == saveProteinQuantitationSelector || selector == recalculateProteinQuantitiesSelector ||
         selector == displayDatabasePeptideViewSelector || DatabaseSearchPeptide_Display::respondsToAction(selector);
}

bool DatabaseSearch_Display::validateAction(std::string_view selector) const {
  const DatabaseSearch_DisplayManager* manager = resultDisplayManager();
  // A selected protein is needed only to enable the command; saveProteinQuantitation() goes on to
  // hand the whole result to the export.
  if (selector == saveProteinQuantitationSelector)
    return manager != nullptr && !manager->proteinTableController().selectionIndexes().empty();
  // Recalculating and showing a peptide chromatogram both need a chromatogram, so both are decided
  // by the same link test, without asking the base class.
  if (selector == recalculateProteinQuantitiesSelector || selector == displayPeptideChromatogramSelector)
    return manager != nullptr && hasLinkedChromatogram(manager->searchResult());
  if (selector == displayDatabasePeptideViewSelector) return true;
  return DatabaseSearchPeptide_Display::validateAction(selector);
}

void DatabaseSearch_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == displayProteinViewSelector) return;
  if (selector == saveProteinQuantitationSelector) {
    saveProteinQuantitation();
  } else if (selector == recalculateProteinQuantitiesSelector) {
    recalculateProteinQuantities();
  } else if (selector == displayDatabasePeptideViewSelector) {
    displayDatabasePeptideView();
  } else if (selector == selectAllSelector) {
    // Select All concerns the protein rows here and does not reach the base class. The selection
    // is set on the controller, and the table follows through the mirrored selection.
    if (DatabaseSearch_DisplayManager* manager = resultDisplayManager()) {
      std::set<std::size_t> all;
      for (std::size_t row = 0; row < manager->proteinTableController().count(); ++row) all.insert(row);
      manager->proteinTableController().setSelectionIndexes(std::move(all));
    }
  } else {
    DatabaseSearchPeptide_Display::performAction(selector, sender);
  }
}

// ---- Layout and colours

void DatabaseSearch_Display::addStaticConstraints() {
  DatabaseSearchPeptide_Display::addStaticConstraints();
  placePaneControl();
}

// Works in the coordinates of the table's content, where the control's place is computed, and
// turns the outcome into a rectangle of this pane. Without controls the returned rectangle is
// invalid, and placePaneControl() then leaves the geometry alone.
QRect DatabaseSearch_Display::paneControlFrame() const {
  const DrawContainer* controls = paneControls().view();
  if (controls == nullptr || proteinIDTable_ == nullptr) return {};
  const QWidget* viewport = proteinIDTable_->viewport();
  const QHeaderView* header = proteinIDTable_->horizontalHeader();
  const double headerHeight = header->isVisible() ? header->height() : 0.0;
  // The scroll bars count in pixels only because the constructor sets ScrollPerPixel; otherwise
  // they would count rows and columns, and the sums below would be wrong.
  const double scrollX = proteinIDTable_->horizontalScrollBar()->value();
  const double scrollY = proteinIDTable_->verticalScrollBar()->value();
  // The header band counts as part of the visible area above the first row.
  const TableRect visible{scrollX, scrollY - headerHeight, static_cast<double>(viewport->width()),
                          viewport->height() + headerHeight};
  // At least as large as the viewport, so a table with few rows or narrow columns still offers the
  // whole visible area to the control.
  const TableRect bounds{0.0, 0.0,
                         std::max(static_cast<double>(header->length()), static_cast<double>(viewport->width())),
                         std::max(static_cast<double>(proteinIDTable_->verticalHeader()->length()),
                                  static_cast<double>(viewport->height()))};
  const Rect drawn = controls->boundsOfDrawElements();
  const Size offset = paneControls().offsetSize();
  const TableRect frame =
      paneControlFrameInTable(visible, bounds, offset.width, offset.height, drawn.maxX(), drawn.maxY());
  // Taking off the scroll offset leads back to the viewport. With scrollY 100, a header of 20 and
  // a viewport of 300, the visible area starts at 80 and is 320 high; a frame at y 80 lands at
  // -20, which is the top of the header band.
  const QPoint inViewport(static_cast<int>(std::lround(frame.x - scrollX)),
                          static_cast<int>(std::lround(frame.y - scrollY)));
  // The viewport lies inside the table and the splitter, so its origin differs from the pane's and
  // has to be mapped.
  return QRect(viewport->mapTo(this, inViewport),
               QSize(static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height))));
}

void DatabaseSearch_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr) return;
  const QRect frame = paneControlFrame();
  // An invalid frame keeps the control where it was. It is raised in either case, since the tables
  // would otherwise cover it.
  if (frame.isValid()) controls->setGeometry(frame);
  controls->raise();
}

void DatabaseSearch_Display::splitterMoved(int position) {
  // total is the height the two tables share. With a splitter 600 high and a handle of 5 it is
  // 595; if the constraint turns a position of 40 into 100, the tables get 100 and 495.
  const int total = splitter_->height() - splitter_->handleWidth();
  const int kept = static_cast<int>(
      std::lround(DatabaseSearch_DisplayManager::constrainSplitPosition(position, splitter_->height())));
  // Sizes are set only if the constraint changed the position, so an allowed drag is left as the
  // user made it. The test of total keeps a splitter without height from being given sizes.
  if (kept != position && total > 0) splitter_->setSizes({kept, std::max(total - kept, 0)});
  placePaneControl();
}

void DatabaseSearch_Display::setBackgroundColor(const QColor& color) {
  if (proteinIDTable_ != nullptr) colourTable(*proteinIDTable_, color);
  DatabaseSearchPeptide_Display::setBackgroundColor(color);
}

// ---- Window state

Value::Dictionary DatabaseSearch_Display::encodeRestorableState() const {
  // Row numbers are stored, not object IDs, so they are good only for the same arrangement of
  // rows. An empty selection is written as an empty array, which restoreState() treats like a
  // missing entry.
  Value::Dictionary state = DatabaseSearchPeptide_Display::encodeRestorableState();
  Value::Array rows;
  if (DatabaseSearch_DisplayManager* manager = resultDisplayManager())
    for (std::size_t row : manager->proteinTableController().selectionIndexes())
      rows.emplace_back(static_cast<std::int64_t>(row));
  state.insert_or_assign(std::string(proteinTableSelectedRowKey), Value(std::move(rows)));
  return state;
}

void DatabaseSearch_Display::restoreState(const Value::Dictionary& state) {
  DatabaseSearch_DisplayManager* manager = resultDisplayManager();
  auto entry = state.find(proteinTableSelectedRowKey);
  // With no entry, or an empty one, the present selection is left alone instead of being cleared.
  if (manager != nullptr && entry != state.end() && entry->second.arrayValue() != nullptr &&
      !entry->second.arrayValue()->empty()) {
    DatabaseSearch_DisplayManager::ProteinRows& rows = manager->proteinTableController();
    std::set<std::size_t> selection;
    // The result may have fewer rows than when the state was saved. With saved rows 1, 4 and 9 and
    // five rows now, 1 and 4 are selected and 9 is dropped.
    for (const Value& row : *entry->second.arrayValue()) {
      const std::optional<std::int64_t> index = row.integerValue();
      // The sign is tested before the cast, which would turn a negative number into a huge row.
      if (index && *index >= 0 && static_cast<std::size_t>(*index) < rows.count())
        selection.insert(static_cast<std::size_t>(*index));
    }
    rows.setSelectionIndexes(std::move(selection));
  }
  DatabaseSearchPeptide_Display::restoreState(state);
}

// ---- Actions

void DatabaseSearch_Display::saveProteinQuantitation() {
  DatabaseSearch_DisplayManager* manager = resultDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  // exportPanel_ is set from the request until the sheet ends, so a second command meanwhile does
  // not queue another panel.
  if (result == nullptr || exportPanel_ != nullptr) return;
  auto* panel = new SavePanelWithAccessory(window(), resultPaneText(exportQuantitationMessage));
  panel->setObjectName(QStringLiteral("proteinQuantitationExportPanel"));
  panel->setAllowedFileTypes({resultPaneText(defaultExportFileType)});
  if (!result->databaseSearchResultName().empty())
    panel->setNameFieldStringValue(QString::fromStdString(result->name()));
  panel->setAccessoryChoices({{textFormatTag, QStringLiteral("Protein quantities as text")},
                              {xmlFormatTag, QStringLiteral("Protein quantities as XML")},
                              {maxQuantFormatTag, QStringLiteral("Protein groups table (MaxQuant layout)")}},
                             textFormatTag);
  // Pairs each format's tag with its file type, so the panel's allowed type changes with the
  // chosen format. A tag for which no type is known is left out of the list.
  std::vector<std::pair<int, QString>> types;
  for (int tag : {textFormatTag, xmlFormatTag, maxQuantFormatTag})
    if (std::optional<std::string_view> type = fileTypeOfAccessoryTag(tag))
      types.emplace_back(tag, resultPaneText(*type));
  panel->allowedTypesFollowChoices(std::move(types));
  exportPanel_ = panel;
  QPointer<SavePanelWithAccessory> asked(panel);
  QPointer<DatabaseSearch_Display> self(this);
  // The callback may run after the pane is gone, so it uses guarded pointers. The panel is
  // released first, whatever the outcome, and only an accepted panel leads to a file.
  SheetQueue::forWindow(window()).enqueue(panel, [asked, self](int resultCode) {
    if (asked == nullptr) return;
    // The allowed type follows the choices only while the panel is open, however it ends.
    asked->stopFollowingChoices();
    asked->deleteLater();
    // Cleared for a cancelled sheet too; otherwise the test at the start of the method would block
    // each later export.
    if (self != nullptr) self->exportPanel_ = nullptr;
    if (self == nullptr || resultCode != QDialog::Accepted) return;
    const std::optional<int> tag = asked->selectedAccessoryTag();
    const std::optional<ProteinQuantitationFormat> format = tag ? proteinQuantitationFormatOfTag(*tag) : std::nullopt;
    const std::string file = asked->chosenFile();
    // A tag that stands for no format, or an empty file name, ends the export without a message.
    if (format && !file.empty()) self->saveProteinQuantitationTo(*format, file);
  });
}

void DatabaseSearch_Display::saveProteinQuantitationTo(ProteinQuantitationFormat format, const std::string& file) {
  DatabaseSearch_DisplayManager* manager = resultDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  // Each case returns by itself once it has written the file or shown the failure. A success is
  // silent.
  switch (format) {
    case ProteinQuantitationFormat::text:
      if (Expected<void> written = saveProteinQuantitationsAsText(*result, file); !written)
        showSaveFailure(window(), proteinQuantitiesNotSavedMessage, written.error());
      return;
    case ProteinQuantitationFormat::xml: {
      // Only the XML format needs these services: its namespace comes from the delegate found
      // through the result's context. Without them nothing is written, and the alert gives the
      // missing namespace as the reason.
      const std::optional<ProcessServices> services = ProcessServices::of(result->managedObjectContext());
      if (!services) {
        showSaveFailure(window(), proteinQuantitationsNotSavedMessage,
                        Error::invalidArgument("The namespace of the application's XML documents is not known."));
        return;
      }
      if (Expected<void> written = saveProteinQuantitationsAsXML(*result, file, services->delegate().xmlNameSpaceURI());
          !written)
        showSaveFailure(window(), proteinQuantitationsNotSavedMessage, written.error());
      return;
    }
    case ProteinQuantitationFormat::maxQuantProteinGroups:
      if (Expected<void> written = saveProteinQuantitationsAsMaxQuantProteinGroups(*result, file); !written)
        showSaveFailure(window(), proteinQuantitiesNotSavedMessage, written.error());
      return;
  }
}

void DatabaseSearch_Display::recalculateProteinQuantities() {
  DatabaseSearch_DisplayManager* manager = resultDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  // Goes through the result's own proteins, not the selected or arranged rows, so the selection
  // has no bearing on it. The table is reloaded once at the end, when all the quantities are in
  // place.
  for (ProteinID* protein : result->proteinID()) protein->recalculateAllProteinQuantities();
  if (proteinModel_ != nullptr) proteinModel_->reloadData();
}

void DatabaseSearch_Display::displayDatabasePeptideView() {
  // Passing false keeps the pane where it is if there is no result to show in the other one. On
  // success this pane has already been cut, so nothing of it is touched after the call.
  replaceByPaneOfViewType(peptideViewType, false);
}

// ---- Events

bool DatabaseSearch_Display::eventFilter(QObject* watched, QEvent* event) {
  if (proteinIDTable_ != nullptr && watched == proteinIDTable_) {
    // These events are only watched: returning false lets the table handle them itself after the
    // control has been placed.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
      placePaneControl();
    return false;
  }
  if (proteinIDTable_ != nullptr && watched == proteinIDTable_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // The filter runs before the table handles the press, so the manager hears of the click
        // while the selection is still the earlier one. Returning false leaves selecting and
        // dragging to the table.
        if (DatabaseSearch_DisplayManager* manager = resultDisplayManager()) manager->mouseClickedInTable();
        return false;
      case QEvent::Resize:
        placePaneControl();
        return false;
      case QEvent::ContextMenu: {
        // Rebuilding the menu replaces proteinMenu_, so this has to come before popup().
        generateContextMenu();
        if (PaneGridHost* host = gridHost()) host->activatePaneOfView(this);
        // popup() returns at once, while the menu is still open; the menu therefore lives in a
        // member and is deleted only at the next rebuild or with the pane. Returning true keeps
        // the event from being handled further.
        if (proteinMenu_ != nullptr) proteinMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      }
      default:
        return false;
    }
  }
  // What is neither the protein table nor its viewport was put under watch by the base class,
  // which gets the event unchanged.
  return DatabaseSearchPeptide_Display::eventFilter(watched, event);
}

}  // namespace tessivane
