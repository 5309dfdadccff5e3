// MolecularMarkerColumns - the per-run columns of the marker and fragment tables of the molecular
// marker pane: made for every run the group is linked to, read through the run named by the
// column's identifier (looked up with a class check: a run deleted since shows "-"), sorted with
// the run resolved once per sort, and removed with the run's quantities or with everything the
// characterisation stored when all runs are unlinked. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/markers/rules/MarkerColumnRules.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class Chromatogram;
class MolecularMarker;
class MolecularMarker_DisplayManager;
class MolecularReferenceGroup;

// The two tables of the marker pane (other: a table of neither).
enum class MarkerTable { markers, fragments, other };

class MolecularMarkerColumns {
public:
  // pane is the marker pane's manager: its rows, its pane's tables and the selectors its quantity
  // cells' menus send.
  explicit MolecularMarkerColumns(MolecularMarker_DisplayManager& pane) : pane_(pane) {}

  // Adds the run's columns to both tables, and its reference quantity column right after its
  // quantity column when the run has a reference group; a table that has the run's columns gets
  // none again. Answers the identifier of the marker quantity column made, none when none was.
  std::optional<std::string> addTableColumnForChromatogram(Chromatogram* chromatogram);
  std::optional<std::string> addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram);
  std::optional<std::string> addIonTableColumnForChromatogramAndMolecularReferenceGroupAtColumnIndex(
      Chromatogram* chromatogram, MolecularReferenceGroup* reference, std::size_t index);
  // The columns of every run of the group, each added through the pane's manager.
  void addColumnsOfGroupsChromatograms();
  // Deletes the group's quantities in the run and removes the run's columns from both tables.
  void removeTableColumnForChromatogram(Chromatogram* chromatogram);
  // Removes every run's columns, deletes every quantity, correlation spectrum and correlation time
  // the characterisation stored, unlinks the runs and saves; a failed save is told in an alert, the
  // changes staying in the context. Nothing for a group without runs.
  void unlinkAllChromatograms();
  // The run or reference group a column names (with a class check); nullptr when it is gone.
  Chromatogram* chromatogramOfURI(std::string_view uri) const;
  MolecularReferenceGroup* referenceGroupOfURI(std::string_view uri) const;
  // The four items of the menu of a quantity cell of table in column (its identifier); an item acts
  // on that column.
  std::vector<CellMenuItem> quantityCellMenu(MarkerTable table, const std::string& column = {});
  // The sort of the marker rows by a run column's identifier; none for a key of no run column.
  std::optional<ArrangedObjects<ManagedObjectHandle>::SortDescriptor> runColumnSort(const std::string& key, bool ascending);
  // Sorts the fragment rows by m/z or by a run column's identifier.
  void sortFragments(const std::string& key, bool ascending);

private:
  ColumnDescriptor markerRunColumn(MarkerColumnRules::Kind kind, Chromatogram& run, MolecularReferenceGroup* reference);
  ColumnDescriptor fragmentRunColumn(MarkerColumnRules::Kind kind, Chromatogram& run);

  MolecularMarker_DisplayManager& pane_;
};

}  // namespace tessivane
