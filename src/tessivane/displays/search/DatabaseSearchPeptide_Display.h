// DatabaseSearchPeptide_Display - the peptide pane of a database search result: a title strip
// (the result's title, and the control of the search's URL, tag 1) over the peptide table, a
// RestorableTableView whose rows and cells its manager serves.
//
// When made it shows the quantity columns of the chromatograms of the result's chromatogram group
// (else of its chromatogram), sorts by score (highest first), lays the pane control over the
// table, describes its regions to the assistant, and carries the table's context menu ("Fragment
// Spectrum", "Peptide Chromatogram", "m/z Chromatogram", "De Novo Retention Times", the actions on
// the result as a whole, then the pane's items). Tool tips over the sequence column and the
// quantity columns of the result's chromatograms point to the assistant, while
// "displayInfoMessages" is on. A right click on a quantity cell opens
// the cell's menu. The table's selection is kept in the window state ("peptideTableSelectedRow").
//
// On the result as a whole: the residue replacement sheet, the peptide list and Mascot XML exports,
// the switch to the search result pane in the same place with the pane's map, ion chromatogram and
// precursor links (ResultPaneLinkTransfer), and a protein group pane of the same window dropped on
// it (related to the result; with Option its charges and times cleared first, once the relation's
// question was not cancelled). The script commands that show a peptide's fragment spectrum or
// quantification chromatogram are the manager's (DatabaseSearchPeptideFragments). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QRect>

#include "tessivane/displays/framework/PeptideUnlinkingSheet.h"
#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/ui/MainMenu.h"

class QDialog;
class QToolButton;

namespace tessivane {

class DatabaseSearchPeptide_DisplayManager;
class ProteinGroup;

class DatabaseSearchPeptide_Display : public PeptideTable_Display {
public:
  static constexpr std::string_view peptideViewType = "DatabaseSearchPeptideView";
  static constexpr int urlControlTag = 1;
  static constexpr std::string_view displayPeptideChromatogramSelector = "displayPeptideChromatogram:";
  static constexpr std::string_view displayMZChromatogramSelector = "displayMZChromatogram:";
  static constexpr std::string_view deNovoRetentionTimeDeterminationSelector = "deNovoRetentionTimeDetermination:";
  static constexpr std::string_view selectAllSelector = "selectAll:";
  static constexpr std::string_view resetDeterminedRetentionTimesSelector = "resetDeterminedRetentionTimes:";
  static constexpr std::string_view displayIsotopeDistributionWindowSelector = "displayIsotopeDistributionWindow:";
  static constexpr std::string_view unlinkFragmentSpectraSelector = "unlinkFragmentSpectra:";
  static constexpr std::string_view createProteinGroupViewSelector = "createProteinGroupViewFromSequences:";
  static constexpr std::string_view createMarkerGroupViewSelector = "createMolecularMarkerGroupFromSequences:";
  static constexpr std::string_view exportPeptideListSelector = "exportPeptideList:";
  static constexpr std::string_view exportMascotXMLFileSelector = "exportMascotXMLFile:";
  static constexpr std::string_view displayProteinViewSelector = "displayProteinView:";
  static constexpr std::string_view proteinGroupLinkageTypeName = "ProteinGroupLinkage";
  static constexpr std::string_view relateProteinGroupText =
      "Relate peptides of the protein group to sequence-identical identified peptides";
  static constexpr std::string_view exportPeptidesMessage = "Export the identified peptides.";

  // The unlinking sheet: its controls by tag, and the codes its buttons end it with.
  static constexpr int scoreThresholdFieldTag = PeptideUnlinkingSheet::scoreThresholdFieldTag;
  static constexpr int unlinkAllButtonTag = PeptideUnlinkingSheet::unlinkAllButtonTag;
  static constexpr int cancelButtonTag = PeptideUnlinkingSheet::cancelButtonTag;
  static constexpr int unlinkByThresholdButtonTag = PeptideUnlinkingSheet::unlinkByThresholdButtonTag;
  static constexpr int significanceLevelFieldTag = PeptideUnlinkingSheet::significanceLevelFieldTag;
  enum UnlinkingReturnCode {
    unlinkingCancelled = PeptideUnlinkingSheet::cancelled,
    unlinkByThreshold = PeptideUnlinkingSheet::byThreshold,
    unlinkAll = PeptideUnlinkingSheet::all
  };

