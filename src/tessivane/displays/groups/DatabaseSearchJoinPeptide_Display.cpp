// DatabaseSearchJoinPeptide_Display - the peptide pane of a search group: what both search group
// panes do with the panes dragged onto them, the removal of rows after asking, switching between the
// two kinds of pane and the protein group made from the group's sequences.
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/ProteinGroupRelation.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/ResultPaneLinkTransfer.h"
#include "tessivane/displays/search/SequenceGroupPanes.h"
#include "tessivane/displays/search/rules/ResultPaneRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Keeps the three linkage types a search group pane understands, in the order listed here and not
// in that of the drag. A drag without data, or with other types alone, gives an empty list, which
// event() uses to tell that the drag is not for this pane.
std::vector<std::string> offeredTypes(const DragInfo& info) {
  std::vector<std::string> types;
  if (info.mimeData == nullptr) return types;
  for (std::string_view type : {GroupPaneDropRules::databaseSearchLinkage, GroupPaneDropRules::databaseSearchPeptideLinkage,
                                GroupPaneDropRules::proteinGroupLinkage})
    if (info.mimeData->hasFormat(pasteboardType(type))) types.emplace_back(type);
  return types;
}

}  // namespace


DatabaseSearchJoinPeptide_Display::DatabaseSearchJoinPeptide_Display(QWidget* parent)
    : PeptideTable_Display(peptideViewType, QStringLiteral("peptideIDTable"), parent) {
  setAcceptDrops(true);  // search result and protein group panes
}

// Does nothing for a manager of another class or one without a search group.
void DatabaseSearchJoinPeptide_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  auto* joinManager = dynamic_cast<DatabaseSearchJoinPeptide_DisplayManager*>(&manager);
  DatabaseSearchJoin* join = joinManager != nullptr ? joinManager->searchJoin() : nullptr;
  if (join == nullptr) return;
  // A join has no chromatogram of its own: the group's chromatograms are the ones it is linked to.
  if (ChromatogramGroup* group = join->chromatogramGroup())
    for (Chromatogram* chromatogram : group->chromatograms()) manager.addIonTableColumnForChromatogram(chromatogram);
  // Sorting comes after the columns have been added, and is done also when the group is linked to
  // no chromatogram group.
  manager.sortRows(std::string(DatabaseSearchJoinPeptide_DisplayManager::scoreColumn), false);
}

// Starts from DisplayPane's entries, passing over any that PeptideTable_Display would give, and
// appends the peptide table's. The context menu is generated after the new entries have been set.
std::vector<AssistantEntry> DatabaseSearchJoinPeptide_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  for (AssistantEntry& entry : DatabaseSearchPeptide_Display::peptideTableAssistantEntries()) entries.push_back(std::move(entry));
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

// The row commands are added before the base class adds its own, so they stand ahead of those. A
// null menu is returned as null.
QMenu* DatabaseSearchJoinPeptide_Display::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  static constexpr MenuCommand rowCommands[] = {
      {"Delete Peptides", DatabaseSearchJoinPeptide_DisplayManager::removeSelectedPeptidesSelector},
      {"Fragment Spectrum", DatabaseSearchJoinPeptide_DisplayManager::displayFragmentSpectrumSelector},
  };
  if (hasPeptideRowItems()) paneCommandItems().add(*menu, rowCommands);
  return PeptideTable_Display::addToContextMenu(menu);
}

// The array is static because the returned span merely points to it; a local array would be gone
// when the caller reads it.
std::span<const MenuCommand> DatabaseSearchJoinPeptide_Display::joinCommands() {
  static constexpr MenuCommand commands[] = {
      {"Protein Group from Sequences", createProteinGroupViewFromSequencesSelector},
      {"Marker Group from Sequences...", createMolecularMarkerGroupFromSequencesSelector},
      {"Unlink Fragment Spectra...", unlinkFragmentSpectraSelector},
      {"Replace Amino Acids...", replaceAminoAcidsSelector},
      {"Isotope Distribution...", PeptideTable_DisplayManager::displayIsotopeDistributionWindowSelector},
  };
  return commands;
}

