// PeptideQuantityColumns - the quantity columns of a peptide table: one per chromatogram the table's
// group is quantified in, with the columns of the chromatogram's molecular reference group and,
// where the table has them, of its reference protein group right after it (placed by the shared
// placement rule, the layout then kept under the table's autosave name); each column resolved to
// its chromatogram and reference once per redraw of the table; and a chromatogram's columns
// removed together. Nothing is added before the pane is made. Main thread only.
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

#include <QtCore/QString>

#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"

namespace tessivane {

class Chromatogram;
class IonVolume;
class ManagedObject;
class ManagedObjectContext;
class MolecularReferenceGroup;
class PeptideTable_Display;
class ProteinGroup;

class PeptideQuantityColumns {
public:
  // What the columns ask of the manager of their table.
  class Owner {
  public:
    // The pane whose table shows the columns; nullptr before it is made.
    virtual PeptideTable_Display* peptideTableDisplay() const = 0;
    // Where the columns' chromatograms are found; nullptr without a group.
    virtual ManagedObjectContext* quantityContext() const = 0;
    // The group's quantities in chromatogram; nullptr for none.
    virtual ManagedObject* ionVolumeGroupOf(Chromatogram& chromatogram) const = 0;
    // Whether a chromatogram's reference protein group has a column of its own.
    virtual bool hasProteinReferenceColumns() const = 0;
    // The quantity of the peptide at row in the column named identifier; nullptr for none.
    virtual std::shared_ptr<IonVolume> ionVolumeInColumn(std::string_view identifier, std::size_t row) = 0;
    // A click on the cell at row of the column named identifier (selector: the cell's action or the
    // choice in its menu), and whether a menu item is enabled.
    virtual void quantityCellClicked(const std::string& identifier, std::size_t row, std::string_view selector,
                                     bool withOption) = 0;
    virtual bool validateAction(std::string_view selector) const = 0;
    // The cells of a column made from source.
    virtual ColumnDescriptor quantityColumnDescriptor(QuantityColumnSource source) = 0;
    // Each runs after the table's change is made, for a pane that follows the columns elsewhere.
    virtual void quantityColumnAdded(const std::string& identifier, const QString& title,
                                     QuantityReferenceKind reference, int position) = 0;
    virtual void quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) = 0;
    virtual void quantityColumnsLaidOut() = 0;

  protected:
    ~Owner() = default;
  };

  // The columns of owner's table; their layout is kept under autosaveName unless the table names
  // its own.
  PeptideQuantityColumns(Owner& owner, std::string_view autosaveName);
  PeptideQuantityColumns(const PeptideQuantityColumns&) = delete;
  PeptideQuantityColumns& operator=(const PeptideQuantityColumns&) = delete;

  // The plain column of chromatogram and those of its reference groups, then the layout is saved
  // and the columns sized to fit.
  void addColumnsOfChromatogram(Chromatogram* chromatogram);
  // Each adds one column at its place; false when an argument is missing or the column exists.
  bool addPlainColumn(Chromatogram* chromatogram);
  bool addReferenceColumn(Chromatogram* chromatogram, MolecularReferenceGroup* group, int position);
  bool addReferenceColumn(Chromatogram* chromatogram, ProteinGroup* group, int position);
  // Removes every column of chromatogram.
  void removeColumnsOfChromatogram(Chromatogram* chromatogram);
  // The identifiers of the table's columns (quantity columns or not) in their present order.
  std::vector<std::string> identifiersInOrder() const;

  // The table is about to be drawn: the columns resolve their chromatogram again.
  void beginRedraw() { ++redrawGeneration_; }
  std::uint64_t redrawGeneration() const { return redrawGeneration_; }
  // The column named identifier resolved for this redraw; nullptr for none.
  const ResolvedQuantityColumn* resolvedColumn(const std::string& identifier);
  // The group shown changed: what the columns resolved to is read again.
  void forgetResolvedColumns() { resolvedColumns_.clear(); }
  const NumberFormatter& formatter() const { return formatter_; }

private:
  bool addColumn(Chromatogram* chromatogram, const std::optional<std::string>& referenceURI, const std::string& title,
                 QuantityReferenceKind reference, int position);

  Owner& owner_;
  std::string_view autosaveName_;
  NumberFormatter formatter_;
  std::uint64_t redrawGeneration_ = 1;
  struct CachedColumn {
    std::uint64_t generation = 0;
    std::optional<ResolvedQuantityColumn> column;
  };
  std::map<std::string, CachedColumn, std::less<>> resolvedColumns_;
};

}  // namespace tessivane
