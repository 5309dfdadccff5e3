// ProteinGroup_Display - the protein group pane.
#include "tessivane/displays/groups/ProteinGroup_Display.h"

#include <algorithm>
#include <set>

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolTip>

#include "exchange/PeptideListExport.h"
#include "exchange/ProteinQuantitationExport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/common/GroupRuns.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/ViewLinks.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/displays/groups/rules/ProteinTableRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

// Runs a pane that sets a protein table beside the inherited peptide table and turns menu, button,
// script and mouse input into calls on its ProteinGroup_DisplayManager. The group, the rows and
// the selections are reached through that manager, which is looked up anew at each use and may be
// null. Work on the protein table goes through proteinSide_, work on the peptide table mostly
// through the base class. Column set-up shows the proteins first, then the peptides. The exports
// do their writing in the save panel's callback, and the pane's own exports look the group up
// again there.
constexpr MenuCommand proteinTableCommands[] = {
    {"Recalculate Protein Quantities", ProteinGroup_Display::recalculateProteinQuantitiesSelector},
};

}  // namespace

// The callback that makes the mime data for protein rows holds the pane by QPointer and asks for
// the manager at each call. It yields no data once the pane is gone or has no protein group
// manager.
ProteinGroup_Display::ProteinGroup_Display(QWidget* parent)
    : ProteinGroupPeptide_Display(parent),
      proteinSide_(*this, QStringLiteral("proteinTable"),
                   [self = QPointer<ProteinGroup_Display>(this)](const std::vector<std::size_t>& rows) -> std::unique_ptr<QMimeData> {
                     ProteinGroup_DisplayManager* manager = self != nullptr ? self->proteinGroupManager() : nullptr;
                     return manager != nullptr ? manager->pasteboardWriterForProteinRows(rows) : nullptr;
                   }) {}

// The table is detached here because proteinSide_ is a member of this class: it is already
// destroyed when the base class destructor runs.
ProteinGroup_Display::~ProteinGroup_Display() { detachProteinTable(); }

// Null without a manager and also for a manager of another class, so callers have to test the
// result before using it.
ProteinGroup_DisplayManager* ProteinGroup_Display::proteinGroupManager() const {
  return dynamic_cast<ProteinGroup_DisplayManager*>(displayManager());
}

// Detaches in either case; without a manager there is no controller to hand over and null is
// passed instead.
void ProteinGroup_Display::detachProteinTable() {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  proteinSide_.proteins().detach(manager != nullptr ? &manager->proteinTableController() : nullptr);
}

// Shows the protein table only for a manager of the matching class, then lets the base class add
// the peptide quantity columns, and last shares the split view out evenly.
void ProteinGroup_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  if (auto* groupManager = dynamic_cast<ProteinGroup_DisplayManager*>(&manager)) showProteinTable(*groupManager);
  ProteinGroupPeptide_Display::addQuantityColumnsOfGroup(manager);
  // QSplitter treats the sizes as relative weights and hides a part of size 0, hence the lower
  // bound of 1. A height of 401 gives 200 and 200; a pane not yet laid out, with height 0, gives 1
  // and 1.
  splitView()->setSizes({std::max(height() / 2, 1), std::max(height() / 2, 1)});
}

// Hands the manager's rows and columns to the protein side, along with one callback for sorting
// and one that marks the pane's saved window state as out of date.
void ProteinGroup_Display::showProteinTable(ProteinGroup_DisplayManager& manager) {
  QPointer<ProteinGroup_Display> self(this);
  proteinSide_.proteins().show(
      manager.proteinTableController(), manager.proteinColumns(),
      [self](const std::string& key, bool ascending) {
        if (self == nullptr) return;
        // The request goes to the manager the pane has when it arrives, not to the one passed to
        // showProteinTable. The manager sorts the rows; the view only reports key and direction.
        if (ProteinGroup_DisplayManager* owner = self->proteinGroupManager()) owner->sortProteins(key, ascending);
      },
      [this] { invalidateRestorableState(*this); });
}

