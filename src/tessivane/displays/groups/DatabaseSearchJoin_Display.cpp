// DatabaseSearchJoin_Display - the search group pane.
#include "tessivane/displays/groups/DatabaseSearchJoin_Display.h"

#include <algorithm>

#include <QtCore/QMimeData>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>

#include "exchange/PeptideListExport.h"
#include "exchange/ProteinQuantitationExport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "stored/DatabaseSearchJoin.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/groups/DatabaseSearchJoin_DisplayManager.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

// Shows a search group's searches and proteins alongside the peptide table of its base class, and
// turns menu and action selectors into work on the join. The rows belong to controllers of the
// display manager; addQuantityColumnsOfGroup ties them to the tables and detachJoinTables unties
// them again, at the latest in the destructor. Removing rows goes through cutRowsOfTable, which
// picks the kind of row by the table in focus. Export callbacks run after a panel has been
// answered, when the pane or its join may be gone, so they look both up again through a QPointer.
DatabaseSearchJoin_Display::DatabaseSearchJoin_Display(QWidget* parent)
    : DatabaseSearchJoinPeptide_Display(parent),
      proteinSide_(
          *this, QStringLiteral("proteinIDTable"),
          [self = QPointer<DatabaseSearchJoin_Display>(this)](const std::vector<std::size_t>& rows) -> std::unique_ptr<QMimeData> {
            DatabaseSearchJoin_DisplayManager* manager = self != nullptr ? self->joinManager() : nullptr;
            return manager != nullptr ? manager->pasteboardWriterForProteinRows(rows) : nullptr;
          },
          [this](QSplitter& split) {
            // searchTable_ is filled in by this callback, so nothing may use it before the protein
            // side has built its split view.
            searchTable_ = TablePaneParts::makeTable(&split, QStringLiteral("databaseSearchTable"));
            return std::vector<QWidget*>{searchTable_};
          }) {}

// Detaching happens in the body, while the tables, searchModel_ and proteinSide_ are still alive;
// the base class destructor would be too late.
DatabaseSearchJoin_Display::~DatabaseSearchJoin_Display() { detachJoinTables(); }

// Null both without a manager and with one of another class, so callers have to test the result.
DatabaseSearchJoin_DisplayManager* DatabaseSearchJoin_Display::joinManager() const {
  return dynamic_cast<DatabaseSearchJoin_DisplayManager*>(displayManager());
}

// Works from the controller outwards: listening stops first, so that no row change reaches a model
// being taken down, then the table lets go of the model, and only then is the model destroyed.
// Without a manager there is no controller to leave, but the table and model are still separated.
void DatabaseSearchJoin_Display::detachJoinTables() {
  DatabaseSearchJoin_DisplayManager* manager = joinManager();
  if (manager != nullptr) stopListening(manager->databaseSearchTableController());
  releaseMirroredModel(*searchTable_);
  searchModel_.reset();
  proteinSide_.proteins().detach(manager != nullptr ? &manager->proteinTableController() : nullptr);
}

// Besides the quantity columns, this is where the search and protein tables get their rows. A
// manager that is not a join's skips that part and only gets the base class's columns and the
// split sizes.
void DatabaseSearchJoin_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  if (auto* join = dynamic_cast<DatabaseSearchJoin_DisplayManager*>(&manager)) {
    PeptideTable_DisplayManager::Rows& searches = join->databaseSearchTableController();
    // The model holds the manager's controller by reference, so detachJoinTables has to run before
    // that controller goes away.
    searchModel_ = std::make_unique<ArrayControllerModel>([&searches] { return searches.count(); });
    searchModel_->setColumns(join->searchColumns());
    showArrangedObjects(*searchModel_, searches);
    searchTable_->setModel(searchModel_.get());
    // Has to follow setModel, which gives the view a new selection model; mirroring set up earlier
    // would be tied to the old one. A changed selection also makes the saved pane state stale.
    mirrorSelection(searches, *searchTable_->selectionModel(), [this] { invalidateRestorableState(*this); });
    QPointer<DatabaseSearchJoin_Display> self(this);
    proteinSide_.proteins().show(
        join->proteinTableController(), join->proteinColumns(),
        [self](const std::string& key, bool ascending) {
          if (self == nullptr) return;
          if (DatabaseSearchJoin_DisplayManager* owner = self->joinManager()) owner->sortProteins(key, ascending);
        },
        [this] { invalidateRestorableState(*this); });
  }
  DatabaseSearchJoinPeptide_Display::addQuantityColumnsOfGroup(manager);
  // A height of 900 gives a third of 300 and sizes of 150, 450 and 300. The lower bound of 1
  // matters for a pane without height yet: it gives 0, 1 and 1 instead of three zeros, so the
  // splitter still has proportions to work with.
  const int third = std::max(height() / 3, 1);
  splitView()->setSizes({third / 2, third + third / 2, third});
}

