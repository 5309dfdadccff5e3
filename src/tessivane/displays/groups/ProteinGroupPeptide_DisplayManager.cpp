#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"

#include <algorithm>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/FormattedPeptideSequence.h"
#include "stored/identifications/ProcessResidueLibrary.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/rules/GroupPasteRules.h"
#include "tessivane/displays/groups/rules/GroupPeptideTitles.h"
#include "tessivane/displays/groups/rules/GroupQuantityCellStyle.h"
#include "tessivane/displays/groups/rules/SequenceEditRowStep.h"
#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

QString peptideText(const std::string& text) { return QString::fromStdString(text); }

NumberFormatter peptideNumberFormatter(int fractionDigits) {
  NumberFormatter formatter;
  formatter.setMaximumFractionDigits(fractionDigits);
  return formatter;
}

std::string proteinNameOf(const Peptide& peptide) {
  const Protein* protein = peptide.protein();
  return protein != nullptr ? protein->name().value_or("") : std::string();
}

}  // namespace

ProteinGroupPeptide_DisplayManager::ProteinGroupPeptide_DisplayManager(ProteinGroup* group)
    : ProteinGroupPeptide_DisplayManager(group, std::string(peptideViewNib)) {}

ProteinGroupPeptide_DisplayManager::ProteinGroupPeptide_DisplayManager(ProteinGroup* group, std::string nibName)
    : PeptideTable_DisplayManager(std::move(nibName), proteinGroupURIKey, defaultAutosaveName) {
  showGroup(group);
}

DisplayPane* ProteinGroupPeptide_DisplayManager::makeView() {
  return loadPane<ProteinGroupPeptide_Display>(*this);
}

ProteinGroupPeptide_Display* ProteinGroupPeptide_DisplayManager::peptideDisplay() const {
  return dynamic_cast<ProteinGroupPeptide_Display*>(viewIfLoaded());
}

// ---- The group and its rows

ProteinGroup* ProteinGroupPeptide_DisplayManager::proteinGroup() const {
  return representedObject().storedObject.as<ProteinGroup>();
}

void ProteinGroupPeptide_DisplayManager::setProteinGroup(ProteinGroup* group) {
  showGroup(group);
  invalidateState();
}

bool ProteinGroupPeptide_DisplayManager::isRepresentableGroup(const ManagedObject* object) const {
  return dynamic_cast<const ProteinGroup*>(object) != nullptr;
}

std::vector<ManagedObject*> ProteinGroupPeptide_DisplayManager::peptidesOfGroup() const {
  std::vector<ManagedObject*> peptides;
  if (ProteinGroup* group = proteinGroup())
    for (Peptide* peptide : group->peptides()) peptides.push_back(peptide);
  return peptides;
}

Peptide* ProteinGroupPeptide_DisplayManager::peptideAtRow(std::size_t row) const {
  return dynamic_cast<Peptide*>(rowObject(row));
}

void ProteinGroupPeptide_DisplayManager::selectPeptide(ManagedObject& peptide) {
  Rows& rows = peptideTableController();
  const std::optional<std::size_t> row = TablePaneParts::arrangedRowOf(rows, &peptide);
  if (!row) return;
  rows.setSelectionIndexes({*row});
  PeptideTable_Display* pane = peptideTableDisplay();
  if (RestorableTableView* table = pane != nullptr ? pane->peptideTable() : nullptr) table->scrollRowToVisible(*row);
}

std::string ProteinGroupPeptide_DisplayManager::titleOfContent() const {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return {};
  const Chromatogram* chromatogram = group->chromatogram();
  return proteinGroupPeptideTitle(ProteinGroupTitleFacts{
      .kindOfObject = group->kindOfObject(),
      .name = group->name().value_or(""),
      .numberOfProteins = group->numberOfProteins(),
      .numberOfPeptides = group->numberOfPeptides(),
      .hasChromatogram = chromatogram != nullptr,
      .chromatogramName = chromatogram != nullptr ? chromatogram->chromatogramName().value_or("") : std::string()});
}

bool ProteinGroupPeptide_DisplayManager::hasMSMSChromatogramMenu() const {
  ProteinGroup* group = proteinGroup();
  const Chromatogram* chromatogram = group != nullptr ? group->chromatogram() : nullptr;
  return chromatogram != nullptr && chromatogram->parallelFragmentation().value_or(false);
}

std::string ProteinGroupPeptide_DisplayManager::objectName() const {
  ProteinGroup* group = proteinGroup();
  return group != nullptr ? group->name().value_or("") : std::string();
}

