// MolecularMarker_DisplayManager - the manager of the pane that shows a molecular marker group
// ("MolecularMarkerView"): the marker table, one row per marker of the group (by name), and beneath
// it the fragment table, the fragments of the one selected marker by m/z. As the array controllers
// of the original, the marker rows keep a selection while they have rows (the first row when the
// selection would be empty).
//
// It derives from the marker fragment group manager, whose archive ("markerFragmentGroupURI", here
// the marker group's URI), table click and fragment rows it shares; it drags as
// "MolecularMarkerGroupLinkage". Rows are removed from either table with the group's members
// counted anew; markers are copied to the clipboard as "MolecularMarkerObjects" and pasted back as
// copies read by the bounded codec of the stored markers (anything else on the clipboard adds
// nothing). The pane's divider stays within 20 % and 80 % of the split's height. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/ions/TableFocusHandBack.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_DisplayManager.h"
#include "tessivane/displays/markers/MarkerSpectra.h"
#include "tessivane/displays/markers/rules/MarkerColumnRules.h"

class QMenu;
class QMimeData;

namespace tessivane {

class ChromSpectrum_Display;
class Chromatogram;
class DisplayPane;
class FragmentSpectrum;
class ManagedObjectContext;
class MolecularMarker;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
class MolecularMarker_Display;

class MolecularMarker_DisplayManager : public MarkerFragmentGroup_DisplayManager,
                                       public ChromatogramLinkingSource,
                                       public MapMarkerClickTarget,
                                       public IsotopeClusterDisplay {
public:
  using MarkerRows = ArrangedObjects<ManagedObjectHandle>;
  enum class Table { markers, fragments, other };

  static constexpr std::string_view className = "MolecularMarker_DisplayManager";
  static constexpr std::string_view viewNib = "MolecularMarkerView";
  static constexpr std::string_view markerSetViewNib = "MolecularMarkerSetView";
  static constexpr std::string_view markerGroupLinkageTypeName = "MolecularMarkerGroupLinkage";
  static constexpr std::string_view markerObjectsTypeName = "MolecularMarkerObjects";
  static constexpr std::string_view markerTableAutosaveName = "markerTable";
  static constexpr std::string_view fragmentTableAutosaveName = "markerFragmentTable";
  static constexpr std::string_view nameColumn = "name";
  static constexpr std::string_view mzColumn = "mzValue";
  static constexpr std::string_view chargeColumn = "charge";
  static constexpr std::string_view sequenceColumn = "sequence";
  static constexpr std::string_view newMarkerName = "Marker";

  explicit MolecularMarker_DisplayManager(MolecularMarkerGroup* group = nullptr);
  ~MolecularMarker_DisplayManager() override;

  MolecularMarkerGroup* molecularMarkerGroup() const;
  MolecularMarker_Display* markerDisplay();

  // ---- Rows
  MarkerRows& molecularMarkersController() { return markers_; }
  const MarkerRows& molecularMarkersController() const { return markers_; }
  MolecularMarker* markerAtRow(std::size_t row) const;
  std::optional<std::size_t> rowOfMarker(const MolecularMarker* marker) const;
  // The marker of the first selected row; nullptr without a selection.
  MolecularMarker* firstSelectedMarker() const;
  // The fragment group of the one selected marker; nullptr with none or several selected.
  MarkerFragmentGroup* shownFragmentGroup() const override;
  // Reads the group's markers again, keeping the selected markers selected.
  void readMarkerRows();
  // The selected markers changed: the fragment table shows those of the one selected marker.
  void markerSelectionDidChange();
  // The fixed columns: a marker with a fragment spectrum shows its name in blue, and while the group
  // has runs the fragments' m/z values are blue (negative ones in the text colour).
  std::vector<ColumnDescriptor> markerColumns();
  std::vector<ColumnDescriptor> fragmentColumns() override;
  // Sorts the marker rows by a column's key (a fixed column's, or a run column's identifier).
  void sortMarkers(const std::string& key, bool ascending);
  // Sorts the fragment rows by m/z or by a run column's identifier.
  void sortFragments(const std::string& key, bool ascending);

  // ---- Per-run columns (MolecularMarkerColumns.cpp)
  // Adds the run's columns to both tables, and its reference quantity column right after its
  // quantity column when the run has a reference group; a table that has the run's columns gets
  // none again. Answers the identifier of the marker quantity column made, none when none was.
  virtual std::optional<std::string> addTableColumnForChromatogram(Chromatogram* chromatogram);
  std::optional<std::string> addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram);
  std::optional<std::string> addIonTableColumnForChromatogramAndMolecularReferenceGroupAtColumnIndex(
      Chromatogram* chromatogram, MolecularReferenceGroup* reference, std::size_t index);
  void addColumnsOfGroupsChromatograms();
  // Deletes the group's quantities in the run and removes the run's columns from both tables.
  virtual void removeTableColumnForChromatogram(Chromatogram* chromatogram);
  // Removes every run's columns, deletes every quantity, correlation spectrum and correlation time
  // the characterisation stored, unlinks the runs and saves; a failed save is told in an alert, the
  // changes staying in the context. Nothing for a group without runs.
  void unlinkAllChromatograms();
  // The run or reference group a column names (with a class check); nullptr when it is gone.
  Chromatogram* chromatogramOfURI(std::string_view uri) const;
  MolecularReferenceGroup* referenceGroupOfURI(std::string_view uri) const;
  // The four items of the menu of a quantity cell of table in column (its identifier); an item acts
  // on that column.
  std::vector<CellMenuItem> quantityCellMenu(Table table, const std::string& column = {});

