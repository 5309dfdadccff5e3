/*
 * Turns a stored search result into table rows, cells, sort values and a title, and answers the
 * actions on the cells. The shown result is looked up again through the represented object at each
 * use, so nearly every method begins with a null check and gives an empty answer without a result.
 * Clicks follow one path: the clicked cell is recorded first, then a helper reads the row or
 * column back from that record and displays the spectrum or chromatogram. Quantities chosen in a
 * chromatogram come back later through a callback that resolves its objects again before storing.
 */
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <string>

#include "foundations/Sorting.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/PeptideIsotopeActions.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// The actions the manager answers: the sequence cells and menu items, and the quantity cells' menu.
constexpr std::string_view managerSelectors[] = {
    DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrumSelector,
    displayQuantitativeChromatogramSelector,
    excludeFromQuantityCalculationSelector,
    includeInQuantityCalculationSelector,
};

// Limits only the upper number of decimals and leaves the formatter's other settings at their
// defaults. The callers use 2 for scores, 0 for charges and 4 for m/z values.
NumberFormatter decimalFormatter(int fractionDigits) {
  NumberFormatter formatter;
  formatter.setMaximumFractionDigits(fractionDigits);
  return formatter;
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

// Sorts a copy by object ID, so the outcome does not depend on the order in which the relation
// delivers its objects. The cell text, the cell menu and the sort value of a protein all take this
// order and so agree on which one comes first. The pointers are dereferenced while comparing and
// must not be null.
template <typename Object>
std::vector<Object*> inObjectIDOrder(std::vector<Object*> objects) {
  std::sort(objects.begin(), objects.end(),
            [](const Object* a, const Object* b) { return compareObjectID(*a, *b) == std::strong_ordering::less; });
  return objects;
}

}  // namespace

DatabaseSearchPeptide_DisplayManager::DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result)
    : DatabaseSearchPeptide_DisplayManager(result, std::string(peptideViewNib)) {}

// The formatters are members because the column closures keep pointers to them. While this
// constructor runs, virtual calls made from showGroup reach the overrides of this class and its
// bases, never those of a subclass, so a subclass must do its own part of the setup in its own
// constructor.
DatabaseSearchPeptide_DisplayManager::DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result, std::string nib)
    : PeptideTable_DisplayManager(std::move(nib), searchResultURIKey, defaultAutosaveName),
      expectationFormatter_(tessivane::expectationValueFormatter()),
      scoreFormatter_(decimalFormatter(2)) {
  showGroup(result);
}

// The observation's closure holds a bare this pointer, so it must be cancelled before the manager
// goes; a later rename of the result would otherwise call into a destroyed object.
DatabaseSearchPeptide_DisplayManager::~DatabaseSearchPeptide_DisplayManager() { nameObservation_.cancel(); }

DisplayPane* DatabaseSearchPeptide_DisplayManager::makeView() {
  return loadPane<DatabaseSearchPeptide_Display>(*this);
}

// Gives nullptr when the pane is of another class. It asks view(), whereas the notification
// handlers below ask viewIfLoaded() because they have nothing to do while no pane exists.
DatabaseSearchPeptide_Display* DatabaseSearchPeptide_DisplayManager::peptideDisplay() {
  return dynamic_cast<DatabaseSearchPeptide_Display*>(view());
}

// ---- The result and its rows

DatabaseSearchResult* DatabaseSearchPeptide_DisplayManager::searchResult() const {
  // No pointer to the result is cached in this class; each call resolves the stored object again.
  // Callers must expect nullptr, and code that runs later must ask again instead of keeping the
  // pointer.
  return representedObject().storedObject.as<DatabaseSearchResult>();
}

// Differs from the constructor's path in that the state is invalidated too, and only after the new
// result is in place.
void DatabaseSearchPeptide_DisplayManager::setSearchResult(DatabaseSearchResult* result) {
  showGroup(result);
  invalidateState();
}

// Moves the name observation to the result now shown. A subclass that overrides this without
// calling it leaves the observation on the earlier result.
void DatabaseSearchPeptide_DisplayManager::showsGroup() { followNameOfResult(); }

void DatabaseSearchPeptide_DisplayManager::followNameOfResult() {
  // Cancelled before the null check, so that a switch to no result also ends the updates from the
  // previous one.
  nameObservation_.cancel();
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  // Before the pane is made nothing shows the title; the pane reads it when it is made.
  nameObservation_ = result->observe(std::string(DatabaseSearchResult::Keys::databaseSearchResultName),
                                     [this](const Change&) {
                                       if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
                                     });
}

