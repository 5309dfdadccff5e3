// DatabaseSearchJoinPeptide_DisplayManager - the manager of the peptide pane of a search group (a
// DatabaseSearchJoin): the joined peptide identifications as rows, a quantity column per chromatogram
// the join is quantified in (with its molecular reference group and reference protein group
// columns), the title following the join's name, and the join named by URI in the pane's archive and
// in its drag ("DatabaseSearchJoinPeptideLinkage").
//
// Cells: a sequence opens the peptide's fragment spectra (plain without one, a button for one, a
// pull-down of every spectrum in object ID order for several, blue while there are any); the
// protein cell is a button titled with the joined protein's accession. Quantity cells show the
// shared quantity decision. A fragment spectrum is shown with the peptide's sequence beside it
// through the result panes' opener. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptideChromatograms.h"
#include "tessivane/displays/groups/DatabaseSearchJoinPeptideLinks.h"
#include "tessivane/displays/groups/rules/GroupPeptideActionRules.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"

class QWidget;

namespace tessivane {

class ChromatogramGroup;
class DatabaseSearchJoin;
class DatabaseSearchJoinPeptide_Display;
class DisplayPane;
class Error;
class FragmentSpectrum;
class MolecularReferenceGroup;
class Peptide;
class PeptideIDJoined;

class DatabaseSearchJoinPeptide_DisplayManager : public PeptideTable_DisplayManager,
                                                 public MapMarkerClickTarget {
public:
  static constexpr std::string_view className = "DatabaseSearchJoinPeptide_DisplayManager";
  static constexpr std::string_view peptideViewNib = "DatabaseSearchJoinPeptideView";
  static constexpr std::string_view searchJoinURIKey = "DatabaseSearchJoinURI";
  static constexpr std::string_view peptideLinkageTypeName = "DatabaseSearchJoinPeptideLinkage";
  static constexpr std::string_view defaultAutosaveName = "databaseSearchJoinPeptideTable";
  // The title of a protein without accession, as the localisations name it.
  static constexpr std::string_view missingAccessionTitle = "proteinAccession";
  static constexpr std::string_view proteinColumn = "protein";
  static constexpr std::string_view scoreColumn = "score";
  static constexpr std::string_view chargeColumn = "charge";
  static constexpr std::string_view mzColumn = "mzValue";
  static constexpr std::string_view rawFileColumn = "rawFileName";
  static constexpr std::string_view displayFragmentSpectrumSelector = "displayFragmentSpectrum:";
  static constexpr std::string_view removeSelectedPeptidesSelector = "removeSelectedPeptides";

  explicit DatabaseSearchJoinPeptide_DisplayManager(DatabaseSearchJoin* join = nullptr);
  ~DatabaseSearchJoinPeptide_DisplayManager() override;

  DatabaseSearchJoin* searchJoin() const;
  // Shows join (or nothing): its name is followed from now on, the rows are read anew and the pane's
  // saved state goes stale.
  void setSearchJoin(DatabaseSearchJoin* join);
  PeptideIDJoined* peptideAtRow(std::size_t row) const;
  DatabaseSearchJoinPeptide_Display* peptideDisplay() const;

  // Adds the columns of the chromatograms the join holds quantities in.
  void viewDidLoad();
  // Asks in the conversion sheet, then makes a molecular marker group from the join's identified
  // sequences in the background; completion gets its ID unless the run was cancelled or failed.
  void createMolecularMarkerGroupWithCompletionBlock(std::function<void(const ManagedObjectID& groupID)> completion);
  // Deletes the selected peptides from the join (nothing is saved).
  void removeSelectedPeptides();

  // ---- Fragment spectra
  // Shows spectrum in the fragment spectrum pane linked "PrecursorLink" and peptide's sequence (also
  // stored in a new Sequence) beside it; the table takes the focus back. The spectrum pane, or
  // nullptr when none could be shown.
  DisplayPane* display(FragmentSpectrum& spectrum, PeptideIDJoined& peptide);
  // The same with the sequence shown only in the entry and the peptide selected in the table when it
  // is a row; focusView (may be null) takes the focus afterwards. False without spectrum (nothing
  // shown) or without peptide (the spectrum alone shown).
  virtual bool displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideIDJoined* peptide, QWidget* focusView);
  // A click on a spectrum's marker in a map linked "DatabaseSearchMap": shown as above with the
  // identification when it is a joined one, else alone (the group pane selects the protein and the
  // identification itself).
  void displayFragmentSpectrum(FragmentSpectrum& spectrum, PeptideID* identification, QWidget* focusView) override;
  // The table's action; the map's call of that name is for protein group panes.
  using PeptideTable_DisplayManager::displayPeptideChromatogram;
  // The sequence cell's action: spectrum (else any one of the row's spectra) of the peptide at row;
  // nothing for a peptide without fragment spectra.
  void displayFragmentSpectrum(std::size_t row, FragmentSpectrum* spectrum = nullptr);

