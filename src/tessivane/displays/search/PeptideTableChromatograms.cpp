// PeptideTable_DisplayManager - where and when the group's peptides elute: a peptide's peptide or
// m/z chromatogram in the linked chromatogram pane (the chromatogram picked in a popover when the
// group is linked to a chromatogram group), and the determination of retention times anew in the
// background with its report.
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
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/StoredObject.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/framework/ChromatogramChooserPopover.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

constexpr std::string_view determinationBeganReason = "Determination of retention times";
constexpr std::string_view determinationEndedReason = "Retention time determination completed";

QString storeNotSavedText(const Error& error) {
  QString text = QStringLiteral("The store could not be saved.");
  if (!error.description().empty()) text += QStringLiteral(" Reason: %1").arg(QString::fromStdString(error.description()));
  return text;
}

void showAlert(QWidget* window, Alert::Style style, const QString& message, const QString& informative, const QString& button) {
  auto* alert = new Alert();
  alert->setAlertStyle(style);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->addButtonWithTitle(button);
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace

void PeptideTable_DisplayManager::startWithCompletion(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                                      const std::shared_ptr<Operation>& completion) const {
  if (Expected<void> started = environment().startOperation(services, operation, completion); !started)
    logError(displaysLogCategory, "An operation of the peptide pane could not be started: " + started.error().description());
}

PeptideIsotopeActions::Starter PeptideTable_DisplayManager::operationStarter() const {
  return [this](const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                const std::shared_ptr<Operation>& completion) { startWithCompletion(services, operation, completion); };
}

void PeptideTable_DisplayManager::showWarning(const std::string& message, const std::string& informative) {
  showAlert(nullptr, Alert::Style::warning, QString::fromStdString(message), QString::fromStdString(informative),
            QStringLiteral("OK"));
}

// ---- Peptide and m/z chromatograms

void PeptideTable_DisplayManager::displayPeptideChromatogram() { chooseChromatogramForRow(true); }

void PeptideTable_DisplayManager::displayMZChromatogram() { chooseChromatogramForRow(false); }

void PeptideTable_DisplayManager::chooseChromatogramForRow(bool peptideChromatogram) {
  const std::size_t count = rows_.count();
  if (representedGroup() == nullptr || count == 0) return;
  std::size_t row = count - 1;
  if (clickedRow_ && *clickedRow_ < count) {
    row = *clickedRow_;
    if (rows_.selectionIndexes() != Rows::IndexSet{row}) rows_.setSelectionIndexes({row});
  } else if (!rows_.selectionIndexes().empty()) {
    row = std::min(*rows_.selectionIndexes().begin(), count - 1);
  }
  if (!chromatogramGroupChromatograms().empty()) {
    QPointer<PeptideTable_DisplayManager> self(this);
    showChromatogramSelector(row, [self, peptideChromatogram](Chromatogram* chromatogram) {
      if (self == nullptr) return;
      // The row picked for is the one step 1 selected.
      if (self->rows_.selectionIndexes().empty()) return;
      const std::size_t selected = *self->rows_.selectionIndexes().begin();
      if (peptideChromatogram) self->displayPeptideChromatogramOfRow(selected, chromatogram);
      else self->displayMZChromatogramOfRow(selected, chromatogram);
    });
  } else if (Chromatogram* chromatogram = groupChromatogram()) {
    if (peptideChromatogram) displayPeptideChromatogramOfRow(row, chromatogram);
    else displayMZChromatogramOfRow(row, chromatogram);
  } else {
    const PeptideActionRules::AlertTexts texts =
        unlinkedChromatogramAlert(peptideChromatogram ? PeptideActionRules::ChromatogramAction::peptideChromatogram
                                                      : PeptideActionRules::ChromatogramAction::mzChromatogram);
    showWarning(texts.messageText, texts.informativeText);
  }
}

void PeptideTable_DisplayManager::showChromatogramSelector(std::optional<std::size_t> row,
                                                           std::function<void(Chromatogram*)> chosen) {
  PeptideTable_Display* pane = peptideTableDisplay();
  if (pane == nullptr) return;
  closeChromatogramSelector();
  std::vector<ManagedObjectHandle> chromatograms;
  for (Chromatogram* chromatogram : chromatogramGroupChromatograms()) chromatograms.emplace_back(chromatogram);
  QPointer<PeptideTable_DisplayManager> self(this);
  chromatogramSelector_ = showChromatogramChooserPopover(
      *pane->peptideTable(), row ? static_cast<int>(*row) : -1, chromatogramGroupChromatograms(),
      [self, chromatograms, chosen = std::move(chosen)](int index) {
        if (self == nullptr) return;
        self->closeChromatogramSelector();
        if (index < 0 || static_cast<std::size_t>(index) >= chromatograms.size()) return;
        // A chromatogram deleted while the popover was open is no choice.
        if (auto* chromatogram = chromatograms[static_cast<std::size_t>(index)].as<Chromatogram>()) chosen(chromatogram);
      });
}

void PeptideTable_DisplayManager::closeChromatogramSelector() {
  QPointer<QWidget> popover = chromatogramSelector_;
  chromatogramSelector_ = nullptr;
  if (popover != nullptr) popover->close();
}

void PeptideTable_DisplayManager::chromatogramSelectionForPeptideChromatogram(int index) {
  closeChromatogramSelector();
  const std::vector<Chromatogram*> chromatograms = chromatogramGroupChromatograms();
  if (index < 0 || static_cast<std::size_t>(index) >= chromatograms.size() || rows_.selectionIndexes().empty()) return;
  displayPeptideChromatogramOfRow(*rows_.selectionIndexes().begin(), chromatograms[static_cast<std::size_t>(index)]);
}

void PeptideTable_DisplayManager::chromatogramSelectionForMZChromatogram(int index) {
  closeChromatogramSelector();
  const std::vector<Chromatogram*> chromatograms = chromatogramGroupChromatograms();
  if (index < 0 || static_cast<std::size_t>(index) >= chromatograms.size() || rows_.selectionIndexes().empty()) return;
  displayMZChromatogramOfRow(*rows_.selectionIndexes().begin(), chromatograms[static_cast<std::size_t>(index)]);
}

DisplayPane* PeptideTable_DisplayManager::chromatogramPaneFor(Chromatogram& chromatogram) {
  return ionChromatogramPaneFor(*this, chromatogram);
}

// ---- Retention times

void PeptideTable_DisplayManager::determineRetentionTimesOfSelectedPeptides(Chromatogram* chromatogram,
                                                                            bool consider18OLabel) {
  StoredObject* group = representedGroup();
  if (group == nullptr) return;
  std::vector<ManagedObjectID> peptideIDs;
  for (std::size_t row : rows_.selectionIndexes())
    if (ManagedObject* peptide = rowObject(row)) peptideIDs.push_back(peptide->objectID());
  ManagedObjectContext& context = *group->managedObjectContext();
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
  auto hold = std::make_shared<TerminationHold>(services->delegate(), determinationBeganReason, determinationEndedReason);
  QPointer<PeptideTable_DisplayManager> self(this);
  ManagedObjectHandle shown(group);
  std::weak_ptr<RetentionTimeDeterminationOperation> ran(operation);
  auto completion = std::make_shared<BlockOperation>([self, shown, ran, hold]() mutable {
    const std::shared_ptr<RetentionTimeDeterminationOperation> done = ran.lock();
    if (done != nullptr) {
      if (self != nullptr && self->representedGroup() == shown.get()) {
        self->finishRetentionTimeDetermination(*done, done->numberOfProcessedPeptides());
      } else if (!done->isCancelled()) {
        // The pane went (or shows another group): the times found are kept all the same.
        if (auto* group = shown.as<StoredObject>())
          if (Expected<void> saved = group->managedObjectContext()->save(); !saved)
            logError(displaysLogCategory, "Retention times were determined but not saved: " + saved.error().description());
      }
    }
    hold.reset();
  });
  startWithCompletion(*services, operation, completion);
}

void PeptideTable_DisplayManager::finishRetentionTimeDetermination(const Operation& operation, std::uint64_t processed) {
  QWidget* window = viewIfLoaded();
  std::vector<std::string> errors;
  if (!operation.isCancelled()) {
    if (StoredObject* group = representedGroup()) {
      if (Expected<void> saved = group->managedObjectContext()->save(); !saved) {
        showAlert(window, Alert::Style::warning, QStringLiteral("Error when finishing retention time determination."),
                  storeNotSavedText(saved.error()), QStringLiteral("Ok"));
        return;
      }
    }
    for (const Error& error : operation.errors()) errors.push_back(error.description());
  }
  const PeptideActionRules::AlertTexts texts =
      PeptideActionRules::retentionTimeDeterminationReport(operation.isCancelled(), processed, errors);
  reloadRowsInColumns({retentionTimeColumn});
  showAlert(window, Alert::Style::informational, QString::fromStdString(texts.messageText),
            QString::fromStdString(texts.informativeText), QStringLiteral("Ok"));
}

}  // namespace tessivane