// A null object is refused as well, since dynamic_cast of a null pointer yields null.
bool DatabaseSearchPeptide_DisplayManager::isRepresentableGroup(const ManagedObject* object) const {
  return dynamic_cast<const DatabaseSearchResult*>(object) != nullptr;
}

std::vector<ManagedObject*> DatabaseSearchPeptide_DisplayManager::peptidesOfGroup() const {
  std::vector<ManagedObject*> peptides;
  if (DatabaseSearchResult* result = searchResult())
    for (PeptideID* peptide : result->peptideID()) peptides.push_back(peptide);
  return peptides;
}

// The content is set before sorting so that the order applies to the new rows. The false asks for
// descending order, which puts the highest score on top after each reading. Rows are kept as
// handles, not as raw pointers.
void DatabaseSearchPeptide_DisplayManager::readRows() {
  std::vector<ManagedObjectHandle> handles;
  for (ManagedObject* peptide : peptidesOfGroup()) handles.emplace_back(peptide);
  peptideTableController().setContent(std::move(handles));
  sortRows(std::string(scoreColumn), false);
}

// Yields nullptr when the row's object is not a PeptideID. The column closures rely on this and
// show such a row as empty text.
PeptideID* DatabaseSearchPeptide_DisplayManager::peptideAtRow(std::size_t row) const {
  return dynamic_cast<PeptideID*>(rowObject(row));
}

std::string DatabaseSearchPeptide_DisplayManager::objectName() const {
  DatabaseSearchResult* result = searchResult();
  return result != nullptr ? result->databaseSearchResultName() : std::string();
}

// Builds the title from up to three parts. With a result named "Run 7" and a chromatogram named
// "A12" it is the prefix followed by "Run 7 (A12)", provided name() returns the stored name;
// without a chromatogram name the parentheses are left out too. The stored name only decides
// whether name() is appended.
std::string DatabaseSearchPeptide_DisplayManager::titleOfContent() const {
  std::string title(titlePrefix);
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return title;
  if (!result->databaseSearchResultName().empty()) title += result->name();
  if (const Chromatogram* chromatogram = result->chromatogram()) {
    const std::string name = chromatogram->chromatogramName().value_or("");
    if (!name.empty()) title += " (" + name + ")";
  }
  return title;
}

bool DatabaseSearchPeptide_DisplayManager::hasMSMSChromatogramMenu() const {
  DatabaseSearchResult* result = searchResult();
  const Chromatogram* chromatogram = result != nullptr ? result->chromatogram() : nullptr;
  // An unset flag counts as false, so the menu needs a chromatogram that states parallel
  // fragmentation explicitly.
  return chromatogram != nullptr && chromatogram->parallelFragmentation().value_or(false);
}

// ---- Quantity columns

void DatabaseSearchPeptide_DisplayManager::quantityColumnsLaidOut() {
  // Tool tip rectangles are kept in pane coordinates, so they no longer match the cells once
  // columns are laid out anew. Without a loaded pane there are none to renew.
  if (DisplayPane* pane = viewIfLoaded()) pane->resetToolTipRects();
}

void DatabaseSearchPeptide_DisplayManager::quantityColumnsOfChromatogramRemoved(const std::string& /*chromatogramURI*/) {
  // Removing columns shifts or drops the regions in the same way; the URI is not needed because
  // all rectangles are computed again.
  if (DisplayPane* pane = viewIfLoaded()) pane->resetToolTipRects();
}

// Puts the directly linked chromatogram first, then those of the group in the group's order.
// Nothing is filtered, so a chromatogram linked in both ways appears twice and callers must allow
// for that.
std::vector<Chromatogram*> DatabaseSearchPeptide_DisplayManager::linkedChromatograms() const {
  std::vector<Chromatogram*> linked;
  if (Chromatogram* chromatogram = groupChromatogram()) linked.push_back(chromatogram);
  for (Chromatogram* chromatogram : chromatogramGroupChromatograms()) linked.push_back(chromatogram);
  return linked;
}

std::vector<Chromatogram*> DatabaseSearchPeptide_DisplayManager::chromatogramGroupChromatograms() const {
  DatabaseSearchResult* result = searchResult();
  ChromatogramGroup* group = result != nullptr ? result->chromatogramGroup() : nullptr;
  return group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
}

