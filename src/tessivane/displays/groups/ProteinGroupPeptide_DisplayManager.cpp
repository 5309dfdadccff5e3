/*
 * Feeds a peptide table from the protein group held as the represented object and writes the
 * table's edits back to the stored peptides. Rows, title, columns and menu state are read through
 * proteinGroup(), which can be null, while the cell closures carry only a row number and look up
 * the peptide when they are called. Quantities are shown through a presenter whose callback ends
 * in setIonVolumeValue, the one path here that stores them. Sheet and presenter callbacks hold a
 * guarded pointer and object handles and resolve them again before use. Deleting and copying turn
 * row indexes into peptides before anything else happens to the rows.
 */
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ContainerIonVolumes.h"
#include "stored/identifications/FormattedPeptideSequence.h"
#include "stored/identifications/ProcessResidueLibrary.h"
#include "stored/pasteboard/StoredObjectPayloads.h"
#include "stored/quantification/QuantificationType.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/common/rules/QuantityDisplayRules.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"
#include "tessivane/displays/groups/rules/GroupPasteRules.h"
#include "tessivane/displays/groups/rules/GroupPeptideTitles.h"
#include "tessivane/displays/groups/rules/GroupQuantityCellStyle.h"
#include "tessivane/displays/groups/rules/SequenceEditRowStep.h"
#include "tessivane/displays/search/FragmentSpectrumOpener.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {
namespace {

QString peptideText(const std::string& text) { return QString::fromStdString(text); }

// Only the upper bound of decimals is set; everything else stays at the formatter's defaults.
NumberFormatter peptideNumberFormatter(int fractionDigits) {
  NumberFormatter formatter;
  formatter.setMaximumFractionDigits(fractionDigits);
  return formatter;
}

// A peptide without a protein and a protein without a name both give an empty text, so display and
// sorting treat the two alike.
std::string proteinNameOf(const Peptide& peptide) {
  const Protein* protein = peptide.protein();
  return protein != nullptr ? protein->name().value_or("") : std::string();
}

// The m/z of the peptide the normalising quantity of volume quantifies, at charge; none without one.
std::optional<double> normalisingMzOf(const IonVolume& volume, std::int64_t charge, ManagedObjectContext& context) {
  // The chain ends with no value at two places: the volume has no normalising volume, or the
  // object that volume leads to in this context is not a Peptide.
  const std::shared_ptr<IonVolume> norm = volume.normIonVolume();
  auto* peptide = norm != nullptr ? dynamic_cast<Peptide*>(norm->objectInObjectContext(context)) : nullptr;
  if (peptide == nullptr) return std::nullopt;
  // The quotient is narrowed to float, about seven significant digits, before the proton mass is
  // added in double. A mass of 1500 at charge 3 gives 500 plus that constant. The charge is a
  // divisor, which is why displayQuantityFor passes the result of countedCharge and not the stored
  // state.
  const auto mz = static_cast<float>(peptide->monoisotopicMass() / static_cast<double>(charge));
  return static_cast<double>(mz) + quantityDisplayProtonMass;
}

// This QByteArray constructor copies the bytes, so the result stays valid after data is gone; the
// clipboard closures depend on that.
QByteArray clipboardBytes(const Data& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

}  // namespace

ProteinGroupPeptide_DisplayManager::ProteinGroupPeptide_DisplayManager(ProteinGroup* group)
    : ProteinGroupPeptide_DisplayManager(group, std::string(peptideViewNib)) {}

// The URI key and the autosave name are the same whatever nib is named. showGroup runs during
// construction, so virtual functions it reaches resolve to this class and its bases, not to
// overrides of a class derived from it.
ProteinGroupPeptide_DisplayManager::ProteinGroupPeptide_DisplayManager(ProteinGroup* group, std::string nibName)
    : PeptideTable_DisplayManager(std::move(nibName), proteinGroupURIKey, defaultAutosaveName) {
  showGroup(group);
}

DisplayPane* ProteinGroupPeptide_DisplayManager::makeView() {
  return loadPane<ProteinGroupPeptide_Display>(*this);
}

// Null when no view is loaded and also when the loaded view is another kind of pane, so callers
// test the result before they touch the table.
ProteinGroupPeptide_Display* ProteinGroupPeptide_DisplayManager::peptideDisplay() const {
  return dynamic_cast<ProteinGroupPeptide_Display*>(viewIfLoaded());
}

// ---- The group and its rows

ProteinGroup* ProteinGroupPeptide_DisplayManager::proteinGroup() const {
  // Resolved anew at each call instead of being kept in a member, so the answer follows the
  // represented object. Methods take it once into a local and test that for null.
  return representedObject().storedObject.as<ProteinGroup>();
}

// A later change of group also invalidates the state, which the constructor does not do. The new
// group is in place first, so whatever reads the state afterwards finds the new one.
void ProteinGroupPeptide_DisplayManager::setProteinGroup(ProteinGroup* group) {
  showGroup(group);
  invalidateState();
}

bool ProteinGroupPeptide_DisplayManager::isRepresentableGroup(const ManagedObject* object) const {
  return dynamic_cast<const ProteinGroup*>(object) != nullptr;
}

// Gives the peptides in the group's own order, not in row order; without a group the list is
// empty.
std::vector<ManagedObject*> ProteinGroupPeptide_DisplayManager::peptidesOfGroup() const {
  std::vector<ManagedObject*> peptides;
  if (ProteinGroup* group = proteinGroup())
    for (Peptide* peptide : group->peptides()) peptides.push_back(peptide);
  return peptides;
}

// A row object that is not a Peptide gives null, and the column closures turn that into an empty
// text or a missing number.
Peptide* ProteinGroupPeptide_DisplayManager::peptideAtRow(std::size_t row) const {
  return dynamic_cast<Peptide*>(rowObject(row));
}

void ProteinGroupPeptide_DisplayManager::selectPeptide(ManagedObject& peptide) {
  Rows& rows = peptideTableController();
  // The row is looked up in the arranged order, as the table shows it. A peptide that is not among
  // the rows leaves the present selection alone. The selection is set even when no pane exists;
  // only the scrolling needs a table.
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
  // The presence of a chromatogram is passed apart from its name because an unnamed chromatogram
  // also yields an empty text, and the title rule has to tell the two cases apart.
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
  // A chromatogram whose parallelFragmentation was not set counts as one without it, so the menu
  // needs an explicit true.
  return chromatogram != nullptr && chromatogram->parallelFragmentation().value_or(false);
}

std::string ProteinGroupPeptide_DisplayManager::objectName() const {
  ProteinGroup* group = proteinGroup();
  return group != nullptr ? group->name().value_or("") : std::string();
}

// ---- Quantities

std::vector<Chromatogram*> ProteinGroupPeptide_DisplayManager::linkedChromatograms() const {
  // The group's own chromatogram comes first, followed by those of its chromatogram group in that
  // group's order. Either part can be absent, and without a protein group the list is empty.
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
  // The reference takes part in the lookup, so two columns of one chromatogram can show different
  // volumes of the same peptide. displayQuantityFor leaves the reference out.
  return peptide->ionVolumeFor(chromatogram, column.referenceID);
}

ColumnDescriptor ProteinGroupPeptide_DisplayManager::quantityColumnDescriptor(QuantityColumnSource source) {
  // Both members are copied before source is moved from below, since volumeAt could be empty
  // afterwards. The formatter is a bare pointer kept in the closure, so it has to outlive the
  // column.
  const auto volumeAt = source.volumeAt;
  const NumberFormatter* formatter = source.formatter;
  ColumnDescriptor column = makeQuantityColumnDescriptor(std::move(source));
  // Replaces the text of the general descriptor: the cell shows the normalised value, and a row
  // without a volume passes no value to the text rule instead of a zero.
  column.value = [volumeAt, formatter](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = volumeAt(row);
    const std::optional<double> value = volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
    return QString::fromStdString(proteinGroupQuantityCellText(*formatter, value));
  };
  // The colour is decided from the stored value and the facts of the volume, not from the
  // normalised number in the cell. A missing volume still goes through the rule, as a null pointer
  // and an empty value.
  column.foreground = [volumeAt](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = volumeAt(row);
    const std::optional<double> stored = volume ? volume->value() : std::nullopt;
    return quantityColour(proteinGroupQuantityCellStyle(quantityCellFactsOf(volume.get()), stored).colour);
  };
  return column;
}

// ---- Cells

std::vector<ColumnDescriptor> ProteinGroupPeptide_DisplayManager::peptideColumns() {
  // The local helper shares the name of the base method it wraps, hence the qualified call inside.
  // Because read is a plain function pointer, the lambdas handed to it cannot capture anything;
  // the row lookup is done here for them.
  const auto numberColumn = [this](std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                   std::optional<double> (*read)(Peptide&)) {
    return PeptideTable_DisplayManager::numberColumn(identifier, title, formatter, [this, read](std::size_t row) {
      Peptide* peptide = peptideAtRow(row);
      return peptide != nullptr ? read(*peptide) : std::nullopt;
    });
  };
  // The columns keep the addresses of these formatters, so they are static: as ordinary locals
  // they would be gone when the function returns, while the closures go on using them.
  static const NumberFormatter massFormatter = peptideNumberFormatter(4);
  static const NumberFormatter chargeFormatter = peptideNumberFormatter(0);
  static const NumberFormatter timeFormatter = peptideNumberFormatter(2);

  // The cell shows the text of the formatted sequence, whereas sortValueOfRow orders by the plain
  // sequence.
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
            // The text arrives here as a plain string, so setObjectValue takes its setSequence
            // branch and not the one for formatted text.
            setObjectValue(EditedValue(text.toStdString()), sequenceColumn, row);
          },
      .cellKind = [](std::size_t) { return CellKind::sequence; },
      .sortKey = std::string(sequenceColumn)});
  columns.push_back(numberColumn(monoisotopicMassColumn, "Mass", &massFormatter,
                                 [](Peptide& peptide) { return std::optional<double>(peptide.monoisotopicMass()); }));
  // The charge state and the retention time take pasted values (not edits in place).
  const auto pasted = [this](ColumnDescriptor column, void (*store)(Peptide&, double)) {
    // The pasted text is parsed to a number before store sees it, so the functions given to pasted
    // deal with doubles only. A row without a peptide is passed over.
    column.setValue = [this, store](std::size_t row, const QString& text) {
      if (Peptide* peptide = peptideAtRow(row)) store(*peptide, GroupPasteRules::number(text.toStdString()));
    };
    // Blocks editing in the cell while setValue stays available to code that writes to the column,
    // such as a paste.
    column.isEditable = [](std::size_t) { return false; };
    return column;
  };
  columns.push_back(pasted(numberColumn(chargeStateColumn, "Charge", &chargeFormatter,
                                        [](Peptide& peptide) {
                                          const std::optional<std::int32_t> charge = peptide.chargeState();
                                          return charge ? std::optional<double>(*charge) : std::nullopt;
                                        }),
                           [](Peptide& peptide, double value) {
                             // Clamping comes before the cast because converting a double outside
                             // the range of int32 is undefined. The cast then drops the fraction:
                             // 2.9 is stored as 2, and 5e9 is first limited to 1000000.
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
  // The cast removes const so that the Peptide can be read through its ordinary accessors; only
  // getters are called on it here.
  auto* peptide = dynamic_cast<Peptide*>(const_cast<ManagedObject*>(&object));
  if (peptide == nullptr) return value;
  // One key fills either the text or the number, never both. A key without a branch here returns
  // the value as SortValue starts out.
  if (key == sequenceColumn) value.text = peptide->sequence().value_or("");
  else if (key == proteinColumn) value.text = proteinNameOf(*peptide);
  else if (key == monoisotopicMassColumn) value.number = peptide->monoisotopicMass();
  else if (key == retentionTimeColumn) value.number = peptide->retentionTime();
  else if (key == chargeStateColumn) {
    // A peptide without a charge state leaves the number as it was instead of sorting as charge 0.
    if (std::optional<std::int32_t> charge = peptide->chargeState()) value.number = *charge;
  }
  return value;
}

// ---- Editing sequences

void ProteinGroupPeptide_DisplayManager::setObjectValue(const EditedValue& value, std::string_view column,
                                                        std::size_t row) {
  // Only the sequence column is accepted. Any other column is ignored here; the charge state and
  // the retention time are stored by the setValue of their own descriptors.
  Peptide* peptide = column == sequenceColumn ? peptideAtRow(row) : nullptr;
  if (peptide == nullptr) return;
  // Plain text and formatted text go to different setters of the peptide, and a value of another
  // kind changes nothing.
  if (const auto* text = std::get_if<std::string>(&value)) peptide->setSequence(*text);
  else if (const auto* formatted = std::get_if<AttributedText>(&value)) peptide->setFormattedSequence(*formatted);
}

Peptide* ProteinGroupPeptide_DisplayManager::firstSelectedPeptide() const {
  // With several rows selected only the first index counts, so a sequence edit affects a single
  // peptide.
  const auto& selection = peptideTableController().selectionIndexes();
  return selection.empty() ? nullptr : peptideAtRow(*selection.begin());
}

AttributedText ProteinGroupPeptide_DisplayManager::formattSequence(std::string_view text) {
  // The residue library comes from the context of the first selected peptide. Without a selection
  // there is no context to ask, and the text comes back unformatted.
  Peptide* peptide = firstSelectedPeptide();
  if (peptide == nullptr || text.empty()) return AttributedText(std::string(text));
  return formattedPeptideSequence(text, *processResidueLibrary(peptide->managedObjectContext())).text;
}

void ProteinGroupPeptide_DisplayManager::textDidEndEditing(const std::string& editorText) {
  // Must run before the selection moves: the peptide to store into and the library used inside
  // formattSequence are both found through the selection. Moving first would write the sequence to
  // the next peptide.
  if (Peptide* peptide = firstSelectedPeptide()) peptide->setFormattedSequence(formattSequence(editorText));
  Rows& rows = peptideTableController();
  const auto& selection = rows.selectionIndexes();
  const std::optional<std::size_t> selected =
      selection.empty() ? std::nullopt : std::optional<std::size_t>(*selection.begin());
  // The rule gets the selected row, if there is one, and the number of rows. When it returns none,
  // the selection stays where it is.
  if (std::optional<std::size_t> next = rowAfterSequenceEdit(selected, rows.count())) rows.setSelectionIndexes({*next});
}

std::optional<PeptideIsotopeActions::PeptideIon> ProteinGroupPeptide_DisplayManager::isotopeIonOf(ManagedObject& peptide,
                                                                              Chromatogram& chromatogram) const {
  auto* member = dynamic_cast<Peptide*>(&peptide);
  if (member == nullptr) return std::nullopt;
  // The ion is built even when data is missing: an unset charge becomes 0 and an unset sequence an
  // empty string. Only an object that is not a Peptide gives no ion at all.
  return PeptideIsotopeActions::PeptideIon{.mz = member->mzValue(),
                                           .charge = member->chargeState().value_or(0),
                                           .sequence = member->sequence().value_or(std::string()),
                                           .retentionTime = member->retentionTimeInChromatogram(&chromatogram, false)};
}

// ---- Chromatograms, retention times and quantities

std::vector<Chromatogram*> ProteinGroupPeptide_DisplayManager::chromatogramGroupChromatograms() const {
  // Unlike linkedChromatograms, this leaves out the group's own chromatogram and gives only the
  // members of its chromatogram group.
  ProteinGroup* group = proteinGroup();
  ChromatogramGroup* chromatograms = group != nullptr ? group->chromatogramGroup() : nullptr;
  return chromatograms != nullptr ? chromatograms->chromatograms() : std::vector<Chromatogram*>{};
}

Chromatogram* ProteinGroupPeptide_DisplayManager::groupChromatogram() const {
  ProteinGroup* group = proteinGroup();
  return group != nullptr ? group->chromatogram() : nullptr;
}

// ---- Quantities and retention times

void ProteinGroupPeptide_DisplayManager::removeQuantifications() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  // The volume groups are removed in the protein group's own context, and the rows are reloaded
  // only after that, so the cells are read without them.
  deleteIonVolumeGroups(*group->managedObjectContext(), group->ionVolumeGroups());
  reloadRowsInColumns({});
}

void ProteinGroupPeptide_DisplayManager::resetDeterminedRetentionTimesAndMZ() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  deleteIonVolumeGroups(*group->managedObjectContext(), group->ionVolumeGroups());
  // Goes over all peptides of the group, whatever is selected in the table, and puts the measured
  // elution time back to 0.0.
  for (Peptide* peptide : group->peptides()) peptide->setElutionTimeMeasured(0.0);
  reloadRowsInColumns({retentionTimeColumn, "mz"});
}

