// DatabaseSearch_DisplayManager - the manager of the search result pane: the result's protein
// identifications in a protein table above the peptide table of the peptide pane, whose behaviour it
// inherits whole.
//
// Every quantity column the peptide table gets or loses, the protein table gets or loses too, with
// the same identifier and title at the same index (the plain column at index 1, a reference column
// where the peptide table puts it). A protein cell shows the protein's normalised quantity in that
// chromatogram and reference (0 for a negative one, "-" for none) in the text colour, or, in a
// reference column, in the normalisation colour of the first of its peptides quantified there. A
// click on the name header sorts by name, or with Option by the order of storage; showing a
// peptide's fragment spectrum selects one of its proteins and then the peptide; a protein's cells
// are redrawn when a peptide's quantity is set, removed or unlinked.
//
// The pane drags as "DatabaseSearchLinkage" within the application; like the peptide pane's, the
// drag and the archive name the result by URI. Main thread only.
#pragma once

#include <QtGui/QColor>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/common/rules/TablePaneRules.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/rules/ResultPaneRules.h"

namespace tessivane {

class DatabaseSearch_Display;

class DatabaseSearch_DisplayManager : public DatabaseSearchPeptide_DisplayManager {
public:
  using ProteinRows = ArrangedObjects<ManagedObjectHandle>;

  static constexpr std::string_view className = "DatabaseSearch_DisplayManager";
  static constexpr std::string_view resultViewNib = "DatabaseSearchView";
  static constexpr std::string_view formerResultViewNib = "MascotView";
  static constexpr std::string_view resultLinkageTypeName = "DatabaseSearchLinkage";
  static constexpr std::string_view proteinRowsTypeName = "ProteinIDObjects";
  static constexpr std::string_view proteinAutosaveName = "databaseSearchProteinTable";
  // Column identifiers of the protein table beside the quantity columns.
  static constexpr std::string_view nameColumn = "name";
  static constexpr std::string_view descriptionColumn = "proteinDescription";
  static constexpr std::string_view scoreColumn = "score";
  static constexpr std::string_view massColumn = "mass";
  static constexpr std::string_view matchesColumn = "numberOfMatches";
  static constexpr std::string_view coverageColumn = "sequenceCoverage";

  // The view type a saved pane names, as it is made today ("MascotView" became "DatabaseSearchView").
  static std::string currentNibName(std::string_view nib);

  explicit DatabaseSearch_DisplayManager(DatabaseSearchResult* result = nullptr, std::string_view nib = resultViewNib);
  ~DatabaseSearch_DisplayManager() override;

  DatabaseSearch_Display* resultDisplay();
  ProteinRows& proteinTableController() { return proteins_; }
  const ProteinRows& proteinTableController() const { return proteins_; }
  ProteinID* proteinAtRow(std::size_t row) const;
  // Reads the result's proteins again (after a change of the result or of its proteins).
  void readProteinRows();

  // ---- The protein table
  // The columns that are no quantity columns, in their order.
  std::vector<ColumnDescriptor> proteinColumns();
  // The quantity shown in a protein cell: none without a stored quantity, else the normalised
  // quantity, 0 for a negative one. Also none for a column that is no quantity column or whose
  // chromatogram cannot be found.
  std::optional<double> proteinQuantityInColumn(std::string_view identifier, std::size_t row);
  // The colour of a protein quantity cell.
  QColor proteinQuantityColour(std::string_view identifier, std::size_t row);
  // A click on the header of the name column (other columns sort as their header says).
  void mouseDownInProteinNameHeader(bool optionHeld);
  void sortProteinRows(const std::string& key, bool ascending);
  // The identifiers of the protein table's columns in their present order.
  std::vector<std::string> proteinColumnIdentifiersInOrder() const;
  // The split's divider, kept away from either end.
  static double constrainSplitPosition(double proposed, double splitHeight) {
    return tessivane::constrainSplitPosition(proposed, splitHeight);
  }

  // ---- Overrides that update the protein table after the peptide pane's work
  bool displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideID* peptide, QWidget* focusView) override;
  void setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type, Chromatogram& chromatogram,
                         MolecularReferenceGroup* group) override;
  void setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type, Chromatogram& chromatogram,
                         Peptide& reference) override;
  void removeQuantifications() override;
  void unlinkPeptidesWithThresholdOfType(std::string_view thresholdText, std::string_view type) override;
  // Redraws the quantity columns of the protein table.
  void reloadProteinQuantities();

  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return resultLinkageTypeName; }

protected:
  DisplayPane* makeView() override;
  void readRows() override;
  // The protein table follows the quantity columns of the peptide table.
  void quantityColumnAdded(const std::string& identifier, const QString& title, QuantityReferenceKind reference,
                           int position) override;
  void quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) override;
  void quantityColumnsLaidOut() override;

private:
  bool addProteinQuantityColumn(const std::string& identifier, const QString& title, int position);
  void redrawProteinsOfPeptide(const std::string& identifier, const PeptideID& peptide);

  ProteinRows proteins_;
  NumberFormatter proteinScoreFormatter_;
  NumberFormatter massFormatter_;
};

}  // namespace tessivane
