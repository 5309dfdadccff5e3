/*
 * Feeds a table of a search join's peptides and carries out what is clicked in it. Rows come from
 * the join, and cells, colours, menus and sort values are read from the peptide at a row when
 * asked for. Clicking a sequence shows a fragment spectrum with the sequence beside it; clicking a
 * quantity cell also opens a chromatogram whose measured value is stored later through a callback.
 * The join is looked up anew by the methods that need it, and they do nothing or return empty when
 * there is none. Selectors not handled here pass to the base class.
 */
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"

#include <QtCore/QPointer>

#include <algorithm>

#include "foundations/Sorting.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_Display.h"
#include "tessivane/displays/groups/rules/GroupPeptideTitles.h"
#include "tessivane/displays/search/FragmentSpectrumOpener.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

QString joinText(const std::string& text) { return QString::fromStdString(text); }

// Sets an upper limit of fraction digits and leaves the rest of the formatter at its defaults.
NumberFormatter joinNumberFormatter(int fractionDigits) {
  NumberFormatter formatter;
  formatter.setMaximumFractionDigits(fractionDigits);
  return formatter;
}

// Sorts a copy by object ID, so the cell's menu and the spectrum opened by a plain click agree on
// which one is first, whatever order the store returns. The comparison dereferences both pointers,
// so the list must hold no nulls.
std::vector<FragmentSpectrum*> spectraInObjectIDOrder(const PeptideIDJoined& peptide) {
  std::vector<FragmentSpectrum*> spectra = peptide.fragmentSpectrum();
  std::sort(spectra.begin(), spectra.end(), [](const FragmentSpectrum* a, const FragmentSpectrum* b) {
    return compareObjectID(*a, *b) == std::strong_ordering::less;
  });
  return spectra;
}

// A peptide without a protein, a protein without an accession and an empty accession all end in
// the same placeholder. The cell text and the sort value both use this function, so such rows sort
// under the text they show.
std::string accessionTitle(const PeptideIDJoined& peptide) {
  const ProteinIDJoined* protein = peptide.proteinIDJoined();
  std::string accession = protein != nullptr ? protein->proteinAccession().value_or("") : std::string();
  return accession.empty() ? std::string(DatabaseSearchJoinPeptide_DisplayManager::missingAccessionTitle) : accession;
}

}  // namespace

// Delegates with the nib of the peptide pane; the other constructor lets a different nib be used
// with the same key and autosave name.
DatabaseSearchJoinPeptide_DisplayManager::DatabaseSearchJoinPeptide_DisplayManager(DatabaseSearchJoin* join)
    : DatabaseSearchJoinPeptide_DisplayManager(join, std::string(peptideViewNib)) {}

DatabaseSearchJoinPeptide_DisplayManager::DatabaseSearchJoinPeptide_DisplayManager(DatabaseSearchJoin* join,
                                                                                   std::string nibName)
    : PeptideTable_DisplayManager(std::move(nibName), searchJoinURIKey, defaultAutosaveName) {
  // Runs while this class is still being constructed, so virtual calls made from here reach this
  // class's overrides and not those of a class derived from it.
  showGroup(join);
}

// The name observer captures a bare this pointer, so it has to be cancelled before the manager
// goes; otherwise a later renaming of the join would call into a destroyed object.
DatabaseSearchJoinPeptide_DisplayManager::~DatabaseSearchJoinPeptide_DisplayManager() { nameObservation_.cancel(); }

DisplayPane* DatabaseSearchJoinPeptide_DisplayManager::makeView() {
  // viewDidLoad is handed over as a callback, since the quantity columns it adds need a table that
  // exists.
  return loadPane<DatabaseSearchJoinPeptide_Display>(*this, [this] { viewDidLoad(); });
}

// Does not make the pane: the result is null before loading, and also when the loaded pane is of
// another class. Callers have to check it.
DatabaseSearchJoinPeptide_Display* DatabaseSearchJoinPeptide_DisplayManager::peptideDisplay() const {
  return dynamic_cast<DatabaseSearchJoinPeptide_Display*>(viewIfLoaded());
}

// ---- The join and its rows

DatabaseSearchJoin* DatabaseSearchJoinPeptide_DisplayManager::searchJoin() const {
  return representedObject().storedObject.as<DatabaseSearchJoin>();
}

