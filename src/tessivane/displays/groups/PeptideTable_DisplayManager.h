// PeptideTable_DisplayManager - what the managers of the peptide panes of search groups and protein
// groups share: the represented group (a DatabaseSearchJoin or a ProteinGroup) named by URI in the
// pane's archive and its drag, its peptides as the rows of a table, and one quantity column per
// chromatogram the group is quantified in, with the columns of the chromatogram's reference groups
// right after it.
//
// Rows are held by guarded handles (a deleted peptide shows as an empty row until the rows are read
// again). Quantity columns are the shared ones of result tables (QuantityColumnCells), placed by the
// shared placement rule (a new chromatogram at the second position), and resolve their chromatogram
// once per redraw. Removing a chromatogram's columns deletes the group's quantities there, also when
// the table shows no column for it. Main thread only.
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

#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/search/QuantityColumnCells.h"
#include "tessivane/displays/search/QuantityColumnResolution.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class Chromatogram;
class IonVolume;
class MolecularReferenceGroup;
class PeptideTable_Display;
class ProteinGroup;
class StoredObject;

class PeptideTable_DisplayManager : public DisplayPane_DisplayManager {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;

  static constexpr std::string_view sequenceColumn = "sequence";

  ~PeptideTable_DisplayManager() override;

  Rows& peptideTableController() { return rows_; }
  const Rows& peptideTableController() const { return rows_; }
  std::size_t numberOfRowsInTableView() const { return rows_.count(); }
  PeptideTable_Display* peptideTableDisplay() const;

  // ---- Quantity columns (need the pane; each does nothing before it is made) ----
  // The plain column of chromatogram and those of its reference groups, then the layout is saved
  // under the table's autosave name (one set in advance is kept) and the columns sized to fit.
  void addIonTableColumnForChromatogram(Chromatogram* chromatogram);
  // Each adds one column at its place; false when an argument is missing or the column exists.
  bool addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram);
  bool addIonTableColumnForChromatogram(Chromatogram* chromatogram, MolecularReferenceGroup* group, int position);
  // Deletes the group's quantities in chromatogram and removes all its columns.
  void removeIonTableColumnForChromatogram(Chromatogram* chromatogram);
  std::vector<std::string> columnIdentifiersInOrder() const;

  // ---- Cells ----
  // The quantity of the peptide at row in the column named identifier; nullptr for none (also for
  // a column that is no quantity column or whose chromatogram cannot be found).
  std::shared_ptr<IonVolume> ionVolumeInColumn(std::string_view identifier, std::size_t row);
  // The table is about to be drawn: quantity columns resolve their chromatogram again.
  void beginRedraw() { ++redrawGeneration_; }
  const NumberFormatter& quantityFormatter() const { return quantityFormatter_; }
  // The columns of the table that are no quantity columns, in their order.
  virtual std::vector<ColumnDescriptor> peptideColumns() = 0;
  // Sorts the rows by the column whose sort key is key (a quantity column's is its identifier).
  void sortRows(const std::string& key, bool ascending);
  // A click in the table: the pane becomes the active pane of its window.
  void mouseClickedInTable();

  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;

  // ---- Archive and pasteboard ----
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  // The URI of the group, as an archive: the drag names the group and never carries the pane's state.
  Data pasteboardData() const override;
  // What the drag answers for type: the archive for the pane's own type, empty data for any other.
  Data pasteboardPropertyListForType(std::string_view type) const;

  bool validateAction(std::string_view selector) const override;

protected:
  PeptideTable_DisplayManager(std::string nibName, std::string_view groupURIKey, std::string_view autosaveName);

  // A column of numbers: valueOf reads the row's number (nullopt shows an empty cell), formatter
  // (which outlives the column) writes it; sorted by identifier.
  static ColumnDescriptor numberColumn(std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                       std::function<std::optional<double>(std::size_t)> valueOf);

  // The represented group; nullptr for none or once it is gone.
  StoredObject* representedGroup() const;
  // Shows group (or nothing) without marking the saved state stale; then showsGroup runs.
  void showGroup(StoredObject* group);
  // Reads the group's peptides anew as the rows.
  void readRows();

  // ---- What the two kinds of group answer ----
  virtual bool isRepresentableGroup(const ManagedObject* object) const = 0;
  virtual std::vector<ManagedObject*> peptidesOfGroup() const = 0;
  // The chromatograms whose deletion takes columns away: the group's own and its chromatogram group's.
  virtual std::vector<Chromatogram*> linkedChromatograms() const = 0;
  virtual void removeQuantitiesOfGroup(Chromatogram& chromatogram) = 0;
  // The group's quantities in chromatogram, for resolved columns; nullptr for none.
  virtual ManagedObject* ionVolumeGroupOf(Chromatogram& chromatogram) const = 0;
  // The quantity of the row's peptide in a resolved column.
  virtual std::shared_ptr<IonVolume> ionVolumeOfRow(const ManagedObject& peptide, const ResolvedQuantityColumn& column) = 0;
  // Whether the row counts in a protein group column (rows that do not sort after those that do).
  virtual bool rowCountsInColumn(const ManagedObject& peptide, const ResolvedQuantityColumn& column) const;
  // The cells of a quantity column made from source; the shared cells unless a table differs.
  virtual ColumnDescriptor quantityColumnDescriptor(QuantityColumnSource source);
  // The protein reference group column of chromatogram's reference protein group, when the table has one.
  virtual bool hasProteinReferenceColumns() const { return false; }
  // What sortRows reads of a row for a column that is no quantity column.
  struct SortValue {
    std::optional<double> number{};
    std::string text{};
  };
  virtual SortValue sortValueOfRow(const ManagedObject& peptide, const std::string& key) const = 0;
  // Called after every showGroup (observations of the group, say).
  virtual void showsGroup() {}
  // The column of chromatogram relative to its reference protein group group, at position.
  bool addProteinReferenceColumn(Chromatogram* chromatogram, ProteinGroup* group, int position);
  bool addQuantityColumn(Chromatogram* chromatogram, const std::optional<std::string>& referenceURI,
                         const std::string& title, bool plain, int position);
  ManagedObject* rowObject(std::size_t row) const;

private:
  const ResolvedQuantityColumn* resolvedColumn(const std::string& identifier);

  std::string_view groupURIKey_;
  std::string_view autosaveName_;
  Rows rows_;
  NumberFormatter quantityFormatter_;
  std::uint64_t redrawGeneration_ = 1;
  struct CachedColumn {
    std::uint64_t generation = 0;
    std::optional<ResolvedQuantityColumn> column;
  };
  std::map<std::string, CachedColumn, std::less<>> resolvedColumns_;
};

}  // namespace tessivane