// ---- Layout

void ProteinGroup_Display::addStaticConstraints() {
  proteinSide_.layOut(titleHeight);
  // The call names DisplayPane and so passes over any constraints ProteinGroupPeptide_Display
  // would add; the two tables are placed by proteinSide_ above.
  DisplayPane::addStaticConstraints();
  placeRowButtons();
  proteinSide_.placePaneControl();
}

void ProteinGroup_Display::setBackgroundColor(const QColor& color) {
  proteinSide_.setBackgroundColor(color);
  ProteinGroupPeptide_Display::setBackgroundColor(color);
}

// Asks for the plain display manager, so the represented object is filled in whatever the
// manager's class is. Without a manager dataObject keeps its default.
CreationInfo ProteinGroup_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

// ---- Window state

Value::Dictionary ProteinGroup_Display::encodeRestorableState() const {
  // Starts from the base class's entries and adds the protein selection under a key of its own.
  // Without a protein group manager that key is left out.
  Value::Dictionary state = ProteinGroupPeptide_Display::encodeRestorableState();
  if (ProteinGroup_DisplayManager* manager = proteinGroupManager())
    state[std::string(proteinTableSelectedRowKey)] = TablePaneParts::encodeSelection(manager->proteinTableController());
  return state;
}

void ProteinGroup_Display::restoreState(const Value::Dictionary& state) {
  ProteinGroupPeptide_Display::restoreState(state);
  // The manager is looked up after the base class has restored its part, so the selection goes to
  // the manager the pane has by then.
  if (ProteinGroup_DisplayManager* manager = proteinGroupManager())
    TablePaneParts::restoreSelection(manager->proteinTableController(), state, proteinTableSelectedRowKey);
}

// ---- Assistant, menus and tool tips

std::vector<AssistantEntry> ProteinGroup_Display::generateAssistantInfoText() {
  // Begins with DisplayPane's entries and not those of ProteinGroupPeptide_Display, so every text
  // this pane needs beyond the general ones has to be listed below.
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  const std::string option = "\u2325 ";
  entries.emplace_back("View Linker", "Click-drag",
                       "Dragging onto a chromatogram defines the primary chromatogram: peptides are quantified.\r\t"
                       "Dragging onto a chromatogram group  quantifies the peptides over all chromatograms if the primary "
                       "chromatogram is part of the group.");
  entries.emplace_back("View Linker", option + "Drag", "Dragging onto a chromatogram or chromatogram group requantifies the peptides.");
  entries.emplace_back("View Linker", "Click-drag",
                       "Dragging onto a database search result or a search result group assigns retention times and charge "
                       "states to peptides from identified peptides with identical sequences.");
  entries.emplace_back("View Linker", "Click-drag",
                       "Dragging onto a protein group creates a new protein group with those peptides whose sequences can "
                       "be found in both groups.");
  // The region names "Quantity" and "Sequence" are also the ones toolTipAt asks for, so a change
  // of name here has to be made there too.
  entries.emplace_back("Quantity", "Click",
                       "Shows quantitative chromatogram which allows to edit the quantity figure if it was generated by "
                       "integration.");
  entries.emplace_back("Quantity", option + "Click", "Shows quantitative chromatogram by changing the mode of quantification.");
  entries.emplace_back("Protein Table", "Click-drag",
                       "Dragging a single row onto a chromatogram map, a spectrum or a chromatogram group sets the "
                       "chromatogram's norm-protein.");
  entries.emplace_back("Protein Table", option + "Drag",
                       "Dragging a single row onto a chromatogram map, a spectrum or a chromatogram group resets the "
                       "chromatogram's norm-protein.");
  entries.emplace_back("Protein Table", "Click-drag",
                       "Dragging several rows onto a data view displays the protein quantities for several chromatograms.");
  entries.emplace_back("Sequence", "Double Click", "Edits the sequence.");
  setAssistantInfo(entries);
  // Building the help texts also rebuilds the context menus, so a caller gets both from one call.
  generateContextMenu();
  return entries;
}

