// ProteinGroup_DisplayManager - the manager of the protein group pane: the peptide pane's manager
// with the group's proteins as the rows of a second table over the peptides.
//
// Each quantity column the peptide table gets is followed by the protein column made from it (same
// identifier), which shows the protein's stored quantity (normalised by the chromatogram's norm
// protein when the user asks for it; none shows the formatted 0, a negative quantity 0), sorts by
// that stored value smallest first, and is green where the row's first peptide with a quantity in
// the column has a normalised one. The protein table counts its arranged rows, never the group's
// stored count, so a filter or a pending recount cannot index past its end. Rows of either table
// are deleted, protein rows dragged as "ProteinObjects"; nothing here saves the store. Main thread
// only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"

class QMimeData;

namespace tessivane {

class Protein;
class ProteinGroup_Display;

class ProteinGroup_DisplayManager : public ProteinGroupPeptide_DisplayManager {
public:
  static constexpr std::string_view className = "ProteinGroup_DisplayManager";
  static constexpr std::string_view proteinViewNib = "ProteinGroupView";
  static constexpr std::string_view proteinObjectsTypeName = "ProteinObjects";
  static constexpr std::string_view proteinAutosaveName = "proteinGroupProteinTable";
  static constexpr std::string_view nameColumn = "name";
  static constexpr std::string_view infoColumn = "info";
  static constexpr std::string_view peptidesColumn = "numberOfPeptides";

  enum class Table { proteins, peptides };

  explicit ProteinGroup_DisplayManager(ProteinGroup* group = nullptr);
  ~ProteinGroup_DisplayManager() override;

  Rows& proteinTableController() { return proteins_; }
  const Rows& proteinTableController() const { return proteins_; }
  std::size_t numberOfRowsInProteinTable() const { return proteins_.count(); }
  Protein* proteinAtRow(std::size_t row) const;
  std::optional<std::size_t> rowOfProtein(const Protein* protein) const;
  ProteinGroup_Display* proteinGroupDisplay() const;

  // ---- Clicks on the markers of a map linked "DatabaseSearchMap"
  bool showsProteinTable() const override { return true; }
  // Selects the protein's row and scrolls it into view; false when it has none or the selection
  // stays as it was.
  bool selectProtein(ManagedObject& protein) override;
  // Reads the group's proteins anew.
  void readProteinRows();

  // ---- The protein table
  std::vector<ColumnDescriptor> proteinColumns();
  // What the protein at row shows in the quantity column identifier: none for a column that is no
  // quantity column or whose chromatogram is gone; the stored quantity, normalised as the user
  // asks, 0 for a negative one; none when the protein has none.
  std::optional<double> proteinQuantity(const std::string& identifier, std::size_t row);
  QString proteinCellText(const std::string& identifier, std::size_t row);
  // The text colour, or the colour for normalised values of the first of the protein's peptides
  // with a quantity in the column.
  QColor proteinCellColour(const std::string& identifier, std::size_t row);
  // Sorts the proteins by the column whose sort key is key ("quantity.<identifier>" sorts by the
  // stored quantity, a protein without one first).
  void sortProteins(const std::string& key, bool ascending);

  // ---- Editing
  // Deletes the rows at the arranged indexes of table from the store; the group's counts are
  // taken anew on the next read and the title is shown again. Nothing is saved.
  void removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes, Table table);
  // The drag of protein rows ("ProteinObjects"), made when a receiver asks; nullptr without rows.
  std::unique_ptr<QMimeData> pasteboardWriterForProteinRows(const std::vector<std::size_t>& rows) const;
  // Every protein's quantities are computed again from its peptides; the table is reloaded.
  void recalculateProteinQuantities();
  void removeQuantifications() override;
  void setIonVolumeValue(double value, Peptide& peptide, std::int64_t type, Chromatogram& chromatogram,
                         MolecularReferenceGroup* group) override;

  std::string_view archiveTag() const override { return className; }

protected:
  DisplayPane* makeView() override;
  void showsGroup() override;
  void quantityColumnAdded(const std::string& identifier, const QString& title, QuantityReferenceKind reference,
                           int position) override;
  void quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) override;
  void quantityColumnsLaidOut() override;

private:
  void reloadProteinQuantityColumns();
  // What a redraw reads once: a column's chromatogram, reference group and norm protein, and the
  // cells already drawn (a cell is asked for its text and its colour, and more than once).
  struct ColumnFacts {
    Chromatogram* chromatogram = nullptr;
    const ManagedObject* reference = nullptr;
    Protein* normProtein = nullptr;
  };
  struct CellFacts {
    std::optional<QString> text;
    std::optional<QColor> colour;
  };
  const ColumnFacts* columnFacts(const std::string& identifier);
  CellFacts& cellFacts(const std::string& identifier, std::size_t row);
  void forgetStaleFacts();
  // The protein's stored quantities, its archive read once per redraw.
  const std::map<std::string, double, std::less<>>& quantitiesOf(const Protein& protein);

  Rows proteins_;
  std::uint64_t factsGeneration_ = 0;
  bool normalising_ = true;
  std::map<std::string, std::optional<ColumnFacts>, std::less<>> columnFacts_;
  std::map<std::string, std::map<std::size_t, CellFacts>, std::less<>> cellFacts_;
  std::map<const Protein*, std::map<std::string, double, std::less<>>> quantities_;
};

}  // namespace tessivane
