// DataGraphObjectPropertiesWindowController - the one graph object properties window of the
// application, a tool window beside the collection windows in which the user edits the selected
// series of the active data graph pane: its point symbol (a pop-up of the nine symbols, drawn), its
// points (a two-column table of x and y that takes cell edits, cut, copy and paste of rows and of
// columns) and which chain of series is visible. It works on a copy of the series' points and
// writes them all back, sorted by x, after every change, so that the graph redraws at once. Point
// edits have their own undo history of 100 steps, emptied when another series is loaded; the
// window's Undo button steps back through it. Closing the window shows every series of the pane
// again and clears its selection.
//
// The application keeps the controller (applicationController); its represented object is the
// manager of the active data graph pane, or none, and follows the active pane. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QIcon>

#include "platform/core/UndoManager.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesController.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QWidget;

namespace tessivane {

class DataGraphObject;
class DataGraphObjectPropertiesView;

class DataGraphObjectPropertiesWindowController final : public QObject, public DataGraphObjectPropertiesController {
public:
  static constexpr std::string_view windowNibName = "DataGraphObjectProperties";
  static constexpr std::string_view xValuesIdentifier = "x-Values";
  static constexpr std::string_view yValuesIdentifier = "y-Values";
  static constexpr std::size_t pointEditingUndoLevels = 100;
  // The point styles in the order of the pop-up, and their titles.
  static constexpr std::uint64_t pointStyleOrder[] = {0, 3, 4, 2, 1, 5, 6, 7, 8};

  using PointRows = ArrangedObjects<std::shared_ptr<DataPoint>>;

  // The controller the application keeps, or none; setting one replaces (and deletes) the one kept.
  static DataGraphObjectPropertiesWindowController* applicationController();
  static void setApplicationController(std::unique_ptr<DataGraphObjectPropertiesWindowController> controller);
  // Takes the kept controller away from manager when it edits that manager.
  static void managerGoes(const DataGraph_DisplayManager* manager);

  explicit DataGraphObjectPropertiesWindowController(DataGraph_DisplayManager* manager);
  ~DataGraphObjectPropertiesWindowController() override;

  QWidget* window() const { return window_; }
  DataGraphObjectPropertiesView* contentView() const { return view_; }
  // Shows the window in front and makes it key.
  void showWindow();

  DataGraph_DisplayManager* representedObject() const { return manager_; }
  // Another manager (or none) loads its selected series' points; the same one changes nothing.
  void setRepresentedObject(DataGraph_DisplayManager* manager);

  void getDataPointsFromSelectedDataGraphObject();
  void transferDataPointsToSelectedDataGraphObject();
  const PointRows& dataTableController() const { return rows_; }
  std::vector<DataPoint> dataPoints() const;
  UndoManager& pointEditingUndoManager() { return undo_; }

  // The pop-up's choice: the style of its item at index becomes the selected series' style.
  void pointStyleChosen(int index);
  // The chooser: the chain of the selected series is shown and every other series hidden; with
  // Option only the selected series is shown again.
  void activeGraphSelected(bool optionHeld);
  // A cell's edit: the text typed into column (0 x, 1 y) of row. A text that is no finite number
  // changes nothing (answers false).
  bool editCell(int row, int column, const QString& text);
  void undoPointChange();
  // Clears the manager's selection and shows all its series again.
  void windowWillClose();

  // ---- DataGraphObjectPropertiesController
  void removeObjectsInRows(const std::vector<int>& rows) override;
  void copyObjectsInRows(const std::vector<int>& rows) override;
  void copyObjectValuesInColumns(const std::vector<int>& columns) override;
  void replaceObjectValuesAtColumnIndexesByValuesFromPasteboard(const std::vector<int>& columns,
                                                                const std::vector<PastedColumnValues>& items) override;
  void addDataPointsToTable(const std::vector<DataPoint>& points) override;

  // A symbol's picture, 12 by 12 points, filled for the styles 3, 5 and 7.
  static QIcon pointStyleIcon(std::uint64_t style, const QColor& color);
  static QString pointStyleTitle(std::uint64_t style);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildWindow();
  void fillPointStyleSelector();
  void selectPointStyleOf(const DataGraphObject* series);
  void fillGraphChooser();
  std::vector<std::shared_ptr<DataPoint>> pointsInRows(const std::vector<int>& rows) const;
  void removePoints(const std::vector<std::shared_ptr<DataPoint>>& points);
  void addPoints(const std::vector<std::shared_ptr<DataPoint>>& points);
  void registerReAdding(const std::vector<std::shared_ptr<DataPoint>>& points);
  void registerRemoval(const std::vector<std::shared_ptr<DataPoint>>& points);

  QPointer<DataGraph_DisplayManager> manager_;
  PointRows rows_;
  UndoManager undo_;
  ArrayControllerModel* model_ = nullptr;
  QPointer<QWidget> window_;
  DataGraphObjectPropertiesView* view_ = nullptr;
  bool fillingControls_ = false;
};

}  // namespace tessivane
