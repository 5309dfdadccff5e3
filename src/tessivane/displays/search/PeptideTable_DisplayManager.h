// PeptideTable_DisplayManager - what the managers of the peptide panes of search results, search
// groups and protein groups share: the represented group (a DatabaseSearchResult, a
// DatabaseSearchJoin or a ProteinGroup) named by URI in the pane's archive and its drag, its
// peptides as the rows of a table, and one quantity column per chromatogram the group is quantified
// in, with the columns of the chromatogram's reference groups right after it.
//
// Rows are held by guarded handles (a deleted peptide shows as an empty row until the rows are read
// again). Quantity columns (PeptideQuantityColumns) are the shared ones of result tables
// (QuantityColumnCells), placed by the shared placement rule (a new chromatogram at the second
// position), and resolve their chromatogram once per redraw. Removing a chromatogram's columns
// deletes the group's quantities there, also when the table shows no column for it. Main thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QString>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/displays/framework/ChromatogramGroupLinkable.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/search/PeptideGroupLinks.h"
#include "tessivane/displays/search/PeptideIsotopeActions.h"
#include "tessivane/displays/search/PeptideTableChromatograms.h"
#include "tessivane/displays/search/PeptideTableQuantities.h"
#include "tessivane/displays/search/PeptideQuantityColumns.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class FragmentSpectrum;
class IonVolume;
class IonVolumeGroup;
class Operation;
class Peptide;
class PeptideID;
class ProcessServices;
class MolecularReferenceGroup;
class PeptideTable_Display;
class ProteinGroup;
class StoredObject;