void ProteinGroup_Display::generateContextMenu() {
  // The base class builds its menus first; the protein table then gets its own menu from its table
  // commands and the commands of the pane.
  ProteinGroupPeptide_Display::generateContextMenu();
  proteinSide_.makeMenu(proteinTableCommands, paneCommands());
}

// The pane commands offered in the protein table's menu. They differ from menuCommands by leaving
// out normIonGroupCommand.
std::vector<MenuCommand> ProteinGroup_Display::paneCommands() const {
  std::vector<MenuCommand> commands{{"Peptide View", displayPeptideViewSelector}};
  commands.insert(commands.end(), groupCommands().begin(), groupCommands().end());
  return commands;
}

// The same list as paneCommands with normIonGroupCommand put in second place, ahead of the group
// commands.
std::vector<MenuCommand> ProteinGroup_Display::menuCommands() {
  std::vector<MenuCommand> commands{{"Peptide View", displayPeptideViewSelector}, normIonGroupCommand};
  commands.insert(commands.end(), groupCommands().begin(), groupCommands().end());
  return commands;
}

// Unlinking, recalculating and showing a peptide chromatogram need a group with a primary
// chromatogram; saving quantities needs at least one selected protein row. Other selectors count
// as enabled, without asking the base class.
bool ProteinGroup_Display::validateMenuItem(std::string_view selector) const {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  if (selector == unlinkPeptidesSelector || selector == recalculateProteinQuantitiesSelector ||
      selector == PeptideTable_DisplayManager::displayPeptideChromatogramSelector)
    return group != nullptr && group->chromatogram() != nullptr;
  if (selector == saveProteinQuantitationSelector)
    return manager != nullptr && !manager->proteinTableController().selectionIndexes().empty();
  return true;
}

// Collects the areas of the peptide table that have a tool tip: the primary chromatogram's
// quantity column first, then those of the other runs in the chromatogram group. With primary A
// and runs A, B and C, where B has no column, the result is A and C. The sequence area is set only
// when there is a primary chromatogram.
std::vector<QRect> ProteinGroup_Display::quantityToolTipRects(QRect* sequence) const {
  std::vector<QRect> rects;
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  ArrayControllerModel* model = tableModel();
  if (group == nullptr || model == nullptr) return rects;
  // The left edge is taken from the header in viewport coordinates, so it follows horizontal
  // scrolling. The area spans the viewport's full height because the tip belongs to the column,
  // not to a row.
  const auto columnRect = [this](int column) {
    QHeaderView* header = peptideTable()->horizontalHeader();
    return QRect(header->sectionViewportPosition(column), 0, header->sectionSize(column), peptideTable()->viewport()->height());
  };
  std::string primary;
  if (Chromatogram* chromatogram = group->chromatogram()) {
    // Quantity columns are identified by the URI of their chromatogram, so the same URI finds the
    // column in the model.
    primary = uriOfObject(*chromatogram);
    const int sequenceColumn = model->columnIndex(PeptideTable_DisplayManager::sequenceColumn);
    if (sequence != nullptr && sequenceColumn >= 0) *sequence = columnRect(sequenceColumn);
    if (const int column = model->columnIndex(primary); column >= 0) rects.push_back(columnRect(column));
  }
  if (ChromatogramGroup* runs = group->chromatogramGroup())
    for (Chromatogram* chromatogram : runs->chromatograms()) {
      const std::string uri = uriOfObject(*chromatogram);
      // The primary chromatogram can be one of the group's runs; its column is already in the
      // list.
      if (uri == primary) continue;
      if (const int column = model->columnIndex(uri); column >= 0) rects.push_back(columnRect(column));
    }
  return rects;
}

