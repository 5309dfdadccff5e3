// DatabaseSearchJoin_DisplayManager - the manager of the search group pane: the peptide pane's
// manager with the join's searches and joined proteins as the rows of two more tables.
//
// Each quantity column of the peptide table is followed by the protein column made from it (same
// identifier): the protein's stored quantity there ("-" without one, 0 for a negative one,
// normalised by the chromatogram's norm protein when the user asks for it), sorted by that stored
// value largest first; reference columns are green where the protein's first peptide with a
// quantity there has a normalised one. The protein table counts its arranged rows, never the
// join's stored count. Removals pass the selections to the join (an empty one only recounts);
// protein rows drag as "ProteinIDObjects" and the pane as "DatabaseSearchJoinLinkage". Nothing here
// saves the store. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/groups/DatabaseSearchJoinPeptide_DisplayManager.h"

class QMimeData;

namespace tessivane {

class DatabaseSearchJoin_Display;
class DatabaseSearchResult;
class ProteinIDJoined;

class DatabaseSearchJoin_DisplayManager : public DatabaseSearchJoinPeptide_DisplayManager {
public:
  static constexpr std::string_view className = "DatabaseSearchJoin_DisplayManager";
  static constexpr std::string_view joinViewNib = "DatabaseSearchJoinView";
  static constexpr std::string_view joinLinkageTypeName = "DatabaseSearchJoinLinkage";
  static constexpr std::string_view proteinAutosaveName = "databaseSearchJoinProteinTable";
  static constexpr std::string_view accessionColumn = "proteinAccession";
  static constexpr std::string_view descriptionColumn = "proteinDescription";
  static constexpr std::string_view searchNameColumn = "databaseSearchResultName";

  explicit DatabaseSearchJoin_DisplayManager(DatabaseSearchJoin* join = nullptr);
  ~DatabaseSearchJoin_DisplayManager() override;

  Rows& proteinTableController() { return proteins_; }
  Rows& databaseSearchTableController() { return searches_; }
  ProteinIDJoined* proteinAtRow(std::size_t row) const;
  std::optional<std::size_t> rowOfProtein(const ProteinIDJoined* protein) const;
  DatabaseSearchJoin_Display* joinDisplay() const;
  // Reads the join's searches and proteins anew.
  void readJoinRows();

  std::vector<ColumnDescriptor> proteinColumns();
  std::vector<ColumnDescriptor> searchColumns();
  std::optional<double> proteinQuantity(const std::string& identifier, std::size_t row);
  QString proteinCellText(const std::string& identifier, std::size_t row);
  QColor proteinCellColour(const std::string& identifier, std::size_t row);
  void sortProteins(const std::string& key, bool ascending);

  // The selected rows of one table leave the join; the counts are refreshed. Nothing is saved.
  void removeSelectedSearches();
  void removeSelectedProteins();
  // Shows the spectrum as the peptide pane does; then, for a peptide of this join with a protein,
  // selects the protein alone and, when that changed the selection, the peptide alone.
  bool displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideIDJoined* peptide, QWidget* focusView) override;
  std::unique_ptr<QMimeData> pasteboardWriterForProteinRows(const std::vector<std::size_t>& rows) const;
  void setIonVolumeValue(double value, PeptideIDJoined& peptide, std::int64_t type, Chromatogram& chromatogram,
                         MolecularReferenceGroup* group) override;
  void setIonVolumeValue(double value, PeptideIDJoined& peptide, std::int64_t type, Chromatogram& chromatogram,
                         Peptide& reference) override;
  void removeQuantifications() override;
  // Each joined protein's quantities computed again from its peptides; the protein table redrawn.
  void recalculateProteinQuantities();
  // The clicked quantity cell of the peptide table (its row, else the selected row) set to 0 with
  // the type of quantification it had, and the peptide's protein computed again; nothing outside a
  // quantity cell of an existing peptide. Nothing is asked or saved.
  static constexpr std::string_view zeroOutQuantityOfPeptideSelector = "zeroOutQuantityOfPeptide:";
  void zeroOutQuantityOfPeptide();
  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  std::string titleOfContent() const override;
  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return joinLinkageTypeName; }

protected:
  DisplayPane* makeView() override;
  void showsGroup() override;
  // The quantity cells' menu ends with "Zero out Peptide Quantity" for the cell.
  ColumnDescriptor quantityColumnDescriptor(QuantityColumnSource source) override;
  void quantityColumnAdded(const std::string& identifier, const QString& title, QuantityReferenceKind reference,
                           int position) override;
  void quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) override;
  void quantityColumnsLaidOut() override;

private:
  void redrawProteinCell(const std::string& identifier, const ProteinIDJoined* protein);

  Rows proteins_;
  Rows searches_;
};

}  // namespace tessivane