// The command for the search group view comes first, and only where dropPane() names the peptide
// pane; a pane that answers otherwise gets the shared commands alone.
std::vector<MenuCommand> DatabaseSearchJoinPeptide_Display::paneCommands() const {
  std::vector<MenuCommand> commands;
  if (dropPane() == GroupPaneDropRules::Pane::searchGroupPeptides) commands.push_back(searchGroupViewCommand);
  commands.insert(commands.end(), joinCommands().begin(), joinCommands().end());
  return commands;
}

// The sheet is made at the first call and reused, so its callback is set once and must hold for
// all later openings. That is why it captures a guarded pointer and reads the answer in
// unlinkingSheetEnded().
void DatabaseSearchJoinPeptide_Display::unlinkFragmentSpectra() {
  if (unlinkingSheet_ == nullptr) {
    QPointer<DatabaseSearchJoinPeptide_Display> self(this);
    unlinkingSheet_ = PeptideUnlinkingSheet::make(*this, QStringLiteral("Unlink Entire Search Group"), [self](int returnCode) {
      if (self != nullptr) self->unlinkingSheetEnded(returnCode);
    });
  }
  PeptideUnlinkingSheet::open(*unlinkingSheet_);
}

// Two return codes have an effect: all unlinks every chromatogram, byThreshold reads the limit
// from the sheet. Any other code, such as that of a dismissed sheet, changes nothing.
void DatabaseSearchJoinPeptide_Display::unlinkingSheetEnded(int returnCode) {
  auto* manager = dynamic_cast<DatabaseSearchJoinPeptide_DisplayManager*>(peptideTableManager());
  if (manager == nullptr || unlinkingSheet_ == nullptr) return;
  if (returnCode == PeptideUnlinkingSheet::all) {
    manager->links().unlinkFromAllChromatograms();
    return;
  }
  if (returnCode != PeptideUnlinkingSheet::byThreshold) return;
  // The sheet may yield no threshold, and then nothing is unlinked. The text is passed on as
  // typed; the links object turns it into a number and tells the user when it is none.
  if (const std::optional<PeptideUnlinkingSheet::Threshold> threshold = PeptideUnlinkingSheet::thresholdOf(*unlinkingSheet_))
    manager->links().unlinkPeptidesWithThresholdOfType(threshold->text, threshold->type);
}

// Null when the pane has no manager yet or one of another class, so callers check the result.
DatabaseSearchJoinPeptide_DisplayManager* DatabaseSearchJoinPeptide_Display::joinPeptideManager() const {
  return dynamic_cast<DatabaseSearchJoinPeptide_DisplayManager*>(peptideTableManager());
}

DatabaseSearchJoin* DatabaseSearchJoinPeptide_Display::searchJoin() const {
  DatabaseSearchJoinPeptide_DisplayManager* manager = joinPeptideManager();
  return manager != nullptr ? manager->searchJoin() : nullptr;
}

// ---- Dragged panes

