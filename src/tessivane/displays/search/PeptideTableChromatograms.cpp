/*
 * Shows the chromatogram of a peptide row and runs the background determination of retention times
 * for the selected rows. A chromatogram action first settles the row, then takes the chromatogram
 * from a popover when the group has a chromatogram group, or else from the group itself, and hands
 * both to the owner, which displays them. The determination saves the store, starts an operation
 * with a completion, and ends in a report on the pane's window. Popover and completion can answer
 * after the pane is gone, so both test a QPointer to the pane's manager before they use this
 * object.
 */
#include "tessivane/displays/search/PeptideTableChromatograms.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/TerminationHold.h"
#include "operations/peptides/RetentionTimeDeterminationOperation.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/StoredObject.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/ChromatogramChooserPopover.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

constexpr std::string_view determinationBeganReason = "Determination of retention times";
constexpr std::string_view determinationEndedReason = "Retention time determination completed";

// The reason is added only when the error describes one, so the text never ends in an empty
// "Reason:".
QString storeNotSavedText(const Error& error) {
  QString text = QStringLiteral("The store could not be saved.");
  if (!error.description().empty())
    text += QStringLiteral(" Reason: %1").arg(QString::fromStdString(error.description()));
  return text;
}

// The sheet gets no callback, so a caller learns nothing of the answer; empty informative text is
// left unset.
void showAlert(QWidget* window, Alert::Style style, const QString& message, const QString& informative,
               const QString& button) {
  auto* alert = new Alert();
  alert->setAlertStyle(style);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->addButtonWithTitle(button);
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace

// ---- Peptide and m/z chromatograms

void PeptideTableChromatograms::chooseChromatogramForRow(bool peptideChromatogram) {
  const std::size_t count = rows_.count();
  if (owner_.representedGroup() == nullptr || count == 0) return;
  // The last row is the fallback when there is neither a usable click nor a selection: with 5 rows
  // that is row 4. count is above 0 here, so the subtraction cannot wrap.
  std::size_t row = count - 1;
  // A remembered click can be out of date once rows have gone: row 7 of 5 rows is passed over and
  // the selection decides.
  if (clickedRow_ && *clickedRow_ < count) {
    row = *clickedRow_;
    // The popover's callback reads the row back from the selection, so the clicked row has to be
    // selected alone before the popover opens.
    if (rows_.selectionIndexes() != Rows::IndexSet{row}) rows_.setSelectionIndexes({row});
  } else if (!rows_.selectionIndexes().empty()) {
    // An index past the end is clamped: 9 with 5 rows gives 4.
    row = std::min(*rows_.selectionIndexes().begin(), count - 1);
  }
  if (!owner_.chromatogramGroupChromatograms().empty()) {
    // This class is no QObject and cannot be watched itself, so the manager's QPointer tells the
    // callback whether the pane still exists.
    QPointer<DisplayPane_DisplayManager> alive(&pane_);
    showChromatogramSelector(row, [this, alive, peptideChromatogram](Chromatogram* chromatogram) {
      if (alive == nullptr) return;
      // The row picked for is the one step 1 selected.
      if (rows_.selectionIndexes().empty()) return;
      displayChromatogramOfRow(peptideChromatogram, *rows_.selectionIndexes().begin(), chromatogram);
    });
  } else if (Chromatogram* chromatogram = owner_.groupChromatogram()) {
    displayChromatogramOfRow(peptideChromatogram, row, chromatogram);
  } else {
    // The group has neither members to choose from nor a chromatogram of its own. The owner words
    // the warning, which differs by action.
    const PeptideActionRules::AlertTexts texts = owner_.unlinkedChromatogramAlert(
        peptideChromatogram ? PeptideActionRules::ChromatogramAction::peptideChromatogram
                            : PeptideActionRules::ChromatogramAction::mzChromatogram);
    PeptideTable_DisplayManager::showWarning(texts.messageText, texts.informativeText);
  }
}

void PeptideTableChromatograms::displayChromatogramOfRow(bool peptideChromatogram, std::size_t row,
                                                         Chromatogram* chromatogram) {
  if (peptideChromatogram)
    owner_.displayPeptideChromatogramOfRow(row, chromatogram);
  else
    owner_.displayMZChromatogramOfRow(row, chromatogram);
}

// The choice is fixed when the popover opens: the index that comes back is looked up in the
// handles taken here, not in a list asked for anew, so a change of the group in the meantime
// cannot turn the pick into another chromatogram.
void PeptideTableChromatograms::showChromatogramSelector(std::optional<std::size_t> row,
                                                         std::function<void(Chromatogram*)> chosen) {
  PeptideTable_Display* pane = owner_.peptideTableDisplay();
  if (pane == nullptr) return;
  // An earlier popover is closed first, because its pointer is overwritten below.
  closeChromatogramSelector();
  const std::vector<Chromatogram*> members = owner_.chromatogramGroupChromatograms();
  std::vector<ManagedObjectHandle> chromatograms(members.begin(), members.end());
  QPointer<DisplayPane_DisplayManager> alive(&pane_);
  chromatogramSelector_ = showChromatogramChooserPopover(
      *pane->peptideTable(), row ? static_cast<int>(*row) : -1, members,
      [this, alive, chromatograms, chosen = std::move(chosen)](int index) {
        if (alive == nullptr) return;
        closeChromatogramSelector();
        // With 3 chromatograms, 0 to 2 are picks. The sign is tested before the cast, which would
        // turn -1 into a huge number.
        if (index < 0 || static_cast<std::size_t>(index) >= chromatograms.size()) return;
        // A chromatogram deleted while the popover was open is no choice.
        if (auto* chromatogram = chromatograms[static_cast<std::size_t>(index)].as<Chromatogram>())
          chosen(chromatogram);
      });
}

void PeptideTableChromatograms::closeChromatogramSelector() {
  // The member is cleared before close() runs, so a call that comes back in while the popover
  // closes finds nullptr and does nothing.
  QPointer<QWidget> popover = chromatogramSelector_;
  chromatogramSelector_ = nullptr;
  if (popover != nullptr) popover->close();
}

// The index counts in the group's chromatograms as they are now, unlike in the popover's own
// callback, and the pick applies to the first selected row.
void PeptideTableChromatograms::chromatogramSelectionForPeptideChromatogram(int index) {
  closeChromatogramSelector();
  const std::vector<Chromatogram*> chromatograms = owner_.chromatogramGroupChromatograms();
  if (index < 0 || static_cast<std::size_t>(index) >= chromatograms.size() || rows_.selectionIndexes().empty()) return;
  owner_.displayPeptideChromatogramOfRow(*rows_.selectionIndexes().begin(),
                                         chromatograms[static_cast<std::size_t>(index)]);
}

// Same bounds as for the peptide chromatogram: with 3 chromatograms, index 3 closes the popover
// and shows nothing, as does an empty selection.
void PeptideTableChromatograms::chromatogramSelectionForMZChromatogram(int index) {
  closeChromatogramSelector();
  const std::vector<Chromatogram*> chromatograms = owner_.chromatogramGroupChromatograms();
  if (index < 0 || static_cast<std::size_t>(index) >= chromatograms.size() || rows_.selectionIndexes().empty()) return;
  owner_.displayMZChromatogramOfRow(*rows_.selectionIndexes().begin(), chromatograms[static_cast<std::size_t>(index)]);
}

// ---- Retention times

void PeptideTableChromatograms::determineRetentionTimesOfSelectedPeptides(Chromatogram* chromatogram,
                                                                          bool consider18OLabel) {
  StoredObject* group = owner_.representedGroup();
  if (group == nullptr) return;
  // The background operation gets IDs, not pointers, so it holds no object of this context. Rows
  // past the end and rows whose object is gone are left out.
  std::vector<ManagedObjectID> peptideIDs;
  for (std::size_t row : rows_.selectionIndexes())
    if (row < rows_.count())
      if (ManagedObject* peptide = rows_.objectAtArrangedIndex(row).get()) peptideIDs.push_back(peptide->objectID());
  ManagedObjectContext& context = *group->managedObjectContext();
  // A failed save ends the action before the progress window, the operation and the hold are made,
  // so there is nothing to undo.
  if (Expected<void> saved = context.save(); !saved) {
    showAlert(nullptr, Alert::Style::critical, QStringLiteral("Retention time determination could not be initiated."),
              storeNotSavedText(saved.error()), QStringLiteral("Ok"));
    return;
  }
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) {
    logError(displaysLogCategory, "Retention times cannot be determined: the program's services are not available.");
    return;
  }
  std::shared_ptr<ProgressManager> progress = makeProgressWindowManagerOnMainThread(*services);
  progress->setMessageText(std::string(retentionTimeProgressMessage));
  auto operation = std::make_shared<RetentionTimeDeterminationOperation>(
      *services, RetentionTimeDeterminationRequest{
                     .chromatogramID = chromatogram != nullptr ? std::optional(chromatogram->objectID()) : std::nullopt,
                     .peptideIDs = std::move(peptideIDs),
                     .progressManager = progress,
                     .consider18OLabel = consider18OLabel});
  // Taken before the operations start and dropped as the completion's last act, so it spans the
  // run and the save after it.
  auto hold =
      std::make_shared<TerminationHold>(services->delegate(), determinationBeganReason, determinationEndedReason);
  QPointer<DisplayPane_DisplayManager> alive(&pane_);
  // Remembers the group the run was started for, so that the end can tell whether the pane still
  // shows it.
  ManagedObjectHandle shown(group);
  // Weak, so the completion does not keep the operation alive. If the operation is already gone,
  // nothing is saved or reported and only the hold is dropped.
  std::weak_ptr<RetentionTimeDeterminationOperation> ran(operation);
  auto completion = std::make_shared<BlockOperation>([this, alive, shown, ran, hold]() mutable {
    const std::shared_ptr<RetentionTimeDeterminationOperation> done = ran.lock();
    if (done != nullptr) {
      // alive has to be tested first, since owner_ is reached through this.
      if (alive != nullptr && owner_.representedGroup() == shown.get()) {
        finishRetentionTimeDetermination(*done, done->numberOfProcessedPeptides());
      } else if (!done->isCancelled()) {
        // The pane went (or shows another group): the times found are kept all the same.
        if (auto* group = shown.as<StoredObject>())
          if (Expected<void> saved = group->managedObjectContext()->save(); !saved)
            logError(displaysLogCategory,
                     "Retention times were determined but not saved: " + saved.error().description());
      }
    }
    hold.reset();
  });
  // The completion reads the operation's count and errors and touches the pane, so it must run
  // after the operation and on the main thread.
  start_(*services, operation, completion);
}