// The table is only compared by address and not dereferenced, so a pointer kept since an earlier
// moment will do. Null, or a table of another pane, removes nothing.
void DatabaseSearchJoin_Display::cutRowsOfTable(const RestorableTableView* focused) {
  DatabaseSearchJoin_DisplayManager* manager = joinManager();
  if (manager == nullptr || focused == nullptr) return;
  if (focused == searchTable_) manager->removeSelectedSearches();
  else if (focused == proteinIDTable()) manager->removeSelectedProteins();
  else if (focused == peptideTable()) manager->removeSelectedPeptides();
}

// With the focus outside a table the cast gives null: no row is removed and only the title is
// refreshed.
void DatabaseSearchJoin_Display::removeSelectedElements() {
  cutRowsOfTable(dynamic_cast<const RestorableTableView*>(QApplication::focusWidget()));
  displayTitleOfContent();
}

// Gives no question unless one of this pane's three tables has the focus; a table of another pane
// passes the cast but matches none of the comparisons.
std::optional<DatabaseSearchJoinPeptide_Display::CutQuestion> DatabaseSearchJoin_Display::cutQuestion() {
  const auto* focused = dynamic_cast<const RestorableTableView*>(QApplication::focusWidget());
  if (focused == nullptr) return std::nullopt;
  QPointer<DatabaseSearchJoin_Display> self(this);
  // Keeps the table that was in focus when the question was asked, because the focus may be
  // elsewhere by the time it is answered. The pane itself is checked, as it may have closed
  // meanwhile.
  const auto removing = [self, focused] {
    if (self == nullptr) return;
    self->cutRowsOfTable(focused);
    self->displayTitleOfContent();
  };
  if (focused == searchTable_)
    return CutQuestion{QStringLiteral("Database Search"), QStringLiteral("Remove the View or Database Search(es) ?"), removing};
  if (focused == proteinIDTable())
    return CutQuestion{QStringLiteral("Protein"), QStringLiteral("Remove the View or Protein(s) ?"), removing};
  if (focused == peptideTable())
    return CutQuestion{QStringLiteral("Peptide"), QStringLiteral("Remove the View or Peptide(s)?"), removing};
  return std::nullopt;
}

// The member count and the manager's rows are renewed before the base class reacts, so that it
// works from rows read after the change.
void DatabaseSearchJoin_Display::searchResultAdded() {
  DatabaseSearchJoin_DisplayManager* manager = joinManager();
  DatabaseSearchJoin* join = manager != nullptr ? manager->searchJoin() : nullptr;
  if (join == nullptr) return;
  join->refreshMembersCount();
  manager->readJoinRows();
  DatabaseSearchJoinPeptide_Display::searchResultAdded();
}

void DatabaseSearchJoin_Display::recalculateProteinQuantities() {
  if (DatabaseSearchJoin_DisplayManager* manager = joinManager()) manager->recalculateProteinQuantities();
}