// The new join is set before the state is invalidated, so state saved afterwards describes the new
// join.
void DatabaseSearchJoinPeptide_DisplayManager::setSearchJoin(DatabaseSearchJoin* join) {
  showGroup(join);
  invalidateState();
}

void DatabaseSearchJoinPeptide_DisplayManager::showsGroup() {
  // Cancelled before the null check, so a change to no join also ends the observation and the
  // previous join's renaming can no longer refresh this title.
  nameObservation_.cancel();
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  // A join is named by "name"; before the pane is made nothing shows the title.
  nameObservation_ = join->observe(std::string(DatabaseSearchJoin::Keys::name), [this](const Change&) {
    if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
  });
}

bool DatabaseSearchJoinPeptide_DisplayManager::isRepresentableGroup(const ManagedObject* object) const {
  // A null object gives false, since a dynamic_cast of null yields null.
  return dynamic_cast<const DatabaseSearchJoin*>(object) != nullptr;
}

std::vector<ManagedObject*> DatabaseSearchJoinPeptide_DisplayManager::peptidesOfGroup() const {
  // The list is rebuilt element by element because a vector of PeptideIDJoined pointers does not
  // convert to one of ManagedObject pointers. No join gives no rows.
  std::vector<ManagedObject*> peptides;
  if (DatabaseSearchJoin* join = searchJoin())
    for (PeptideIDJoined* peptide : join->peptideIDsJoined()) peptides.push_back(peptide);
  return peptides;
}

PeptideIDJoined* DatabaseSearchJoinPeptide_DisplayManager::peptideAtRow(std::size_t row) const {
  // Null for a row object of another kind. The cell readers turn that into an empty cell, and the
  // actions skip the row.
  return dynamic_cast<PeptideIDJoined*>(rowObject(row));
}

void DatabaseSearchJoinPeptide_DisplayManager::viewDidLoad() {
  // Columns are made from the chromatograms the join names for its ion volumes. This is a separate
  // query from chromatogramGroupChromatograms, which decides about retention time determination,
  // so the two lists need not be equal.
  if (DatabaseSearchJoin* join = searchJoin())
    for (Chromatogram* chromatogram : join->allIonVolumeChromatograms()) addIonTableColumnForChromatogram(chromatogram);
}

std::string DatabaseSearchJoinPeptide_DisplayManager::titleOfContent() const {
  DatabaseSearchJoin* join = searchJoin();
  // A missing join is passed on as nullopt and not as an empty name, which lets the title function
  // tell "no group" from "group without a name".
  return searchGroupPeptideTitle(join != nullptr ? std::optional<std::string>(join->contentName()) : std::nullopt);
}

std::string DatabaseSearchJoinPeptide_DisplayManager::objectName() const {
  DatabaseSearchJoin* join = searchJoin();
  // Uses the stored name, not the contentName shown in the title; a missing join and a missing
  // name both give an empty string.
  return join != nullptr ? join->name().value_or("") : std::string();
}

void DatabaseSearchJoinPeptide_DisplayManager::createMolecularMarkerGroupWithCompletionBlock(
    std::function<void(const ManagedObjectID& groupID)> completion) {
  DatabaseSearchJoin* join = searchJoin();
  // Without a join the completion is not called, so a caller must not wait for it.
  if (join == nullptr) return;
  createMolecularMarkerGroupFrom(*join, true, std::move(completion));
}

void DatabaseSearchJoinPeptide_DisplayManager::removeSelectedPeptides() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  // The row indexes are turned into peptides before anything is removed, because removal can shift
  // the rows. With rows 2 and 5 selected, removing row 2 first would make the old row 5 row 4. The
  // join then removes the whole list in one call, and the rows are read again to drop the deleted
  // peptides.
  std::vector<PeptideIDJoined*> selected;
  for (std::size_t row : peptideTableController().selectionIndexes())
    if (PeptideIDJoined* peptide = peptideAtRow(row)) selected.push_back(peptide);
  join->removeJoinedPeptides(selected);
  readRows();
}

// ---- Quantities