std::uint32_t DatabaseSearchJoinPeptide_Display::draggingEntered(const DragInfo& info) {
  const DisplayPane* source = sourcePaneOf(info);
  const bool sameWindow = source != nullptr && source != this && source->window() == window();
  // A pane dragged over itself, one from another window and a pane without a search group are all
  // treated alike here: the flag is false for each.
  const GroupPaneDropRules::Hover hover =
      GroupPaneDropRules::hover(GroupPaneDropRules::draggedKind(offeredTypes(info)), sameWindow && searchJoin() != nullptr);
  // Accepting needs a text for the popover as well; without one the drag is refused, and a popover
  // left from an earlier hover is closed.
  if (!hover.accepted || !hover.popoverText) {
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(qText(*hover.popoverText));
  return DragOperation::copy;
}

// Works in two stages: the facts of the drop are gathered into a Drop, then dropAction decides and
// the switch carries the decision out. A running script gets its refusal as a script error, while
// a user is told in an alert.
bool DatabaseSearchJoinPeptide_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  ScriptCommand* script = ScriptCommand::currentCommand();
  DatabaseSearchJoin* join = searchJoin();
  const DisplayPane* source = sourcePaneOf(info);
  const DisplayPane_DisplayManager* sourceManager = source != nullptr ? source->displayManager() : nullptr;
  // A manager can come only from a source pane, so past this line source is not null either.
  if (join == nullptr || sourceManager == nullptr) return false;
  const ManagedObjectHandle& dropped = sourceManager->representedObject().storedObject;
  // Each cast gives null when the stored object is of another class, so the object itself is
  // checked against the type the drag claims to carry.
  auto* result = dropped.as<DatabaseSearchResult>();
  auto* proteinGroup = dropped.as<ProteinGroup>();
  // copyMaskOnly is true when copying is the sole operation the drag allows, not when it is one of
  // several.
  GroupPaneDropRules::Drop drop{.kind = GroupPaneDropRules::draggedKind(offeredTypes(info)),
                                .pane = dropPane(),
                                .sourceInSameWindow = source != this && source->window() == window(),
                                .copyMaskOnly = info.sourceOperationMask == DragOperation::copy};
  if (drop.kind == GroupPaneDropRules::DraggedKind::searchResult) {
    // The drag offers a search result but its pane holds no such object; refusing here keeps
    // result from being dereferenced below.
    if (result == nullptr) return false;
    const std::vector<DatabaseSearchResult*> members = join->databaseSearchResults();
    // Membership goes by the object itself: another result with the same name does not count as
    // already in the group.
    drop.resultInGroup = std::find(members.begin(), members.end(), result) != members.end();
    // An absent raw file name counts as an empty one.
    drop.rawFileNameEmpty = result->rawFileName().value_or(std::string()).empty();
  } else if (drop.kind == GroupPaneDropRules::DraggedKind::proteinGroup && proteinGroup == nullptr) {
    return false;
  }
  const GroupPaneDropRules::Action action = GroupPaneDropRules::dropAction(drop);
  QPointer<DatabaseSearchJoinPeptide_Display> self(this);
  switch (action) {
    // Both cases do nothing here; they differ in what dropSucceeds returns for them at the end.
    case GroupPaneDropRules::Action::refuse:
    case GroupPaneDropRules::Action::acceptWithoutEffect:
      break;
    case GroupPaneDropRules::Action::refuseWithoutRawFileName: {
      // The name is copied now, since the alert is built after this method has returned and the
      // result may be gone by then.
      const std::string name = result->databaseSearchResultName();
      if (script != nullptr) {
        script->setScriptErrorNumber(ScriptCommand::commandFailed);
        script->setScriptErrorString(GroupPaneDropRules::rawFileNameRefusalScriptText(name));
        break;
      }
      // Told once the drop has returned.
      QMetaObject::invokeMethod(
          this,
          [self, name] {
            // The pane may have closed between the drop and this queued call.
            if (self == nullptr) return;
            auto* alert = new Alert();
            alert->setAlertStyle(Alert::Style::warning);
            alert->setMessageText(QString::fromStdString(GroupPaneDropRules::rawFileNameRefusalMessage(name)));
            alert->setInformativeText(QString::fromStdString(GroupPaneDropRules::rawFileNameRefusalInformative()));
            alert->addButtonWithTitle(QStringLiteral("OK"));
            alert->beginSheetModalForWindow(self->window(), nullptr);
          },
          Qt::QueuedConnection);
      break;
    }
    case GroupPaneDropRules::Action::addSearchResult: {
      // Only the fact that a script was running is kept: the callback may come after the command
      // has ended, so it must not hold the pointer.
      const bool scripted = script != nullptr;
      paneEnvironment().requests().addResultToSearchGroup({.group = join, .result = result, .added = [self, scripted] {
        if (self == nullptr) return;
        self->searchResultAdded();
        // The group is read again after the addition, so the numbers in the alert include the new
        // result. A scripted drop refreshes the pane but shows no alert.
        DatabaseSearchJoin* grown = self->searchJoin();
        if (scripted || grown == nullptr) return;
        auto* alert = new Alert();
        alert->setAlertStyle(Alert::Style::informational);
        alert->setMessageText(qText(GroupPaneDropRules::additionCompletedMessage));
        alert->setInformativeText(QString::fromStdString(GroupPaneDropRules::additionCompletedText(
            static_cast<long>(grown->databaseSearchResults().size()), static_cast<long>(grown->numberOfProteins()),
            static_cast<long>(grown->numberOfPeptides()))));
        alert->beginSheetModalForWindow(self->window(), nullptr);
      }});
      break;
    }
    case GroupPaneDropRules::Action::relateProteinGroup:
    case GroupPaneDropRules::Action::resetThenRelateProteinGroup: {
      // With Option the group's charges and times are cleared, but only once the relation's
      // question has been answered without cancelling.
      relateDroppedProteinGroup(*proteinGroup, join, action == GroupPaneDropRules::Action::resetThenRelateProteinGroup,
                                info.sourcePane);
      break;
    }
  }
  // The answer depends on the action alone; for an added result or a related protein group it does
  // not wait for the outcome.
  return GroupPaneDropRules::dropSucceeds(action);
}