Chromatogram* DatabaseSearchPeptide_DisplayManager::groupChromatogram() const {
  DatabaseSearchResult* result = searchResult();
  return result != nullptr ? result->chromatogram() : nullptr;
}

void DatabaseSearchPeptide_DisplayManager::removeQuantitiesOfGroup(Chromatogram& chromatogram) {
  if (DatabaseSearchResult* result = searchResult()) result->removeQuantitiesForChromatogram(&chromatogram);
}

// ---- Cells

ManagedObject* DatabaseSearchPeptide_DisplayManager::ionVolumeGroupOf(Chromatogram& chromatogram) const {
  DatabaseSearchResult* result = searchResult();
  return result != nullptr ? result->ionVolumeGroupForChromatogram(&chromatogram) : nullptr;
}

// Missing and empty texts are treated alike at each step. An accession of "" with the description
// "Albumin" gives "Albumin"; when both are empty the fixed title is used, so a protein cell with a
// protein is not left blank by missing data.
std::string DatabaseSearchPeptide_DisplayManager::proteinTitle(const ProteinID& protein) {
  std::string title = protein.proteinAccession().value_or("");
  if (title.empty()) title = protein.proteinDescription().value_or("");
  if (title.empty()) title = std::string(unnamedProteinTitle);
  return title;
}

// The descriptors hold closures that capture this and look the peptide up by row number at each
// call, so they follow a new sort order without being rebuilt. They must not outlive the manager,
// whose rows and formatters they use.
std::vector<ColumnDescriptor> DatabaseSearchPeptide_DisplayManager::peptideColumns() {
  const auto spectraOf = [this](std::size_t row) {
    const PeptideID* peptide = peptideAtRow(row);
    return peptide != nullptr ? inObjectIDOrder(peptide->fragmentSpectrum()) : std::vector<FragmentSpectrum*>{};
  };
  const auto proteinsOf = [this](std::size_t row) {
    const PeptideID* peptide = peptideAtRow(row);
    return peptide != nullptr ? inObjectIDOrder(peptide->proteinID()) : std::vector<ProteinID*>{};
  };
  // Zero linked objects make a plain text cell, one makes a button that acts directly, and two or
  // more make a pull-down that lets the user choose. The actions and menus below must keep to the
  // same limits.
  const auto kindByCount = [](std::size_t count) {
    return count == 0 ? CellKind::text : count == 1 ? CellKind::button : CellKind::pullDown;
  };
  const auto sequenceOf = [this](std::size_t row) {
    const PeptideID* peptide = peptideAtRow(row);
    return peptide != nullptr ? qText(peptide->sequence().value_or("")) : QString();
  };
  // Builds a numeric column from one reading function, so the displayed text and the raw object
  // value come from the same source. The reader is a plain function pointer, which restricts it to
  // lambdas without captures. The formatter is held by address and must live as long as the
  // descriptor.
  const auto numberColumn = [this](std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                   std::optional<double> (*read)(const PeptideID&)) {
    return ColumnDescriptor{
        .identifier = std::string(identifier),
        .title = QString::fromUtf8(title),
        .value =
            [this, formatter, read](std::size_t row) {
              const PeptideID* peptide = peptideAtRow(row);
              const std::optional<double> value = peptide != nullptr ? read(*peptide) : std::nullopt;
              // The test asks whether a value is present, not whether it differs from zero: a
              // stored score of 0 is shown as a number, and only a missing one leaves the cell
              // empty.
              return value ? qText(formatter->stringFromNumber(*value)) : QString();
            },
        .objectValue =
            [this, read](std::size_t row) {
              const PeptideID* peptide = peptideAtRow(row);
              const std::optional<double> value = peptide != nullptr ? read(*peptide) : std::nullopt;
              return value ? CellValue::ofNumber(*value) : CellValue::nil();
            },
        .sortKey = std::string(identifier)};
  };
  // These are static because the columns keep their addresses after this method returns; ordinary
  // locals would leave dangling pointers.
  static const NumberFormatter chargeFormatter = decimalFormatter(0);
  static const NumberFormatter mzFormatter = decimalFormatter(4);

  std::vector<ColumnDescriptor> columns;
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(sequenceColumn),
      .title = QStringLiteral("Sequence"),
      .value = sequenceOf,
      .objectValue = [sequenceOf](std::size_t row) { return CellValue::ofText(sequenceOf(row).toStdString()); },
      .cellKind = [spectraOf, kindByCount](std::size_t row) { return kindByCount(spectraOf(row).size()); },
      .action =
          [this, spectraOf](std::size_t row) {
            const std::vector<FragmentSpectrum*> spectra = spectraOf(row);
            // Only the button case acts here. With several spectra the pull-down's menu passes the
            // chosen one to showFragmentSpectrum instead.
            if (spectra.size() == 1) showFragmentSpectrum(row, spectra.front());
          },
      .sortKey = std::string(sequenceColumn),
      .foreground =
          [spectraOf](std::size_t row) {
            // An invalid QColor gives the cell no colour of its own, so only sequences that lead
            // to a spectrum appear in blue.
            return spectraOf(row).empty() ? QColor() : NamedColors::color(NamedColor::systemBlue);
          },
      .menu = fragmentSpectrumMenu(
          spectraOf, sequenceOf, [this](std::size_t row, FragmentSpectrum* spectrum) { showFragmentSpectrum(row, spectrum); },
          displayFragmentSpectrumSelector)});
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(proteinColumn),
      .title = QStringLiteral("Protein"),
      .value =
          [proteinsOf](std::size_t row) {
            const std::vector<ProteinID*> proteins = proteinsOf(row);
            // With several proteins the cell names the one with the lowest object ID, which is
            // also the one sortValueOfRow compares and the first in the menu.
            return proteins.empty() ? QString() : qText(proteinTitle(*proteins.front()));
          },
      .cellKind = [proteinsOf, kindByCount](std::size_t row) { return kindByCount(proteinsOf(row).size()); },
      .sortKey = std::string(proteinColumn),
      .foreground = [](std::size_t) { return NamedColors::color(NamedColor::textColor); },
      .menu =
          [proteinsOf](std::size_t row) {
            std::vector<CellMenuItem> items;
            const std::vector<ProteinID*> proteins = proteinsOf(row);
            // Matches kindByCount: below two proteins the cell is not a pull-down, so it gets no
            // menu items. The items carry only titles and just list the proteins.
            if (proteins.size() < 2) return items;
            for (const ProteinID* protein : proteins) items.push_back(CellMenuItem{.title = qText(proteinTitle(*protein))});
            return items;
          }});
  columns.push_back(numberColumn(scoreColumn, "Score", &scoreFormatter_,
                                 [](const PeptideID& peptide) { return peptide.score(); }));
  columns.push_back(numberColumn(expectationValueColumn, "Expectation Value", &expectationFormatter_,
                                 [](const PeptideID& peptide) { return peptide.expectationValue(); }));
  columns.push_back(numberColumn(chargeColumn, "Charge", &chargeFormatter, [](const PeptideID& peptide) {
    const std::optional<std::int32_t> charge = peptide.charge();
    // Widened explicitly because the column reads optional doubles; every 32-bit integer is exact
    // as a double, and an unset charge stays unset.
    return charge ? std::optional<double>(*charge) : std::nullopt;
  }));
  columns.push_back(numberColumn(mzColumn, "m/z", &mzFormatter, [](const PeptideID& peptide) { return peptide.mzValue(); }));
  return columns;
}