  // ---- Editing
  // Removes the rows at indexes of table: markers are deleted from the context (not saved),
  // fragments leave the fragment group of the first selected marker; then the group's members are
  // counted anew and the title shown.
  void removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes, Table table);
  void removeArrangedMarkerFragmentsAtIndexes(const std::set<std::size_t>& indexes) override;
  // A new marker "Marker" of the group with an empty fragment group, selected when select is set;
  // nullptr when it cannot be made.
  MolecularMarker* addMarker(bool select);
  // A new fragment of m/z 0.0 of marker's fragment group (made when the marker has none), selected
  // when the fragment table shows it.
  std::shared_ptr<MarkerFragment> addFragment(MolecularMarker& marker);
  // Puts the markers of the rows at indexes on the clipboard; no markers leave the clipboard alone.
  void copyObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes);
  // Adds to the group copies of the markers that data holds as "MolecularMarkerObjects"; answers
  // how many were added. Data of any other kind, or bytes that do not read as markers of this store,
  // add none.
  std::size_t pasteMarkers(const QMimeData* data);

  // ---- Small services of the pane
  // A 50 × 50 picture of a disc in (5, 5, 40, 40), in colour or the text colour.
  static QImage infoImageWithColor(const std::optional<QColor>& colour);
  // The divider position proposed kept within 20 % and 80 % of the split's height.
  static double splitViewConstrainSplitPosition(double proposed, double height);
  bool controlTextShouldEndEditing() const { return true; }

  // ---- Characterisation and the marker's chromatograms (MolecularMarkerChromatograms.cpp)
  // The runs' columns first, then the group's characterisation; the marker rows are sorted anew on
  // the main queue once it has finished. No runs change nothing.
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                          bool deletingCurrentSpectra) override;
  Expected<bool> linkToChromatogram(Chromatogram*, bool, bool) override { return false; }
  bool linkToChromatogram(Chromatogram*, bool) override { return false; }
  // The marker's ion chromatogram in the pane linked "IonChromatogram" (reconstructed unless the pane
  // shows the marker's m/z window already), with its fragments' chromatograms laid over it at falling
  // heights, zoomed to the marker's time in the run; nullptr without marker or run.
  ChromSpectrum_Display* displayMarkerFragmentCorrelationFor(MolecularMarker* marker, Chromatogram* chromatogram,
                                                             bool deletingOld);
  // A click on the marker's mark in a map pane.
  void displayMarkerFragmentCorrelation(MolecularMarker& marker, Chromatogram* run, bool deletingOld) override {
    displayMarkerFragmentCorrelationFor(&marker, run, deletingOld);
  }
  // The correlation display of the marker of the first selected row.
  void displayAllFragmentIonsOverlayFromChromatogram(Chromatogram* chromatogram, bool deletingOldOverlays);
  // The selected marker's (fragment's) ion chromatogram in the pane linked "MarkerChromatogram": at
  // once for a group of one run, through the chooser under the row for more.
  void displayMarkerMZChromatogram();
  void displayFragmentChromatogram();
  void displayMarkerChromatogramForChromatogram(Chromatogram* chromatogram);
  // Runs with parallel fragmentation only.
  void displayFragmentChromatogramForChromatogram(Chromatogram* chromatogram);
  // The correlation spectrum stored for the selected marker in the clicked column's run (with Option
  // held: the marker's ion chromatogram); a click on a detection disc asks for it.
  void displayCorrelationMarkerChromatogram(bool option);
  // The selected fragment's chromatogram over its marker's; Option held keeps the former overlays.
  void overlayFragmentChromatogram();
  // The correlation display in the run of the clicked retention-time column.
  void overlayAllFragmentChromatograms();
  void displayFragmentIonOverlayFromChromatogram(Chromatogram* chromatogram, bool deletingOldOverlays);
  // The chooser of runs that opens under a row for a group of several runs (one item per run, as
  // chromatogramGroupChromatograms lists them); nullptr while none is open.
  enum class ChooserPurpose { markerChromatogram, fragmentChromatogram, fragmentOverlay, fragmentSpectrum };
  QMenu* chromatogramSelectorView() const;
  std::vector<Chromatogram*> chromatogramGroupChromatograms() const;
  // A choice of the chooser: index in chromatogramGroupChromatograms (none: nothing), Option held.
  void chooseChromatogram(ChooserPurpose purpose, std::optional<std::size_t> index, bool option);

  // ---- Fragment spectra and isotope patterns (MarkerSpectra)
  // The selected marker's own fragment spectrum in the fragment spectrum pane linked "PrecursorLink"
  // (a new top row the first time), with the sequence of one of its identifications in the sequence
  // pane linked to that pane; nothing without a selected marker or a stored spectrum.
  void displayFragmentSpectrum();
  using MapMarkerClickTarget::displayFragmentSpectrum;
  // The selected marker's spectrum in its run with parallel fragmentation: at once for a group of
  // one run, through the chooser under the row for more, nothing without runs.
  void displayMultipleSelectionFragmentSpectrum();
  // The fragment spectrum of run at marker's correlation time for the precursor selection covering
  // its fragments best, with the marker's sequence (none: no sequence pane); focusView takes the
  // keyboard focus afterwards. Nothing for a run without parallel fragmentation, an undetected
  // marker, a marker without time or without a covering selection.
  void displayMultipleSelectionFragmentSpectrumFor(MolecularMarker* marker, Chromatogram* chromatogram,
                                                   QWidget* focusView);
  void displayMultipleSelectionFragmentSpectrum(MolecularMarker& marker, Chromatogram* run, QWidget* callingView) override {
    displayMultipleSelectionFragmentSpectrumFor(&marker, run, callingView);
  }
  // The isotope distribution window of the group for the selected markers (all without a
  // selection) in every run of the group.
  void showIsotopeDistributionWindowForMarkers();
  bool isShownInWindow() const override;
  // The summed spectrum of the marker's isotope cluster around its correlation time in the run, in
  // the spectrum pane linked "IonSpectrum"; the reason when it cannot be shown.
  Expected<void> displayIsotopicDistribution(ManagedObject& ion, MolecularReferenceGroup* referenceGroup,
                                             Chromatogram& chromatogram) override;

  // ---- Script commands: the arguments "ion" and "chromatogram" as given (either may be missing or
  // of another class); the pane shown, or why nothing was.
  struct ScriptOutcome {
    DisplayPane* shown = nullptr;
    std::optional<std::string> error{};
  };
  ScriptOutcome showMarkerQuantificationChromatogram(ManagedObject* ion, ManagedObject* chromatogram);
  ScriptOutcome showMarkerFragmentCorrelationChromatograms(ManagedObject* ion, ManagedObject* chromatogram);

  // ---- Quantities (MolecularMarkerPaneQuantities.cpp)
  // Quantifies the marker (fragment) in the run again and shows the quantitative ion chromatogram in
  // the pane linked "MarkerChromatogram"; storing (Option held) stores the quantity found. nullptr
  // when nothing was shown.
  DisplayPane* displayQuantitativePrecursorChromatogramForMarker(MolecularMarker* marker, MolecularReferenceGroup* reference,
                                                                 std::uint64_t mode, Chromatogram* chromatogram, bool storing);
  DisplayPane* displayQuantitativeFragmentChromatogramForFragment(const std::shared_ptr<MarkerFragment>& fragment,
                                                                  std::uint64_t mode, Chromatogram* chromatogram, bool storing);
  // Stores a quantity and redraws the one cell that shows it.
  void setIonVolumeValueOfMolecularMarker(double value, MolecularMarker& marker, std::uint64_t type,
                                          Chromatogram& chromatogram, MolecularReferenceGroup* reference);
  void setIonVolumeValueOfMarkerFragment(double value, MarkerFragment& fragment, std::uint64_t type,
                                         Chromatogram& chromatogram);
  // The actions of the quantity cells on the clicked cell (changing: the other kind of quantification).
  void displayQuantitativePrecursorChromatogram(bool changing);
  void displayQuantitativeFragmentChromatogram(bool changing);
  void setMarkerQuantityAcceptable(bool acceptable);
  void setFragmentQuantityAcceptable(bool acceptable);
  // The hand-back of the keyboard focus to the marker table after a quantity display.
  TableFocusHandBack& focusHandBack() { return focusHandBack_; }

  // The clicked column of a table (its identifier; empty: none), set by the pane on each click.
  void setClickedColumn(Table table, std::string identifier);
  const std::string& clickedColumn(Table table) const;
  // A click released on a cell of table: the cell's action, by its column.
  void cellClicked(Table table, const std::string& identifier, bool option);

  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  std::string titleOfContent() const override;
  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return markerGroupLinkageTypeName; }