void ProteinGroupPeptide_DisplayManager::deNovoRetentionTimeDeterminationOfSelectedPeptides() {
  ProteinGroup* group = proteinGroup();
  if (group == nullptr) return;
  // When the labelling degree calls for no question, the determination starts at once with false,
  // the same argument that answering No leads to.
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
  // The answer is handled in a callback that can run after this method has returned. The QPointer
  // turns null if the manager is destroyed meanwhile, and the handle stands in for a raw pointer
  // to the group.
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle asked(group);
  alert->beginSheetModalForWindow(viewIfLoaded(), [self, asked](int response) {
    auto* shown = asked.as<ProteinGroup>();
    // The group must still be the one shown. The determination works on the selected rows, so an
    // answer given for one group would otherwise be applied to peptides of another.
    if (self == nullptr || shown == nullptr || self->proteinGroup() != shown) return;
    // "Yes" was added first and is therefore the first button, so the comparison yields true for
    // Yes and false for No. The chromatogram is read from the group now, not at the time of the
    // question.
    self->chromatograms().determineRetentionTimesOfSelectedPeptides(shown->chromatogram(), response == Alert::firstButtonReturn);
  });
}

// ---- Quantities

void ProteinGroupPeptide_DisplayManager::recalculateProteinOf(ManagedObject& peptide, Chromatogram& chromatogram) {
  // A peptide without a protein, or an object that is not a peptide, has nothing to recalculate.
  auto* member = dynamic_cast<Peptide*>(&peptide);
  if (Protein* protein = member != nullptr ? member->protein() : nullptr) protein->calculateQuantityForChromatogram(&chromatogram);
}

