// DataCollectionTableView - a table of a collection's list (DataCollectionListViewController): the
// objects the collection holds from the library, or those made in it. Beside a restorable table it
// offers:
// - a button column "Add View" that adds a pane for its row to the collection's grid, and the
//   actions "Add Views" (a pane for each selected row) and "Delete" (cut:), shown above the table's
//   four items on a right click; Edit > Cut reaches cut: along the responder chain, and the View
//   menu's chromatogram group and search group items make empty groups in the list;
// - its help, which the window's assistant shows while the table has the focus;
// - sorting by a click on a column's header, the kind and name sorts paired (CollectionListSorting);
// - with a parent table, column widths that follow the parent's columns of the same identifier, for
//   as long as both tables live;
// - rows dragged out as references to their stored objects.
//
// Deleting rows (cut:) is the role CollectionRowDeletion. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/rules/ArrangedObjects.h"
#include "tessivane/ui/rules/AssistantInfoSource.h"
#include "tessivane/windows/collection/rules/CollectionListSorting.h"

class QMenu;

namespace tessivane {

class DataCollection;
class DataCollectionListViewController;
class ManagedObject;

class DataCollectionTableView final : public RestorableTableView, public AssistantInfoSource {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;
  using SortKey = CollectionListSorting::SortKey;

  static constexpr std::string_view addViewOfDataObjectSelector = "addViewOfDataObject:";
  static constexpr std::string_view addViewsForSelectedDataObjectsSelector = "addViewsForSelectedDataObjects:";
  static constexpr std::string_view cutSelector = "cut:";
  static constexpr std::string_view exportAsXMLSelector = "exportAsXML:";
  static constexpr std::string_view addViewsTitle = "Add Views";
  static constexpr std::string_view deleteTitle = "Delete";
  static constexpr std::string_view saveErrorMessage = "The objects could not be deleted.";

  explicit DataCollectionTableView(QWidget* parent = nullptr);
  ~DataCollectionTableView() override;

  // ---- What the table works with
  // The list of the collection (the table's delegate); its rows (the table controller).
  void setListViewController(DataCollectionListViewController* list) { list_ = list; }
  DataCollectionListViewController* listViewController() const { return list_; }
  void setTableController(Rows* rows) { rows_ = rows; }
  Rows* tableController() const { return rows_; }
  // Follows the widths of parent's columns from now on; nullptr ends the following.
  void setParentTableView(QTableView* parent);
  QTableView* parentTableView() const { return parent_; }

  // ---- Help and menu
  const std::vector<AssistantEntry>& assistantInfo() const override { return assistantInfo_; }
  // Builds the help, then the menu.
  std::vector<AssistantEntry> generateAssistantInfoText();
  // The table's own items, "Add Views" and "Delete".
  void generateContextMenu();
  QMenu* ownMenu() const;
  // What a right click shows: the own items above the table's four.
  QMenu* contextMenuForEvent();

  // ---- Actions
  // A pane for the object of clickedRow, which then is the only row selected; nothing for a row
  // outside the rows or an object gone.
  void addViewOfDataObject(long long clickedRow);
  // A pane for each selected object, in the order of the rows.
  void addViewsForSelectedDataObjects();
  void cut();
  // The selected objects of both lists as ruvXML files into a folder the user chooses.
  void exportAsXML();

  // ---- Sorting
  // Pairs the kind and name sorts and arranges the rows by the keys.
  void setSortDescriptors(std::vector<SortKey> keys);
  const std::vector<SortKey>& sortDescriptors() const { return sortKeys_; }
  // A click on the header of logicalColumn: the name column by the list's rule, another sortable
  // column by its key; other columns are left as they are.
  void headerClicked(int logicalColumn, bool optionHeld);
  // The sort a click on the column identifier's header made its prototype, if any.
  std::optional<SortKey> sortDescriptorPrototype(std::string_view identifier) const;

  // ---- Responder
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The assistant of the window shows the table's help while the table has the focus.
  void focusInEvent(QFocusEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  // Drags onto the rows go to the list (its validateDrop and acceptDrop).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  std::vector<ManagedObject*> selectedObjects() const;
  // The row under a drag at viewportY (the row count below the last row) and whether the point lies
  // on the border between two rows.
  std::pair<long long, bool> proposedDropRow(int viewportY) const;
  void followParentColumn(int logicalColumn, int newSize);

  DataCollectionListViewController* list_ = nullptr;
  Rows* rows_ = nullptr;
  QPointer<QTableView> parent_;
  QMetaObject::Connection parentResize_;
  std::vector<AssistantEntry> assistantInfo_;
  QPointer<QMenu> menu_;
  std::vector<SortKey> sortKeys_;
  std::map<std::string, SortKey, std::less<>> prototypes_;
};

}  // namespace tessivane