protected:
  // A manager of a subclass, with its own nib.
  MolecularMarker_DisplayManager(MolecularMarkerGroup* group, std::string nib);
  DisplayPane* makeView() override;
  bool showsObject(const ManagedObject& object) const override;
  // The markers the marker table lists: the group's.
  virtual std::vector<MolecularMarker*> markersShown() const;

private:
  ColumnDescriptor markerRunColumn(MarkerColumnRules::Kind kind, Chromatogram& run, MolecularReferenceGroup* reference);
  ColumnDescriptor fragmentRunColumn(MarkerColumnRules::Kind kind, Chromatogram& run);
  std::optional<double> markerValue(const MolecularMarker& marker, MarkerColumnRules::Kind kind, const Chromatogram* run,
                                    const MolecularReferenceGroup* reference) const;
  std::optional<MarkerRows::SortDescriptor> runColumnSort(const std::string& key, bool ascending);
  // While there are rows, one is selected: the first when none is.
  void keepASelection();

  void openChooser(ChooserPurpose purpose, Table table, std::size_t row);
  void restorableStateChanged();

  MarkerRows markers_;
  MarkerSpectra spectra_{*this};
  QPointer<QMenu> chooser_;
  std::string clickedMarkerColumn_;
  std::string clickedFragmentColumn_;
  TableFocusHandBack focusHandBack_;
};

}  // namespace tessivane