// Returns an empty text when the info messages are switched off in the defaults or when the point
// lies in none of the areas. The point is in viewport coordinates, like the areas.
QString ProteinGroup_Display::toolTipAt(QPoint point) const {
  if (!UserDefaults::standard().boolForKey(displayInfoMessagesKey)) return {};
  QRect sequence;
  const std::vector<QRect> quantities = quantityToolTipRects(&sequence);
  // The rectangle stays invalid when quantityToolTipRects did not set it, which happens without a
  // group, a primary chromatogram or a sequence column.
  if (sequence.isValid() && sequence.contains(point))
    return QString::fromStdString(composeInfoTextForRegion("Sequence"));
  for (const QRect& rect : quantities)
    if (rect.contains(point)) return QString::fromStdString(composeInfoTextForRegion("Quantity"));
  return {};
}

// ---- Editing

Protein* ProteinGroup_Display::currentProtein() const {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  if (manager == nullptr) return nullptr;
  const PeptideTable_DisplayManager::Rows& rows = manager->proteinTableController();
  if (!rows.selectionIndexes().empty()) return manager->proteinAtRow(*rows.selectionIndexes().rbegin());
  // An empty table has to leave here, since count() - 1 would wrap round to a huge row number.
  if (rows.count() == 0) return nullptr;
  return manager->proteinAtRow(rows.count() - 1);
}

// The table with the keyboard focus decides whether proteins or peptides are removed. Nothing
// happens when the focus is in neither table or no row is selected.
void ProteinGroup_Display::cutRowsOfTable(const RestorableTableView* focused) {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  if (manager == nullptr || focused == nullptr) return;
  if (focused == proteinTable()) {
    // The selected indexes are copied into a set for the call below, so the removal works on fixed
    // indexes even if the selection changes meanwhile.
    const auto& selected = manager->proteinTableController().selectionIndexes();
    if (!selected.empty())
      manager->removeObjectsAtArrangedObjectIndexes(std::set<std::size_t>(selected.begin(), selected.end()),
                                                    ProteinGroup_DisplayManager::Table::proteins);
  } else if (focused == peptideTable()) {
    const auto& selected = manager->peptideTableController().selectionIndexes();
    if (!selected.empty())
      manager->removeObjectsAtArrangedObjectIndexes(std::set<std::size_t>(selected.begin(), selected.end()),
                                                    ProteinGroup_DisplayManager::Table::peptides);
  }
}

// With the focus in the protein table a new protein is added and selected; with any other focus,
// or none, a new peptide is added to the current protein. Nothing is done without a group in a
// managed object context, and the store is not saved here.
void ProteinGroup_Display::add(const RestorableTableView* focused) {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return;
  // Makes a protein that already belongs to the group, or returns null when the insertion fails.
  // Reading the rows anew is left to the caller.
  const auto newProtein = [&]() -> Protein* {
    Expected<Protein*> made = context->insertNewObject<Protein>("Protein");
    if (!made || *made == nullptr) return nullptr;
    (*made)->setProteinGroup(group);
    return *made;
  };
  if (focused == proteinTable()) {
    Protein* protein = newProtein();
    if (protein == nullptr) return;
    // The rows must be read before rowOfProtein is asked, as the new protein is not yet among
    // them.
    manager->readProteinRows();
    if (std::optional<std::size_t> row = manager->rowOfProtein(protein)) manager->proteinTableController().setSelectionIndexes({*row});
    displayTitleOfContent();
    return;
  }
  Protein* protein = currentProtein();
  // A peptide needs a protein to belong to, so in an empty protein table one is made first and
  // given a name derived from the group's.
  if (protein == nullptr) {
    protein = newProtein();
    if (protein == nullptr) return;
    protein->setName(firstProteinName(group->name()));
    manager->readProteinRows();
  }
  Expected<Peptide*> peptide = context->insertNewObject<Peptide>("Peptide");
  if (!peptide || *peptide == nullptr) return;
  (*peptide)->setProtein(protein);
  // Setting the group already shown serves as the reload. It comes after setProtein, which is what
  // ties the peptide to this group.
  manager->setProteinGroup(group);  // the peptide rows are read anew
  manager->readProteinRows();
  PeptideTable_DisplayManager::Rows& rows = manager->peptideTableController();
  // The arranged row is searched for because sorting may put the new peptide anywhere; if it has
  // no row the selection is left as it is.
  if (const std::optional<std::size_t> row = TablePaneParts::arrangedRowOf(rows, *peptide)) rows.setSelectionIndexes({*row});
  displayTitleOfContent();
}