// The keys are the sortKey texts of the columns, so a new sortable column needs a branch here as
// well. A foreign object, an unknown key or a missing value leaves the default SortValue. Numbers
// are given unrounded: scores of 12.341 and 12.344 both read 12.34 in the table but still differ
// when sorted.
PeptideTable_DisplayManager::SortValue DatabaseSearchPeptide_DisplayManager::sortValueOfRow(const ManagedObject& row,
                                                                                            const std::string& key) const {
  SortValue value;
  const auto* peptide = dynamic_cast<const PeptideID*>(&row);
  if (peptide == nullptr) return value;
  if (key == sequenceColumn) {
    value.text = peptide->sequence().value_or("");
  } else if (key == proteinColumn) {
    const std::vector<ProteinID*> proteins = inObjectIDOrder(peptide->proteinID());
    if (!proteins.empty()) value.text = proteinTitle(*proteins.front());
  } else if (key == scoreColumn) {
    value.number = peptide->score();
  } else if (key == expectationValueColumn) {
    value.number = peptide->expectationValue();
  } else if (key == chargeColumn) {
    if (std::optional<std::int32_t> charge = peptide->charge()) value.number = *charge;
  } else if (key == mzColumn) {
    value.number = peptide->mzValue();
  }
  return value;
}

// ---- Retention times and peptide chromatograms