std::vector<Chromatogram*> DatabaseSearchJoinPeptide_DisplayManager::chromatogramGroupChromatograms() const {
  // Both a missing join and a join without a chromatogram group give an empty list; validateAction
  // relies on this to switch off retention time determination.
  DatabaseSearchJoin* join = searchJoin();
  ChromatogramGroup* group = join != nullptr ? join->chromatogramGroup() : nullptr;
  return group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
}

void DatabaseSearchJoinPeptide_DisplayManager::recalculateProteinOf(ManagedObject& peptide, Chromatogram& chromatogram) {
  // Limited to the one chromatogram given, so the protein's quantities in other chromatograms are
  // not recalculated here. A peptide without a protein is left alone.
  auto* joined = dynamic_cast<PeptideIDJoined*>(&peptide);
  if (ProteinIDJoined* protein = joined != nullptr ? joined->proteinIDJoined() : nullptr)
    protein->calculateQuantityForChromatogram(&chromatogram);
}

std::vector<Chromatogram*> DatabaseSearchJoinPeptide_DisplayManager::linkedChromatograms() const {
  // Gives the same list as chromatogramGroupChromatograms; a change to where one of them looks has
  // to consider the other.
  DatabaseSearchJoin* join = searchJoin();
  ChromatogramGroup* group = join != nullptr ? join->chromatogramGroup() : nullptr;
  return group != nullptr ? group->chromatograms() : std::vector<Chromatogram*>{};
}

void DatabaseSearchJoinPeptide_DisplayManager::removeQuantitiesOfGroup(Chromatogram& chromatogram) {
  if (DatabaseSearchJoin* join = searchJoin()) join->removeQuantitiesForChromatogram(&chromatogram);
}

ManagedObject* DatabaseSearchJoinPeptide_DisplayManager::ionVolumeGroupOf(Chromatogram& chromatogram) const {
  DatabaseSearchJoin* join = searchJoin();
  // Null without a join, so callers have to check the result.
  return join != nullptr ? join->ionVolumeGroupForChromatogram(&chromatogram) : nullptr;
}

// ---- Cells

