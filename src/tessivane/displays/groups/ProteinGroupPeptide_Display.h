// ProteinGroupPeptide_Display - the peptide pane of a protein group ("ProteinGroupPeptideView"): the
// table "peptideTable" of the group's peptides sorted by monoisotopic mass, with the quantity columns
// of the chromatograms the group is quantified in from the start, and sequences edited in place.
//
// Text pasted with no column selected becomes new peptides of the current protein (one per line:
// sequence, charge state, elution time and measured elution time, tab-separated), the clipboard
// keeping one item per line; with columns selected, line i fills row i, its fields going to the
// selected columns from the left. Rows are copied, cut (from a button) and added; the pane switches
// in place to the protein group pane and makes a normalisation ion group of its peptides.
// Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "tessivane/displays/search/PeptideTable_Display.h"

class QAbstractButton;
class QMimeData;

namespace tessivane {

class Protein;
class ProteinGroup;
class ProteinGroupPeptide_DisplayManager;
struct DragInfo;

class ProteinGroupPeptide_Display : public PeptideTable_Display {
public:
  static constexpr std::string_view peptideViewType = "ProteinGroupPeptideView";
  static constexpr std::string_view pasteSelector = "paste:";
  static constexpr std::string_view addPeptideSelector = "add:";
  static constexpr std::string_view createProteinGroupViewSelector = "createProteinGroupView:";
  static constexpr std::string_view createNormIonGroupSelector = "createNormIonGroup:";
  static constexpr std::string_view o18LabellingRequestSelector = "o18LabellingRequest:";
  static constexpr std::string_view unlinkPeptidesSelector = "unlinkPeptides:";
  static constexpr std::string_view dropHoverText = "Add a protein group with peptides present in both groups";
  static constexpr int addButtonTag = 1;
  static constexpr int deleteButtonTag = 5;

  explicit ProteinGroupPeptide_Display(QWidget* parent = nullptr);

  ProteinGroupPeptide_DisplayManager* groupPeptideManager() const;
  QAbstractButton* addButton() const { return addButton_; }
  QAbstractButton* deleteButton() const { return deleteButton_; }

  // ---- Editing (the peptide pane; the protein group pane has its own)
  // The protein of the last selected peptide, else of the last peptide; in an empty table a new
  // protein named after the group, counted in it.
  Protein* currentPeptideProtein();
  // A new peptide of the current protein after the last selected row (at the end without one).
  void addPeptide();
  // The text of data, when it is one item of UTF-8 text, pasted as new peptides or as values of the
  // selected columns; the group recounts its members in every case but an empty clipboard.
  void paste(const QMimeData* data);
  // The columns a paste fills (model indexes); a click on a header with Control toggles its column.
  const std::set<int>& selectedColumns() const { return selectedColumns_; }
  void setSelectedColumns(std::set<int> columns);
  void copyRows();

  // ---- Other panes
  // The protein group pane at this pane's place, taking over its links.
  void createProteinGroupView();
  // A normalisation ion group of the peptides, shown in a pane at this pane's place.
  void createNormIonGroup();
  // newPane's manager becomes the end of this pane's map and ion chromatogram links, beside this one.
  void transferLinksTo(DisplayPane& newPane);

  // ---- Drops of protein group panes: the group of the peptides both groups share; the pane's
  // own group is refused.
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // The tool tips of the add and delete buttons, shown while "displayInfoMessages" is on.
  void resetToolTipRects() override;

  // The pane's own commands: the switch to the protein group pane and the normalisation ion group
  // (the peptide pane only), then those of both protein group panes (groupCommands): the 18O
  // labelling entry, unlinking from the primary chromatogram, the residue replacement and the
  // isotope distributions of the peptides.
  std::vector<MenuCommand> paneCommands() const override;
  static constexpr MenuCommand proteinGroupViewCommand{"Protein Group View", createProteinGroupViewSelector};
  static constexpr MenuCommand normIonGroupCommand{"Normalization Ion Group", createNormIonGroupSelector};
  static std::span<const MenuCommand> groupCommands();

  std::string_view paneClassName() const override { return "ProteinGroupPeptide_Display"; }
  // The strip's delete button removes the pane, never the selected rows as the own cut: would.
  void cutView(QObject* sender) override { DisplayPane::performAction(cutSelector, sender); }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;
  void cellEditEnded(QWidget* editor) override;
  bool event(QEvent* event) override;
  void addStaticConstraints() override;
  // Whether the pane is the peptide pane itself rather than a pane built on it.
  virtual bool isPeptidePane() const { return true; }
  // The add and delete buttons at the right of the title strip.
  void placeRowButtons();
  // Replaces this pane by a pane of the group made with context (and the position), handing links over.
  void replaceByPaneOfGroup(Value::Dictionary context);

private:
  void pasteValues(const std::vector<std::string>& lines);

  QAbstractButton* addButton_ = nullptr;
  QAbstractButton* deleteButton_ = nullptr;
  std::set<int> selectedColumns_;
};

}  // namespace tessivane
