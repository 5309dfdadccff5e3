// DatabaseSearchPeptide_DisplayManager - where and when the result's peptides elute: the reset of
// determined retention times, their determination anew in the background, and a peptide's
// peptide chromatogram or m/z chromatogram in the linked chromatogram pane (the chromatogram picked
// in a popover when the result is linked to a chromatogram group).
#include <QtWidgets/QHeaderView>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/TerminationHold.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/peptides/RetentionTimeDeterminationOperation.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/identifications/ContainerIonVolumes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/ChromatogramChooserPopover.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/ProcessHooks.h"

namespace tessivane {
namespace {

constexpr std::string_view determinationBeganReason = "Determination of retention times";
constexpr std::string_view determinationEndedReason = "Retention time determination completed";
constexpr const char* peptideChromatogramNotGenerated = "The peptide chromatogram could not be generated.";
constexpr const char* chromatogramNotGenerated = "The chromatogram could not be generated.";

DatabaseSearchPeptide_DisplayManager::OperationStarter& installedStarter() {
  static DatabaseSearchPeptide_DisplayManager::OperationStarter starter;
  static const ProcessHookRegistration hook("DatabaseSearchPeptide_DisplayManager::setOperationStarter", [] { return static_cast<bool>(starter); });
  return starter;
}

void showWarning(const QString& message, const QString& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(nullptr, nullptr);
}

QString storeNotSavedText(const Error& error) {
  QString text = QStringLiteral("The store could not be saved.");
  if (!error.description().empty()) text += QStringLiteral(" Reason: %1").arg(QString::fromStdString(error.description()));
  return text;
}

}  // namespace

void DatabaseSearchPeptide_DisplayManager::setOperationStarter(OperationStarter starter) {
  installedStarter() = std::move(starter);
}

void DatabaseSearchPeptide_DisplayManager::startWithCompletion(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                         const std::shared_ptr<Operation>& completion) {
  if (Expected<void> depends = completion->addDependency(operation); !depends) {
    logError(displaysLogCategory, "An operation of the peptide pane could not be started: " + depends.error().description());
    return;
  }
  if (installedStarter()) {
    installedStarter()(operation, completion);
    return;
  }
  if (Expected<void> added = MainQueue::shared().addOperation(completion); !added) {
    logError(displaysLogCategory, "An operation of the peptide pane could not be started: " + added.error().description());
    return;
  }
  if (Expected<void> added = services.defaultQueue().addOperation(operation); !added) {
    logError(displaysLogCategory, "An operation of the peptide pane could not be started: " + added.error().description());
    operation->cancel();
  }
}

// ---- Retention times

void DatabaseSearchPeptide_DisplayManager::resetDeterminedRetentionTimesAndMZ() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  deleteIonVolumeGroups(*result->managedObjectContext(), result->ionVolumeGroups());
  for (PeptideID* peptide : result->peptideID()) {
    peptide->setElutionTimeMeasured(0.0);
    peptide->setMzMeasured(0.0);
  }
  std::vector<std::size_t> all(rows_.count());
  for (std::size_t row = 0; row < all.size(); ++row) all[row] = row;
  reloadRowsInColumns(all, {retentionTimeColumn, mzColumn});
}

void DatabaseSearchPeptide_DisplayManager::reloadRowsInColumns(const std::vector<std::size_t>& rows,
                                                              std::vector<std::string_view> columns) {
  beginRedraw();
  DatabaseSearchPeptide_Display* pane = peptideDisplay();
  if (pane == nullptr || rows.empty()) return;
  ArrayControllerModel* model = pane->tableModel();
  std::vector<int> indexes = pane->indexSetOfColumnsWithQuantityValues();
  for (std::string_view column : columns)
    if (const int index = model->columnIndex(column); index >= 0) indexes.push_back(index);
  // A reload of the whole column is as cheap as one of its rows and never misses a row that moved.
  for (int index : indexes) model->reloadColumn(index);
}

void DatabaseSearchPeptide_DisplayManager::deNovoRetentionTimeDeterminationOfSelectedPeptides() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  const std::vector<std::size_t> selectedRows(rows_.selectionIndexes().begin(), rows_.selectionIndexes().end());
  ManagedObjectContext& context = *result->managedObjectContext();
  if (Expected<void> saved = context.save(); !saved) {
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::critical);
    alert->setMessageText(QStringLiteral("Retention time determination could not be initiated."));
    alert->setInformativeText(storeNotSavedText(saved.error()));
    alert->addButtonWithTitle(QStringLiteral("Ok"));
    alert->beginSheetModalForWindow(nullptr, nullptr);
    return;
  }
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) {
    logError(displaysLogCategory, "Retention times cannot be determined: the program's services are not available.");
    return;
  }
  std::vector<ManagedObjectID> peptideIDs;
  for (std::size_t row : selectedRows)
    if (PeptideID* peptide = peptideAtRow(row)) peptideIDs.push_back(peptide->objectID());
  auto operation = std::make_shared<RetentionTimeDeterminationOperation>(*services);
  if (Chromatogram* chromatogram = result->chromatogram()) operation->setChromatogramID(chromatogram->objectID());
  operation->setPeptideIDs(std::move(peptideIDs));
  std::shared_ptr<ProgressManager> progress = makeProgressWindowManagerOnMainThread(*services);
  progress->setMessageText(std::string(retentionTimeProgressMessage));
  operation->setProgressManager(progress);
  auto hold = std::make_shared<TerminationHold>(services->delegate(), determinationBeganReason, determinationEndedReason);
  QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
  std::weak_ptr<RetentionTimeDeterminationOperation> ran(operation);
  auto completion = std::make_shared<BlockOperation>([self, ran, selectedRows, hold]() mutable {
    const std::shared_ptr<RetentionTimeDeterminationOperation> done = ran.lock();
    if (self != nullptr && done != nullptr)
      self->finishRetentionTimeDetermination(*done, done->numberOfProcessedPeptides(), selectedRows);
    hold.reset();
  });
  startWithCompletion(*services, operation, completion);
}

