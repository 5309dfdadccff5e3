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

#include <string>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/groups/PeptideTable_DisplayManager.h"

class QWidget;

namespace tessivane {

class DatabaseSearchJoin;
class DatabaseSearchJoinPeptide_Display;
class DisplayPane;
class FragmentSpectrum;
class PeptideIDJoined;

class DatabaseSearchJoinPeptide_DisplayManager : public PeptideTable_DisplayManager {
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
  // Deletes the selected peptides from the join (nothing is saved).
  void removeSelectedPeptides();

  using PeptideTable_DisplayManager::addIonTableColumnForChromatogram;
  // The column of chromatogram relative to its reference protein group, at position.
  bool addIonTableColumnForChromatogram(Chromatogram* chromatogram, ProteinGroup* group, int position);

  // ---- Fragment spectra
  // Shows spectrum in the fragment spectrum pane linked "PrecursorLink" and peptide's sequence (also
  // stored in a new Sequence) beside it; the table takes the focus back. The spectrum pane, or
  // nullptr when none could be shown.
  DisplayPane* display(FragmentSpectrum& spectrum, PeptideIDJoined& peptide);
  // The same with the sequence shown only in the entry and the peptide selected in the table when it
  // is a row; focusView (may be null) takes the focus afterwards. False without spectrum (nothing
  // shown) or without peptide (the spectrum alone shown).
  bool displayFragmentSpectrum(FragmentSpectrum* spectrum, PeptideIDJoined* peptide, QWidget* focusView);
  // The sequence cell's action: spectrum (else any one of the row's spectra) of the peptide at row;
  // nothing for a peptide without fragment spectra.
  void displayFragmentSpectrum(std::size_t row, FragmentSpectrum* spectrum = nullptr);

  std::vector<ColumnDescriptor> peptideColumns() override;
  std::string titleOfContent() const override;
  std::string kindOfObject() const override { return "Database Search Group"; }
  std::string objectName() const override;

  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return peptideLinkageTypeName; }
  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  DisplayPane* makeView() override;
  bool isRepresentableGroup(const ManagedObject* object) const override;
  std::vector<ManagedObject*> peptidesOfGroup() const override;
  std::vector<Chromatogram*> linkedChromatograms() const override;
  void removeQuantitiesOfGroup(Chromatogram& chromatogram) override;
  ManagedObject* ionVolumeGroupOf(Chromatogram& chromatogram) const override;
  std::shared_ptr<IonVolume> ionVolumeOfRow(const ManagedObject& peptide, const ResolvedQuantityColumn& column) override;
  bool rowCountsInColumn(const ManagedObject& peptide, const ResolvedQuantityColumn& column) const override;
  bool hasProteinReferenceColumns() const override { return true; }
  SortValue sortValueOfRow(const ManagedObject& peptide, const std::string& key) const override;
  void showsGroup() override;

private:
  void returnFocusToTable();

  Subscription nameObservation_;
};

}  // namespace tessivane
