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

#include <QtGui/QColor>
#include <QtGui/QImage>

#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/ions/TableFocusHandBack.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_DisplayManager.h"
#include "tessivane/displays/markers/MarkerSpectra.h"
#include "tessivane/displays/markers/MolecularMarkerChromatograms.h"
#include "tessivane/displays/markers/MolecularMarkerColumns.h"
#include "tessivane/displays/markers/MolecularMarkerPaneQuantities.h"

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
  using Table = MarkerTable;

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

  // ---- Per-run columns (MolecularMarkerColumns)
  MolecularMarkerColumns& columns() { return columns_; }
  // The run's columns in both tables (see MolecularMarkerColumns); the marker set pane adds its own.
  virtual std::optional<std::string> addTableColumnForChromatogram(Chromatogram* chromatogram);
  // The run's columns and quantities removed (see MolecularMarkerColumns).
  virtual void removeTableColumnForChromatogram(Chromatogram* chromatogram);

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

  // ---- Characterisation
  // The runs' columns first, then the group's characterisation; the marker rows are sorted anew on
  // the main queue once it has finished. No runs change nothing.
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                          bool deletingCurrentSpectra) override;
  Expected<bool> linkToChromatogram(Chromatogram*, bool, bool) override { return false; }
  bool linkToChromatogram(Chromatogram*, bool) override { return false; }
  // A click on the marker's mark in a map pane: the correlation display (see MolecularMarkerChromatograms).
  void displayMarkerFragmentCorrelation(MolecularMarker& marker, Chromatogram* run, bool deletingOld) override {
    chromatograms_.displayMarkerFragmentCorrelationFor(&marker, run, deletingOld);
  }
  // The marker's chromatograms (MolecularMarkerChromatograms) and the selectors that show them.
  MolecularMarkerChromatograms& chromatograms() { return chromatograms_; }
  using ChooserPurpose = MarkerRunChooserPurpose;
  void displayMarkerMZChromatogram();
  void displayFragmentChromatogram();
  void displayCorrelationMarkerChromatogram(bool option);
  void overlayFragmentChromatogram();
  void overlayAllFragmentChromatograms();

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

  // ---- Quantities (MolecularMarkerPaneQuantities)
  MolecularMarkerPaneQuantities& quantities() { return quantities_; }
  // The hand-back of the keyboard focus to the marker table after a quantity display.
  TableFocusHandBack& focusHandBack() { return focusHandBack_; }

  // The pane's state (what it shows, its clicked cell) changed, to be written with the window's.
  void restorableStateChanged();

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
  // While there are rows, one is selected: the first when none is.
  void keepASelection();


  MarkerRows markers_;
  MarkerSpectra spectra_{*this};
  MolecularMarkerColumns columns_{*this};
  MolecularMarkerChromatograms chromatograms_{*this};
  std::string clickedMarkerColumn_;
  std::string clickedFragmentColumn_;
  TableFocusHandBack focusHandBack_;
  MolecularMarkerPaneQuantities quantities_{*this, focusHandBack_};
};

}  // namespace tessivane