void ProteinGroup_Display::recalculateProteinQuantities() {
  if (ProteinGroup_DisplayManager* manager = proteinGroupManager()) manager->recalculateProteinQuantities();
}

void ProteinGroup_Display::displayPeptideView() {
  replaceByPaneOfGroup(
      {{std::string(PaneFactoryTable::typeOfViewKey), Value(std::string(ProteinGroupPeptide_Display::peptideViewType))}});
}

// ---- Exports

namespace {

void showExportFailure(QWidget* window, std::string_view message, const Error& error) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  // A string_view need not end in a null character, so the length is passed along.
  alert->setMessageText(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
  alert->setInformativeText(QString::fromStdString(error.description()));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, {});
}

}  // namespace

// Asks for a text file and writes the group to it once the panel is answered. Only a failed write
// raises an alert.
void ProteinGroup_Display::exportProteinGroup() {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  if (manager == nullptr || manager->proteinGroup() == nullptr) return;
  auto* panel = new SavePanelWithAccessory(window(), QStringLiteral("Export the protein group."));
  panel->setAllowedFileTypes({QStringLiteral("txt")});
  QPointer<ProteinGroup_Display> self(this);
  paneEnvironment().runSavePanel(*panel, [self, panel](bool ok) {
    // deleteLater removes the panel when control is back in the event loop, so chosenFile can
    // still be read below.
    panel->deleteLater();
    // Pane, manager and group may have changed while the panel was open. The group shown at the
    // time of the answer is the one written, and none is written if the pane is gone.
    ProteinGroup_DisplayManager* owner = self != nullptr ? self->proteinGroupManager() : nullptr;
    ProteinGroup* group = owner != nullptr ? owner->proteinGroup() : nullptr;
    const std::string file = panel->chosenFile();
    if (!ok || group == nullptr || file.empty()) return;
    // The alert can use self without a test: group is non-null here only if the pane still exists.
    if (Expected<void> written = saveProteinGroupAsText(*group, file); !written)
      showExportFailure(self->window(), "Could not save the protein group.", written.error());
  });
}

// Follows the same course as exportProteinGroup, with savePeptides writing the file.
void ProteinGroup_Display::exportPeptideList() {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  if (manager == nullptr || manager->proteinGroup() == nullptr) return;
  auto* panel = new SavePanelWithAccessory(window(), QStringLiteral("Export the peptides."));
  panel->setAllowedFileTypes({QStringLiteral("txt")});
  QPointer<ProteinGroup_Display> self(this);
  paneEnvironment().runSavePanel(*panel, [self, panel](bool ok) {
    panel->deleteLater();
    ProteinGroup_DisplayManager* owner = self != nullptr ? self->proteinGroupManager() : nullptr;
    ProteinGroup* group = owner != nullptr ? owner->proteinGroup() : nullptr;
    const std::string file = panel->chosenFile();
    if (!ok || group == nullptr || file.empty()) return;
    if (Expected<void> written = savePeptides(*group, file); !written)
      showExportFailure(self->window(), "Could not save the peptides.", written.error());
  });
}