  // ---- Quantities
  // The clicked quantity cell: the fragment spectrum (menuSpectrum, else any one of the peptide's)
  // with its sequence, then the quantitative ion chromatogram beside them (changing: in the other
  // mode of quantification); the quantity found is stored. Nothing for a peptide without fragment
  // spectra.
  void displayQuantityOfClickedCell(bool changing, FragmentSpectrum* menuSpectrum) override;
  // Stores value with type as peptide's quantity in chromatogram, plain (group none) or for the
  // molecular reference group, redraws its cell and computes its joined protein's quantity again.
  // A pane that shows the proteins too redraws their cells as well.
  virtual void setIonVolumeValue(double value, PeptideIDJoined& peptide, std::int64_t type, Chromatogram& chromatogram,
                                 MolecularReferenceGroup* group);
  // The same for the column of the protein group of reference's protein.
  virtual void setIonVolumeValue(double value, PeptideIDJoined& peptide, std::int64_t type, Chromatogram& chromatogram,
                                 Peptide& reference);

  // ---- Chromatograms (DatabaseSearchJoinPeptideChromatograms), retention times and quantities
  DatabaseSearchJoinPeptideChromatograms& peptideChromatograms() { return peptideChromatograms_; }
  void removeQuantifications() override;
  void resetDeterminedRetentionTimesAndMZ() override;
  // A join has no chromatogram of its own: the chromatogram is picked from its chromatogram group
  // in a popover first (the action is disabled without one).
  void deNovoRetentionTimeDeterminationOfSelectedPeptides() override;

  // ---- Links to chromatograms and unlinking (DatabaseSearchJoinPeptideLinks)
  DatabaseSearchJoinPeptideLinks& links() { return links_; }

  bool validateAction(std::string_view selector) const override;

  std::vector<ColumnDescriptor> peptideColumns() override;
  std::string titleOfContent() const override;
  std::string kindOfObject() const override { return "Database Search Group"; }
  std::string objectName() const override;

  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return peptideLinkageTypeName; }
  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  // A pane of the join made from another nib (one that shows its searches and proteins too).
  DatabaseSearchJoinPeptide_DisplayManager(DatabaseSearchJoin* join, std::string nibName);
  DisplayPane* makeView() override;
  PeptideGroupLinks& groupLinks() override { return links_; }
  bool isRepresentableGroup(const ManagedObject* object) const override;
  std::vector<ManagedObject*> peptidesOfGroup() const override;
  std::vector<Chromatogram*> linkedChromatograms() const override;
  void removeQuantitiesOfGroup(Chromatogram& chromatogram) override;
  ManagedObject* ionVolumeGroupOf(Chromatogram& chromatogram) const override;
  bool hasProteinReferenceColumns() const override { return true; }
  SortValue sortValueOfRow(const ManagedObject& peptide, const std::string& key) const override;
  void showsGroup() override;
  PeptideActionRules::AlertTexts unlinkedChromatogramAlert(PeptideActionRules::ChromatogramAction action) const override {
    return GroupPeptideActionRules::unlinkedGroupAlert(GroupPeptideActionRules::GroupKind::searchGroup, action);
  }
  std::vector<Chromatogram*> chromatogramGroupChromatograms() const override;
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
  void returnFocusToTable();

  Subscription nameObservation_;
  DatabaseSearchJoinPeptideChromatograms peptideChromatograms_{*this};
  DatabaseSearchJoinPeptideLinks links_{*this};
};

}  // namespace tessivane
