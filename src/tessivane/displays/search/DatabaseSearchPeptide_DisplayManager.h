// DatabaseSearchPeptide_DisplayManager - the manager of the peptide pane of a database search result:
// the result's peptide identifications as the rows of a table, with one quantity column per
// chromatogram the result is linked to (and, for a chromatogram with reference groups, one per
// group right after it), the pane title following the result's name, and the result named by URI
// in the pane's archive and its drag.
//
// Rows: the result's identifications, held by guarded handles (a deleted identification shows as an
// empty row until the rows are read again). Cells: a sequence opens its fragment spectra (a button
// for one, a pull-down for several, in object ID order, blue); a protein cell names the protein by
// accession, else description, else "Protein Description" (a pull-down for several); a quantity
// cell is a button with the quantity in the colour of its quality (QuantityColumnCells). Quantity
// columns resolve their chromatogram once per redraw of the table (and once per sort), so a cell
// costs one index lookup in the result's ion volume group.
//
// Removing a chromatogram's columns deletes the result's quantities in that chromatogram; the
// columns of a chromatogram about to be deleted go before it. A sequence cell shows the fragment
// spectrum and the sequence in linked panes; a quantity cell also shows where its quantity comes
// from (QuantitativeChromatogramPresenter) and stores it anew. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QDialog>

#include "platform/core/Error.h"
#include "platform/observe/Subscription.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/chromatogram/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/ChromatogramGroupLinkable.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/framework/IsotopeDistributionWindowOpener.h"
#include "tessivane/displays/search/QuantityColumnResolution.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DatabaseSearchPeptide_Display;
class DatabaseSearchResult;
class FragmentSpectrum;
class IonVolume;
class MolecularReferenceGroup;
class Operation;
class ProcessServices;
class Peptide;
class PeptideID;
class ProteinGroup;
class ProteinID;
class SequenceToMarkerConversion;
class Spectrum_DisplayManager;

