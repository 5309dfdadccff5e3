// MolecularMarkerSet_DisplayManager - the manager of the marker set pane of a molecular marker group
// ("MolecularMarkerSetView"): the marker pane's marker and fragment tables, over the markers of the
// current marker set, beneath a third table that lists the group's marker sets with one quantity
// and one detection column per run the group is linked to.
//
// The run columns of the set table name their run by its URI and hold it by handle: a run deleted
// since shows nothing and sorts as a set without value. The first click on a run column sorts the
// largest first. Deleting sets leaves their markers in the group; the group's members are counted
// anew. Everything else is the marker pane's. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/displays/markers/rules/MarkerSetPaneRules.h"

namespace tessivane {

class MarkerSet;
class MolecularMarkerSet_Display;

class MolecularMarkerSet_DisplayManager : public MolecularMarker_DisplayManager {
public:
  using SetRows = ArrangedObjects<ManagedObjectHandle>;

  static constexpr std::string_view className = "MolecularMarkerSet_DisplayManager";
  static constexpr std::string_view viewNib = "MolecularMarkerSetView";
  static constexpr std::string_view setTableAutosaveName = "setMarkerSetTable";
  static constexpr std::string_view setNameColumn = "name";
  static constexpr std::string_view setMarkersColumn = "numberOfMarkers";
  static constexpr std::string_view newMarkerSetName = "MarkerSet";

  explicit MolecularMarkerSet_DisplayManager(MolecularMarkerGroup* group = nullptr);
  ~MolecularMarkerSet_DisplayManager() override;

  MolecularMarkerSet_Display* markerSetDisplay();

  // ---- The set rows
  SetRows& markerSetsController() { return sets_; }
  const SetRows& markerSetsController() const { return sets_; }
  MarkerSet* markerSetAtRow(std::size_t row) const;
  std::optional<std::size_t> rowOfMarkerSet(const MarkerSet* set) const;
  // The last selected set; without a selection the last set; nullptr without sets.
  MarkerSet* currentMarkerSet() const;
  // Reads the group's sets again, keeping the selected sets selected.
  void readMarkerSetRows();
  // The selected sets changed: the marker table shows the markers of the current set.
  void markerSetSelectionDidChange();
  // The fixed columns: the set's name (editable) and its number of markers.
  std::vector<ColumnDescriptor> markerSetColumns();
  void sortMarkerSets(const std::string& key, bool ascending);

  // ---- Run columns
  // The run's columns in all three tables, each once; answers the identifier of the set table's
  // quantity column when it was there already, none otherwise. The set table's columns are saved
  // under "setMarkerSetTable".
  std::optional<std::string> addTableColumnForChromatogram(Chromatogram* chromatogram) override;
  // The run's columns leave the set table; while it had the run's quantity column, the marker
  // pane's columns and the group's quantities of the run go too.
  void removeTableColumnForChromatogram(Chromatogram* chromatogram) override;

  // What a cell of the set table shows: nothing for a fixed column, a row past the end or a run
  // gone; else the set's quantity, the colour of its detection disc, or "-".
  struct SetCell {
    std::optional<double> quantity;
    std::optional<MarkerSetPaneRules::DetectionColour> detection;
    bool dash = false;
  };
  SetCell markerSetCell(std::string_view identifier, std::size_t row) const;

  // ---- Editing
  // Deletes the sets of the rows at indexes from the context (not saved; their markers stay), counts
  // the group's members anew and shows the title. Rows past the end are passed over.
  void removeMarkerSetsAtArrangedIndexes(const std::set<std::size_t>& indexes);
  // A new set "MarkerSet" of the group, selected; nullptr without a group.
  MarkerSet* addMarkerSet();
  // A new marker "Marker" with an empty fragment group in the group and in the current set,
  // selected; nullptr without a current set.
  MolecularMarker* addMarkerToCurrentSet();

  std::string titleOfContent() const override;
  std::string_view archiveTag() const override { return className; }

protected:
  DisplayPane* makeView() override;
  std::vector<MolecularMarker*> markersShown() const override;

private:
  ColumnDescriptor setRunColumn(MarkerSetPaneRules::CellKind kind, Chromatogram& run);

  SetRows sets_;
};

}  // namespace tessivane
