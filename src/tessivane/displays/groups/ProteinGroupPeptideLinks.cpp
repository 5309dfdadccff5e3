// ProteinGroupPeptide_DisplayManager - a peptide's peptide and m/z chromatograms, the group's
// quantities removed, its determined retention times reset and determined anew, and the group
// linked to and unlinked from chromatograms with the quantity columns following.
#include <QtCore/QPointer>

#include <memory>
#include <string>
#include <vector>

#include "foundations/ErrorSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/Peptide.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/ContainerIonVolumes.h"
#include "stored/identifications/PeptideQuantification.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/common/PaneErrorAlert.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"

namespace tessivane {
namespace {

std::vector<ManagedObjectHandle> handlesOf(const std::vector<Chromatogram*>& chromatograms) {
  return {chromatograms.begin(), chromatograms.end()};
}

}  // namespace

std::vector<Chromatogram*> ProteinGroupPeptide_DisplayManager::chromatogramGroupChromatograms() const {
  ProteinGroup* group = proteinGroup();
  ChromatogramGroup* chromatograms = group != nullptr ? group->chromatogramGroup() : nullptr;
  return chromatograms != nullptr ? chromatograms->chromatograms() : std::vector<Chromatogram*>{};
}

Chromatogram* ProteinGroupPeptide_DisplayManager::groupChromatogram() const {
  ProteinGroup* group = proteinGroup();
  return group != nullptr ? group->chromatogram() : nullptr;
}

void ProteinGroupPeptide_DisplayManager::presentError(const Error& error) {
  presentPaneError(error, viewIfLoaded());
}

// ---- Peptide and m/z chromatograms

void ProteinGroupPeptide_DisplayManager::displayPeptideChromatogramForPeptide(Peptide* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr || chromatogram == nullptr) return;
  const std::int64_t charge = peptide->chargeState().value_or(0);
  if (charge <= 0) {
    const auto texts = GroupPeptideActionRules::missingChargeAlert(peptide->sequence().value_or(""));
    PeptideTable_DisplayManager::showWarning(texts.messageText, texts.informativeText);
    return;
  }
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(*this, *chromatogram)))
    pane->displayPeptideChromatogramWithChromatogram(chromatogram, peptide->monoisotopicMass(), charge,
                                                     peptide->o18LabellingDegree(), std::nullopt, nullptr);
}

void ProteinGroupPeptide_DisplayManager::displayMZChromatogramForPeptide(Peptide* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (chromatogram == nullptr) {
    const auto texts = GroupPeptideActionRules::missingChromatogramAlert();
    PeptideTable_DisplayManager::showWarning(texts.messageText, texts.informativeText);
    return;
  }
  const double mz = peptide->mzValue();
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  const std::optional<Interval> peak = mz > 0.0 && model != nullptr ? model->peakExtensionWithMaximumAtX(mz, GroupPeptideActionRules::mzChromatogramPeakThreshold)
                                                                    : std::nullopt;
  if (!peak) {
    // A peptide's m/z follows from its charge state: without one there is none.
    PeptideTable_DisplayManager::showWarning(
        "The chromatogram could not be generated.",
        mz > 0.0 ? std::string("The chromatogram has no model of its m/z peaks.")
                 : "The peptide " + peptide->sequence().value_or("") + " needs to have a charge state assigned");
    return;
  }
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(*this, *chromatogram)))
    pane->displayMZChromatogramWithChromatogram(chromatogram, peak->location, peak->location + peak->length, std::nullopt,
                                                nullptr);
}

// ---- Quantities and retention times

void ProteinGroupPeptide_DisplayManager::removeQuantifications() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  deleteIonVolumeGroups(*group->managedObjectContext(), group->ionVolumeGroups());
  reloadRowsInColumns({});
}

void ProteinGroupPeptide_DisplayManager::resetDeterminedRetentionTimesAndMZ() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  deleteIonVolumeGroups(*group->managedObjectContext(), group->ionVolumeGroups());
  for (Peptide* peptide : group->peptides()) peptide->setElutionTimeMeasured(0.0);
  reloadRowsInColumns({retentionTimeColumn, "mz"});
}

void ProteinGroupPeptide_DisplayManager::deNovoRetentionTimeDeterminationOfSelectedPeptides() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  if (!GroupPeptideActionRules::asksAbout18OLabel(group->o18LabellingDegree())) {
    chromatograms().determineRetentionTimesOfSelectedPeptides(group->chromatogram(), false);
    return;
  }
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::critical);
  alert->setMessageText(QString::fromUtf8(GroupPeptideActionRules::o18QuestionMessage.data(),
                                          static_cast<qsizetype>(GroupPeptideActionRules::o18QuestionMessage.size())));
  alert->setInformativeText(QString::fromUtf8(GroupPeptideActionRules::o18QuestionInformative.data(),
                                              static_cast<qsizetype>(GroupPeptideActionRules::o18QuestionInformative.size())));
  alert->addButtonWithTitle(QStringLiteral("Yes"));
  alert->addButtonWithTitle(QStringLiteral("No"));
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle asked(group);
  alert->beginSheetModalForWindow(viewIfLoaded(), [self, asked](int response) {
    auto* shown = asked.as<ProteinGroup>();
    if (self == nullptr || shown == nullptr || self->proteinGroup() != shown) return;
    self->chromatograms().determineRetentionTimesOfSelectedPeptides(shown->chromatogram(), response == Alert::firstButtonReturn);
  });
}