void ProteinGroupPeptide_DisplayManager::displayQuantitativeChromatogram(bool changing) {
  // The clicked row has to give a peptide before the column is asked for, so one null test on the
  // column covers a click outside the rows, a row without a peptide and a column without
  // quantities.
  const std::optional<std::size_t> row = quantities().rowOfClickedCell();
  Peptide* peptide = row ? peptideAtRow(*row) : nullptr;
  const ResolvedQuantityColumn* column = peptide != nullptr ? quantities().clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();
  // Stays empty for a column without a reference. The callback relies on this: an empty handle is
  // acceptable only together with plain.
  ManagedObjectHandle group;
  // The kind and the ID are both needed. A molecular reference column without an ID falls through
  // to the next branch and returns there, so it is not taken for a column without a reference.
  if (column->referenceKind == QuantityReferenceKind::molecularReferenceGroup && column->referenceID) {
    // The lookup can fail, or find an object of another class; in both cases the handle stays
    // empty and the method ends below before anything is presented.
    if (Expected<ManagedObject*> found = peptide->managedObjectContext()->existingObjectWithID(*column->referenceID);
        found && dynamic_cast<MolecularReferenceGroup*>(*found) != nullptr)
      group = ManagedObjectHandle(*found);
    if (group.get() == nullptr) {
      logInfo(displaysLogCategory, "The reference of the clicked column is gone or no molecular reference group; nothing is shown.");
      return;
    }
  } else if (column->referenceKind != QuantityReferenceKind::none) {
    return;  // a protein group's peptides are quantified against molecular reference groups only
  }
  const QuantitativeChromatogramPresenter::Request request{.groupPeptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .storedVolume = ionVolumeOfRow(*peptide, *column),
                                                           .referenceID = column->referenceID,
                                                           .referenceKind = column->referenceKind,
                                                           .changing = changing};
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  // Copied as a bool so that the callback does not hold the column pointer, which belongs to the
  // quantities object and need not stay valid until a quantity is reported.
  const bool plain = column->isPlain();
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  // The peptide and the chromatogram are resolved again for each reported quantity; if either of
  // them or the manager is gone, the quantity is dropped.
  presenter.present(request, [self, peptideHandle, run, group, plain](double quantity, std::int64_t type) {
    auto* stored = peptideHandle.as<Peptide>();
    auto* in = run.as<Chromatogram>();
    if (self == nullptr || stored == nullptr || in == nullptr) return;
    auto* reference = group.as<MolecularReferenceGroup>();
    // A reference group that went since is no reason to store the quantity in another column.
    if (plain || reference != nullptr) self->setIonVolumeValue(quantity, *stored, type, *in, reference);
  });
  if (ProteinGroupPeptide_Display* pane = peptideDisplay())
    FragmentSpectrumOpener::returnFocusAfterEvent(environment().mainThreadQueue(), pane->peptideTable());
}

