// PeptideTableQuantities - the quantity cells of a peptide table: which cell was clicked last (its
// row, else the selected row, and its column), whether the clicked quantity counts in its protein's
// quantity, and a quantity stored for a peptide with what follows it (its cell redrawn and its
// protein's quantity computed again). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class Chromatogram;
class IonVolume;
class ManagedObject;
class MolecularReferenceGroup;
class Peptide;
class PeptideQuantityColumns;
class PeptideTable_Display;
struct ResolvedQuantityColumn;

class PeptideTableQuantities {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;

  // What the quantity cells ask of the kind of peptide pane.
  class Owner {
  public:
    // The pane whose table shows the rows; nullptr before it is made.
    virtual PeptideTable_Display* peptideTableDisplay() const = 0;
    // The quantity of the row's peptide in a resolved column; nullptr for none.
    virtual std::shared_ptr<IonVolume> ionVolumeOfRow(const ManagedObject& peptide,
                                                      const ResolvedQuantityColumn& column) = 0;
    // The protein of peptide computes its quantity in chromatogram again.
    virtual void recalculateProteinOf(ManagedObject& peptide, Chromatogram& chromatogram) = 0;

  protected:
    ~Owner() = default;
  };

  // owner answers for the kind of pane; rows and columns are its table's.
  PeptideTableQuantities(Owner& owner, Rows& rows, PeptideQuantityColumns& columns)
      : owner_(owner), rows_(rows), columns_(columns) {}
  PeptideTableQuantities(const PeptideTableQuantities&) = delete;
  PeptideTableQuantities& operator=(const PeptideTableQuantities&) = delete;

  // The cell the later actions read: its row (none: the selected row) and column identifier.
  void setClickedCell(std::optional<std::size_t> row, std::string column);
  // The row under the table's context menu (none: the selected row), the column left as it was.
  void setClickedRow(std::optional<std::size_t> row) { clickedRow_ = row; }
  const std::optional<std::size_t>& clickedRow() const { return clickedRow_; }
  const std::string& clickedColumn() const { return clickedColumn_; }
  // The row of the clicked cell (selected alone when it was not), else the selected row.
  std::optional<std::size_t> rowOfClickedCell();
  // The clicked column resolved, with its chromatogram; nullptr for none.
  const ResolvedQuantityColumn* clickedQuantityColumn();

  // The clicked quantity counts (or not) in its protein's quantity, which is computed again.
  void setClickedQuantityAcceptable(bool acceptable);

  // Stores value with type as peptide's quantity in chromatogram, plain (group none) or for the
  // molecular reference group; a refusal is logged and ends it, else the cell of that group's
  // column is redrawn and the peptide's protein computes its quantity there again.
  template <class QuantifiedPeptide>
  void storeQuantity(QuantifiedPeptide& peptide, double value, std::int64_t type, Chromatogram& chromatogram,
                     MolecularReferenceGroup* group) {
    const Expected<std::shared_ptr<IonVolume>> stored =
        peptide.setIonVolumeValue(value, static_cast<std::uint64_t>(type), chromatogram, referenceIDOf(group));
    quantityStored(stored, peptide, chromatogram, quantityColumnIdentifierOf(chromatogram, group));
  }
  // The same for the column of the protein group of reference's protein (no cell is redrawn when
  // its protein lies in no group).
  template <class QuantifiedPeptide>
  void storeQuantity(QuantifiedPeptide& peptide, double value, std::int64_t type, Chromatogram& chromatogram,
                     Peptide& reference) {
    const Expected<std::shared_ptr<IonVolume>> stored =
        peptide.setIonVolumeValue(value, static_cast<std::uint64_t>(type), chromatogram, referenceIDOf(reference));
    quantityStored(stored, peptide, chromatogram, quantityColumnIdentifierOf(chromatogram, reference));
  }

  // Redraws the cell of peptide in the column named identifier.
  void redrawQuantityCell(const std::string& identifier, const ManagedObject& peptide);
  // Reloads the quantity columns and the named ones.
  void reloadRowsInColumns(std::vector<std::string_view> columns);

private:
  void quantityStored(const Expected<std::shared_ptr<IonVolume>>& stored, ManagedObject& peptide,
                      Chromatogram& chromatogram, const std::optional<std::string>& identifier);
  static std::optional<ManagedObjectID> referenceIDOf(const MolecularReferenceGroup* group);
  static std::optional<ManagedObjectID> referenceIDOf(const Peptide& reference);
  static std::optional<std::string> quantityColumnIdentifierOf(const Chromatogram& chromatogram,
                                                               const MolecularReferenceGroup* group);
  static std::optional<std::string> quantityColumnIdentifierOf(const Chromatogram& chromatogram,
                                                               const Peptide& reference);

  Owner& owner_;
  Rows& rows_;
  PeptideQuantityColumns& columns_;
  std::optional<std::size_t> clickedRow_;
  std::string clickedColumn_;
};

}  // namespace tessivane