std::vector<ColumnDescriptor> DatabaseSearchJoinPeptide_DisplayManager::peptideColumns() {
  // These helpers take a row number and look up its peptide at the time of the call, so cells stay
  // right after sorting or filtering. They capture this, so the column descriptors must not be
  // used after the manager is gone.
  const auto spectraOf = [this](std::size_t row) {
    const PeptideIDJoined* peptide = peptideAtRow(row);
    return peptide != nullptr ? spectraInObjectIDOrder(*peptide) : std::vector<FragmentSpectrum*>{};
  };
  const auto sequenceOf = [this](std::size_t row) {
    const PeptideIDJoined* peptide = peptideAtRow(row);
    return peptide != nullptr ? joinText(peptide->sequence().value_or("")) : QString();
  };
  // The reader is a plain function pointer, so the lambdas passed below may not capture anything.
  // A row without a peptide and a peptide without the value both give nullopt, which keeps a
  // missing number apart from zero.
  const auto numberColumn = [this](std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                   std::optional<double> (*read)(const PeptideIDJoined&)) {
    return PeptideTable_DisplayManager::numberColumn(identifier, title, formatter, [this, read](std::size_t row) {
      const PeptideIDJoined* peptide = peptideAtRow(row);
      return peptide != nullptr ? read(*peptide) : std::nullopt;
    });
  };
  // Static because the columns are given the formatters' addresses, which have to stay valid after
  // this method returns. The limits are two decimals for the score, none for the charge and four
  // for m/z.
  static const NumberFormatter scoreFormatter = joinNumberFormatter(2);
  static const NumberFormatter chargeFormatter = joinNumberFormatter(0);
  static const NumberFormatter mzFormatter = joinNumberFormatter(4);

  std::vector<ColumnDescriptor> columns;
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(sequenceColumn),
      .title = QStringLiteral("Sequence"),
      .value = sequenceOf,
      .objectValue = [sequenceOf](std::size_t row) { return CellValue::ofText(sequenceOf(row).toStdString()); },
      .cellKind =
          [spectraOf](std::size_t row) {
            // No spectrum gives plain text, exactly one gives a button that opens it directly, and
            // two or more give a pull-down to choose from. A peptide with three spectra thus shows
            // a pull-down.
            const std::size_t count = spectraOf(row).size();
            return count == 0 ? CellKind::text : count == 1 ? CellKind::button : CellKind::pullDown;
          },
      .action = [this](std::size_t row) { displayFragmentSpectrum(row); },
      .sortKey = std::string(sequenceColumn),
      .foreground =
          [spectraOf](std::size_t row) {
            // Uses the same emptiness test as the cell kind, so blue marks exactly the sequences
            // that have a spectrum to open.
            return NamedColors::color(spectraOf(row).empty() ? NamedColor::textColor : NamedColor::systemBlue);
          },
      .menu = fragmentSpectrumMenu(
          spectraOf, sequenceOf, [this](std::size_t row, FragmentSpectrum* spectrum) { displayFragmentSpectrum(row, spectrum); },
          displayFragmentSpectrumSelector)});
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(proteinColumn),
      .title = QStringLiteral("Protein"),
      .value =
          [this](std::size_t row) {
            const PeptideIDJoined* peptide = peptideAtRow(row);
            return peptide != nullptr ? joinText(accessionTitle(*peptide)) : QString();
          },
      .cellKind = [](std::size_t) { return CellKind::button; },
      .sortKey = std::string(proteinColumn),
      .foreground = [](std::size_t) { return NamedColors::color(NamedColor::textColor); }});
  columns.push_back(numberColumn(scoreColumn, "Score", &scoreFormatter,
                                 [](const PeptideIDJoined& peptide) { return peptide.score(); }));
  columns.push_back(numberColumn(chargeColumn, "Charge", &chargeFormatter, [](const PeptideIDJoined& peptide) {
    const std::optional<std::int32_t> charge = peptide.charge();
    // The integer charge is widened to double for the shared number column; an absent charge stays
    // absent and is not shown as 0.
    return charge ? std::optional<double>(*charge) : std::nullopt;
  }));
  columns.push_back(numberColumn(mzColumn, "m/z", &mzFormatter,
                                 [](const PeptideIDJoined& peptide) { return peptide.mzValue(); }));
  columns.push_back(ColumnDescriptor{.identifier = std::string(rawFileColumn),
                                     .title = QStringLiteral("Raw File"),
                                     .value =
                                         [this](std::size_t row) {
                                           const PeptideIDJoined* peptide = peptideAtRow(row);
                                           return peptide != nullptr ? joinText(peptide->rawFileName().value_or(""))
                                                                     : QString();
                                         },
                                     .sortKey = std::string(rawFileColumn)});
  return columns;
}

PeptideTable_DisplayManager::SortValue DatabaseSearchJoinPeptide_DisplayManager::sortValueOfRow(
    const ManagedObject& object, const std::string& key) const {
  // Text columns fill the text and number columns the number, with the same values the cells show.
  // An object of another kind, an unknown key or a missing number leaves the field unset, so a
  // missing score is not sorted as if it were 0. A new sortable column needs a branch here as well
  // as a descriptor in peptideColumns.
  SortValue value;
  const auto* peptide = dynamic_cast<const PeptideIDJoined*>(&object);
  if (peptide == nullptr) return value;
  if (key == sequenceColumn) value.text = peptide->sequence().value_or("");
  else if (key == proteinColumn) value.text = accessionTitle(*peptide);
  else if (key == rawFileColumn) value.text = peptide->rawFileName().value_or("");
  else if (key == scoreColumn) value.number = peptide->score();
  else if (key == mzColumn) value.number = peptide->mzValue();
  else if (key == chargeColumn) {
    if (std::optional<std::int32_t> charge = peptide->charge()) value.number = *charge;
  }
  return value;
}

// ---- Fragment spectra

DisplayPane* DatabaseSearchJoinPeptide_DisplayManager::display(FragmentSpectrum& spectrum, PeptideIDJoined& peptide) {
  // The spectrum pane has to come first because the sequence is placed beside it. If no pane can
  // be shown, null is returned and neither the sequence nor the focus is touched.
  Spectrum_DisplayManager* spectrumPane = FragmentSpectrumOpener::showInFragmentSpectrumPane(*this, spectrum);
  if (spectrumPane == nullptr) return nullptr;
  FragmentSpectrumOpener::showSequenceBeside(*this, *spectrumPane, peptide.sequence(), peptide.managedObjectContext(),
                                             FragmentSpectrumOpener::NewSequenceValue::stored);
  returnFocusToTable();
  return spectrumPane->viewIfLoaded();
}