// Sets the same search group once more, so that the manager takes up the group with its added
// result, then renews the title.
void DatabaseSearchJoinPeptide_Display::searchResultAdded() {
  DatabaseSearchJoinPeptide_DisplayManager* manager = joinPeptideManager();
  if (manager != nullptr) manager->setSearchJoin(manager->searchJoin());
  displayTitleOfContent();
}

// Drag events are offered to the routing first, and whatever it does not handle goes to the base
// class. The handlers capture this directly, which holds because they are used within this call.
bool DatabaseSearchJoinPeptide_Display::event(QEvent* event) {
  const PaneDropHandlers handlers{
      .offersPaneType = [](const DragInfo& info) { return !offeredTypes(info).empty(); },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {}};
  if (routePaneDragEvent(*event, *this, handlers)) return true;
  return PeptideTable_Display::event(event);
}

// ---- Removing

void DatabaseSearchJoinPeptide_Display::removeSelectedElements() {
  // The title is renewed after the removal, so that it is built from the group as it then stands.
  if (DatabaseSearchJoinPeptide_DisplayManager* manager = joinPeptideManager()) manager->removeSelectedPeptides();
  displayTitleOfContent();
}

// Supplies the wording and the removal that askToCut() offers beside cutting the view. The removal
// is a block run when the sheet is answered, hence the guarded pointer.
std::optional<DatabaseSearchJoinPeptide_Display::CutQuestion> DatabaseSearchJoinPeptide_Display::cutQuestion() {
  QPointer<DatabaseSearchJoinPeptide_Display> self(this);
  return CutQuestion{QStringLiteral("Peptide"), QStringLiteral("Remove the View or Peptide(s)?"), [self] {
                       if (self != nullptr) self->removeSelectedElements();
                     }};
}

// Without a question the pane is cut at once. Otherwise the user chooses among the view, the rows
// and cancelling, and the order in which the buttons are added fixes the codes checked in the
// answer.
void DatabaseSearchJoinPeptide_Display::askToCut() {
  std::optional<CutQuestion> question = cutQuestion();
  if (!question) {
    DisplayPane::cut();
    return;
  }
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(question->message);
  alert->addButtonWithTitle(QStringLiteral("View"));
  alert->addButtonWithTitle(question->entry);
  alert->addButtonWithTitle(QStringLiteral("Cancel"));
  QPointer<DatabaseSearchJoinPeptide_Display> self(this);
  // The sheet is answered after this method has returned, so the removal is moved into the block
  // and does not refer to the local question.
  alert->beginSheetModalForWindow(window(), [self, removeRows = std::move(question->removeRows)](int response) {
    if (self == nullptr) return;
    // The qualified call runs DisplayPane's own cut, so the user is not asked a second time. The
    // second button runs the removal if there is one; cancelling matches neither branch and leaves
    // everything as it was.
    if (response == Alert::firstButtonReturn) self->DisplayPane::cut();
    else if (response == Alert::firstButtonReturn + 1 && removeRows) removeRows();
  });
}

// ---- Other panes

void DatabaseSearchJoinPeptide_Display::switchPane(std::optional<std::string_view> viewType) {
  // The replacement is made before this pane is given up, so a failure leaves the user with the
  // pane they had.
  DatabaseSearchJoin* join = searchJoin();
  PaneGridHost* host = gridHost();
  if (join == nullptr || host == nullptr) return;
  // The present location goes into the context as the position for the new pane.
  const Point place = viewLocationInWindow();
  Value::Dictionary context{{"position", Value(Value::Array{Value(place.x), Value(place.y)})}};
  // Without a view type the key is left out altogether, and the choice of pane is left to whoever
  // opens it.
  if (viewType) context[std::string(PaneFactoryTable::typeOfViewKey)] = Value(std::string(*viewType));
  std::shared_ptr<DisplayPane_DisplayManager> replacement = paneEnvironment().requests().openPane(
      {.nextTo = this, .dataObject = RepresentedObject{.storedObject = join}, .context = context});
  if (replacement == nullptr || replacement->view() == nullptr) {
    logWarning(displaysLogCategory, "No pane could be made in place of a pane of a search group; the pane stays.");
    return;
  }
  // Links are transferred while both panes exist, and before the question that may cut this one.
  transferPaneLinks(*this, *replacement->view(), carriedLinkKinds);
  // This pane goes only if the user chooses to cut the view; after cancelling, both panes remain
  // and the links have already been transferred.
  askToCut();
}