void DatabaseSearchJoin_Display::exportPeptideList() {
  DatabaseSearchJoin_DisplayManager* manager = joinManager();
  if (manager == nullptr || manager->searchJoin() == nullptr) return;
  auto* panel = new SavePanelWithAccessory(window(), QStringLiteral("Export the peptides."));
  panel->setAllowedFileTypes({QStringLiteral("txt")});
  QPointer<DatabaseSearchJoin_Display> self(this);
  paneEnvironment().runSavePanel(*panel, [self, panel](bool ok) {
    // Deletion is deferred to the event loop, so the panel can still be asked for its file below
    // and is not destroyed inside its own callback.
    panel->deleteLater();
    DatabaseSearchJoin_DisplayManager* owner = self != nullptr ? self->joinManager() : nullptr;
    DatabaseSearchJoin* join = owner != nullptr ? owner->searchJoin() : nullptr;
    const std::string file = panel->chosenFile();
    // Cancelling, a closed pane, a join no longer shown and an empty file name all end here
    // silently. Past this line self is not null, since join was reached through it; the alert
    // relies on that.
    if (!ok || join == nullptr || file.empty()) return;
    Expected<void> written = saveIdentifiedPeptides(*join, file);
    if (written) return;
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(
        QString::fromUtf8(peptideListNotSavedMessage.data(), static_cast<qsizetype>(peptideListNotSavedMessage.size())));
    alert->setInformativeText(QString::fromStdString(written.error().description()));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    alert->beginSheetModalForWindow(self->window(), {});
  });
}

void DatabaseSearchJoin_Display::saveProteinQuantitation() {
  DatabaseSearchJoin_DisplayManager* manager = joinManager();
  DatabaseSearchJoin* join = manager != nullptr ? manager->searchJoin() : nullptr;
  if (join == nullptr) return;
  QPointer<DatabaseSearchJoin_Display> self(this);
  // The join is looked up again when the file has been chosen, so the export writes the join shown
  // then, which may differ from the one whose name was offered.
  ProteinGroup_Display::askProteinQuantitationExport(paneEnvironment(), window(), join->name(), [self](int tag, const std::string& file) -> Expected<void> {
    DatabaseSearchJoin_DisplayManager* owner = self != nullptr ? self->joinManager() : nullptr;
    DatabaseSearchJoin* chosen = owner != nullptr ? owner->searchJoin() : nullptr;
    // Returns success, so a pane or join that has gone is not reported as a failed export.
    if (chosen == nullptr) return {};
    // Tags 2 and 3 choose the special formats; any other tag, such as 1, is written as text.
    switch (tag) {
      case 2: {
        // The XML needs a namespace that only the application's process services know; without
        // them the export returns an error before writing.
        const std::optional<ProcessServices> services = ProcessServices::of(chosen->managedObjectContext());
        if (!services) return unexpected(Error::invalidArgument("The namespace of the application's XML documents is not known."));
        return saveProteinQuantitationsAsXML(*chosen, file, services->delegate().xmlNameSpaceURI());
      }
      case 3:
        return saveProteinQuantitationsAsMaxQuantProteinGroups(*chosen, file);
      default:
        return saveProteinQuantitationsAsText(*chosen, file);
    }
  });
}

// The peptide entries come first and the protein table's are appended; the merged list is both set
// on the pane and returned.
std::vector<AssistantEntry> DatabaseSearchJoin_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DatabaseSearchJoinPeptide_Display::generateAssistantInfoText();
  for (AssistantEntry& entry : DatabaseSearch_Display::proteinTableAssistantEntries()) entries.push_back(std::move(entry));
  setAssistantInfo(entries);
  return entries;
}

void DatabaseSearchJoin_Display::generateContextMenu() {
  DatabaseSearchJoinPeptide_Display::generateContextMenu();
  // Static, so the commands outlive this call even if the menu keeps referring to them.
  static constexpr MenuCommand proteinTableCommands[] = {
      {"Recalculate Protein Quantities", recalculateProteinQuantitiesSelector},
  };
  proteinSide_.makeMenu(proteinTableCommands, paneCommands());
}

std::vector<MenuCommand> DatabaseSearchJoin_Display::paneCommands() const {
  std::vector<MenuCommand> commands{{"Peptide View", displayDatabaseJoinPeptideViewSelector}};
  // begin and end come from two separate calls, so joinCommands() has to return the same container
  // each time.
  commands.insert(commands.end(), joinCommands().begin(), joinCommands().end());
  return commands;
}

std::vector<MenuCommand> DatabaseSearchJoin_Display::menuCommands() {
  std::vector<MenuCommand> commands{{"Peptide View", displayDatabaseJoinPeptideViewSelector}};
  commands.insert(commands.end(), joinCommands().begin(), joinCommands().end());
  return commands;
}