  explicit DatabaseSearchPeptide_Display(QWidget* parent = nullptr);
  ~DatabaseSearchPeptide_Display() override;

  RestorableTableView* peptideIDTable() const { return peptideTable(); }
  DatabaseSearchPeptide_DisplayManager* peptideDisplayManager() const;

  // Shows manager's rows and sets the table up (columns, sort, menu, assistant, tool tips).
  void awakeFromNib(DatabaseSearchPeptide_DisplayManager& manager);

  // The peptide table's entries, which the search group panes show too.
  static std::vector<AssistantEntry> peptideTableAssistantEntries();
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  // The table's four row items ("Fragment Spectrum", "Peptide Chromatogram", "m/z Chromatogram",
  // "De Novo Retention Times"), then the actions on the result (menuCommands), then the pane's.
  QMenu* addToContextMenu(QMenu* menu) override;
  // The actions on the result as a whole that the context menu and the View menu's submenu offer:
  // unlinking, residue replacement, the isotope distribution window, new protein and marker groups.
  static const std::vector<MainMenu::ViewCommand>& menuCommands();
  void addStaticConstraints() override;

  // ---- Tool tips ----
  struct ToolTipRect {
    QRect rect;          // in the pane's widget coordinates
    std::string region;  // "Sequence", "Quantity" or "URL"
  };
  void resetToolTipRects() override;
  const std::vector<ToolTipRect>& toolTipRects() const { return toolTipRects_; }
  // The text of the tool tip at a position of the pane; empty for none.
  QString toolTipAt(QPoint panePosition) const;

  // ---- Actions of the pane's own
  // Runs the window-modal sheet in which the user unlinks the result from its fragment spectra:
  // all of it, or the peptides beyond the score threshold or significance level typed (typing in
  // one field empties the other). The sheet is made once and keeps what was typed.
  void unlinkFragmentSpectra();
  QDialog* unlinkingSheet() const { return unlinkingSheet_; }
  // A new protein group of the result's identifications, in a pane at this pane's place.
  void createProteinGroupViewFromSequences();
  // A new molecular marker group of the result's sequences, in a pane at this pane's place with an
  // alert that tells its size; the result must be linked to a chromatogram.
  void createMolecularMarkerGroupFromSequences();

  // Asks for a text file and writes the identified peptides into it (a failure is told).
  void exportPeptideList();
  void exportPeptideListTo(const std::string& file);
  // The application's Mascot XML export of the result.
  void exportMascotXMLFile();
  // A pane of viewType (none: the result's default pane) for the result at this pane's place,
  // with this pane's map, ion chromatogram and precursor links; then this pane is removed. Without
  // a result the pane is only removed when removeWithoutResult.
  DisplayPane* replaceByPaneOfViewType(std::optional<std::string_view> viewType, bool removeWithoutResult);
  // The search result pane in this pane's place.
  void displayProteinView() { replaceByPaneOfViewType(std::nullopt, true); }
  // This pane's links of the carried kinds, made anew between their partner panes and pane.
  void transferLinksTo(DisplayPane& pane);

  // ---- A protein group pane dropped on the pane
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  std::string_view paneClassName() const override { return "DatabaseSearchPeptide_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  // The widget the table (or tables) lie in below the title strip.
  virtual QWidget* tableArea() const;
  // The protein group a drag would relate, or nullptr when the drag is refused.
  ProteinGroup* droppedProteinGroup(const DragInfo& info) const;
  // The columns fitted to their titles, then the quantity columns of the result's chromatogram
  // group (else of its chromatogram).
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

private:
  void showToolTip(QPoint panePosition, QPoint globalPosition);
  QDialog* makeUnlinkingSheet();
  void unlinkingSheetEnded(int returnCode);

  QToolButton* urlControl_ = nullptr;
  std::vector<ToolTipRect> toolTipRects_;
  QPointer<QDialog> unlinkingSheet_;
};

}  // namespace tessivane