void ProteinGroupPeptide_DisplayManager::setIonVolumeValue(double value, Peptide& peptide, std::int64_t type,
                                                          Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  // A null group stores the quantity without a reference. Callers that had a reference must
  // therefore make sure it still exists before they pass it on.
  quantities().storeQuantity(peptide, value, type, chromatogram, group);
}

DisplayPane* ProteinGroupPeptide_DisplayManager::displayQuantityFor(Peptide* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr || chromatogram == nullptr) return nullptr;
  // Looks up the volume without a reference, in keeping with the callback below, which stores with
  // a null group.
  std::shared_ptr<IonVolume> stored = peptide->ionVolumeFor(chromatogram);
  const std::int64_t charge = countedCharge(peptide->chargeState() ? std::optional<std::int64_t>(*peptide->chargeState())
                                                                    : std::nullopt);
  // Starts at 0.0, not empty, so the request carries a number in every case. It is replaced only
  // for a volume quantified by relative peak height whose normalising peptide can be found; a
  // failed lookup keeps the 0.0.
  std::optional<double> normalisingMz = 0.0;
  if (stored != nullptr && static_cast<std::int64_t>(stored->typeOfQuantification()) == QuantificationType::relativePeakHeight)
    if (std::optional<double> mz = normalisingMzOf(*stored, charge, *peptide->managedObjectContext())) normalisingMz = mz;
  const QuantitativeChromatogramPresenter::Request request{.groupPeptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .storedVolume = stored,
                                                           .storesResult = false,
                                                           .normalisingMz = normalisingMz,
                                                           .clearsInfoLayer = true};
  QPointer<ProteinGroupPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, peptideHandle, run](double quantity, std::int64_t type) {
        auto* of = peptideHandle.as<Peptide>();
        auto* in = run.as<Chromatogram>();
        if (self != nullptr && of != nullptr && in != nullptr) self->setIonVolumeValue(quantity, *of, type, *in, nullptr);
      });
  if (ProteinGroupPeptide_Display* pane = peptideDisplay())
    FragmentSpectrumOpener::returnFocusAfterEvent(environment().mainThreadQueue(), pane->peptideTable());
  return shown.chromatogramPane;
}

