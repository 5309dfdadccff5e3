/*
 * Carries out two commands on the protein group of a pane: entering its 18O labelling percentage
 * and building a normalization ion group from its peptides. The labelling command opens a sheet
 * and returns at once; the sheet's end handler turns the entry into a degree, stores it and saves
 * the context. The ion group command runs straight through: it inserts the group, makes an ion
 * from each peptide with a usable m/z, adds the ions and then gives them their quantities. It does
 * not save, so the new group stays an unsaved insertion until the context is saved elsewhere.
 */
#include "tessivane/displays/groups/ProteinGroupPeptideActions.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/NormIonGroup.h"
#include "stored/Peptide.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/groups/rules/NormalizationIonRules.h"
#include "tessivane/displays/groups/rules/O18LabellingPercentage.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DataEntryController.h"

namespace tessivane {
namespace {

QString actionText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Without window services the parent is nullptr, and the sheet or alert is begun with no window.
QWidget* sheetWindow(const WindowServices* services) {
  return services != nullptr ? services->mainWindow() : nullptr;
}

void keepDataEntry(const WindowServices* services, DataEntryController* entry) {
  if (services != nullptr) services->setDataEntryWindowController(entry);
}

}  // namespace

// ---- 18O labelling

DataEntryController* ProteinGroupPeptideActions::o18LabellingDialog() {
  ProteinGroup* group = pane_.proteinGroup();
  if (group == nullptr) return nullptr;
  auto* entry = new DataEntryController(std::string(ProteinGroupPeptide_DisplayManager::o18LabellingEntryNib));
  WindowServices* services = pane_.environment().windowServices;
  // Registered with the window services before the sheet begins and cleared in the end handler, so
  // the entry is known there for as long as the sheet is open.
  keepDataEntry(services, entry);
  const double shown = o18PercentageOfDegree(group->o18LabellingDegree());
  entry->setNumber(shown);
  entry->setFieldToolTip(actionText(o18LabellingToolTip));
  // The sheet can outlast the pane. The guarded pointer turns null when the pane is destroyed, and
  // the entry is then dropped without touching this object or the group.
  QPointer<ProteinGroupPeptide_DisplayManager> alive(&pane_);
  entry->beginSheetModalForWindow(sheetWindow(services), [this, alive, entry, shown, services](int response) {
    if (alive != nullptr) o18LabellingDialogEnded(response, entry->dataAsNumber(), shown);
    keepDataEntry(services, nullptr);
  });
  return entry;
}

void ProteinGroupPeptideActions::o18LabellingDialogEnded(int response, std::optional<double> entered,
                                                         double shownPercentage) {
  // The group is read again and not carried over from the opening of the sheet, because the pane
  // may show another group or none by now.
  ProteinGroup* group = pane_.proteinGroup();
  if (response != DataEntryController::okResponse || group == nullptr) return;
  // The percentage first shown goes along, so the rule can compare the entry with it. Its answer
  // has three independent parts: a refusal text, which ends the command before anything is
  // changed, a degree to set, and whether to save.
  const O18DegreeEntry entry = o18DegreeOfEntry(entered, shownPercentage);
  if (!entry.refusal.empty()) {
    showWarning(actionText(entry.refusal), {});
    return;
  }
  if (entry.degree) group->setO18LabellingDegree(*entry.degree);
  ManagedObjectContext* context = group->managedObjectContext();
  if (!entry.save || context == nullptr) return;
  // A failed save only brings up the warning; the degree set above stays in the object.
  if (Expected<void> saved = context->save(); !saved) {
    QString informative = actionText(ProteinGroupPeptide_DisplayManager::o18SaveFailureText);
    if (!saved.error().message().empty())
      informative += QStringLiteral("\nReason: ") + actionText(saved.error().message());
    showWarning(actionText(ProteinGroupPeptide_DisplayManager::o18SaveFailureMessage), informative);
  }
}

void ProteinGroupPeptideActions::showWarning(const QString& message, const QString& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  alert->beginSheetModalForWindow(sheetWindow(pane_.environment().windowServices), {});
}

// ---- Normalisation ion group

NormIonGroup* ProteinGroupPeptideActions::createNormalizationIonGroup() {
  ProteinGroup* group = pane_.proteinGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  const std::vector<Peptide*> peptides = group->peptides();
  // Checked before the insertion, so a protein group without peptides leaves no empty ion group in
  // the context.
  if (peptides.empty()) return nullptr;
  Expected<NormIonGroup*> made = context->insertNewObject<NormIonGroup>("NormIonGroup");
  if (!made) {
    logError(displaysLogCategory, "No normalization ion group could be made: " + made.error().message());
    return nullptr;
  }
  NormIonGroup* ionGroup = *made;
  Chromatogram* chromatogram = group->chromatogram();
  ionGroup->setIonGroupName(group->name());
  ionGroup->setChromatogram(chromatogram);
  // Without a chromatogram the total is left unset rather than 0.
  ionGroup->setNormTotalIonCount(chromatogram != nullptr ? chromatogram->integratedIonCount() : std::nullopt);

  struct Quantified {
    std::shared_ptr<ChromatographicNormIon> ion;
    std::shared_ptr<IonVolume> volume;
  };
  std::vector<Quantified> quantified;
  ChromatographicIonSet ions;
  for (Peptide* peptide : peptides) {
    const std::optional<std::int32_t> charge = peptide->chargeState();
    const std::optional<double> mz =
        normalizationIonMz(peptide->monoisotopicMass(), charge ? std::optional<std::int64_t>(*charge) : std::nullopt);
    // A peptide that gives no m/z is left out of the ion group. The next line dereferences the
    // charge, so it relies on the rule giving no m/z when the charge is missing.
    if (!mz) continue;
    auto ion = std::make_shared<ChromatographicNormIon>(*mz, *charge, peptide->retentionTime());
    if (chromatogram != nullptr) {
      std::shared_ptr<IonVolume> volume = peptide->ionVolumeFor(chromatogram);
      // Set before the ions join the group, whose stored set then carries it.
      ion->setNormQuantity(normalizationIonNormQuantity(volume ? volume->value() : std::nullopt));
      // Filled only when there is a chromatogram. Without one the list stays empty and the last
      // loop does not run, which is what makes dereferencing chromatogram there valid.
      quantified.push_back({ion, std::move(volume)});
    }
    ions.push_back(std::move(ion));
  }
  ionGroup->addIons(ions);
  // An ion keeps its quantities in the group's ion volume groups: it must belong to the group first.
  for (const Quantified& entry : quantified) {
    // An ion whose peptide has no ion volume is still given one, with value 0.0 and type 0. A
    // volume that exists but has no value also counts as 0.0 but keeps its type.
    const double value = entry.volume ? entry.volume->value().value_or(0.0) : 0.0;
    const std::uint64_t type = entry.volume ? entry.volume->typeOfQuantification() : 0;
    // A failure is logged and the loop goes on, so one ion without its quantity does not cost the
    // others theirs.
    if (Expected<void> set = entry.ion->setIonVolumeWithValue(value, type, *chromatogram); !set)
      logError(displaysLogCategory, "A normalization ion lost its quantity: " + set.error().message());
  }
  // Comes last, when all ions have joined the group.
  ionGroup->refreshMembersCount();
  return ionGroup;
}

}  // namespace tessivane