// ---- Links

// A caller that takes the error tells the user itself (a drop on a chromatogram group pane does, on
// its window); otherwise the pane does.
void ProteinGroupPeptide_DisplayManager::tellLinkFailure(const Error& failure, Error* error) {
  if (error != nullptr)
    *error = failure;
  else
    presentError(failure);
}

Expected<bool> ProteinGroupPeptide_DisplayManager::linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities,
                                            bool keepRetentionTimesStatic) {
  return linkAnswer([&](Error* error) {
    return linkToChromatogram(chromatogram, deletingCurrentQuantities, keepRetentionTimesStatic, error);
  });
}

bool ProteinGroupPeptide_DisplayManager::linkToChromatogram(Chromatogram* chromatogram, bool deleting,
                                                           bool keepRetentionTimesStatic, Error* error) {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr || chromatogram == nullptr) return false;
  Expected<std::shared_ptr<PeptideQuantification>> started =
      group->linkToChromatogram(chromatogram, deleting, keepRetentionTimesStatic);
  if (!started || *started == nullptr) {
    if (!started) tellLinkFailure(started.error(), error);
    return false;
  }
  std::weak_ptr<PeptideQuantification> operation = *started;
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle linked(chromatogram);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<PeptideQuantification> finished = operation.lock();
    if (self == nullptr || (finished != nullptr && finished->isCancelled())) return;
    // Fetched again: the chromatogram may have gone while the group was quantified.
    self->addIonTableColumnForChromatogram(linked.as<Chromatogram>());
    if (ProteinGroupPeptide_Display* pane = self->peptideDisplay()) pane->updateTables();
  });
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(environment().mainThreadQueue().addOperation(std::move(columns)), "the main queue refuses operations only while the process ends");
  return true;
}

bool ProteinGroupPeptide_DisplayManager::linkToChromatogramGroup(ChromatogramGroup* chromatograms, bool deleting,
                                                                bool keepRetentionTimesStatic, Error* error) {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return false;
  Expected<std::shared_ptr<PeptideQuantification>> started =
      group->linkToChromatogramGroup(chromatograms, deleting, keepRetentionTimesStatic);
  if (!started || *started == nullptr) {
    if (!started) tellLinkFailure(started.error(), error);
    return false;
  }
  std::weak_ptr<PeptideQuantification> operation = *started;
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle linked(chromatograms);
  auto columns = std::make_shared<BlockOperation>([self, operation, linked] {
    const std::shared_ptr<PeptideQuantification> finished = operation.lock();
    auto* members = linked.as<ChromatogramGroup>();
    if (self == nullptr || members == nullptr || (finished != nullptr && finished->isCancelled())) return;
    for (Chromatogram* chromatogram : members->chromatograms()) self->addIonTableColumnForChromatogram(chromatogram);
    if (ProteinGroupPeptide_Display* pane = self->peptideDisplay()) pane->updateTables();
  });
  ignoreResult(columns->addDependency(*started), "a new operation takes dependencies");
  ignoreResult(environment().mainThreadQueue().addOperation(std::move(columns)), "the main queue refuses operations only while the process ends");
  return true;
}

void ProteinGroupPeptide_DisplayManager::unlinkFromChromatogram() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  const std::vector<ManagedObjectHandle> noted = handlesOf(group->allIonVolumeChromatograms());
  if (Expected<void> unlinked = group->unlinkFromAllChromatograms(); !unlinked) presentError(unlinked.error());
  for (const ManagedObjectHandle& chromatogram : noted) removeColumnsOfChromatogram(chromatogram.as<Chromatogram>());
  if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
  if (Expected<void> saved = group->managedObjectContext()->save(); !saved) presentError(saved.error());
}

void ProteinGroupPeptide_DisplayManager::unlinkFromChromatogramGroup() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr || group->chromatogramGroup() == nullptr) return;
  const std::vector<ManagedObjectHandle> noted = handlesOf(group->chromatogramGroup()->chromatograms());
  if (Expected<void> unlinked = group->unlinkFromChromatogramGroup(); !unlinked) presentError(unlinked.error());
  // The quantities the group keeps in its own chromatogram stay; only the columns go.
  for (const ManagedObjectHandle& chromatogram : noted) removeColumnsOfChromatogram(chromatogram.as<Chromatogram>());
  group->setChromatogramGroup(nullptr);
  ManagedObjectContext& context = *group->managedObjectContext();
  if (Expected<void> processed = context.processPendingChanges(); !processed) presentError(processed.error());
  if (Expected<void> saved = context.save(); !saved) presentError(saved.error());
}

}  // namespace tessivane
