// RestorableTableView - the table of the display panes, the collection list and the library lists.
// Beside a QTableView it offers:
// - its column titles in the window's restorable state ("tableHeaders": identifier to title);
// - a section of items in the context menu of the pane holding it ("Resize Table", "Column
//   Visibility...", "Filter Table...", "Save Table As Text...", then "Order Object Table Columns",
//   enabled while the table has object columns), added once to the pane's menu and aimed at the
//   table right-clicked last; a table in no pane shows them alone;
// - the ordering of object table columns (one per stored object, see ObjectTableColumnOrder);
// - its columns described uniformly (ColumnDescription) for the filter panel and its text form, and
//   that text saved to a file.
//
// Rows come from the model: an ArrayControllerModel (columns read from the arranged objects; the
// model's filter clearer stands for the array controller's filter) or a model that is also a
// TableDataSource. Columns are counted in their present order, hidden ones included. The column
// visibility panel (TableCostumizerWindowController) and the filter sheet (TableFilterController)
// are the table's own unless presenters given to the table replace them. Main thread only.
//
// One class, its roles in files beside RestorableTableView.cpp (state, menu, actions):
// RestorableTableViewText.cpp (descriptions, text, saving), RestorableTableViewObjectColumns.cpp and
// RestorableTableViewColumns.cpp (column state and the column visibility panel).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QTableView>

#include "platform/core/Value.h"
#include "tessivane/displays/tables/rules/ColumnDescription.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/RestorableResponder.h"

class QMenu;

namespace tessivane {

class ArrayControllerModel;
class DisplayPane;
class ManagedObjectContext;
class TableDataSource;
class TableCostumizerWindowController;
class TableFilterController;
class UserDefaults;

class RestorableTableView : public QTableView, public Responder, public RestorableResponder {
public:
  static constexpr std::string_view tableHeadersKey = "tableHeaders";
  static constexpr std::string_view resizeTableSelector = "resizeTable:";
  static constexpr std::string_view customizeTableSelector = "customizeTable:";
  static constexpr std::string_view filterTableSelector = "filterTable:";
  static constexpr std::string_view saveAsTextSelector = "saveAsText:";
  static constexpr std::string_view sortObjectTableColumnsSelector = "sortObjectTableColumns:";
  static constexpr std::string_view resizeTableTitle = "Resize Table";
  static constexpr std::string_view sortObjectTableColumnsTitle = "Order Object Table Columns";
  static constexpr std::string_view saveMessage = "Save the table as text.";
  static constexpr std::string_view saveErrorMessage = "An error occurred when trying to save a table as text.";

  using ColumnVisibilityPresenter = std::function<void(RestorableTableView& table)>;
  using FilterPanelPresenter = std::function<void(RestorableTableView& table, FilterableColumns columns)>;

  explicit RestorableTableView(QWidget* parent = nullptr);
  ~RestorableTableView() override;

  // The context whose objects object table columns stand for; unset: the main context of the pane
  // the table lies in.
  void setManagedObjectContext(ManagedObjectContext* context) { context_ = context; }
  void setColumnVisibilityPresenter(ColumnVisibilityPresenter presenter) { columnVisibilityPresenter_ = std::move(presenter); }

  // ---- Column state (RestorableTableViewColumns.cpp) ----
  // Keeps the column order, widths and visibility under "TableColumns <autosaveName>" in defaults
  // (ColumnStateStore): restores them now and saves each change; none for an empty name.
  void setColumnAutosave(UserDefaults* defaults, std::string autosaveName);
  bool autosavesColumns() const { return columnDefaults_ != nullptr && !autosaveName_.empty(); }
  const std::string& autosaveName() const { return autosaveName_; }
  void saveColumnState();
  // The column visibility panel while it is open, else nullptr.
  TableCostumizerWindowController* tableCostumizerWindowController() const;
  // The panel closed: the window state changed, and the table forgets the panel.
  void columnVisibilityPanelClosed();
  void setFilterPanelPresenter(FilterPanelPresenter presenter) { filterPanelPresenter_ = std::move(presenter); }

  // ---- Columns, in their present order (hidden ones counted) ----
  int columnCountInOrder() const;
  // The model's column at position.
  int logicalColumnAt(int position) const;
  std::string columnIdentifierAt(int position) const;
  // The header's text; none when the model gives no text.
  std::optional<std::string> columnTitleAt(int position) const;

  // ---- Restorable state (RestorableTableView.cpp) ----
  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  // ---- Menu and actions (RestorableTableView.cpp) ----
  // The menu with the table section: the containing pane's menu (made when it has none), else the
  // table's own.
  QMenu* menuForEvent();
  void resizeTable();
  // Widens every column narrower than its header's title, so that no title is cut.
  void fitColumnsToTitles();
  // Scrolls the table so that row shows; nothing for a row it does not have.
  void scrollRowToVisible(std::size_t row);
  // Opens a new column visibility panel on the table (or hands the table to the presenter).
  void customizeTable();
  // Builds the descriptions (which clears the filter) and hands them to the filter presenter, else
  // shows the filter sheet (TableFilterController); nothing for a table without columns.
  void filterTable();
  // The filter sheet while it is shown, else nullptr.
  TableFilterController* tableFilterController() const;
  // The save sheet, then saveAsTextTo with the file chosen.
  void saveAsText();
  bool validateMenuItem(std::string_view selector) const;
  DisplayPane* containingDisplayPane() const;
  // Kind and name of the object of the containing pane ("Chromatogram-Run 12"); empty without a pane.
  std::string underlyingObjectDescription() const;

  // ---- Descriptions and text (RestorableTableViewText.cpp) ----
  // The description of the column at position; none when it cannot be described.
  std::optional<ColumnDescription> tableColumnDescription(int position);
  std::optional<ColumnDescription> dataSourceBasedTableColumnDescription(int position,
                                                                         std::shared_ptr<ArrayControllerHandle> controller);
  // The descriptions of every column that has one, in column order.
  std::vector<ColumnDescription> columnDescriptions();
  // The text form of the rows (TableText); clears the array controller's filter.
  std::string textRepresentation();
  // Writes the text form to file, atomically and in UTF-8; on failure shows the warning sheet and
  // leaves any file there untouched. Answers whether it was written.
  bool saveAsTextTo(const std::filesystem::path& file);

  // ---- Object table columns (RestorableTableViewObjectColumns.cpp) ----
  bool hasObjectTableColumn() const;
  void sortObjectTableColumns();

  // ---- Responder ----
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override { return validateMenuItem(selector); }
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void addTableSection(QMenu& menu);
  void aimTableSection(QMenu& menu);
  ManagedObjectContext* objectContext() const;
  std::shared_ptr<ArrayControllerHandle> arrayControllerHandle();
  ArrayControllerModel* arrayControllerModel() const;
  TableDataSource* dataSource() const;

  ManagedObjectContext* context_ = nullptr;
  ColumnVisibilityPresenter columnVisibilityPresenter_;
  FilterPanelPresenter filterPanelPresenter_;
  QPointer<QMenu> ownMenu_;
  QPointer<QMenu> aimedMenu_;  // the menu whose section acts on this table
  QPointer<TableFilterController> tableFilterController_;
  QPointer<TableCostumizerWindowController> tableCostumizerWindowController_;
  UserDefaults* columnDefaults_ = nullptr;
  std::string autosaveName_;
  bool followsHeader_ = false;     // saves the columns on each move and resize of its header
  bool restoringColumns_ = false;  // applying saved column state
  bool restoredFromWindow_ = false;
};

}  // namespace tessivane
