// ProteinGroupPeptide_DisplayManager - the manager of the peptide pane of a user protein group:
// the group's peptides as rows, a quantity column per chromatogram the group is quantified in (and
// its molecular reference group), the group named by URI in the pane's archive and its drag
// ("ProteinGroupLinkage").
//
// Quantity cells show the formatted 0 in the text colour without a quantity or for a stored 0, and
// normalised quantities green in every column (GroupQuantityCellStyle). Sequences are edited in
// place under the shared sequence editor, which formats the typed text against the residue library
// (unknown codes red); an edit stores text only and then moves the selection to the next row (the
// last wraps to the first). The pane also sets the group's 18O labelling degree through a number
// entry, makes a normalisation ion group from the peptides, and cuts and copies peptide rows through
// the stored objects' pasteboard codecs. Nothing here saves the store, except the 18O entry.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text/AttributedText.h"
#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/SequenceFormatting.h"
#include "tessivane/displays/groups/ProteinGroupPeptideActions.h"
#include "tessivane/displays/groups/ProteinGroupPeptideChromatograms.h"
#include "tessivane/displays/groups/ProteinGroupPeptideLinks.h"
#include "tessivane/displays/groups/rules/GroupPeptideActionRules.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"

namespace tessivane {

class ChromatogramGroup;
class DataEntryController;
class Error;
class MolecularReferenceGroup;
class NormIonGroup;
class Peptide;
class ProteinGroup;
class ProteinGroupPeptide_Display;

class ProteinGroupPeptide_DisplayManager : public PeptideTable_DisplayManager,
                                          public SequenceFormatting,
                                          public MapMarkerClickTarget {
public:
  static constexpr std::string_view className = "ProteinGroupPeptide_DisplayManager";
  static constexpr std::string_view peptideViewNib = "ProteinGroupPeptideView";
  static constexpr std::string_view proteinGroupURIKey = "ProteinGroupURI";
  static constexpr std::string_view proteinGroupLinkageTypeName = "ProteinGroupLinkage";
  static constexpr std::string_view defaultAutosaveName = "proteinGroupPeptideTable";
  static constexpr std::string_view o18LabellingEntryNib = "o18LabellingDataEntry";
  static constexpr std::string_view o18SaveFailureMessage = "Error when trying to set the degree of 18O labelling.";
  static constexpr std::string_view o18SaveFailureText = "The application store could not be saved.";
  static constexpr std::string_view monoisotopicMassColumn = "monoisotopicMass";
  static constexpr std::string_view chargeStateColumn = "chargeState";
  static constexpr std::string_view retentionTimeColumn = "retentionTime";
  static constexpr std::string_view proteinColumn = "protein";

  explicit ProteinGroupPeptide_DisplayManager(ProteinGroup* group = nullptr);

  ProteinGroup* proteinGroup() const;
  // Shows group (or nothing): the rows are read anew and the pane's saved state goes stale.
  void setProteinGroup(ProteinGroup* group);
  Peptide* peptideAtRow(std::size_t row) const;
  ProteinGroupPeptide_Display* peptideDisplay() const;

  // ---- Editing sequences
  // What an edit may hand over: plain text, formatted text, or something else (ignored).
  using EditedValue = std::variant<std::monostate, std::string, AttributedText, double>;
  // Stores an edited sequence of the peptide at row: a string as its sequence, formatted text as its
  // formatted sequence; other columns and other values are ignored.
  void setObjectValue(const EditedValue& value, std::string_view column, std::size_t row);
  // The typed text formatted by the first selected peptide against the residue library; plain text
  // without a selection.
  AttributedText formattSequence(std::string_view text) override;
  // The editor's text becomes the first selected peptide's formatted sequence (none selected: stored
  // nowhere); then the next row is selected, the first after the last.
  void textDidEndEditing(const std::string& editorText);

  // ---- The group's own actions (ProteinGroupPeptideActions)
  ProteinGroupPeptideActions& actions() { return actions_; }
  // Deletes the peptides at the arranged indexes from the group (nothing is saved).
  void removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes);
  // Puts the peptides at the arranged indexes on the clipboard, each an item of its own; nothing
  // (the clipboard left alone) for none.
  void copyObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes);

  // ---- Quantities
  // The clicked quantity cell quantified again and shown in the linked chromatogram pane (changing:
  // in the other mode of quantification); the quantity found is stored.
  void displayQuantitativeChromatogram(bool changing);
  void displayQuantityOfClickedCell(bool changing, FragmentSpectrum* /*menuSpectrum*/) override {
    displayQuantitativeChromatogram(changing);
  }
  // Stores value with type as peptide's quantity in chromatogram, plain (group none) or for the
  // molecular reference group, redraws its cell and computes its protein's quantity again. A pane
  // that shows the proteins too redraws their cells as well.
  virtual void setIonVolumeValue(double value, Peptide& peptide, std::int64_t type, Chromatogram& chromatogram,
                                 MolecularReferenceGroup* group);
  // peptide's stored quantity in chromatogram found again as it was and shown (not stored; a range
  // chosen afterwards is); the chromatogram pane, or nullptr without peptide or chromatogram. A
  // peptide without charge state counts as singly charged.
  DisplayPane* displayQuantityFor(Peptide* peptide, Chromatogram* chromatogram);

  // ---- Chromatograms (ProteinGroupPeptideChromatograms), retention times and links
  // (ProteinGroupPeptideLinks)
  ProteinGroupPeptideChromatograms& peptideChromatograms() { return peptideChromatograms_; }
  ProteinGroupPeptideLinks& links() { return links_; }

  // ---- Clicks on the markers of a map linked "DatabaseSearchMap"
  using PeptideTable_DisplayManager::displayPeptideChromatogram;  // the table's action
  void displayPeptideChromatogram(Peptide& peptide, Chromatogram* run) override {
    peptideChromatograms_.displayPeptideChromatogram(&peptide, run);
  }
  // Selects the peptide's row and scrolls it into view; nothing when it has none.
  void selectPeptide(ManagedObject& peptide) override;
  void removeQuantifications() override;
  // The peptides' m/z values are their masses' and stay.
  void resetDeterminedRetentionTimesAndMZ() override;
  // In the group's chromatogram; a group labelled with 18O first asks whether to respect the label.
  void deNovoRetentionTimeDeterminationOfSelectedPeptides() override;

  std::vector<ColumnDescriptor> peptideColumns() override;
  std::string titleOfContent() const override;
  bool hasMSMSChromatogramMenu() const override;
  std::string kindOfObject() const override { return "Protein Group"; }
  std::string objectName() const override;

  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return proteinGroupLinkageTypeName; }