class PeptideTable_DisplayManager : public DisplayPane_DisplayManager,
                                    public ChromatogramGroupLinkable,
                                    public ChromatogramLinkingSource,
                                    public IsotopeClusterDisplay,
                                    public PeptideQuantityColumns::Owner,
                                    public PeptideTableChromatograms::Owner,
                                    public PeptideTableQuantities::Owner {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;

  static constexpr std::string_view sequenceColumn = "sequence";

  ~PeptideTable_DisplayManager() override;

  Rows& peptideTableController() { return rows_; }
  const Rows& peptideTableController() const { return rows_; }
  std::size_t numberOfRowsInTableView() const { return rows_.count(); }
  PeptideTable_Display* peptideTableDisplay() const override;

  // ---- Quantity columns (need the pane; each does nothing before it is made) ----
  // The plain column of chromatogram and those of its reference groups, then the layout is saved
  // under the table's autosave name (one set in advance is kept) and the columns sized to fit.
  void addIonTableColumnForChromatogram(Chromatogram* chromatogram) { quantityColumns_.addColumnsOfChromatogram(chromatogram); }
  // Each adds one column at its place; false when an argument is missing or the column exists.
  bool addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram) {
    return quantityColumns_.addPlainColumn(chromatogram);
  }
  bool addIonTableColumnForChromatogram(Chromatogram* chromatogram, MolecularReferenceGroup* group, int position) {
    return quantityColumns_.addReferenceColumn(chromatogram, group, position);
  }
  // The column of chromatogram relative to its reference protein group group, at position.
  bool addIonTableColumnForChromatogram(Chromatogram* chromatogram, ProteinGroup* group, int position) {
    return quantityColumns_.addReferenceColumn(chromatogram, group, position);
  }
  // Deletes the group's quantities in chromatogram and removes all its columns.
  void removeIonTableColumnForChromatogram(Chromatogram* chromatogram);
  // Removes all columns of chromatogram and leaves the quantities as they are (what the store's
  // own unlinking keeps stays kept).
  void removeColumnsOfChromatogram(Chromatogram* chromatogram) { quantityColumns_.removeColumnsOfChromatogram(chromatogram); }
  std::vector<std::string> columnIdentifiersInOrder() const { return quantityColumns_.identifiersInOrder(); }

  // ---- Cells ----
  // The quantity of the peptide at row in the column named identifier; nullptr for none (also for
  // a column that is no quantity column or whose chromatogram cannot be found).
  std::shared_ptr<IonVolume> ionVolumeInColumn(std::string_view identifier, std::size_t row) override;
  // The table is about to be drawn: quantity columns resolve their chromatogram again.
  void beginRedraw() { quantityColumns_.beginRedraw(); }
  std::uint64_t redrawGeneration() const { return quantityColumns_.redrawGeneration(); }
  const NumberFormatter& quantityFormatter() const { return quantityColumns_.formatter(); }
  // The columns of the table that are no quantity columns, in their order.
  virtual std::vector<ColumnDescriptor> peptideColumns() = 0;
  // Sorts the rows by the column whose sort key is key (a quantity column's is its identifier).
  void sortRows(const std::string& key, bool ascending);
  // A click in the table: the pane becomes the active pane of its window.
  void mouseClickedInTable();
  // A warning alert of the peptide panes, shown on no window.
  static void showWarning(const std::string& message, const std::string& informative);

  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;

  // ---- Archive and pasteboard ----
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  // The URI of the group, as an archive: the drag names the group and never carries the pane's state.
  Data pasteboardData() const override;
  // What the drag answers for type: the archive for the pane's own type, empty data for any other.
  Data pasteboardPropertyListForType(std::string_view type) const;

  bool validateAction(std::string_view selector) const override;
  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  // The table's roles: its quantity cells and where its peptides elute.
  PeptideTableQuantities& quantities() { return quantities_; }
  PeptideTableChromatograms& chromatograms() { return chromatograms_; }

  // ---- Quantity cells (PeptideTableQuantities)
  // The cell the later actions read: its row (none: the selected row) and column identifier.
  void setClickedCell(std::optional<std::size_t> row, std::string column) {
    quantities_.setClickedCell(row, std::move(column));
  }
  // The row under the table's context menu (none: the selected row), the column left as it was.
  void setClickedRow(std::optional<std::size_t> row) { quantities_.setClickedRow(row); }
  // The clicked quantity cell quantified again and shown in the linked chromatogram pane (changing:
  // in the other mode of quantification), the quantity found stored. Nothing for no row or column,
  // a column that is no quantity column or a chromatogram that is gone.
  virtual void displayQuantityOfClickedCell(bool changing, FragmentSpectrum* menuSpectrum) = 0;
  // The clicked quantity counts (or not) in its protein's quantity, which is computed again.
  void setClickedQuantityAcceptable(bool acceptable) { quantities_.setClickedQuantityAcceptable(acceptable); }
  void eliminatePeptideFromQuantityCalculation() { setClickedQuantityAcceptable(false); }
  void includePeptideInQuantityCalculation() { setClickedQuantityAcceptable(true); }

  // ---- Peptide and m/z chromatograms and retention times (PeptideTableChromatograms)
  // The clicked row's (else the selected row's) peptide chromatogram or m/z chromatogram in the
  // linked chromatogram pane; with a chromatogram group the chromatogram is picked in a popover
  // under the row first. Nothing on an empty table.
  void displayPeptideChromatogram();
  void displayMZChromatogram();
  // The popover while it is open, else nullptr. Its first child is the chromatograms' pop-up button.
  QWidget* chromatogramSelectorView() const { return chromatograms_.chromatogramSelectorView(); }
  static constexpr std::string_view retentionTimeColumn = PeptideTableChromatograms::retentionTimeColumn;

  // ---- Links to runs (each kind's PeptideGroupLinks)
  // A drop of the pane onto one of a run's panes links the group to the run; answers whether the
  // link started, or the error it told.
  Expected<bool> linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities,
                                    bool keepRetentionTimesStatic) override;
  // A drop onto a chromatogram group pane links the group to the run group.
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting, bool keepRetentionTimesStatic,
                               Error* error) override {
    return groupLinks().linkToChromatogramGroup(group, deleting, keepRetentionTimesStatic, error);
  }
  // The ways of linking an ion group or a marker group: no peptide table takes them.
  bool linkToChromatogram(Chromatogram*, bool) override { return false; }
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>&, bool) override {}
  bool linkToChromatogramGroup(ChromatogramGroup*, bool) override { return false; }

  // ---- The actions every kind of peptide table has on its group (in each kind's manager)
  // Deletes the group's quantities (its ion volume groups); the columns stay and are reloaded.
  virtual void removeQuantifications() = 0;
  // Deletes the group's ion volume groups and zeroes the measured retention times (and m/z values
  // where peptides have them); nothing is saved.
  virtual void resetDeterminedRetentionTimesAndMZ() = 0;
  // Determines the retention times of the selected peptides anew, in the background.
  virtual void deNovoRetentionTimeDeterminationOfSelectedPeptides() = 0;
  // Unlinks the group from its chromatogram group; the columns of its chromatograms go.
  void unlinkFromChromatogramGroup() { groupLinks().unlinkFromChromatogramGroup(); }

  // ---- Isotope distributions
  static constexpr std::string_view displayIsotopeDistributionWindowSelector = "displayIsotopeDistributionWindow:";
  // The isotope distributions of the selected peptides (all rows shown when none is selected) in
  // the group's chromatograms, in the group's isotope distribution window.
  void showIsotopeDistributionWindowForPeptides();
  bool isShownInWindow() const override;
  // The summed spectrum over the isotope peaks of ion (a peptide of the group) in chromatogram, in
  // the spectrum pane linked below the pane.
  Expected<void> displayIsotopicDistribution(ManagedObject& ion, MolecularReferenceGroup* referenceGroup,
                                             Chromatogram& chromatogram) override;

  // Selectors of the actions the table's menus send.
  static constexpr std::string_view displayPeptideChromatogramSelector = "displayPeptideChromatogram:";
  static constexpr std::string_view displayMZChromatogramSelector = "displayMZChromatogram:";
  static constexpr std::string_view deNovoRetentionTimeDeterminationSelector = "deNovoRetentionTimeDetermination:";
  static constexpr std::string_view resetDeterminedRetentionTimesSelector = "resetDeterminedRetentionTimes:";
  static constexpr std::string_view removeQuantificationsSelector = "removeQuantifications:";
  static constexpr std::string_view unlinkFromChromatogramGroupSelector = "unlinkFromChromatogramGroup:";