// Two commands are switched off here whatever is shown, and three need a join. Any other selector
// passes, which leaves the decision to the base class in validateAction.
bool DatabaseSearchJoin_Display::validateMenuItem(std::string_view selector) const {
  if (selector == displayDatabasePeptideViewSelector || selector == exportMascotXMLFileSelector) return false;
  if (selector == recalculateProteinQuantitiesSelector || selector == exportPeptideListSelector ||
      selector == saveProteinQuantitationSelector) {
    const DatabaseSearchJoin_DisplayManager* manager = joinManager();
    return manager != nullptr && manager->searchJoin() != nullptr;
  }
  return true;
}

// The four selectors named here are the ones performAction handles itself; a new one has to be
// added in both places.
bool DatabaseSearchJoin_Display::respondsToAction(std::string_view selector) const {
  return selector == recalculateProteinQuantitiesSelector || selector == exportPeptideListSelector ||
         selector == saveProteinQuantitationSelector || selector == displayDatabaseJoinPeptideViewSelector ||
         DatabaseSearchJoinPeptide_Display::respondsToAction(selector);
}

bool DatabaseSearchJoin_Display::validateAction(std::string_view selector) const {
  return validateMenuItem(selector) && DatabaseSearchJoinPeptide_Display::validateAction(selector);
}

void DatabaseSearchJoin_Display::performAction(std::string_view selector, QObject* sender) {
  // A cut sent by a button removes the focused table's rows at once, without the question from
  // cutQuestion. From any other sender, or none, the selector falls through to the base class.
  if (selector == cutSelector && qobject_cast<QAbstractButton*>(sender) != nullptr) {
    cutRowsOfTable(dynamic_cast<const RestorableTableView*>(QApplication::focusWidget()));
    return;
  }
  if (selector == recalculateProteinQuantitiesSelector) recalculateProteinQuantities();
  else if (selector == exportPeptideListSelector) exportPeptideList();
  else if (selector == saveProteinQuantitationSelector) saveProteinQuantitation();
  else if (selector == displayDatabaseJoinPeptideViewSelector) switchPane(peptideViewType);
  else DatabaseSearchJoinPeptide_Display::performAction(selector, sender);
}

void DatabaseSearchJoin_Display::setBackgroundColor(const QColor& color) {
  if (searchTable_ != nullptr) colourTable(*searchTable_, color);
  proteinSide_.setBackgroundColor(color);
  DatabaseSearchJoinPeptide_Display::setBackgroundColor(color);
}

CreationInfo DatabaseSearchJoin_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

// Calls DisplayPane directly, passing over the peptide pane, so any layout that class adds for
// itself is not applied to this split pane.
void DatabaseSearchJoin_Display::addStaticConstraints() {
  proteinSide_.layOut(titleHeight);
  DisplayPane::addStaticConstraints();
  proteinSide_.placePaneControl();
}

// Adds the selection of the searches under its own key to what the base class saves; without a
// join manager the key is left out.
Value::Dictionary DatabaseSearchJoin_Display::encodeRestorableState() const {
  Value::Dictionary state = DatabaseSearchJoinPeptide_Display::encodeRestorableState();
  if (DatabaseSearchJoin_DisplayManager* manager = joinManager())
    state[std::string(databaseSearchTableSelectedRowKey)] = TablePaneParts::encodeSelection(manager->databaseSearchTableController());
  return state;
}

void DatabaseSearchJoin_Display::restoreState(const Value::Dictionary& state) {
  DatabaseSearchJoinPeptide_Display::restoreState(state);
  // The selection is restored in the controller rather than in the table, which follows through
  // the mirroring set up in addQuantityColumnsOfGroup.
  if (DatabaseSearchJoin_DisplayManager* manager = joinManager())
    TablePaneParts::restoreSelection(manager->databaseSearchTableController(), state, databaseSearchTableSelectedRowKey);
}

bool DatabaseSearchJoin_Display::eventFilter(QObject* watched, QEvent* event) {
  // An engaged result is final even when it holds false; only an empty one passes the event on to
  // the base class.
  if (std::optional<bool> filtered = proteinSide_.filterEvent(watched, event)) return *filtered;
  return DatabaseSearchJoinPeptide_Display::eventFilter(watched, event);
}

}  // namespace tessivane
