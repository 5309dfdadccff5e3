// Data_Display - the data table pane: a title line over a two-column table ("x - Values",
// "y - Values") of its manager's points. The table shows alternating rows while the pane is active
// and the inactive colour otherwise; a click in it activates the pane; its menu starts with "Copy",
// which copies two or more selected points as text and otherwise the pane as a picture. The pane
// controls sit 22 points lower than on other panes, clear of the title. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "tessivane/displays/framework/DisplayPane.h"

class QLabel;
class QTableView;

namespace tessivane {

class ArrayControllerModel;
class Data_DisplayManager;

class Data_Display : public DisplayPane {
public:
  static constexpr std::string_view copyTitle = "Copy";
  static constexpr int titleHeight = 22;

  explicit Data_Display(QWidget* parent = nullptr);
  ~Data_Display() override;

  QTableView* dataTable() const { return dataTable_; }
  QLabel* title() const { return title_; }
  ArrayControllerModel* tableModel() const { return model_.get(); }
  Data_DisplayManager* dataDisplayManager() const;
  // Shows the rows of manager in the table (the model follows every change of them).
  void showTable(Data_DisplayManager& manager);
  // The table lets go of the manager's rows (either side going away first).
  void detachTable();

  CreationInfo creationInfo() const override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  void addStaticConstraints() override;
  void displayTitleOfContent() override;
  void setBackgroundColor(const QColor& color) override;
  void mouseClickedInTable();
  // Two or more selected points as text, else the pane as a picture.
  void copyPointsOrView();

  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLabel* title_ = nullptr;
  QTableView* dataTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> model_;
};

}  // namespace tessivane