void DatabaseSearchPeptide_DisplayManager::resetDeterminedRetentionTimesAndMZ() {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  resetMeasuredTimesAndMZ(*result->managedObjectContext(), result->ionVolumeGroups(), result->peptideID(), mzColumn);
}

void DatabaseSearchPeptide_DisplayManager::deNovoRetentionTimeDeterminationOfSelectedPeptides() {
  // Only the result is checked here. The chromatogram may still be null, for instance when the
  // result is linked to a group alone, and is passed on as it is.
  if (searchResult() != nullptr) chromatograms().determineRetentionTimesOfSelectedPeptides(groupChromatogram(), false);
}

PeptideActionRules::AlertTexts DatabaseSearchPeptide_DisplayManager::unlinkedChromatogramAlert(
    PeptideActionRules::ChromatogramAction action) const {
  // The qualification is needed: the bare name would find this method itself and recurse.
  return DatabaseSearchPeptideChromatograms::unlinkedChromatogramAlert(action);
}

// ---- Quantities

void DatabaseSearchPeptide_DisplayManager::displayQuantityOfClickedCell(bool changing, FragmentSpectrum* menuSpectrum) {
  // Resolves the click step by step, from row to peptide to quantity column, and stops silently at
  // the first gap, such as a click outside the quantity columns. A spectrum picked from a menu is
  // taken as given; otherwise the peptide must have at least one, and the first is used.
  const std::optional<std::size_t> row = quantities().rowOfClickedCell();
  PeptideID* peptide = row ? peptideAtRow(*row) : nullptr;
  const ResolvedQuantityColumn* column = peptide != nullptr ? quantities().clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();
  FragmentSpectrum* spectrum = menuSpectrum;
  if (spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
    if (spectra.empty()) return;
    spectrum = spectra.front();
  }
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Request request{.peptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .fragmentSpectrum = spectrum,
                                                           .storedVolume = peptideIonVolumeInColumn(*peptide, *column),
                                                           .referenceID = column->referenceID,
                                                           .referenceKind = column->referenceKind,
                                                           .changing = changing};
  // What the store needs is kept by guarded handles: the pane's transmitter may call it much later.
  QPointer<DatabaseSearchPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  // Looked up before anything is displayed, so that a vanished reference group ends the action
  // without a fragment spectrum being shown for it.
  const std::optional<QuantityReferenceOfColumn> reference = quantityReferenceOf(*peptide, *column);
  if (!reference) {
    logInfo(displaysLogCategory, "The reference group of the clicked column is gone; nothing is shown.");
    return;
  }
  const ManagedObjectHandle group = reference->group;
  const ManagedObjectHandle referencePeptide = reference->referencePeptide;
  fragments_.display(*spectrum, *peptide);
  // Copied out because the callback may run long after this method, when the column pointer may no
  // longer be valid. The callback therefore captures only values and handles, not the column.
  const QuantityReferenceKind kind = column->referenceKind;
  // Runs when a quantity is handed back, not during this call. It gives up if the manager, the
  // peptide or the chromatogram has gone in the meantime. The reference kind then selects the
  // overload: a reference peptide for protein groups, the group itself for molecular reference
  // groups.
  presenter.present(request, [self, peptideHandle, run, group, referencePeptide, kind](double quantity, std::int64_t type) {
    auto* stored = peptideHandle.as<PeptideID>();
    auto* in = run.as<Chromatogram>();
    if (self == nullptr || stored == nullptr || in == nullptr) return;
    // A reference that went since is no reason to store the quantity in another column.
    if (kind == QuantityReferenceKind::proteinGroup) {
      if (auto* reference = referencePeptide.as<Peptide>()) self->setIonVolumeValue(quantity, *stored, type, *in, *reference);
    } else if (kind == QuantityReferenceKind::molecularReferenceGroup) {
      if (auto* reference = group.as<MolecularReferenceGroup>()) self->setIonVolumeValue(quantity, *stored, type, *in, reference);
    } else {
      // Reached only for columns without a reference of either kind. The null group stands for "no
      // reference" here, which is why the branches above must not fall through to it when their
      // reference is gone.
      self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
    }
  });
}

// A null group is allowed and stores the quantity without a reference; the overload below takes a
// reference peptide and so cannot be called without one.
void DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                            Chromatogram& chromatogram, MolecularReferenceGroup* group) {
  quantities().storeQuantity(peptide, value, type, chromatogram, group);
}

void DatabaseSearchPeptide_DisplayManager::setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type,
                                                            Chromatogram& chromatogram, Peptide& reference) {
  quantities().storeQuantity(peptide, value, type, chromatogram, reference);
}