// ---- Rows

std::vector<Peptide*> ProteinGroupPeptide_DisplayManager::peptidesAt(const std::set<std::size_t>& indexes) const {
  // Follows ascending row order because the indexes are a sorted set: rows 4 and 1 give the
  // peptide of row 1 first. Rows without a peptide are left out, so the result can be shorter than
  // the set.
  std::vector<Peptide*> peptides;
  for (std::size_t index : indexes)
    if (Peptide* peptide = peptideAtRow(index)) peptides.push_back(peptide);
  return peptides;
}

void ProteinGroupPeptide_DisplayManager::removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes) {
  ProteinGroup* group = proteinGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  // The rows are turned into peptides before the first deletion, since an index has a meaning only
  // for the present arrangement. With nothing to delete the method returns before any change is
  // announced.
  const std::vector<Peptide*> peptides = peptidesAt(indexes);
  if (context == nullptr || peptides.empty()) return;
  // Opens the change notice for the number of peptides. It has to be closed by the matching
  // didChangeValueForKey, so no return may be placed between the two calls.
  group->willChangeValueForKey(ProteinGroup::Keys::numberOfPeptides);
  for (Peptide* peptide : peptides)
    ignoreResult(context->deleteObject(peptide), "a peptide of the group's own context is always deletable");
  // The recount is requested before the change notice is closed, so an observer that reads the
  // number in response finds the request already made.
  group->setRequiresMembersCount(true);
  group->didChangeValueForKey(ProteinGroup::Keys::numberOfPeptides);
  // The pending deletions are processed before the rows are read again, so that readRows works
  // from the group as it is without the deleted peptides.
  ignoreResult(context->processPendingChanges(), "pending deletions of peptides break no delete rule");
  readRows();
}

