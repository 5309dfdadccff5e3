// IonGroup_Display - the ion group pane: a title strip (tag 3) over the ion table, with the buttons
// that add an empty row (tag 1) and delete the selected rows (tag 2) below it, the pane control at
// the top right of the table.
//
// A click in the table of an inactive pane only makes it the active pane; with Option and Command
// held on an active pane it shows the row's m/z chromatogram. A press on a column's header selects
// the column (and sorts by it), so that columns can be copied and pasted. Copy writes the selected
// rows as ions, else the selected columns as values; paste takes column values into the selected
// columns, else every pasted text line as an ion. A dropped spectrum or map label ("Label") adds an
// ion at its m/z and time. The selected rows are kept in the window's state ("rowSelection").
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/common/SingleTable_Display.h"
#include "tessivane/ui/RestorableResponder.h"

class QMimeData;

namespace tessivane {

class CellDelegate;
class ChromatographicIon;
class IonGroup_DisplayManager;
class RestorableTableView;
struct ColumnDescriptor;
struct DragInfo;

class IonGroup_Display : public SingleTable_Display, public RestorableResponder {
public:
  static constexpr std::string_view rowSelectionKey = "rowSelection";
  static constexpr std::string_view labelPasteboardTypeName = "Label";
  static constexpr std::string_view dataPointPasteboardTypeName = "ChromatographicDataPointDictionary";
  static constexpr std::string_view dropHoverText = "Copy label into ion group";
  static constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";
  static constexpr std::string_view addSelector = "add:";
  static constexpr std::string_view pasteSelector = "paste:";
  static constexpr std::string_view unlinkIonGroupSelector = "unlinkIonGroup:";
  static constexpr std::string_view chargeStateDeterminationSelector = "chargeStateDetermination:";
  static constexpr std::string_view exportChromatographicIonsSelector = "exportChromatographicIons:";
  static constexpr int addButtonTag = 1;
  static constexpr int deleteButtonTag = 2;
  static constexpr int titleLabelTag = 3;
  static constexpr int titleHeight = 22;
  static constexpr int buttonStripHeight = 22;

  explicit IonGroup_Display(QWidget* parent = nullptr);
  ~IonGroup_Display() override;

  RestorableTableView* ionTable() const;
  IonGroup_DisplayManager* ionGroupManager() const;

  // Shows manager's rows and sets the pane up: the quantity columns of the group's runs, the charge
  // state column when an ion has a charge, the rows by retention time, menu, tips and colours.
  void awakeFromNib(IonGroup_DisplayManager& manager);
  void appendColumn(ColumnDescriptor column);
  void insertColumn(ColumnDescriptor column, int position);
  void removeColumn(const std::string& identifier);
  // The model indexes of the quantity columns.
  std::vector<int> indexSetOfColumnsWithQuantityValuesOfTableView() const;
  std::vector<std::size_t> selectedRows() const;
  // The identifiers of the selected columns, in table order.
  std::vector<std::string> selectedColumnsInTableOrder() const;
  void selectColumns(const std::vector<std::string>& identifiers);
  // The window is to write the pane's state soon.
  void invalidateRestorableStateOfPane();

  // ---- Table and edit actions
  // A click in the table: optionCommand says whether Option and Command were both held.
  void mouseClickedInIonTable(bool optionCommand);
  void cut(bool fromButton);
  void add();
  void copy();
  void paste(const QMimeData* data);
  void unlinkIonGroup();
  void chargeStateDetermination();
  void exportChromatographicIons();

  // ---- Label drops
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  // ---- Script: the quantity of ion in chromatogram shown; error (number -10000) says why not.
  struct ScriptOutcome {
    DisplayPane* shown = nullptr;
    std::optional<std::string> error{};
  };
  // ionGiven: whether an object was named for the ion at all; ion: it, when it is an ion.
  ScriptOutcome showIonQuantificationChromatogram(bool ionGiven, ChromatographicIon* ion, ManagedObject* chromatogram);

  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // "Copy" and "m/z Chromatogram", the pane's own commands, then the base items.
  QMenu* addToContextMenu(QMenu* menu) override;
  // The charge state determination, unlinking and the export of the ions as text (ionGroupCommands).
  std::vector<MenuCommand> paneCommands() const override;
  static std::span<const MenuCommand> ionGroupCommands();
  bool validateMenuItem(std::string_view selector) const;
  void resetToolTipRects() override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  std::string_view paneClassName() const override { return "IonGroup_Display"; }
  // The strip's delete button removes the pane, never the selected rows as the own cut: would.
  void cutView(QObject* sender) override { DisplayPane::performAction(cutSelector, sender); }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void showTable(IonGroup_DisplayManager& manager);
  void placePaneControl();
  bool showCellMenu(QPoint viewportPosition);

  CellDelegate* delegate_ = nullptr;
  QWidget* buttons_ = nullptr;
  bool restoredFromWindow_ = false;
};

}  // namespace tessivane