void DatabaseSearchPeptide_DisplayManager::finishRetentionTimeDetermination(const Operation& operation,
                                                                           std::uint64_t processed,
                                                                           const std::vector<std::size_t>& rows) {
  QWidget* window = viewIfLoaded();
  std::vector<std::string> errors;
  if (!operation.isCancelled()) {
    DatabaseSearchResult* result = searchResult();
    if (result != nullptr) {
      if (Expected<void> saved = result->managedObjectContext()->save(); !saved) {
        auto* alert = new Alert();
        alert->setAlertStyle(Alert::Style::warning);
        alert->setMessageText(QStringLiteral("Error when finishing retention time determination."));
        alert->setInformativeText(storeNotSavedText(saved.error()));
        alert->addButtonWithTitle(QStringLiteral("Ok"));
        alert->beginSheetModalForWindow(window, nullptr);
        return;
      }
    }
    for (const Error& error : operation.errors()) errors.push_back(error.description());
  }
  const PeptideActionRules::AlertTexts texts =
      PeptideActionRules::retentionTimeDeterminationReport(operation.isCancelled(), processed, errors);
  reloadRowsInColumns(rows, {retentionTimeColumn});
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(texts.messageText));
  if (!texts.informativeText.empty()) alert->setInformativeText(QString::fromStdString(texts.informativeText));
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// ---- Peptide and m/z chromatograms

std::optional<std::size_t> DatabaseSearchPeptide_DisplayManager::rowForChromatogramAction() {
  const std::size_t count = rows_.count();
  if (count == 0) return std::nullopt;
  if (clickedRow_ && *clickedRow_ < count) {
    if (rows_.selectionIndexes() != Rows::IndexSet{*clickedRow_}) rows_.setSelectionIndexes({*clickedRow_});
    return clickedRow_;
  }
  if (!rows_.selectionIndexes().empty()) return std::min(*rows_.selectionIndexes().begin(), count - 1);
  return count - 1;
}

void DatabaseSearchPeptide_DisplayManager::displayPeptideChromatogram() {
  DatabaseSearchResult* result = searchResult();
  const std::optional<std::size_t> row = rowForChromatogramAction();
  if (result == nullptr || !row) return;
  if (result->chromatogramGroup() != nullptr && !result->chromatogramGroup()->chromatograms().empty()) {
    showChromatogramSelector(*row, true);
  } else if (Chromatogram* chromatogram = result->chromatogram()) {
    displayPeptideChromatogramForPeptide(peptideAtRow(*row), chromatogram);
  } else {
    showWarning(QString::fromUtf8(peptideChromatogramNotGenerated),
                QStringLiteral("The database search result must first be linked to a chromatogram"));
  }
}

void DatabaseSearchPeptide_DisplayManager::displayMZChromatogram() {
  DatabaseSearchResult* result = searchResult();
  const std::optional<std::size_t> row = rowForChromatogramAction();
  if (result == nullptr || !row) return;
  if (result->chromatogramGroup() != nullptr && !result->chromatogramGroup()->chromatograms().empty()) {
    showChromatogramSelector(*row, false);
  } else if (Chromatogram* chromatogram = result->chromatogram()) {
    displayMZChromatogramForPeptide(peptideAtRow(*row), chromatogram);
  } else {
    showWarning(QString::fromUtf8(chromatogramNotGenerated),
                QStringLiteral("The database search result must first be linked to a chromatogram"));
  }
}

void DatabaseSearchPeptide_DisplayManager::showChromatogramSelector(std::size_t row, bool peptideChromatogram) {
  DatabaseSearchPeptide_Display* pane = peptideDisplay();
  DatabaseSearchResult* result = searchResult();
  if (pane == nullptr || result == nullptr || result->chromatogramGroup() == nullptr) return;
  closeChromatogramSelector();
  QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
  chromatogramSelector_ = showChromatogramChooserPopover(
      *pane->peptideIDTable(), static_cast<int>(row), result->chromatogramGroup()->chromatograms(),
      [self, peptideChromatogram](int index) {
        if (self == nullptr) return;
        if (peptideChromatogram) self->chromatogramSelectionForPeptideChromatogram(index);
        else self->chromatogramSelectionForMZChromatogram(index);
      });
}

