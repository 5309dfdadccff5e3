/*
 * Keeps the quantity columns of the peptide table in step with the chromatograms a search group is
 * linked to. Linking goes on after the call returns: the join starts an operation, and a second
 * one that depends on it adds the columns on the main queue. By then the pane or the stored
 * objects may be gone, so the blocks capture guarded pointers and handles. Unlinking is done
 * within the call: the chromatograms concerned are noted, the join is unlinked and their columns
 * are removed. Unlinking by threshold also runs from the choice of peptides to the report in one
 * call.
 */
#include "tessivane/displays/groups/DatabaseSearchJoinPeptideLinks.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/identifications/ThresholdUnlinking.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"
#include "tessivane/displays/search/ThresholdUnlinkingAlerts.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

// A null group counts as one without chromatograms, so callers can loop without a check of their
// own.
std::vector<Chromatogram*> chromatogramsOf(const ChromatogramGroup* group) {
  return group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
}

void showInformation(QWidget* window, const QString& message, const QString& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace

// True means that the correlation has started, not that it has succeeded. The error is written
// only when the join gave one and the caller passed a place for it; a missing group or
// chromatogram returns false with error untouched.
bool DatabaseSearchJoinPeptideLinks::linkToChromatogram(Chromatogram* chromatogram, bool deleting,
                                                        bool keepRetentionTimesStatic, Error* error) {
  DatabaseSearchJoin* join = pane_.searchJoin();
  if (join == nullptr || chromatogram == nullptr) return false;
  Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> started =
      join->linkToChromatogram(chromatogram, deleting, keepRetentionTimesStatic);
  if (!started || *started == nullptr) {
    if (!started && error != nullptr) *error = started.error();
    return false;
  }
  // Held weakly so that the block does not keep the correlation alive. If it is already gone when
  // the block runs, the column is still added; only a correlation known to be cancelled prevents
  // that.
  std::weak_ptr<DatabaseSearchDataCorrelation> operation = *started;
  QPointer<DatabaseSearchJoinPeptide_DisplayManager> self(&pane_);
  ManagedObjectHandle linked(chromatogram);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<DatabaseSearchDataCorrelation> finished = operation.lock();
    if (self == nullptr || (finished != nullptr && finished->isCancelled())) return;
    self->addIonTableColumnForChromatogram(linked.as<Chromatogram>());
  });
  // The dependency must be set before the block is queued, or the block could run before the
  // correlation has ended.
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(pane_.environment().mainThreadQueue().addOperation(std::move(columns)),
               "the main queue refuses operations only while the process ends");
  return true;
}