class DatabaseSearchPeptide_DisplayManager : public DisplayPane_DisplayManager,
                                             public IsotopeClusterDisplay,
                                             public ChromatogramGroupLinkable,
                                             public ChromatogramLinkingSource,
                                             public MapMarkerClickTarget {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;

  static constexpr std::string_view className = "DatabaseSearchPeptide_DisplayManager";
  static constexpr std::string_view peptideViewNib = "DatabaseSearchPeptideView";
  static constexpr std::string_view searchResultURIKey = "DatabaseSearchResultURI";
  static constexpr std::string_view peptideLinkageTypeName = "DatabaseSearchPeptideLinkage";
  static constexpr std::string_view defaultAutosaveName = "databaseSearchPeptideTable";
  static constexpr std::string_view titlePrefix = "\u25B8 Database Search: ";
  static constexpr std::string_view unnamedProteinTitle = "Protein Description";
  // Column identifiers of the table beside the quantity columns.
  static constexpr std::string_view sequenceColumn = "sequence";
  static constexpr std::string_view proteinColumn = "protein";
  static constexpr std::string_view scoreColumn = "score";
  static constexpr std::string_view expectationValueColumn = "expectationValue";
  static constexpr std::string_view chargeColumn = "charge";
  static constexpr std::string_view mzColumn = "mzValue";
  static constexpr std::string_view displayFragmentSpectrumSelector = "displayFragmentSpectrum:";

  explicit DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result = nullptr);
  ~DatabaseSearchPeptide_DisplayManager() override;

  // ---- The result and its rows ----
  DatabaseSearchResult* searchResult() const;
  // Shows result (or nothing): its name is followed from now on, the rows are read anew and the
  // pane's saved state goes stale.
  void setSearchResult(DatabaseSearchResult* result);
  Rows& peptideTableController() { return rows_; }
  const Rows& peptideTableController() const { return rows_; }
  // The identification at an arranged row; nullptr past the end or once it is gone.
  PeptideID* peptideAtRow(std::size_t row) const;
  DatabaseSearchPeptide_Display* peptideDisplay();

  // ---- Quantity columns (need the pane; each does nothing before it is made) ----
  // The plain column of chromatogram and those of its reference groups, then the column layout
  // is saved under the table's autosave name and the columns sized to their content.
  virtual void addIonTableColumnForChromatogram(Chromatogram* chromatogram);
  // Each adds one column at its place; false when an argument is missing or the column exists.
  virtual bool addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram);
  virtual bool addIonTableColumnForChromatogram(Chromatogram* chromatogram, MolecularReferenceGroup* group, int position);
  virtual bool addIonTableColumnForChromatogram(Chromatogram* chromatogram, ProteinGroup* group, int position);
  // Deletes the result's quantities in chromatogram and removes all its columns.
  virtual void removeIonTableColumnForChromatogram(Chromatogram* chromatogram);
  // The identifiers of the table's columns in their present order.
  std::vector<std::string> columnIdentifiersInOrder() const;

  // ---- Cells ----
  // The quantity of the identification at row in the column named identifier; nullptr for none
  // (also for a column that is no quantity column or whose chromatogram cannot be found).
  std::shared_ptr<IonVolume> ionVolumeInColumn(std::string_view identifier, std::size_t row);
  // The table is about to be drawn: quantity columns resolve their chromatogram again.
  void beginRedraw() { ++redrawGeneration_; }
  const NumberFormatter& quantityFormatter() const { return quantityFormatter_; }
  const NumberFormatter& expectationValueFormatter() const { return expectationFormatter_; }
  // The columns of the table that are no quantity columns, in their order.
  std::vector<ColumnDescriptor> peptideColumns();
  // The title of a protein in the protein cells.
  static std::string proteinTitle(const ProteinID& protein);
  // Sorts the rows by the column whose sort key is key (a quantity column's is its identifier).
  void sortRows(const std::string& key, bool ascending);

  // A click in the table: the pane becomes the active pane of its window.
  void mouseClickedInTable();
  // The cell the later actions read: its row (none: the selected row) and column identifier.
  void setClickedCell(std::optional<std::size_t> row, std::string column);
  // The row under the table's context menu (none: the selected row), the column left as it was.
  void setClickedRow(std::optional<std::size_t> row) { clickedRow_ = row; }

  // ---- Fragment spectra (DatabaseSearchPeptideFragments.cpp)
  // Shows spectrum in the fragment spectrum pane linked "PrecursorLink" (a new first row when
  // missing) and peptide's sequence in the sequence pane linked to that pane "SequenceLink" (made
  // from a new stored Sequence holding the sequence when missing); the table takes the focus back
  // afterwards. The fragment spectrum pane, or nullptr when none could be shown.
  DisplayPane* display(FragmentSpectrum& spectrum, PeptideID& peptide);
  // The same with the sequence shown only in the entry and the peptide selected in the table;
  // focusView (may be null) takes the focus afterwards. False without spectrum (nothing shown) or
  // without peptide (the spectrum alone shown).
  virtual bool displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideID* peptide, QWidget* focusView);
  // A click on a spectrum's marker in a map linked "DatabaseSearchMap": shown as above (the result
  // pane selects a protein of the identification, then the identification, itself).
  void displayFragmentSpectrum(FragmentSpectrum& spectrum, PeptideID* identification, QWidget* focusView) override {
    displayFragmentSpectrum(&spectrum, identification, focusView);
  }
  // The sequence cell's action: spectrum (else any one of the clicked row's) for that row's peptide;
  // when there is none, an alert on the pane's window says why.
  void displayFragmentSpectrumOfClickedRow(FragmentSpectrum* spectrum);
  void tellWhyNoFragmentSpectrumIsShown(const PeptideID* peptide);
  // How peptide was quantified in chromatogram: its fragment spectrum and sequence shown as display
  // does, and the quantity found again as stored (no reference), shown but not stored. The
  // chromatogram pane, or nullptr without chromatogram or for a relative peak height.
  DisplayPane* display(FragmentSpectrum& spectrum, PeptideID& peptide, Chromatogram* chromatogram);

  // ---- Quantities (DatabaseSearchPeptideQuantities.cpp)
  // The clicked quantity cell shown and quantified again: the fragment spectrum (menuSpectrum, else
  // any one of the peptide's), its sequence and the quantitative ion chromatogram; changing: the
  // other mode of quantification. The quantity found is stored. Nothing for no row or column, a
  // column that is no quantity column, a chromatogram that is gone or a peptide without fragment
  // spectra.
  void displayFragmentSpectrumWithPrecursorChromatogram(bool changing, FragmentSpectrum* menuSpectrum = nullptr);
  // The clicked quantity counts (or not) in its proteins' quantities, which are computed again.
  void setClickedQuantityAcceptable(bool acceptable);
  // Stores value with type as peptide's quantity in chromatogram, plain (group none) or for the
  // molecular reference group, redraws its cell and computes its proteins' quantities again.
  virtual void setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type, Chromatogram& chromatogram,
                                 MolecularReferenceGroup* group);
  // The same for the column of the protein group of reference's protein.
  virtual void setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type, Chromatogram& chromatogram,
                                 Peptide& reference);
  // Gives the focus back to the table once the current event is handled (when it takes focus).
  void returnFocusAfterEvent(QWidget* focusView = nullptr);

  // ---- The search's URL and links to chromatograms (DatabaseSearchPeptideResultLinks.cpp)
  static constexpr int urlFieldTag = 1;
  static constexpr std::string_view urlEditorToolTip = "Paste the URL of the original database search";
  // The result's URL opened (http and https only, through the opener); with optionHeld, without
  // URL or for another kind of address the editor opens instead, the last with a message.
  void openResultURL(bool optionHeld);
  // The modal editor of the result's URL (field tag 1); Cancel puts the stored URL back.
  void openSearchResultURLEditor(const QString& message = {});
  QDialog* searchResultURLEditor() const { return urlEditor_; }
  void acceptNewSearchResultURL();
  void cancelNewSearchResultURL();
  using URLOpener = std::function<void(const QUrl& url)>;
  // Where web addresses go; the desktop's browser when none is set. Tests put their own.
  static void setResultURLOpener(URLOpener opener);
  // Links the result to chromatogram (its quantities there deleted first with deleting): the old
  // chromatogram's columns go at once, the new one's come when the started operation ends without
  // being cancelled. False, with the result's error in error, when no operation started.
  bool linkToChromatogram(Chromatogram* chromatogram, bool deleting, bool keepRetentionTimesStatic, Error* error);
  // A drop of the pane onto one of a run's panes links as above; answers whether the link started.
  Expected<bool> linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities,
                                    bool keepRetentionTimesStatic) override;
  bool linkToChromatogram(Chromatogram*, bool) override { return false; }
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>&, bool) override {}
  // The same for a chromatogram group; its end is told in an alert ("Peptide quantification
  // cancelled." when cancelled).
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting, bool keepRetentionTimesStatic,
                               Error* error) override;
  void unlinkFromAllChromatograms();
  void unlinkFromChromatogramGroup();
  virtual void removeQuantifications();

  // ---- Retention times and peptide chromatograms (DatabaseSearchPeptideChromatograms.cpp)
  static constexpr std::string_view retentionTimeColumn = "retentionTime";
  static constexpr std::string_view retentionTimeProgressMessage = "Determining Peptide Retention Times";
  // Deletes the result's ion volume groups and zeroes its peptides' measured times and m/z values;
  // nothing is saved.
  void resetDeterminedRetentionTimesAndMZ();
  // Saves, then determines the retention times of the selected peptides (none: an empty list) in
  // the result's chromatogram in the background; the end is told in an alert on the pane's window.
  void deNovoRetentionTimeDeterminationOfSelectedPeptides();
  // The clicked row's (else the selected row's, else the last row's) peptide chromatogram or m/z
  // chromatogram in the linked chromatogram pane; with a chromatogram group the chromatogram is
  // picked in a popover under the row first. Nothing on an empty table.
  void displayPeptideChromatogram();
  // A map's marker click names a peptide; this pane already selects it when it shows the spectrum.
  using MapMarkerClickTarget::displayPeptideChromatogram;
  void displayMZChromatogram();
  // The popover's pick: index into the group's chromatograms; -1 closes it and does nothing.
  void chromatogramSelectionForPeptideChromatogram(int index);
  void chromatogramSelectionForMZChromatogram(int index);
  // The popover while it is open, else nullptr. Its first child is the chromatograms' pop-up button.
  QWidget* chromatogramSelectorView() const { return chromatogramSelector_; }
  void displayPeptideChromatogramForPeptide(PeptideID* peptide, Chromatogram* chromatogram);
  void displayMZChromatogramForPeptide(PeptideID* peptide, Chromatogram* chromatogram);

  // ---- Unlinking by threshold (DatabaseSearchPeptideUnlinking.cpp)
  // Unlinks the result's peptides on the poor side of threshold of type ("databaseThreshold":
  // scores below it; "significanceLevel": expectation values above it) from their fragment spectra
  // and quantities, saves and reports in an alert; nothing for another type or a threshold that is
  // no number of 0 or more (told in an alert).
  virtual void unlinkPeptidesWithThresholdOfType(std::string_view thresholdText, std::string_view type);

  // ---- Marker groups and isotope distributions (DatabaseSearchPeptideIsotopes.cpp)
  static constexpr std::string_view markerProgressMessage = "Generating a Molecular Marker Group";
  // The sheet of the conversion of the result's sequences into a new marker group; completion gets
  // the new group's ID once it is filled without errors.
  void createMolecularMarkerGroupWithCompletionBlock(std::function<void(const ManagedObjectID& groupID)> completion);
  // The isotope distributions of the selected peptides (all when none is selected) in the result's
  // chromatograms, in the result's isotope distribution window.
  void showIsotopeDistributionWindowForPeptides();
  bool isShownInWindow() const override;
  // The summed spectrum around the peptide's retention time over its isotope peaks, in the spectrum
  // pane linked "IonSpectrum" (a new row below this pane when missing); errors 111 to 115.
  Expected<void> displayIsotopicDistribution(ManagedObject& ion, MolecularReferenceGroup* referenceGroup,
                                             Chromatogram& chromatogram) override;

  // Where the actions' operations go with their completions (the default queue and the main queue
  // unless set); tests keep them.
  using OperationStarter = std::function<void(std::shared_ptr<Operation> operation, std::shared_ptr<Operation> completion)>;
  static void setOperationStarter(OperationStarter starter);

  std::string titleOfContent() const override;
  bool hasMSMSChromatogramMenu() const override;
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;
  std::string kindOfObject() const override { return "Database Search"; }
  std::string objectName() const override;

  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return peptideLinkageTypeName; }
  // The URI of the result, as an archive: the drag names the result and never carries the pane's
  // state, which is read from the dragged pane itself within the application.
  Data pasteboardData() const override;

  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  // For the panes that show more of the result than its peptides, under their own view type.
  DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result, std::string nib);
  DisplayPane* makeView() override;
  // Reads the rows of the result shown anew.
  virtual void readRows();

