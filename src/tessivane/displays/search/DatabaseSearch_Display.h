// DatabaseSearch_Display - the search result pane: the title strip over a split of the protein table
// (one row per protein identification, its quantity columns beside the peptide table's) and the
// peptide table of the peptide pane, whose behaviour the pane inherits for its peptide table.
//
// The pane control stays at the top right of the visible protein rows however the table is
// scrolled or the split divided. The protein table has its own context menu ("Recalculate Protein
// Quantities" and the pane's items); both tables' selections are kept in the window state
// ("proteinTableSelectedRow", "peptideTableSelectedRow"). The pane exports the protein quantitation
// as text, XML or a MaxQuant protein groups table, recalculates the protein quantities, and
// switches to the peptide pane of its result. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <memory>
#include <string_view>
#include <vector>

#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/rules/ResultPaneRules.h"
#include "tessivane/ui/SavePanelWithAccessory.h"

class QMenu;
class QSplitter;

namespace tessivane {

class DatabaseSearch_DisplayManager;

class DatabaseSearch_Display : public DatabaseSearchPeptide_Display {
public:
  static constexpr std::string_view proteinTableSelectedRowKey = "proteinTableSelectedRow";
  static constexpr std::string_view saveProteinQuantitationSelector = "saveProteinQuantitation:";
  static constexpr std::string_view recalculateProteinQuantitiesSelector = "recalculateProteinQuantities:";
  static constexpr std::string_view displayDatabasePeptideViewSelector = "displayDatabasePeptideView:";
  static constexpr std::string_view exportQuantitationMessage = "Export the protein quantifications.";
  static constexpr std::string_view recalculateTitle = "Recalculate Protein Quantities";

  explicit DatabaseSearch_Display(QWidget* parent = nullptr);
  ~DatabaseSearch_Display() override;

  DatabaseSearch_DisplayManager* resultDisplayManager() const;
  RestorableTableView* proteinIDTable() const { return proteinIDTable_; }
  ArrayControllerModel* proteinTableModel() const { return proteinModel_.get(); }
  QSplitter* splitView() const { return splitter_; }

  // Sets both tables up with manager's rows, then the peptide pane's set-up.
  void awakeFromNib(DatabaseSearch_DisplayManager& manager);
  void detachProteinTable();
  void insertProteinColumn(ColumnDescriptor column, int position);
  void removeProteinColumn(const std::string& identifier);
  std::vector<int> indexSetOfProteinColumnsWithQuantityValues() const;

  CreationInfo creationInfo() const override;
  // The protein table's entries, which the search group pane shows too.
  static std::vector<AssistantEntry> proteinTableAssistantEntries();
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  QMenu* proteinTableMenu() const { return proteinMenu_; }
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  // Where the pane control goes, in the pane's widget coordinates.
  QRect paneControlFrame() const;
  void placePaneControl();

  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  // ---- Actions
  // Asks for the file and the format of the protein quantitation; the export panel while it runs.
  void saveProteinQuantitation();
  SavePanelWithAccessory* exportPanel() const { return exportPanel_; }
  // Writes the quantitation in format into file; failures are told in an alert.
  void saveProteinQuantitationTo(ProteinQuantitationFormat format, const std::string& file);
  void recalculateProteinQuantities();
  // The peptide pane of the result in this pane's place; nothing without a result.
  void displayDatabasePeptideView();

  std::string_view paneClassName() const override { return "DatabaseSearch_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  QWidget* tableArea() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showProteinTable(DatabaseSearch_DisplayManager& manager);
  void splitterMoved(int position);

  QSplitter* splitter_ = nullptr;
  RestorableTableView* proteinIDTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> proteinModel_;
  QMenu* proteinMenu_ = nullptr;
  QPointer<SavePanelWithAccessory> exportPanel_;
};

}  // namespace tessivane