void DatabaseSearchPeptide_DisplayManager::recalculateProteinOf(ManagedObject& peptide, Chromatogram& chromatogram) {
  // One peptide may be assigned to several proteins, and a changed quantity affects each of them,
  // so all are recalculated, though only for the given chromatogram. Objects of other types are
  // ignored.
  if (auto* identification = dynamic_cast<PeptideID*>(&peptide))
    for (ProteinID* protein : identification->proteinID()) protein->calculateQuantityForChromatogram(&chromatogram);
}

// ---- Isotope distributions

std::optional<PeptideIsotopeActions::PeptideIon> DatabaseSearchPeptide_DisplayManager::isotopeIonOf(
    ManagedObject& ion, Chromatogram& chromatogram) const {
  auto* peptide = dynamic_cast<PeptideID*>(&ion);
  if (peptide == nullptr) return std::nullopt;
  // Unset values are replaced by 0.0, 0 and an empty sequence, so the receiver cannot tell a
  // missing charge from a stored charge of 0. Only an object that is not a PeptideID gives
  // nullopt.
  return PeptideIsotopeActions::PeptideIon{.mz = peptide->mz().value_or(0.0),
                                           .charge = peptide->charge().value_or(0),
                                           .sequence = peptide->sequence().value_or(std::string()),
                                           .retentionTime = peptide->retentionTimeInChromatogram(&chromatogram, false)};
}

// ---- Marker groups

void DatabaseSearchPeptide_DisplayManager::createMolecularMarkerGroupWithCompletionBlock(
    std::function<void(const ManagedObjectID& groupID)> completion) {
  DatabaseSearchResult* result = searchResult();
  // Without a result the completion is dropped uncalled, so a caller must not depend on it to
  // finish its own work.
  if (result == nullptr) return;
  createMolecularMarkerGroupFrom(*result, false, std::move(completion));
}

// ---- Quantities removed

void DatabaseSearchPeptide_DisplayManager::removeQuantifications() { resultLinks_.removeQuantifications(); }

// ---- Unlinking by threshold

void DatabaseSearchPeptide_DisplayManager::unlinkPeptidesWithThresholdOfType(std::string_view thresholdText,
                                                                            std::string_view type) {
  unlinking_.unlinkPeptidesWithThresholdOfType(thresholdText, type);
}

// ---- Actions

void DatabaseSearchPeptide_DisplayManager::showFragmentSpectrum(std::size_t row, FragmentSpectrum* spectrum) {
  // The clicked cell must be set first: the next call receives no row and works on the recorded
  // one. Omitting this would show the spectrum for whichever row was clicked before.
  setClickedCell(row, std::string(sequenceColumn));
  fragments_.displayFragmentSpectrumOfClickedRow(spectrum);
}

bool DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideID* peptide,
                                                                  QWidget* focusView) {
  return fragments_.displayWithSequenceEntry(spectrum, peptide, focusView);
}

bool DatabaseSearchPeptide_DisplayManager::respondsToAction(std::string_view selector) const {
  // The list must name each selector that performAction handles, since validateAction also builds
  // on it; an action missing there would be reported as unanswered.
  return std::find(std::begin(managerSelectors), std::end(managerSelectors), selector) != std::end(managerSelectors);
}

bool DatabaseSearchPeptide_DisplayManager::validateAction(std::string_view selector) const {
  // Checks only that the action is known and a result is shown. Whether a suitable cell was
  // clicked is found out when the action runs, and displayQuantityOfClickedCell then simply
  // returns if there is none.
  return respondsToAction(selector) && searchResult() != nullptr;
}

// An unknown selector matches no branch and does nothing. The null spectrum means that no menu
// choice was made; for the chromatogram action it leads to the peptide's first spectrum.
void DatabaseSearchPeptide_DisplayManager::performAction(std::string_view selector, QObject* /*sender*/) {
  // Sent from the pane's context menu: the row under the menu, the column of the last click.
  if (selector == displayFragmentSpectrumSelector) fragments_.displayFragmentSpectrumOfClickedRow(nullptr);
  else if (selector == displayQuantitativeChromatogramSelector) displayQuantityOfClickedCell(false, nullptr);
  else if (selector == excludeFromQuantityCalculationSelector) setClickedQuantityAcceptable(false);
  else if (selector == includeInQuantityCalculationSelector) setClickedQuantityAcceptable(true);
}

}  // namespace tessivane
