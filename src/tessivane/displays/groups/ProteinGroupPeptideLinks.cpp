/*
 * Links a protein group to chromatograms, or unlinks it, and keeps the pane's quantity columns in
 * step. Linking starts a quantification and queues a second operation on the main queue that
 * depends on it and adds the columns once it ends. The pane and the stored objects may go in the
 * meantime, so that operation holds them through guarded handles and looks them up when it runs.
 * Unlinking does its work at once: it notes the chromatograms, unlinks, removes their columns and
 * saves.
 */
#include "tessivane/displays/groups/ProteinGroupPeptideLinks.h"

#include <QtCore/QPointer>

#include <memory>
#include <string>
#include <vector>

#include "foundations/ErrorSupport.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/Peptide.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/PeptideQuantification.h"
#include "tessivane/displays/common/PaneErrorAlert.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

// Builds one handle per chromatogram, in the same order, so that the list outlives changes to the
// relationship it was read from.
std::vector<ManagedObjectHandle> handlesOf(const std::vector<Chromatogram*>& chromatograms) {
  return {chromatograms.begin(), chromatograms.end()};
}

}  // namespace

// A caller that takes the error tells the user itself (a drop on a chromatogram group pane does, on
// its window); otherwise the pane does.
void ProteinGroupPeptideLinks::tellLinkFailure(const Error& failure, Error* error) {
  if (error != nullptr)
    *error = failure;
  else
    presentError(failure);
}

bool ProteinGroupPeptideLinks::linkToChromatogram(Chromatogram* chromatogram, bool deleting,
                                                  bool keepRetentionTimesStatic, Error* error) {
  ProteinGroup* group = pane_.proteinGroup();
  if (group == nullptr || chromatogram == nullptr) return false;
  Expected<std::shared_ptr<PeptideQuantification>> started =
      group->linkToChromatogram(chromatogram, deleting, keepRetentionTimesStatic);
  // Two outcomes answer false: an error, which is told, and a success without an operation, which
  // is silent because there is no error to tell.
  if (!started || *started == nullptr) {
    if (!started) tellLinkFailure(started.error(), error);
    return false;
  }
  // The block holds the quantification weakly and so does not keep it alive itself. If it is
  // already gone when the block runs, it counts as not cancelled and the column is added.
  std::weak_ptr<PeptideQuantification> operation = *started;
  QPointer<ProteinGroupPeptide_DisplayManager> self(&pane_);
  ManagedObjectHandle linked(chromatogram);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<PeptideQuantification> finished = operation.lock();
    if (self == nullptr || (finished != nullptr && finished->isCancelled())) return;
    // Fetched again: the chromatogram may have gone while the group was quantified.
    self->addIonTableColumnForChromatogram(linked.as<Chromatogram>());
    if (ProteinGroupPeptide_Display* pane = self->peptideDisplay()) pane->updateTables();
  });
  // The dependency has to be in place before the operation is queued; otherwise the block could
  // run before the quantities exist.
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(pane_.environment().mainThreadQueue().addOperation(std::move(columns)),
               "the main queue refuses operations only while the process ends");
  return true;
}

bool ProteinGroupPeptideLinks::linkToChromatogramGroup(ChromatogramGroup* chromatograms, bool deleting,
                                                       bool keepRetentionTimesStatic, Error* error) {
  ProteinGroup* group = pane_.proteinGroup();
  if (group == nullptr) return false;
  Expected<std::shared_ptr<PeptideQuantification>> started =
      group->linkToChromatogramGroup(chromatograms, deleting, keepRetentionTimesStatic);
  // As for a single chromatogram, only an error is told; a missing operation just answers false.
  if (!started || *started == nullptr) {
    if (!started) tellLinkFailure(started.error(), error);
    return false;
  }
  std::weak_ptr<PeptideQuantification> operation = *started;
  QPointer<ProteinGroupPeptide_DisplayManager> self(&pane_);
  ManagedObjectHandle linked(chromatograms);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<PeptideQuantification> finished = operation.lock();
    // The members are read when the quantification has ended, not when it was started, so the
    // columns follow the group as it is then. A group that has gone adds none.
    auto* members = linked.as<ChromatogramGroup>();
    if (self == nullptr || members == nullptr || (finished != nullptr && finished->isCancelled())) return;
    for (Chromatogram* chromatogram : members->chromatograms()) self->addIonTableColumnForChromatogram(chromatogram);
    // The tables are updated once after the loop, not once per column.
    if (ProteinGroupPeptide_Display* pane = self->peptideDisplay()) pane->updateTables();
  });
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(pane_.environment().mainThreadQueue().addOperation(std::move(columns)),
               "the main queue refuses operations only while the process ends");
  return true;
}

void ProteinGroupPeptideLinks::unlinkFromChromatogram() {
  ProteinGroup* group = pane_.proteinGroup();
  if (group == nullptr) return;
  // Noted before the unlinking, since afterwards the group may no longer name the chromatograms
  // whose columns have to go.
  const std::vector<ManagedObjectHandle> noted = handlesOf(group->allIonVolumeChromatograms());
  if (Expected<void> unlinked = group->unlinkFromAllChromatograms(); !unlinked) presentError(unlinked.error());
  for (const ManagedObjectHandle& chromatogram : noted)
    pane_.removeColumnsOfChromatogram(chromatogram.as<Chromatogram>());
  if (DisplayPane* pane = pane_.viewIfLoaded()) pane->displayTitleOfContent();
  // A failed unlinking is presented but does not stop the method: the columns still go and the
  // save is still tried, so the user can see two errors.
  if (Expected<void> saved = group->managedObjectContext()->save(); !saved) presentError(saved.error());
}

void ProteinGroupPeptideLinks::unlinkFromChromatogramGroup() {
  ProteinGroup* group = pane_.proteinGroup();
  if (group == nullptr || group->chromatogramGroup() == nullptr) return;
  // Read while the chromatogram group is still set; the relationship is cleared further down.
  const std::vector<ManagedObjectHandle> noted = handlesOf(group->chromatogramGroup()->chromatograms());
  if (Expected<void> unlinked = group->unlinkFromChromatogramGroup(); !unlinked) presentError(unlinked.error());
  // The quantities the group keeps in its own chromatogram stay; only the columns go.
  for (const ManagedObjectHandle& chromatogram : noted)
    pane_.removeColumnsOfChromatogram(chromatogram.as<Chromatogram>());
  // The columns are removed first, then the relationship is cleared, and the pending changes are
  // processed before the save so that the save includes the cleared relationship.
  group->setChromatogramGroup(nullptr);
  ManagedObjectContext& context = *group->managedObjectContext();
  if (Expected<void> processed = context.processPendingChanges(); !processed) presentError(processed.error());
  if (Expected<void> saved = context.save(); !saved) presentError(saved.error());
}

void ProteinGroupPeptideLinks::presentError(const Error& error) {
  presentPaneError(error, pane_.viewIfLoaded());
}

}  // namespace tessivane