// Takes the environment, window, suggested name and writer as arguments and so does not depend on
// a pane's group. The writer receives the tag of the chosen format and the file.
void ProteinGroup_Display::askProteinQuantitationExport(const PaneEnvironment& environment, QWidget* window,
                                                        const std::optional<std::string>& name, QuantitationWriter write) {
  auto* panel = new SavePanelWithAccessory(window, QStringLiteral("Export the protein quantifications."));
  panel->setAllowedFileTypes({QStringLiteral("txt")});
  if (name && !name->empty()) panel->setNameFieldStringValue(QString::fromStdString(*name));
  // The tags are passed on to the writer unchanged, so their numbers must agree with the cases it
  // distinguishes.
  panel->setAccessoryChoices({{1, QStringLiteral("Text")}, {2, QStringLiteral("XML")}, {3, QStringLiteral("Protein Groups Table")}}, 1);
  std::vector<std::pair<int, QString>> types;
  // The result is dereferenced untested, so quantitationFileType has to know each tag listed here.
  // A further format needs its tag in the choices, in this list and in the writer.
  for (int tag : {1, 2, 3}) types.emplace_back(tag, QString::fromStdString(*quantitationFileType(tag)));
  panel->allowedTypesFollowChoices(std::move(types));
  // The window is held by QPointer because it may be closed before the answer comes.
  QPointer<QWidget> shownOn(window);
  environment.runSavePanel(*panel, [shownOn, panel, write = std::move(write)](bool ok) {
    // The choice is no longer followed however the panel ended.
    panel->stopFollowingChoices();
    panel->deleteLater();
    const std::string file = panel->chosenFile();
    const std::optional<int> tag = panel->selectedAccessoryTag();
    if (!ok || file.empty() || !tag) return;
    // The tag also selects the message of the alert: 2, the XML format, has its own and the other
    // two share one.
    if (Expected<void> written = write(*tag, file); !written)
      showExportFailure(shownOn, *tag == 2 ? proteinQuantitationsNotSavedMessage : proteinQuantitiesNotSavedMessage,
                        written.error());
  });
}

void ProteinGroup_Display::saveProteinQuantitation() {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  if (group == nullptr) return;
  QPointer<ProteinGroup_Display> self(this);
  askProteinQuantitationExport(paneEnvironment(), window(), group->name(), [self](int tag, const std::string& file) -> Expected<void> {
    ProteinGroup_DisplayManager* owner = self != nullptr ? self->proteinGroupManager() : nullptr;
    ProteinGroup* chosenGroup = owner != nullptr ? owner->proteinGroup() : nullptr;
    // An empty return value counts as success, so no alert appears when the pane or its group went
    // away while the panel was open.
    if (chosenGroup == nullptr) return {};
    switch (tag) {
      case 2: {
        // Only the XML format needs the process services, for its namespace URI. Without them the
        // error returned is shown in the export's alert and no file is written.
        const std::optional<ProcessServices> services = ProcessServices::of(chosenGroup->managedObjectContext());
        if (!services) return unexpected(Error::invalidArgument("The namespace of the application's XML documents is not known."));
        return saveProteinQuantitationsAsXML(*chosenGroup, file, services->delegate().xmlNameSpaceURI());
      }
      case 3:
        return saveProteinQuantitationsAsMaxQuantProteinGroups(*chosenGroup, file);
      // Tag 1, the text format, arrives here, as would any tag without a case of its own.
      default:
        return saveProteinQuantitationsAsText(*chosenGroup, file);
    }
  });
}

// ---- Script