protected:
  // A pane of the group made from another nib (one that shows the proteins too).
  ProteinGroupPeptide_DisplayManager(ProteinGroup* group, std::string nibName);
  DisplayPane* makeView() override;
  PeptideGroupLinks& groupLinks() override { return links_; }
  bool isRepresentableGroup(const ManagedObject* object) const override;
  std::vector<ManagedObject*> peptidesOfGroup() const override;
  std::vector<Chromatogram*> linkedChromatograms() const override;
  void removeQuantitiesOfGroup(Chromatogram& chromatogram) override;
  ManagedObject* ionVolumeGroupOf(Chromatogram& chromatogram) const override;
  std::shared_ptr<IonVolume> ionVolumeOfRow(const ManagedObject& peptide, const ResolvedQuantityColumn& column) override;
  ColumnDescriptor quantityColumnDescriptor(QuantityColumnSource source) override;
  SortValue sortValueOfRow(const ManagedObject& peptide, const std::string& key) const override;
  PeptideActionRules::AlertTexts unlinkedChromatogramAlert(PeptideActionRules::ChromatogramAction action) const override {
    return GroupPeptideActionRules::unlinkedGroupAlert(GroupPeptideActionRules::GroupKind::proteinGroup, action);
  }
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
  Peptide* firstSelectedPeptide() const;
  std::vector<Peptide*> peptidesAt(const std::set<std::size_t>& indexes) const;

  ProteinGroupPeptideChromatograms peptideChromatograms_{*this};
  ProteinGroupPeptideLinks links_{*this};
  ProteinGroupPeptideActions actions_{*this};
};

}  // namespace tessivane