// Expects the pane to be alive and to show the group of the run. A cancelled run is neither saved
// here nor are its errors listed, yet the columns are reloaded and the report is shown.
void PeptideTableChromatograms::finishRetentionTimeDetermination(const Operation& operation, std::uint64_t processed) {
  QWidget* window = pane_.viewIfLoaded();
  std::vector<std::string> errors;
  if (!operation.isCancelled()) {
    if (StoredObject* group = owner_.representedGroup()) {
      if (Expected<void> saved = group->managedObjectContext()->save(); !saved) {
        showAlert(window, Alert::Style::warning, QStringLiteral("Error when finishing retention time determination."),
                  storeNotSavedText(saved.error()), QStringLiteral("Ok"));
        // The alert about the failed save takes the place of the report, and the columns are not
        // reloaded.
        return;
      }
    }
    for (const Error& error : operation.errors()) errors.push_back(error.description());
  }
  const PeptideActionRules::AlertTexts texts =
      PeptideActionRules::retentionTimeDeterminationReport(operation.isCancelled(), processed, errors);
  owner_.reloadRowsInColumns({retentionTimeColumn});
  showAlert(window, Alert::Style::informational, QString::fromStdString(texts.messageText),
            QString::fromStdString(texts.informativeText), QStringLiteral("Ok"));
}

}  // namespace tessivane
