// DatabaseSearchPeptide_DisplayManager - the manager of the peptide pane of a database search result:
// the result's peptide identifications as the rows of a table, with one quantity column per
// chromatogram the result is linked to (and, for a chromatogram with reference groups, one per
// group right after it), the pane title following the result's name, and the result named by URI
// in the pane's archive and its drag.
//
// Rows: the result's identifications, held by guarded handles (a deleted identification shows as an
// empty row until the rows are read again). Cells: a sequence opens its fragment spectra (a button
// for one, a pull-down for several, in object ID order, blue); a protein cell names the protein by
// accession, else description, else "Protein Description" (a pull-down for several); a quantity
// cell is a button with the quantity in the colour of its quality (QuantityColumnCells). Quantity
// columns resolve their chromatogram once per redraw of the table (and once per sort), so a cell
// costs one index lookup in the result's ion volume group.
//
// Removing a chromatogram's columns deletes the result's quantities in that chromatogram; the
// columns of a chromatogram about to be deleted go before it. A sequence cell shows the fragment
// spectrum and the sequence in linked panes; a quantity cell also shows where its quantity comes
// from (QuantitativeChromatogramPresenter) and stores it anew. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include "platform/core/Error.h"
#include "platform/observe/Subscription.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/search/DatabaseSearchPeptideChromatograms.h"
#include "tessivane/displays/search/DatabaseSearchPeptideFragments.h"
#include "tessivane/displays/search/DatabaseSearchPeptideResultLinks.h"
#include "tessivane/displays/search/DatabaseSearchPeptideUnlinking.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DatabaseSearchPeptide_Display;
class DatabaseSearchResult;
class FragmentSpectrum;
class IonVolume;
class MolecularReferenceGroup;
class Peptide;
class PeptideID;
class ProteinGroup;
class ProteinID;
class Spectrum_DisplayManager;