bool DatabaseSearchJoinPeptide_DisplayManager::displayFragmentSpectrum(FragmentSpectrum* spectrum,
                                                                      PeptideIDJoined* peptide, QWidget* focusView) {
  // False does not mean that nothing was shown: with a spectrum but no peptide, the spectrum pane
  // is opened before the check below ends the call. True means the sequence was requested too.
  if (spectrum == nullptr) return false;
  Spectrum_DisplayManager* spectrumPane = FragmentSpectrumOpener::showInFragmentSpectrumPane(*this, *spectrum);
  if (spectrumPane == nullptr || peptide == nullptr) return false;
  FragmentSpectrumOpener::showSequenceBeside(*this, *spectrumPane, peptide->sequence(), peptide->managedObjectContext(),
                                             FragmentSpectrumOpener::NewSequenceValue::entryOnly);
  Rows& rows = peptideTableController();
  // Searches the arranged rows, since selection indexes count in the order shown. A peptide found
  // third is selected as index 2; one not among the arranged rows leaves the selection as it was.
  const auto& arranged = rows.arrangedObjects();
  const auto found = std::find_if(arranged.begin(), arranged.end(),
                                  [peptide](const ManagedObjectHandle& row) { return row.get() == peptide; });
  if (found != arranged.end()) rows.setSelectionIndexes({static_cast<std::size_t>(found - arranged.begin())});
  // The return of focus is queued until after the current event, as the event that opened the
  // panes may still move the focus itself.
  if (focusView != nullptr) FragmentSpectrumOpener::returnFocusAfterEvent(environment().mainThreadQueue(), focusView);
  return true;
}

void DatabaseSearchJoinPeptide_DisplayManager::displayFragmentSpectrum(FragmentSpectrum& spectrum, PeptideID* identification,
                                                                      QWidget* focusView) {
  // An identification that is not a joined peptide becomes null here; its spectrum is still shown,
  // but without a sequence or a row selection.
  displayFragmentSpectrum(&spectrum, dynamic_cast<PeptideIDJoined*>(identification), focusView);
}

void DatabaseSearchJoinPeptide_DisplayManager::displayFragmentSpectrum(std::size_t row, FragmentSpectrum* spectrum) {
  PeptideIDJoined* peptide = peptideAtRow(row);
  if (peptide == nullptr) return;
  // A null spectrum asks for the peptide's default one, the first by object ID. For a peptide
  // without spectra the click does nothing.
  if (spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = spectraInObjectIDOrder(*peptide);
    if (spectra.empty()) return;
    spectrum = spectra.front();
  }
  display(*spectrum, *peptide);
}

void DatabaseSearchJoinPeptide_DisplayManager::returnFocusToTable() {
  // Looks for a loaded pane and does not create one, so without it there is no table to focus and
  // the call has no effect.
  if (DatabaseSearchJoinPeptide_Display* pane = peptideDisplay())
    FragmentSpectrumOpener::returnFocusAfterEvent(environment().mainThreadQueue(), pane->peptideIDTable());
}

// ---- Actions

bool DatabaseSearchJoinPeptide_DisplayManager::respondsToAction(std::string_view selector) const {
  return selector == displayFragmentSpectrumSelector || selector == removeSelectedPeptidesSelector ||
         PeptideTable_DisplayManager::respondsToAction(selector);
}

bool DatabaseSearchJoinPeptide_DisplayManager::validateAction(std::string_view selector) const {
  // The base class decides first and its refusal is final; the check below can only narrow what it
  // allows.
  if (!PeptideTable_DisplayManager::validateAction(selector)) return false;
  // Retention times are determined in a chromatogram of the join's group, the join having none.
  if (selector == deNovoRetentionTimeDeterminationSelector) return !chromatogramGroupChromatograms().empty();
  return true;
}