// ---- Quantities

std::vector<Chromatogram*> ProteinGroupPeptide_DisplayManager::linkedChromatograms() const {
  std::vector<Chromatogram*> linked;
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return linked;
  if (Chromatogram* chromatogram = group->chromatogram()) linked.push_back(chromatogram);
  if (ChromatogramGroup* chromatograms = group->chromatogramGroup())
    for (Chromatogram* chromatogram : chromatograms->chromatograms()) linked.push_back(chromatogram);
  return linked;
}

void ProteinGroupPeptide_DisplayManager::removeQuantitiesOfGroup(Chromatogram& chromatogram) {
  if (ProteinGroup* group = proteinGroup()) group->removeQuantitiesForChromatogram(&chromatogram);
}

ManagedObject* ProteinGroupPeptide_DisplayManager::ionVolumeGroupOf(Chromatogram& chromatogram) const {
  ProteinGroup* group = proteinGroup();
  return group != nullptr ? group->ionVolumeGroupForChromatogram(&chromatogram) : nullptr;
}

std::shared_ptr<IonVolume> ProteinGroupPeptide_DisplayManager::ionVolumeOfRow(const ManagedObject& object,
                                                                              const ResolvedQuantityColumn& column) {
  const auto* peptide = dynamic_cast<const Peptide*>(&object);
  const Chromatogram* chromatogram = column.chromatogramObject();
  // A protein group table has no protein reference group columns.
  if (peptide == nullptr || chromatogram == nullptr || column.referenceKind == QuantityReferenceKind::proteinGroup)
    return nullptr;
  return peptide->ionVolumeFor(chromatogram, column.referenceID);
}

ColumnDescriptor ProteinGroupPeptide_DisplayManager::quantityColumnDescriptor(QuantityColumnSource source) {
  const auto volumeAt = source.volumeAt;
  const NumberFormatter* formatter = source.formatter;
  ColumnDescriptor column = makeQuantityColumnDescriptor(std::move(source));
  column.value = [volumeAt, formatter](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = volumeAt(row);
    const std::optional<double> value = volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
    return QString::fromStdString(proteinGroupQuantityCellText(*formatter, value));
  };
  column.foreground = [volumeAt](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = volumeAt(row);
    const std::optional<double> stored = volume ? volume->value() : std::nullopt;
    return quantityColour(proteinGroupQuantityCellStyle(quantityCellFactsOf(volume.get()), stored).colour);
  };
  return column;
}

// ---- Cells

std::vector<ColumnDescriptor> ProteinGroupPeptide_DisplayManager::peptideColumns() {
  const auto numberColumn = [this](std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                   std::optional<double> (*read)(Peptide&)) {
    return PeptideTable_DisplayManager::numberColumn(identifier, title, formatter, [this, read](std::size_t row) {
      Peptide* peptide = peptideAtRow(row);
      return peptide != nullptr ? read(*peptide) : std::nullopt;
    });
  };
  static const NumberFormatter massFormatter = peptideNumberFormatter(4);
  static const NumberFormatter chargeFormatter = peptideNumberFormatter(0);
  static const NumberFormatter timeFormatter = peptideNumberFormatter(2);

  const auto sequenceOf = [this](std::size_t row) {
    Peptide* peptide = peptideAtRow(row);
    return peptide != nullptr ? peptideText(peptide->formattedSequence().string()) : QString();
  };
  std::vector<ColumnDescriptor> columns;
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(sequenceColumn),
      .title = QStringLiteral("Sequence"),
      .value = sequenceOf,
      .objectValue = [sequenceOf](std::size_t row) { return CellValue::ofText(sequenceOf(row).toStdString()); },
      .setValue =
          [this](std::size_t row, const QString& text) {
            setObjectValue(EditedValue(text.toStdString()), sequenceColumn, row);
          },
      .cellKind = [](std::size_t) { return CellKind::sequence; },
      .sortKey = std::string(sequenceColumn)});
  columns.push_back(numberColumn(monoisotopicMassColumn, "Mass", &massFormatter,
                                 [](Peptide& peptide) { return std::optional<double>(peptide.monoisotopicMass()); }));
  // The charge state and the retention time take pasted values (not edits in place).
  const auto pasted = [this](ColumnDescriptor column, void (*store)(Peptide&, double)) {
    column.setValue = [this, store](std::size_t row, const QString& text) {
      if (Peptide* peptide = peptideAtRow(row)) store(*peptide, GroupPasteRules::number(text.toStdString()));
    };
    column.isEditable = [](std::size_t) { return false; };
    return column;
  };
  columns.push_back(pasted(numberColumn(chargeStateColumn, "Charge", &chargeFormatter,
                                        [](Peptide& peptide) {
                                          const std::optional<std::int32_t> charge = peptide.chargeState();
                                          return charge ? std::optional<double>(*charge) : std::nullopt;
                                        }),
                           [](Peptide& peptide, double value) {
                             peptide.setChargeState(static_cast<std::int32_t>(std::clamp(value, -1.0e6, 1.0e6)));
                           }));
  columns.push_back(pasted(numberColumn(retentionTimeColumn, "Retention Time", &timeFormatter,
                                        [](Peptide& peptide) { return std::optional<double>(peptide.retentionTime()); }),
                           [](Peptide& peptide, double value) { peptide.setRetentionTime(value); }));
  columns.push_back(ColumnDescriptor{.identifier = std::string(proteinColumn),
                                     .title = QStringLiteral("Protein"),
                                     .value =
                                         [this](std::size_t row) {
                                           Peptide* peptide = peptideAtRow(row);
                                           return peptide != nullptr ? peptideText(proteinNameOf(*peptide)) : QString();
                                         },
                                     .sortKey = std::string(proteinColumn)});
  return columns;
}