// The protein group is created from the whole search group, not from the selected rows, and handed
// straight to the pane that shows it.
void DatabaseSearchJoinPeptide_Display::createProteinGroupViewFromSequences() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  SequenceGroupPanes::showProteinGroup(*this, join->createProteinGroup());
}

void DatabaseSearchJoinPeptide_Display::createMolecularMarkerGroupFromSequences() {
  DatabaseSearchJoinPeptide_DisplayManager* manager = joinPeptideManager();
  DatabaseSearchJoin* join = searchJoin();
  if (manager == nullptr || join == nullptr) return;
  // One chromatogram is enough, from either the linked group or one of the results: an unlinked
  // group with three results passes when a single one of them has a chromatogram. Without any, the
  // user is alerted and no marker group is begun.
  bool reachable = join->chromatogramGroup() != nullptr && !join->chromatogramGroup()->chromatograms().empty();
  for (const DatabaseSearchResult* result : join->databaseSearchResults()) reachable = reachable || result->chromatogram() != nullptr;
  if (!reachable) {
    SequenceGroupPanes::alertNoFragmentSpectra();
    return;
  }
  // The manager makes the group and calls the completion block when it is done; the block gets the
  // search group's context along with this pane.
  manager->createMolecularMarkerGroupWithCompletionBlock(
      SequenceGroupPanes::showMadeMarkerGroup(*this, join->managedObjectContext()));
}

// ---- Actions

bool DatabaseSearchJoinPeptide_Display::respondsToAction(std::string_view selector) const {
  // Must name each selector that performAction handles itself, or the action would not be offered
  // to this pane; the rest is left to the base class.
  if (selector == removeSelectedElementsSelector || selector == createProteinGroupViewFromSequencesSelector ||
      selector == createMolecularMarkerGroupFromSequencesSelector || selector == unlinkFragmentSpectraSelector ||
      selector == cutSelector)
    return true;
  // Answered without asking the base class, so a pane of another kind denies this command
  // outright.
  if (selector == createDatabaseGroupViewSelector) return dropPane() == GroupPaneDropRules::Pane::searchGroupPeptides;
  return PeptideTable_Display::respondsToAction(selector);
}

// These actions work on the search group and are enabled only while there is one. Cutting is not
// among them: it goes to the base class, since a pane can be cut without a group.
bool DatabaseSearchJoinPeptide_Display::validateAction(std::string_view selector) const {
  if (selector == removeSelectedElementsSelector || selector == createProteinGroupViewFromSequencesSelector ||
      selector == createMolecularMarkerGroupFromSequencesSelector || selector == createDatabaseGroupViewSelector ||
      selector == unlinkFragmentSpectraSelector)
    return searchJoin() != nullptr;
  return PeptideTable_Display::validateAction(selector);
}

// Cutting is caught here so that the user is asked first. The switch passes no view type, so the
// kind of the new pane is left open; selectors not listed go to the base class with their sender.
void DatabaseSearchJoinPeptide_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == cutSelector) askToCut();
  else if (selector == removeSelectedElementsSelector) removeSelectedElements();
  else if (selector == createDatabaseGroupViewSelector) switchPane(std::nullopt);
  else if (selector == createProteinGroupViewFromSequencesSelector) createProteinGroupViewFromSequences();
  else if (selector == createMolecularMarkerGroupFromSequencesSelector) createMolecularMarkerGroupFromSequences();
  else if (selector == unlinkFragmentSpectraSelector) unlinkFragmentSpectra();
  else PeptideTable_Display::performAction(selector, sender);
}

}  // namespace tessivane