void DatabaseSearchJoinPeptide_DisplayManager::performAction(std::string_view selector, QObject* sender) {
  if (selector == removeSelectedPeptidesSelector) {
    removeSelectedPeptides();
    return;
  }
  if (selector != displayFragmentSpectrumSelector) {
    PeptideTable_DisplayManager::performAction(selector, sender);
    return;
  }
  // From the pane's menu: the selected row's peptide.
  const auto& selection = peptideTableController().selectionIndexes();
  // With several rows selected, just the first index of the selection is opened; an empty
  // selection does nothing.
  if (!selection.empty()) displayFragmentSpectrum(*selection.begin());
}

std::optional<PeptideIsotopeActions::PeptideIon> DatabaseSearchJoinPeptide_DisplayManager::isotopeIonOf(ManagedObject& peptide,
                                                                              Chromatogram& chromatogram) const {
  auto* joined = dynamic_cast<PeptideIDJoined*>(&peptide);
  if (joined == nullptr) return std::nullopt;
  // Missing values become 0.0, 0 or an empty string and do not make the whole result nullopt, so
  // users of the ion must expect a charge or m/z of zero. Nullopt is kept for objects that are not
  // joined peptides.
  return PeptideIsotopeActions::PeptideIon{.mz = joined->mz().value_or(0.0),
                                           .charge = joined->charge().value_or(0),
                                           .sequence = joined->sequence().value_or(std::string()),
                                           .retentionTime = joined->retentionTimeInChromatogram(&chromatogram, false)};
}

// ---- Quantities

void DatabaseSearchJoinPeptide_DisplayManager::displayQuantityOfClickedCell(bool changing,
                                                                            FragmentSpectrum* menuSpectrum) {
  // Row, peptide and column are resolved in turn, each needing the one before. A click outside a
  // row or outside a quantity column leaves the column null and ends the call before any pane
  // opens.
  const std::optional<std::size_t> row = quantities().rowOfClickedCell();
  PeptideIDJoined* peptide = row ? peptideAtRow(*row) : nullptr;
  const ResolvedQuantityColumn* column = peptide != nullptr ? quantities().clickedQuantityColumn() : nullptr;
  if (column == nullptr) return;
  Chromatogram* chromatogram = column->chromatogramObject();
  // A spectrum chosen from the menu wins; otherwise the first one the peptide returns is taken,
  // and a peptide without spectra ends the call.
  FragmentSpectrum* spectrum = menuSpectrum;
  if (spectrum == nullptr) {
    const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
    if (spectra.empty()) return;
    spectrum = spectra.front();
  }
  // What the store needs is kept by guarded handles: the pane's transmitter may call it much later.
  const std::optional<QuantityReferenceOfColumn> reference = quantityReferenceOf(*peptide, *column);
  // Checked before any pane is shown, so a reference that cannot be resolved leaves the panes as
  // they were.
  if (!reference) {
    logInfo(displaysLogCategory, "The reference of the clicked column is gone or no molecular reference group; nothing is shown.");
    return;
  }
  const ManagedObjectHandle group = reference->group;
  const ManagedObjectHandle referencePeptide = reference->referencePeptide;
  // The request holds raw pointers for the call to present; the callback below uses its own
  // handles, because these objects may be deleted before a quantity is sent.
  const QuantitativeChromatogramPresenter::Request request{.peptide = peptide,
                                                           .chromatogram = chromatogram,
                                                           .fragmentSpectrum = spectrum,
                                                           .storedVolume = peptideIonVolumeInColumn(*peptide, *column),
                                                           .referenceID = column->referenceID,
                                                           .referenceKind = column->referenceKind,
                                                           .changing = changing};
  // The fragment spectrum first, so that the chromatogram pane comes to stand beside it.
  display(*spectrum, *peptide);
  // Becomes null when the manager is destroyed, so the callback can tell that there is no longer
  // anyone to store the quantity.
  QPointer<DatabaseSearchJoinPeptide_DisplayManager> self(this);
  ManagedObjectHandle peptideHandle(peptide);
  ManagedObjectHandle run(chromatogram);
  const QuantityReferenceKind kind = column->referenceKind;
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  presenter.present(request, [self, peptideHandle, run, group, referencePeptide, kind](double quantity, std::int64_t type) {
    // The handles are resolved anew at each call. If the manager, the peptide or the chromatogram
    // has gone in the meantime, the quantity is dropped.
    auto* stored = peptideHandle.as<PeptideIDJoined>();
    auto* in = run.as<Chromatogram>();
    if (self == nullptr || stored == nullptr || in == nullptr) return;
    // Three cases are told apart here. A reference peptide that still exists is used for the
    // quantity. A handle without object and without ID means there was no reference from the
    // start, so the plain quantity is stored. A handle that has an ID but no object means the
    // reference was deleted since, and nothing is stored, as the value would otherwise land in the
    // plain column.
    if (kind == QuantityReferenceKind::proteinGroup) {
      // Without a reference peptide the quantity is the plain one of the chromatogram.
      if (auto* reference = referencePeptide.as<Peptide>()) self->setIonVolumeValue(quantity, *stored, type, *in, *reference);
      else if (referencePeptide.get() == nullptr && !referencePeptide.objectID())
        self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
    } else if (kind == QuantityReferenceKind::molecularReferenceGroup) {
      // A reference group that went since is no reason to store the quantity in another column.
      if (auto* reference = group.as<MolecularReferenceGroup>()) self->setIonVolumeValue(quantity, *stored, type, *in, reference);
    } else {
      // The remaining kinds have no reference; the typed null selects the overload for reference
      // groups and stores the quantity without one.
      self->setIonVolumeValue(quantity, *stored, type, *in, static_cast<MolecularReferenceGroup*>(nullptr));
    }
  });
}