// With deleting, the columns change in three steps: the current ones are removed, the link is
// tried, and a refusal puts them back. Without deleting they stay throughout. The new group's
// columns come in the completion block.
bool DatabaseSearchJoinPeptideLinks::linkToChromatogramGroup(ChromatogramGroup* group, bool deleting,
                                                             bool keepRetentionTimesStatic, Error* error) {
  DatabaseSearchJoin* join = pane_.searchJoin();
  if (join == nullptr) return false;
  // The current columns go at once; their quantities are the link's to delete, so that a refused
  // link loses nothing and gets its columns back.
  const std::vector<Chromatogram*> current = chromatogramsOf(join->chromatogramGroup());
  if (deleting)
    for (Chromatogram* chromatogram : current) pane_.removeColumnsOfChromatogram(chromatogram);
  // Noted as handles before the link is tried, because the restoring loop below runs after the
  // join has worked on its chromatograms.
  std::vector<ManagedObjectHandle> removed(current.begin(), current.end());
  Expected<std::shared_ptr<PeptideQuantification>> started =
      join->linkToChromatogramGroup(group, deleting, keepRetentionTimesStatic);
  if (!started || *started == nullptr) {
    if (!started && error != nullptr) *error = started.error();
    if (deleting)
      for (const ManagedObjectHandle& chromatogram : removed)
        pane_.addIonTableColumnForChromatogram(chromatogram.as<Chromatogram>());
    return false;
  }
  std::weak_ptr<PeptideQuantification> operation = *started;
  QPointer<DatabaseSearchJoinPeptide_DisplayManager> self(&pane_);
  ManagedObjectHandle linked(group);
  auto completion = std::make_shared<BlockOperation>([self, operation, linked] {
    if (self == nullptr) return;
    const std::shared_ptr<PeptideQuantification> finished = operation.lock();
    // Unlike the link to a single chromatogram, an operation that no longer exists counts as
    // cancelled here, since the number of peptides for the report can be read only from the
    // operation itself.
    if (finished == nullptr || finished->isCancelled()) {
      showInformation(self->viewIfLoaded(), QStringLiteral("Peptide quantification cancelled."), {});
      return;
    }
    // The group is asked for its chromatograms when the quantification has ended, so the columns
    // follow its members at that time; a group that is gone adds none.
    for (Chromatogram* chromatogram : chromatogramsOf(linked.as<ChromatogramGroup>()))
      self->addIonTableColumnForChromatogram(chromatogram);
    if (PeptideTable_Display* shown = self->peptideTableDisplay()) shown->updateTables();
    showInformation(self->viewIfLoaded(), QStringLiteral("Peptide Quantification Completed"),
                    QStringLiteral("%1 peptides quantified.").arg(finished->numberOfQuantifiedPeptides()));
  });
  // Dependency first, queue second: otherwise the completion could report before the
  // quantification has finished.
  ignoreResult(completion->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(pane_.environment().mainThreadQueue().addOperation(std::move(completion)),
               "the main queue refuses operations only while the process ends");
  return true;
}

// Gathers the chromatograms with ion volumes and those of the linked group, each once: with A and
// B quantified and B and C in the group, the columns of A, B and C are removed.
void DatabaseSearchJoinPeptideLinks::unlinkFromAllChromatograms() {
  DatabaseSearchJoin* join = pane_.searchJoin();
  if (join == nullptr) return;
  std::vector<Chromatogram*> quantified = join->allIonVolumeChromatograms();
  for (Chromatogram* chromatogram : chromatogramsOf(join->chromatogramGroup()))
    if (std::find(quantified.begin(), quantified.end(), chromatogram) == quantified.end())
      quantified.push_back(chromatogram);
  // Noted before the unlinking, after which the join can no longer be relied on to name them.
  std::vector<ManagedObjectHandle> noted(quantified.begin(), quantified.end());
  if (Expected<void> unlinked = join->unlinkFromAllChromatograms(); !unlinked)
    presentErrorWithMessage(unlinked.error(), std::nullopt);
  // Runs after a failed unlinking too: the error is presented, and the columns go all the same.
  for (const ManagedObjectHandle& chromatogram : noted)
    pane_.removeColumnsOfChromatogram(chromatogram.as<Chromatogram>());
}

void DatabaseSearchJoinPeptideLinks::unlinkFromChromatogram(Chromatogram* chromatogram) {
  DatabaseSearchJoin* join = pane_.searchJoin();
  if (join == nullptr || chromatogram == nullptr) return;
  ManagedObjectHandle noted(chromatogram);
  if (Expected<bool> unlinked = join->unlinkFromChromatogram(chromatogram); !unlinked)
    presentErrorWithMessage(unlinked.error(), std::nullopt);
  pane_.removeColumnsOfChromatogram(noted.as<Chromatogram>());
}

// Affects the members of the linked group alone; chromatograms that were quantified outside it
// keep their columns, in contrast to unlinkFromAllChromatograms.
void DatabaseSearchJoinPeptideLinks::unlinkFromChromatogramGroup() {
  DatabaseSearchJoin* join = pane_.searchJoin();
  if (join == nullptr) return;
  const std::vector<Chromatogram*> members = chromatogramsOf(join->chromatogramGroup());
  std::vector<ManagedObjectHandle> noted(members.begin(), members.end());
  if (Expected<void> unlinked = join->unlinkFromChromatogramGroup(); !unlinked)
    presentErrorWithMessage(unlinked.error(), std::nullopt);
  for (const ManagedObjectHandle& chromatogram : noted)
    pane_.removeColumnsOfChromatogram(chromatogram.as<Chromatogram>());
}

// The order matters: the poor peptides are chosen, unlinked, emptied groups deleted, protein
// quantities calculated anew, and only then is the store saved, so that one save holds the whole
// change.
void DatabaseSearchJoinPeptideLinks::unlinkPeptidesWithThresholdOfType(std::string_view thresholdText,
                                                                       std::string_view type) {
  DatabaseSearchJoin* join = pane_.searchJoin();
  const std::optional<ThresholdType> chosen = thresholdTypeNamed(type);
  if (join == nullptr || !chosen) return;
  QWidget* window = pane_.viewIfLoaded();
  const std::optional<float> threshold = thresholdFromText(thresholdText);
  if (!threshold) {
    tellThresholdIsNoNumber(window, thresholdText);
    return;
  }
  ManagedObjectContext& context = *join->managedObjectContext();
  const std::vector<PeptideIDJoined*> joined = join->peptideIDsJoined();
  // A vector of PeptideIDJoined pointers does not convert to one of PeptideID pointers, so the
  // pointers are copied into a vector of the base type.
  const std::vector<PeptideID*> peptides(joined.begin(), joined.end());
  const std::vector<PeptideID*> poor = peptidesBeyondThreshold(peptides, *threshold, *chosen);
  std::shared_ptr<ProgressManager> progress;
  // The size of the poor selection decides, not that of the whole group; progress stays null when
  // no window is wanted or the context has no process services.
  if (thresholdUnlinkingShowsProgress(poor.size()))
    if (const std::optional<ProcessServices> services = ProcessServices::of(context)) {
      progress = makeProgressWindowManagerOnMainThread(*services);
      progress->setMessageText("Unlinking Peptides\nfrom Fragment Spectra");
      progress->setMaximumIndicatorValue(0);
      progress->showWindow();
    }
  // Taken before the unlinking, so that the same list serves both the unlinking and the search for
  // groups it has emptied.
  const std::vector<IonVolumeGroup*> groups = join->ionVolumeGroups();
  const std::size_t unlinked = unlinkPeptidesFromFragmentSpectra(poor, groups);
  deleteEmptiedIonVolumeGroups(context, groups);
  // Every protein is calculated once for each chromatogram of the linked group, so 3 chromatograms
  // and 200 proteins make 600 calculations. It must follow the unlinking to leave out the removed
  // quantities.
  for (Chromatogram* chromatogram : chromatogramsOf(join->chromatogramGroup()))
    for (ProteinIDJoined* protein : join->proteinIDsJoined()) protein->calculateQuantityForChromatogram(chromatogram);
  if (progress != nullptr) progress->closeWindow();
  // The assigned peptides are counted here, after the unlinking, so the second number is what
  // remains.
  const ThresholdUnlinkingReport report =
      thresholdUnlinkingReport(unlinked, peptidesAssignedToFragmentSpectra(peptides));
  // A failed save is told before the report, so that the user knows the unlinking is not stored yet.
  if (Expected<void> saved = context.save(); !saved) {
    logError(displaysLogCategory,
             "Could not save the store after unlinking peptides from their fragment spectra. Reason: " +
                 saved.error().description());
    tellUnlinkingNotSaved(window, saved.error().description());
  }
  pane_.quantities().reloadRowsInColumns({DatabaseSearchJoinPeptide_DisplayManager::sequenceColumn});
  showInformation(window, QString::fromStdString(report.messageText), QString::fromStdString(report.informativeText));
}

}  // namespace tessivane