private:
  // Shows result without marking the saved state stale (made or restored so).
  void showResult(DatabaseSearchResult* result);
  void followNameOfResult();
  bool addQuantityColumn(Chromatogram* chromatogram, const std::optional<std::string>& referenceURI,
                         const QString& title, bool plain, int position);
  const ResolvedQuantityColumn* resolvedColumn(const std::string& identifier);
  void showFragmentSpectrum(std::size_t row, FragmentSpectrum* spectrum);
  void quantityCellClicked(std::size_t row, std::string_view selector, bool withOption);
  // The row of the clicked cell (selected alone when it was not), else the selected row.
  std::optional<std::size_t> rowOfClickedCell();
  // The fragment spectrum pane linked to this one (made as a new first row), showing spectrum.
  Spectrum_DisplayManager* showInFragmentSpectrumPane(FragmentSpectrum& spectrum);
  enum class NewSequenceValue { stored, entryOnly };
  void showSequenceBeside(Spectrum_DisplayManager& spectrumPane, const PeptideID& peptide, NewSequenceValue value);
  void redrawQuantityCell(const std::string& identifier, const PeptideID& peptide);
  void recomputeProteinQuantities(const PeptideID& peptide, Chromatogram& chromatogram);
  void closeURLEditor();
  // Queues completion after operation (or hands both to the installed starter).
  static void startWithCompletion(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                  const std::shared_ptr<Operation>& completion);
  // The row the chromatogram actions act on; none on an empty table.
  std::optional<std::size_t> rowForChromatogramAction();
  void showChromatogramSelector(std::size_t row, bool peptideChromatogram);
  void closeChromatogramSelector();
  DisplayPane* chromatogramPaneFor(Chromatogram& chromatogram);
  void reloadRowsInColumns(const std::vector<std::size_t>& rows, std::vector<std::string_view> columns);
  void finishRetentionTimeDetermination(const Operation& operation, std::uint64_t processed,
                                        const std::vector<std::size_t>& rows);
  // The result's chromatogram and those of its group, each once.
  std::vector<Chromatogram*> isotopeChromatograms() const;

  Rows rows_;
  Subscription nameObservation_;
  NumberFormatter quantityFormatter_;
  NumberFormatter expectationFormatter_;
  NumberFormatter scoreFormatter_;
  std::uint64_t redrawGeneration_ = 1;
  struct CachedColumn {
    std::uint64_t generation = 0;
    std::optional<ResolvedQuantityColumn> column;
  };
  std::map<std::string, CachedColumn, std::less<>> resolvedColumns_;
  // The row and column of the cell clicked last, as the later actions read them.
  std::optional<std::size_t> clickedRow_;
  std::string clickedColumn_;
  QPointer<QDialog> urlEditor_;
  QPointer<QWidget> chromatogramSelector_;
};

}  // namespace tessivane