protected:
  PeptideTable_DisplayManager(std::string nibName, std::string_view groupURIKey, std::string_view autosaveName);

  // A column of numbers: valueOf reads the row's number (nullopt shows an empty cell), formatter
  // (which outlives the column) writes it; sorted by identifier.
  static ColumnDescriptor numberColumn(std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                       std::function<std::optional<double>(std::size_t)> valueOf);
  // The menu of a sequence cell whose peptide has several fragment spectra (none for fewer): an
  // item a spectrum, each titled with the row's sequence, that open shows; each enabled as the
  // pane validates selector.
  std::function<std::vector<CellMenuItem>(std::size_t row)> fragmentSpectrumMenu(
      std::function<std::vector<FragmentSpectrum*>(std::size_t row)> spectraOf,
      std::function<QString(std::size_t row)> sequenceOf,
      std::function<void(std::size_t row, FragmentSpectrum* spectrum)> open, std::string_view selector);

  // makeView for a pane of kind Pane: shown by this manager and set up from manager (the manager as
  // the pane knows it), then loaded runs (when given) and the pane starts without changes.
  template <class Pane, class Manager>
  DisplayPane* loadPane(Manager& manager, const std::function<void()>& loaded = {}) {
    auto* pane = new Pane();
    setView(pane);
    pane->awakeFromNib(manager);
    if (loaded) loaded();
    setHasChanges(false);
    return pane;
  }

  // The represented group; nullptr for none or once it is gone.
  StoredObject* representedGroup() const override;
  // Shows group (or nothing) without marking the saved state stale; then showsGroup runs.
  void showGroup(StoredObject* group);
  // Reads the group's peptides anew as the rows.
  virtual void readRows();
  // What the pane's archive names when its group cannot be found ("group").
  virtual std::string_view representedKind() const { return "group"; }

  // ---- What the two kinds of group answer ----
  // The kind's links of its group to runs.
  virtual PeptideGroupLinks& groupLinks() = 0;
  virtual bool isRepresentableGroup(const ManagedObject* object) const = 0;
  virtual std::vector<ManagedObject*> peptidesOfGroup() const = 0;
  // The chromatograms whose deletion takes columns away: the group's own and its chromatogram group's.
  virtual std::vector<Chromatogram*> linkedChromatograms() const = 0;
  virtual void removeQuantitiesOfGroup(Chromatogram& chromatogram) = 0;
  // The quantity of the row's peptide in a resolved column; by default that of a peptide
  // identification (nullptr for a row of another kind).
  std::shared_ptr<IonVolume> ionVolumeOfRow(const ManagedObject& peptide, const ResolvedQuantityColumn& column) override;
  // Whether the row counts in a protein group column (rows that do not sort after those that do); by
  // default a peptide identification counts as its reference peptide decides, any other row counts.
  virtual bool rowCountsInColumn(const ManagedObject& peptide, const ResolvedQuantityColumn& column) const;
  // The cells of a quantity column made from source; the shared cells unless a table differs.
  ColumnDescriptor quantityColumnDescriptor(QuantityColumnSource source) override;
  // The protein reference group column of chromatogram's reference protein group, when the table has one.
  bool hasProteinReferenceColumns() const override { return false; }
  // What sortRows reads of a row for a column that is no quantity column.
  struct SortValue {
    std::optional<double> number{};
    std::string text{};
  };
  virtual SortValue sortValueOfRow(const ManagedObject& peptide, const std::string& key) const = 0;
  // Called after every showGroup (observations of the group, say).
  virtual void showsGroup() {}
  // A pane that shows the group's proteins too follows the peptide table's quantity columns: each
  // runs after the peptide table's change is made.
  void quantityColumnAdded(const std::string& /*identifier*/, const QString& /*title*/,
                           QuantityReferenceKind /*reference*/, int /*position*/) override {}
  void quantityColumnsOfChromatogramRemoved(const std::string& /*chromatogramURI*/) override {}
  void quantityColumnsLaidOut() override {}
  // The column named identifier resolved for this redraw; nullptr for none.
  const ResolvedQuantityColumn* resolvedColumn(const std::string& identifier) {
    return quantityColumns_.resolvedColumn(identifier);
  }
  ManagedObject* rowObject(std::size_t row) const;

  // ---- What the actions ask of the two kinds of pane
  // What the chromatogram actions ask is declared by PeptideTableChromatograms::Owner; a search
  // group has no chromatogram of its own.
  Chromatogram* groupChromatogram() const override { return nullptr; }

  // What an isotope pattern needs of peptide in chromatogram; none for an object of another kind.
  virtual std::optional<PeptideIsotopeActions::PeptideIon> isotopeIonOf(ManagedObject& peptide,
                                                                        Chromatogram& chromatogram) const = 0;

  // What resetting determined retention times does for a search's identifications: groups (the
  // search's ion volume groups) deleted, the measured times and m/z values of peptides zeroed, and
  // the rows reloaded in the retention time column and mzColumn; nothing is saved.
  void resetMeasuredTimesAndMZ(ManagedObjectContext& context, const std::vector<IonVolumeGroup*>& groups,
                               const std::vector<PeptideID*>& peptides, std::string_view mzColumn);
  // Reloads the quantity columns and the named ones.
  void reloadRowsInColumns(std::vector<std::string_view> columns) override {
    quantities_.reloadRowsInColumns(std::move(columns));
  }
  // Starts operation with completion after it, through the environment's starter.
  void startWithCompletion(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                           const std::shared_ptr<Operation>& completion) const;
  // startWithCompletion, as the isotope and marker group actions take it.
  PeptideIsotopeActions::Starter operationStarter() const;
  // The sheet of the conversion of search's identified sequences (a search group's with
  // searchGroup) into a new marker group; completion gets the new group's ID once it is filled
  // without errors.
  void createMolecularMarkerGroupFrom(ManagedObject& search, bool searchGroup,
                                      std::function<void(const ManagedObjectID& groupID)> completion);

private:
  ManagedObjectContext* quantityContext() const override;
  void quantityCellClicked(const std::string& identifier, std::size_t row, std::string_view selector,
                           bool withOption) override;

  std::string_view groupURIKey_;
  Rows rows_;
  PeptideQuantityColumns quantityColumns_;
  PeptideTableQuantities quantities_{*this, rows_, quantityColumns_};
  PeptideTableChromatograms chromatograms_{*this, *this, rows_, quantities_.clickedRow(), operationStarter()};
};

}  // namespace tessivane