void DatabaseSearchPeptide_DisplayManager::closeChromatogramSelector() {
  QPointer<QWidget> popover = chromatogramSelector_;
  chromatogramSelector_ = nullptr;
  if (popover != nullptr) popover->close();
}

void DatabaseSearchPeptide_DisplayManager::chromatogramSelectionForPeptideChromatogram(int index) {
  closeChromatogramSelector();
  DatabaseSearchResult* result = searchResult();
  if (index < 0 || result == nullptr || result->chromatogramGroup() == nullptr) return;
  const std::vector<Chromatogram*> chromatograms = result->chromatogramGroup()->chromatograms();
  if (static_cast<std::size_t>(index) >= chromatograms.size() || rows_.selectionIndexes().empty()) return;
  displayPeptideChromatogramForPeptide(peptideAtRow(*rows_.selectionIndexes().begin()), chromatograms[static_cast<std::size_t>(index)]);
}

void DatabaseSearchPeptide_DisplayManager::chromatogramSelectionForMZChromatogram(int index) {
  closeChromatogramSelector();
  DatabaseSearchResult* result = searchResult();
  if (index < 0 || result == nullptr || result->chromatogramGroup() == nullptr) return;
  const std::vector<Chromatogram*> chromatograms = result->chromatogramGroup()->chromatograms();
  if (static_cast<std::size_t>(index) >= chromatograms.size() || rows_.selectionIndexes().empty()) return;
  displayMZChromatogramForPeptide(peptideAtRow(*rows_.selectionIndexes().begin()), chromatograms[static_cast<std::size_t>(index)]);
}

DisplayPane* DatabaseSearchPeptide_DisplayManager::chromatogramPaneFor(Chromatogram& chromatogram) {
  ManagedObjectHandle run(&chromatogram);
  return LinkedPaneLocator::locate(
             *this, LinkKind::IonChromatogram, paneIsExactly<ChromSpectrum_Display>,
             [run]() -> std::shared_ptr<DisplayPane_DisplayManager> {
               auto* shown = run.as<Chromatogram>();
               ChromatogramSpectrum* placeholder = shown != nullptr ? nullChromatogram(*shown) : nullptr;
               if (placeholder == nullptr) return nullptr;
               return makeManager<Spectrum_DisplayManager>(std::string(Spectrum_DisplayManager::chromSpectrumViewNib), placeholder);
             },
             LinkedPaneLocator::Placement::secondColumnOfFirstRow)
      .pane;
}

void DatabaseSearchPeptide_DisplayManager::displayPeptideChromatogramForPeptide(PeptideID* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (peptide->charge().value_or(0) == 0) {
    showWarning(QString::fromUtf8(peptideChromatogramNotGenerated),
                QStringLiteral("The peptide %1 needs to have a charge state assigned")
                    .arg(QString::fromStdString(peptide->sequence().value_or(std::string()))));
    return;
  }
  if (chromatogram == nullptr) {
    showWarning(QString::fromUtf8(peptideChromatogramNotGenerated),
                QStringLiteral("The peptides must first be linked to a chromatogram"));
    return;
  }
  const std::optional<double> mz = peptide->mz();
  if (!mz) {
    showWarning(QString::fromUtf8(peptideChromatogramNotGenerated),
                QStringLiteral("The peptide %1 has no m/z value.").arg(QString::fromStdString(peptide->sequence().value_or(std::string()))));
    return;
  }
  const std::int64_t charge = *peptide->charge();
  const double mass = PeptideActionRules::peptideMass(*mz, charge);
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(chromatogramPaneFor(*chromatogram)))
    pane->displayPeptideChromatogramWithChromatogram(chromatogram, mass, charge, 0.0, std::nullopt, nullptr);
}

void DatabaseSearchPeptide_DisplayManager::displayMZChromatogramForPeptide(PeptideID* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (chromatogram == nullptr) {
    showWarning(QString::fromUtf8(peptideChromatogramNotGenerated),
                QStringLiteral("The peptides must first be linked to a chromatogram"));
    return;
  }
  const std::optional<double> mz = peptide->mz();
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  const std::optional<Interval> peak = mz && model != nullptr ? model->peakExtensionWithMaximumAtX(*mz, 0.2) : std::nullopt;
  if (!peak) {
    showWarning(QString::fromUtf8(chromatogramNotGenerated),
                mz ? QStringLiteral("The chromatogram has no model of its m/z peaks.")
                   : QStringLiteral("The peptide %1 has no m/z value.").arg(QString::fromStdString(peptide->sequence().value_or(std::string()))));
    return;
  }
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(chromatogramPaneFor(*chromatogram)))
    pane->displayMZChromatogramWithChromatogram(chromatogram, peak->location, peak->location + peak->length, std::nullopt, nullptr);
}

}  // namespace tessivane