PeptideTable_DisplayManager::SortValue ProteinGroupPeptide_DisplayManager::sortValueOfRow(const ManagedObject& object,
                                                                                          const std::string& key) const {
  SortValue value;
  auto* peptide = dynamic_cast<Peptide*>(const_cast<ManagedObject*>(&object));
  if (peptide == nullptr) return value;
  if (key == sequenceColumn) value.text = peptide->sequence().value_or("");
  else if (key == proteinColumn) value.text = proteinNameOf(*peptide);
  else if (key == monoisotopicMassColumn) value.number = peptide->monoisotopicMass();
  else if (key == retentionTimeColumn) value.number = peptide->retentionTime();
  else if (key == chargeStateColumn) {
    if (std::optional<std::int32_t> charge = peptide->chargeState()) value.number = *charge;
  }
  return value;
}

// ---- Editing sequences

void ProteinGroupPeptide_DisplayManager::setObjectValue(const EditedValue& value, std::string_view column,
                                                        std::size_t row) {
  Peptide* peptide = column == sequenceColumn ? peptideAtRow(row) : nullptr;
  if (peptide == nullptr) return;
  if (const auto* text = std::get_if<std::string>(&value)) peptide->setSequence(*text);
  else if (const auto* formatted = std::get_if<AttributedText>(&value)) peptide->setFormattedSequence(*formatted);
}

Peptide* ProteinGroupPeptide_DisplayManager::firstSelectedPeptide() const {
  const auto& selection = peptideTableController().selectionIndexes();
  return selection.empty() ? nullptr : peptideAtRow(*selection.begin());
}

AttributedText ProteinGroupPeptide_DisplayManager::formattSequence(std::string_view text) {
  Peptide* peptide = firstSelectedPeptide();
  if (peptide == nullptr || text.empty()) return AttributedText(std::string(text));
  return formattedPeptideSequence(text, *processResidueLibrary(peptide->managedObjectContext())).text;
}

void ProteinGroupPeptide_DisplayManager::textDidEndEditing(const std::string& editorText) {
  if (Peptide* peptide = firstSelectedPeptide()) peptide->setFormattedSequence(formattSequence(editorText));
  Rows& rows = peptideTableController();
  const auto& selection = rows.selectionIndexes();
  const std::optional<std::size_t> selected =
      selection.empty() ? std::nullopt : std::optional<std::size_t>(*selection.begin());
  if (std::optional<std::size_t> next = rowAfterSequenceEdit(selected, rows.count())) rows.setSelectionIndexes({*next});
}

std::optional<PeptideIsotopeActions::PeptideIon> ProteinGroupPeptide_DisplayManager::isotopeIonOf(ManagedObject& peptide,
                                                                              Chromatogram& chromatogram) const {
  auto* member = dynamic_cast<Peptide*>(&peptide);
  if (member == nullptr) return std::nullopt;
  return PeptideIsotopeActions::PeptideIon{.mz = member->mzValue(),
                                           .charge = member->chargeState().value_or(0),
                                           .sequence = member->sequence().value_or(std::string()),
                                           .retentionTime = member->retentionTimeInChromatogram(&chromatogram, false)};
}

}  // namespace tessivane