void DatabaseSearchJoinPeptide_DisplayManager::setIonVolumeValue(double value, PeptideIDJoined& peptide,
                                                                std::int64_t type, Chromatogram& chromatogram,
                                                                MolecularReferenceGroup* group) {
  // The group may be null, which stands for the plain quantity of the chromatogram.
  quantities().storeQuantity(peptide, value, type, chromatogram, group);
}

void DatabaseSearchJoinPeptide_DisplayManager::setIonVolumeValue(double value, PeptideIDJoined& peptide,
                                                                std::int64_t type, Chromatogram& chromatogram,
                                                                Peptide& reference) {
  // Takes the reference peptide by reference, so it must exist; callers without one use the
  // overload above with a null group.
  quantities().storeQuantity(peptide, value, type, chromatogram, reference);
}

// ---- Retention times and quantities

void DatabaseSearchJoinPeptide_DisplayManager::removeQuantifications() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  // The joined proteins lose their quantities in the chromatograms of the deleted groups as well.
  join->removeQuantifications();
  // The peptides themselves are unchanged, so it is enough to reload the cells and the rows need
  // not be read again as after removing peptides.
  reloadRowsInColumns({});
}

void DatabaseSearchJoinPeptide_DisplayManager::resetDeterminedRetentionTimesAndMZ() {
  DatabaseSearchJoin* join = searchJoin();
  if (join == nullptr) return;
  // Kept in one local so that the begin and end iterators below belong to the same vector. The
  // copy is needed because the base method takes PeptideID pointers. The join must be in a
  // context, since that is dereferenced without a check.
  const std::vector<PeptideIDJoined*> joined = join->peptideIDsJoined();
  resetMeasuredTimesAndMZ(*join->managedObjectContext(), join->ionVolumeGroups(),
                          std::vector<PeptideID*>(joined.begin(), joined.end()), mzColumn);
}

void DatabaseSearchJoinPeptide_DisplayManager::deNovoRetentionTimeDeterminationOfSelectedPeptides() {
  // Repeats the condition of validateAction, so a direct call without chromatograms does not open
  // an empty selector.
  if (searchJoin() == nullptr || chromatogramGroupChromatograms().empty()) return;
  const auto& selection = peptideTableController().selectionIndexes();
  // Without a selection the row is nullopt and the selector is still shown.
  const std::optional<std::size_t> row = selection.empty() ? std::nullopt : std::optional<std::size_t>(*selection.begin());
  QPointer<DatabaseSearchJoinPeptide_DisplayManager> self(this);
  // The choice may come after the manager has been destroyed, hence the guarded pointer. The
  // callback passes the chosen chromatogram but not the row, so the row matters for showing the
  // selector and not for which peptides are determined.
  chromatograms().showChromatogramSelector(row, [self](Chromatogram* chromatogram) {
    if (self != nullptr) self->chromatograms().determineRetentionTimesOfSelectedPeptides(chromatogram, false);
  });
}

}  // namespace tessivane
