// DatabaseSearchJoinPeptide_Display - the peptide pane of a search group ("DatabaseSearchJoinPeptideView"):
// the table "peptideIDTable" of the joined peptides, sorted by score (highest first), with the
// quantity columns of the join's chromatogram group's chromatograms from the start; its menu also
// opens the sheet that unlinks the join's peptides from their fragment spectra, and starts with the
// deletion of the selected peptides and their fragment spectrum.
//
// Search result panes dragged onto it from the same window join the group (one without a raw file
// name is refused, with the reason); protein group panes relate their peptides to the group's (with
// Option, after the relation's question, their charges and times are reset first). Cut asks whether
// the pane or the selected rows go; the pane switches in place to the search group pane and makes
// protein groups and marker groups from the identified sequences. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <span>

#include <QtCore/QPointer>
#include <QtCore/QString>

#include "tessivane/displays/groups/rules/GroupPaneDropRules.h"
#include "tessivane/displays/search/PeptideTable_Display.h"

class QDialog;

namespace tessivane {

class DatabaseSearchJoin;
class DatabaseSearchJoinPeptide_DisplayManager;
class ManagedObject;
struct DragInfo;

class DatabaseSearchJoinPeptide_Display : public PeptideTable_Display {
public:
  static constexpr std::string_view peptideViewType = "DatabaseSearchJoinPeptideView";
  static constexpr std::string_view removeSelectedElementsSelector = "removeSelectedElements:";
  static constexpr std::string_view createDatabaseGroupViewSelector = "createDatabaseGroupView:";
  static constexpr std::string_view createProteinGroupViewFromSequencesSelector = "createProteinGroupViewFromSequences:";
  static constexpr std::string_view createMolecularMarkerGroupFromSequencesSelector =
      "createMolecularMarkerGroupFromSequences:";

  DatabaseSearchJoinPeptide_DisplayManager* joinPeptideManager() const;
  DatabaseSearchJoin* searchJoin() const;

  // ---- Dragged panes: search results join the group, protein groups relate their peptides to it
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  // ---- Removing
  // The selected rows of the focused table removed from the group, without asking.
  virtual void removeSelectedElements();
  // Asks whether the pane or the focused table's selected rows go ("View", the entry kind,
  // "Cancel"); without a question for the focus the pane goes at once.
  void askToCut();
  // The question of cut for the focused table; none: the pane goes without asking.
  struct CutQuestion {
    QString entry;
    QString message;
    std::function<void()> removeRows;
  };
  virtual std::optional<CutQuestion> cutQuestion();

  // ---- Other panes
  // The other kind of pane of the group at this pane's place, taking over its links; this one
  // then goes through the cut question.
  void switchPane(std::optional<std::string_view> viewType);
  // A protein group made from the group's identified sequences, in a pane at this pane's place.
  void createProteinGroupViewFromSequences();
  // A molecular marker group made from the identified sequences, shown at this pane's place and
  // told in an alert; refused with an alert when no chromatogram of the group or of its searches
  // holds the fragment spectra.
  void createMolecularMarkerGroupFromSequences();

  explicit DatabaseSearchJoinPeptide_Display(QWidget* parent = nullptr);
  RestorableTableView* peptideIDTable() const { return peptideTable(); }

  // The sheet that unlinks everything or the peptides beyond a threshold (made on first use).
  static constexpr std::string_view unlinkFragmentSpectraSelector = "unlinkFragmentSpectra:";
  void unlinkFragmentSpectra();
  QDialog* unlinkingSheet() const { return unlinkingSheet_; }

  // The search result peptide pane's entries.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // "Delete Peptides" and "Fragment Spectrum" first (the peptide pane only), "Unlink Fragment
  // Spectra...", "Create Protein Group" and "Create Molecular Marker Group" (with a search group),
  // then the table's items.
  QMenu* addToContextMenu(QMenu* menu) override;
  // The switch to the search group pane (the peptide pane only), then those of both search group
  // panes (joinCommands): the protein group and marker group of the identified sequences, the
  // unlinking sheet, the residue replacement and the isotope distributions of the peptides.
  std::vector<MenuCommand> paneCommands() const override;
  static constexpr MenuCommand searchGroupViewCommand{"Search Group View", createDatabaseGroupViewSelector};
  static std::span<const MenuCommand> joinCommands();

  std::string_view paneClassName() const override { return "DatabaseSearchJoinPeptide_Display"; }
  // The strip's delete button removes the pane, never the selected rows as the own cut: would.
  void cutView(QObject* sender) override { DisplayPane::performAction(cutSelector, sender); }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;
  virtual GroupPaneDropRules::Pane dropPane() const { return GroupPaneDropRules::Pane::searchGroupPeptides; }
  // The search result added: what the pane reads anew.
  virtual void searchResultAdded();
  bool event(QEvent* event) override;
  // Whether the menu starts with the rows' own items; the search group pane's does not.
  virtual bool hasPeptideRowItems() const { return true; }

private:
  void unlinkingSheetEnded(int returnCode);

  QPointer<QDialog> unlinkingSheet_;
};

}  // namespace tessivane
