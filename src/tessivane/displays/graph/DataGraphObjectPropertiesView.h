// DataGraphObjectPropertiesView - the content view of the graph object properties window, in which
// the user edits one data series of a graph pane: the selector of the visible graph object group
// (tag 1), the button that undoes data point edits one by one (tag 2), the point style pop-up and the
// table of the data points. It keeps the tool tips of these controls in step with "displayInfoMessages"
// whenever its window is resized, and answers Edit > Cut, Copy and Paste on the responder chain by
// asking the window's controller to act on the table's selected rows or columns.
//
// The clipboard is outside input: pasted column values are read only as bounded arrays of finite
// numbers, pasted points only from text of numbers; anything else pastes nothing. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "foundations/DataPoint.h"
#include "tessivane/ui/Responder.h"

class QComboBox;
class QMimeData;
class QTableView;

namespace tessivane {

class DataGraphObjectPropertiesController;

class DataGraphObjectPropertiesView final : public QWidget, public Responder {
public:
  enum Tag { groupSelectorTag = 1, undoButtonTag = 2 };
  static constexpr std::string_view groupSelectorToolTip = "Select the visible graph object group";
  static constexpr std::string_view dataTableToolTip = "Edit data points (if allowed by the graph's context)";
  static constexpr std::string_view undoButtonToolTip = "Successive undo of data point editing";
  // More points than a pasted text may hold; more paste nothing.
  static constexpr std::size_t largestPastedPointCount = 1'000'000;

  // showsToolTips answers the user default "displayInfoMessages".
  explicit DataGraphObjectPropertiesView(std::function<bool()> showsToolTips, QWidget* parent = nullptr);
  ~DataGraphObjectPropertiesView() override;

  QTableView* dataTable() const { return dataTable_; }
  QComboBox* pointStyleSelector() const { return pointStyleSelector_; }
  void setDataTable(QTableView* table);
  void setPointStyleSelector(QComboBox* selector);

  // The controller of the window; none: the edit actions do nothing.
  void setWindowController(DataGraphObjectPropertiesController* controller) { controller_ = controller; }
  DataGraphObjectPropertiesController* windowController() const { return controller_; }

  // Gives the group selector, the table and the undo button their tool tips while showsToolTips
  // answers true, else removes them.
  void resetToolTipRects();

  // The edit actions on the table; pasting reads the general clipboard.
  void cut();
  void copy();
  void paste();
  // Pasting mime data as the general clipboard would hand it over.
  void pasteFrom(const QMimeData* data);

  // The table's fully selected rows and columns, ascending.
  std::vector<int> selectedRows() const;
  std::vector<int> selectedColumns() const;

  // The points of pasted text, one "x<tab>y" a line; none when a line holds no point, a value is
  // not finite or there are too many.
  static std::optional<std::vector<DataPoint>> dataPointsFromText(std::string_view text);

  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void buildControls();
  void watchWindowResizing();

  std::function<bool()> showsToolTips_;
  DataGraphObjectPropertiesController* controller_ = nullptr;
  // Children of the view.
  QTableView* dataTable_ = nullptr;
  QComboBox* pointStyleSelector_ = nullptr;
  QPointer<QWidget> watchedWindow_;
};

}  // namespace tessivane