class DatabaseSearchPeptide_DisplayManager : public PeptideTable_DisplayManager,
                                             public MapMarkerClickTarget {
public:
  static constexpr std::string_view className = "DatabaseSearchPeptide_DisplayManager";
  static constexpr std::string_view peptideViewNib = "DatabaseSearchPeptideView";
  static constexpr std::string_view searchResultURIKey = "DatabaseSearchResultURI";
  static constexpr std::string_view peptideLinkageTypeName = "DatabaseSearchPeptideLinkage";
  static constexpr std::string_view defaultAutosaveName = "databaseSearchPeptideTable";
  static constexpr std::string_view titlePrefix = "\u25B8 Database Search: ";
  static constexpr std::string_view unnamedProteinTitle = "Protein Description";
  // Column identifiers of the table beside the sequence and the quantity columns.
  static constexpr std::string_view proteinColumn = "protein";
  static constexpr std::string_view scoreColumn = "score";
  static constexpr std::string_view expectationValueColumn = "expectationValue";
  static constexpr std::string_view chargeColumn = "charge";
  static constexpr std::string_view mzColumn = "mzValue";
  static constexpr std::string_view displayFragmentSpectrumSelector = "displayFragmentSpectrum:";

  explicit DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result = nullptr);
  ~DatabaseSearchPeptide_DisplayManager() override;

  // ---- The result and its rows ----
  DatabaseSearchResult* searchResult() const;
  // Shows result (or nothing): its name is followed from now on, the rows are read anew and the
  // pane's saved state goes stale.
  void setSearchResult(DatabaseSearchResult* result);
  // The identification at an arranged row; nullptr past the end or once it is gone.
  PeptideID* peptideAtRow(std::size_t row) const;
  DatabaseSearchPeptide_Display* peptideDisplay();

  // ---- Cells ----
  const NumberFormatter& expectationValueFormatter() const { return expectationFormatter_; }
  // The columns of the table that are no quantity columns, in their order.
  std::vector<ColumnDescriptor> peptideColumns() override;
  // The title of a protein in the protein cells.
  static std::string proteinTitle(const ProteinID& protein);

  // ---- Fragment spectra (DatabaseSearchPeptideFragments)
  DatabaseSearchPeptideFragments& fragments() { return fragments_; }
  // A spectrum with the sequence shown only in the entry and the peptide selected in the table, as
  // DatabaseSearchPeptideFragments::displayWithSequenceEntry does; the result pane selects more.
  virtual bool displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideID* peptide, QWidget* focusView);
  // A click on a spectrum's marker in a map linked "DatabaseSearchMap": shown as above (the result
  // pane selects a protein of the identification, then the identification, itself).
  void displayFragmentSpectrum(FragmentSpectrum& spectrum, PeptideID* identification, QWidget* focusView) override {
    displayFragmentSpectrum(&spectrum, identification, focusView);
  }

  // ---- Quantities
  // The clicked quantity cell shown and quantified again: the fragment spectrum (menuSpectrum, else
  // any one of the peptide's), its sequence and the quantitative ion chromatogram; changing: the
  // other mode of quantification. The quantity found is stored. Nothing for no row or column, a
  // column that is no quantity column, a chromatogram that is gone or a peptide without fragment
  // spectra.
  void displayQuantityOfClickedCell(bool changing, FragmentSpectrum* menuSpectrum) override;
  // Stores value with type as peptide's quantity in chromatogram, plain (group none) or for the
  // molecular reference group, redraws its cell and computes its proteins' quantities again.
  virtual void setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type, Chromatogram& chromatogram,
                                 MolecularReferenceGroup* group);
  // The same for the column of the protein group of reference's protein.
  virtual void setIonVolumeValue(double value, PeptideID& peptide, std::int64_t type, Chromatogram& chromatogram,
                                 Peptide& reference);

  // ---- The search's URL and links to chromatograms (DatabaseSearchPeptideResultLinks)
  static constexpr int urlFieldTag = 1;
  static constexpr std::string_view urlEditorToolTip = "Paste the URL of the original database search";
  // The URL editor and the links to chromatograms.
  DatabaseSearchPeptideResultLinks& resultLinks() { return resultLinks_; }
  void removeQuantifications() override;

  // ---- Retention times and peptide chromatograms (DatabaseSearchPeptideChromatograms)
  // Deletes the result's ion volume groups and zeroes its peptides' measured times and m/z values;
  // nothing is saved.
  void resetDeterminedRetentionTimesAndMZ() override;
  // Saves, then determines the retention times of the selected peptides (none: an empty list) in
  // the result's chromatogram in the background; the end is told in an alert on the pane's window.
  void deNovoRetentionTimeDeterminationOfSelectedPeptides() override;
  // The table's actions; a map's marker click names a peptide, which this pane already selects
  // when it shows the spectrum.
  using PeptideTable_DisplayManager::displayPeptideChromatogram;
  using MapMarkerClickTarget::displayPeptideChromatogram;
  DatabaseSearchPeptideChromatograms& peptideChromatograms() { return peptideChromatograms_; }

  // ---- Unlinking by threshold (DatabaseSearchPeptideUnlinking)
  // Unlinks the result's peptides on the poor side of threshold of type ("databaseThreshold":
  // scores below it; "significanceLevel": expectation values above it) from their fragment spectra
  // and quantities, saves and reports in an alert; nothing for another type or a threshold that is
  // no number of 0 or more (told in an alert).
  virtual void unlinkPeptidesWithThresholdOfType(std::string_view thresholdText, std::string_view type);

  // ---- Marker groups
  static constexpr std::string_view markerProgressMessage = "Generating a Molecular Marker Group";
  // The sheet of the conversion of the result's sequences into a new marker group; completion gets
  // the new group's ID once it is filled without errors.
  void createMolecularMarkerGroupWithCompletionBlock(std::function<void(const ManagedObjectID& groupID)> completion);

  std::string titleOfContent() const override;
  bool hasMSMSChromatogramMenu() const override;
  std::string kindOfObject() const override { return "Database Search"; }
  std::string objectName() const override;

  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return peptideLinkageTypeName; }

  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  // For the panes that show more of the result than its peptides, under their own view type.
  DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result, std::string nib);
  DisplayPane* makeView() override;
  // Reads the result's identifications anew as the rows, sorted by score (highest first).
  void readRows() override;
  // A column's quantities were laid out or went: the tool tips follow them.
  void quantityColumnsLaidOut() override;
  void quantityColumnsOfChromatogramRemoved(const std::string& chromatogramURI) override;

  PeptideGroupLinks& groupLinks() override { return resultLinks_; }
  std::string_view representedKind() const override { return "database search"; }
  bool isRepresentableGroup(const ManagedObject* object) const override;
  std::vector<ManagedObject*> peptidesOfGroup() const override;
  std::vector<Chromatogram*> linkedChromatograms() const override;
  void removeQuantitiesOfGroup(Chromatogram& chromatogram) override;
  ManagedObject* ionVolumeGroupOf(Chromatogram& chromatogram) const override;
  bool hasProteinReferenceColumns() const override { return true; }
  SortValue sortValueOfRow(const ManagedObject& peptide, const std::string& key) const override;
  void showsGroup() override;
  PeptideActionRules::AlertTexts unlinkedChromatogramAlert(PeptideActionRules::ChromatogramAction action) const override;
  std::vector<Chromatogram*> chromatogramGroupChromatograms() const override;
  Chromatogram* groupChromatogram() const override;
  void displayPeptideChromatogramOfRow(std::size_t row, Chromatogram* chromatogram) override {
    peptideChromatograms_.displayPeptideChromatogram(peptideAtRow(row), chromatogram);
  }
  void displayMZChromatogramOfRow(std::size_t row, Chromatogram* chromatogram) override {
    peptideChromatograms_.displayMZChromatogram(peptideAtRow(row), chromatogram);
  }
  void recalculateProteinOf(ManagedObject& peptide, Chromatogram& chromatogram) override;
  std::optional<PeptideIsotopeActions::PeptideIon> isotopeIonOf(ManagedObject& peptide,
                                                                Chromatogram& chromatogram) const override;

private:
  void followNameOfResult();
  void showFragmentSpectrum(std::size_t row, FragmentSpectrum* spectrum);
  // The fragment spectrum pane linked to this one (made as a new first row), showing spectrum.

  Subscription nameObservation_;
  NumberFormatter expectationFormatter_;
  NumberFormatter scoreFormatter_;
  DatabaseSearchPeptideResultLinks resultLinks_{*this};
  DatabaseSearchPeptideFragments fragments_{*this};
  DatabaseSearchPeptideChromatograms peptideChromatograms_{*this};
  DatabaseSearchPeptideUnlinking unlinking_{*this};
};

}  // namespace tessivane