void ProteinGroupPeptide_DisplayManager::copyObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes) {
  // Each peptide becomes one clipboard item in row order. If no peptide is found, or no item
  // results further down, the method returns and the clipboard keeps what it had.
  const std::vector<Peptide*> peptides = peptidesAt(indexes);
  if (peptides.empty()) return;
  std::vector<PasteboardItems::PromisedItem> items;
  for (const Peptide* peptide : peptides) {
    PasteboardItems::PromisedItem item;
    for (std::string_view type : StoredObjectPayloads::writableTypes(Peptide::entityName, PasteboardKind::general)) {
      const std::optional<Data> data = StoredObjectPayloads::propertyList(*peptide, type);
      // A type the peptide has no data for is skipped, and the item still offers the remaining
      // types.
      if (!data) continue;
      const QByteArray bytes = clipboardBytes(*data);
      // The bytes are made now and captured by value, so a later paste delivers the peptide as it
      // was when copied, even if it has since been edited or deleted.
      item.emplace_back(pasteboardType(type), [bytes] { return bytes; });
    }
    // A peptide that gave no data for any type adds no item, which keeps empty entries off the
    // clipboard.
    if (!item.empty()) items.push_back(std::move(item));
  }
  if (items.empty()) return;
  // QClipboard takes ownership of the mime data, hence release(): a smart pointer that kept it
  // would delete the object a second time.
  QGuiApplication::clipboard()->setMimeData(PasteboardItems::promisedMimeData(std::move(items)).release());
}

}  // namespace tessivane
