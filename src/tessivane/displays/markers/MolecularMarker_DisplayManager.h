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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QtGui/QColor>
#include <QtGui/QImage>

#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_DisplayManager.h"
#include "tessivane/displays/markers/rules/MarkerColumnRules.h"

class QMimeData;

namespace tessivane {

class Chromatogram;
class MolecularMarker;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
class MolecularMarker_Display;

class MolecularMarker_DisplayManager : public MarkerFragmentGroup_DisplayManager {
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
  // The four items of a quantity cell's menu of table.
  std::vector<CellMenuItem> quantityCellMenu(Table table);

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

  MarkerRows markers_;
};

}  // namespace tessivane
