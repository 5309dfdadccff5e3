// ProteinGroupPeptide_DisplayManager - the group's own actions: the 18O labelling degree, a
// normalisation ion group from the peptides, and cutting and copying peptide rows.
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/NormIonGroup.h"
#include "stored/Peptide.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "stored/pasteboard/StoredObjectPayloads.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/groups/rules/NormalizationIonRules.h"
#include "tessivane/displays/groups/rules/O18LabellingPercentage.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {
namespace {

QString actionText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QWidget* sheetWindow(const WindowServices* services) { return services != nullptr ? services->mainWindow() : nullptr; }

void keepDataEntry(const WindowServices* services, DataEntryController* entry) {
  if (services != nullptr) services->setDataEntryWindowController(entry);
}

QByteArray clipboardBytes(const Data& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

}  // namespace

// ---- 18O labelling

DataEntryController* ProteinGroupPeptide_DisplayManager::o18LabellingDialog() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return nullptr;
  auto* entry = new DataEntryController(std::string(o18LabellingEntryNib));
  WindowServices* services = environment().windowServices;
  keepDataEntry(services, entry);
  const double shown = o18PercentageOfDegree(group->o18LabellingDegree());
  entry->setNumber(shown);
  entry->setFieldToolTip(actionText(o18LabellingToolTip));
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  entry->beginSheetModalForWindow(sheetWindow(services), [self, entry, shown, services](int response) {
    if (self != nullptr) self->o18LabellingDialogEnded(response, entry->dataAsNumber(), shown);
    keepDataEntry(services, nullptr);
  });
  return entry;
}

void ProteinGroupPeptide_DisplayManager::o18LabellingDialogEnded(int response, std::optional<double> entered,
                                                                 double shownPercentage) {
  ProteinGroup* group = proteinGroup();
  if (response != DataEntryController::okResponse || group == nullptr) return;
  const O18DegreeEntry entry = o18DegreeOfEntry(entered, shownPercentage);
  if (!entry.refusal.empty()) {
    showWarning(actionText(entry.refusal), {});
    return;
  }
  if (entry.degree) group->setO18LabellingDegree(*entry.degree);
  ManagedObjectContext* context = group->managedObjectContext();
  if (!entry.save || context == nullptr) return;
  if (Expected<void> saved = context->save(); !saved) {
    QString informative = actionText(o18SaveFailureText);
    if (!saved.error().message().empty()) informative += QStringLiteral("\nReason: ") + actionText(saved.error().message());
    showWarning(actionText(o18SaveFailureMessage), informative);
  }
}

void ProteinGroupPeptide_DisplayManager::showWarning(const QString& message, const QString& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  alert->beginSheetModalForWindow(sheetWindow(environment().windowServices), {});
}

// ---- Normalisation ion group

NormIonGroup* ProteinGroupPeptide_DisplayManager::createNormalizationIonGroup() {
  ProteinGroup* group = proteinGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  const std::vector<Peptide*> peptides = group->peptides();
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
    if (!mz) continue;
    auto ion = std::make_shared<ChromatographicNormIon>(*mz, *charge, peptide->retentionTime());
    if (chromatogram != nullptr) {
      std::shared_ptr<IonVolume> volume = peptide->ionVolumeFor(chromatogram);
      // Set before the ions join the group, whose stored set then carries it.
      ion->setNormQuantity(normalizationIonNormQuantity(volume ? volume->value() : std::nullopt));
      quantified.push_back({ion, std::move(volume)});
    }
    ions.push_back(std::move(ion));
  }
  ionGroup->addIons(ions);
  // An ion keeps its quantities in the group's ion volume groups: it must belong to the group first.
  for (const Quantified& entry : quantified) {
    const double value = entry.volume ? entry.volume->value().value_or(0.0) : 0.0;
    const std::uint64_t type = entry.volume ? entry.volume->typeOfQuantification() : 0;
    if (Expected<void> set = entry.ion->setIonVolumeWithValue(value, type, *chromatogram); !set)
      logError(displaysLogCategory, "A normalization ion lost its quantity: " + set.error().message());
  }
  ionGroup->refreshMembersCount();
  return ionGroup;
}

// ---- Rows

std::vector<Peptide*> ProteinGroupPeptide_DisplayManager::peptidesAt(const std::set<std::size_t>& indexes) const {
  std::vector<Peptide*> peptides;
  for (std::size_t index : indexes)
    if (Peptide* peptide = peptideAtRow(index)) peptides.push_back(peptide);
  return peptides;
}

void ProteinGroupPeptide_DisplayManager::removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes) {
  ProteinGroup* group = proteinGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  const std::vector<Peptide*> peptides = peptidesAt(indexes);
  if (context == nullptr || peptides.empty()) return;
  group->willChangeValueForKey(ProteinGroup::Keys::numberOfPeptides);
  for (Peptide* peptide : peptides)
    ignoreResult(context->deleteObject(peptide), "a peptide of the group's own context is always deletable");
  group->setRequiresMembersCount(true);
  group->didChangeValueForKey(ProteinGroup::Keys::numberOfPeptides);
  ignoreResult(context->processPendingChanges(), "pending deletions of peptides break no delete rule");
  readRows();
}

void ProteinGroupPeptide_DisplayManager::copyObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes) {
  const std::vector<Peptide*> peptides = peptidesAt(indexes);
  if (peptides.empty()) return;
  std::vector<PasteboardItems::PromisedItem> items;
  for (const Peptide* peptide : peptides) {
    PasteboardItems::PromisedItem item;
    for (std::string_view type : StoredObjectPayloads::writableTypes(Peptide::entityName, PasteboardKind::general)) {
      const std::optional<Data> data = StoredObjectPayloads::propertyList(*peptide, type);
      if (!data) continue;
      const QByteArray bytes = clipboardBytes(*data);
      item.emplace_back(pasteboardType(type), [bytes] { return bytes; });
    }
    if (!item.empty()) items.push_back(std::move(item));
  }
  if (items.empty()) return;
  QGuiApplication::clipboard()->setMimeData(PasteboardItems::promisedMimeData(std::move(items)).release());
}

}  // namespace tessivane