ProteinGroup_Display::ScriptOutcome ProteinGroup_Display::showPeptideQuantificationChromatogram(ManagedObject* ion,
                                                                                               ManagedObject* chromatogram) {
  ProteinGroup_DisplayManager* manager = proteinGroupManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  auto* peptide = dynamic_cast<Peptide*>(ion);
  auto* run = dynamic_cast<Chromatogram*>(chromatogram);
  // A cast of the wrong class gives null, so hasIon tests the argument itself: an object that is
  // no peptide gives hasIon true and ionIsPeptide false, a missing one gives false for both. For
  // the chromatogram the two cases are not told apart.
  PeptideQuantityScriptFacts facts{.hasIon = ion != nullptr, .ionIsPeptide = peptide != nullptr,
                                   .hasChromatogram = run != nullptr};
  if (run != nullptr) {
    facts.chromatogramName = run->chromatogramName().value_or(std::string());
    // Linked means being the group's primary chromatogram or a run of its chromatogram group.
    // Without a group the fact keeps its default.
    if (group != nullptr) facts.chromatogramLinked = isGroupRun(group->chromatogram(), group->chromatogramGroup(), run);
  }
  if (std::optional<std::string> error = peptideQuantityScriptError(facts)) return ScriptOutcome{.error = std::move(error)};
  // Bad arguments have been reported by now; a missing manager gives an outcome with neither an
  // error nor a pane.
  if (manager == nullptr) return {};
  return ScriptOutcome{.shown = manager->displayQuantityFor(peptide, run)};
}

// ---- Actions

bool ProteinGroup_Display::respondsToAction(std::string_view selector) const {
  return selector == addSelector || selector == recalculateProteinQuantitiesSelector ||
         selector == displayPeptideViewSelector || selector == saveProteinQuantitationSelector ||
         selector == exportProteinGroupSelector || selector == exportPeptideListSelector ||
         ProteinGroupPeptide_Display::respondsToAction(selector);
}

bool ProteinGroup_Display::validateAction(std::string_view selector) const {
  // These two follow the same rule as their menu items, which keeps buttons and menus in
  // agreement.
  if (selector == recalculateProteinQuantitiesSelector || selector == saveProteinQuantitationSelector)
    return validateMenuItem(selector);
  if (selector == displayPeptideViewSelector) {
    ProteinGroup_DisplayManager* manager = proteinGroupManager();
    return manager != nullptr && manager->proteinGroup() != nullptr;
  }
  return ProteinGroupPeptide_Display::validateAction(selector);
}

void ProteinGroup_Display::performAction(std::string_view selector, QObject* sender) {
  // The focus widget tells add and cut which table is meant, so a button that sends them must not
  // take the focus from the table. With the focus elsewhere this is null: add then makes a peptide
  // and cut does nothing.
  const auto* focused = dynamic_cast<const RestorableTableView*>(QApplication::focusWidget());
  // Only a cut sent by a button removes rows through cutRowsOfTable; a cut from any other sender
  // falls through to the base class.
  if (selector == cutSelector && qobject_cast<QAbstractButton*>(sender) != nullptr) cutRowsOfTable(focused);
  else if (selector == addSelector) add(focused);
  else if (selector == recalculateProteinQuantitiesSelector) recalculateProteinQuantities();
  else if (selector == displayPeptideViewSelector) displayPeptideView();
  else if (selector == saveProteinQuantitationSelector) saveProteinQuantitation();
  else if (selector == exportProteinGroupSelector) exportProteinGroup();
  else if (selector == exportPeptideListSelector) exportPeptideList();
  else ProteinGroupPeptide_Display::performAction(selector, sender);
}

// ---- Events

bool ProteinGroup_Display::eventFilter(QObject* watched, QEvent* event) {
  // The protein side sees each event first. An optional that holds false still ends the handling
  // here; only an empty one passes the event on.
  if (std::optional<bool> filtered = proteinSide_.filterEvent(watched, event)) return *filtered;
  if (watched == peptideTable()->viewport() && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The watched object is the viewport, so the event's position is already in the coordinates
    // toolTipAt expects.
    const QString text = toolTipAt(help->pos());
    if (!text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, peptideTable()->viewport());
      // Reporting the event as handled keeps the table from showing a tip of its own. Without a
      // text the event goes on to the base class.
      return true;
    }
  }
  return ProteinGroupPeptide_Display::eventFilter(watched, event);
}

}  // namespace tessivane
