// TouchStripCustomizationDialog - "Customise Touch Strip": for each customisable bar shown in the
// strip, the items the bar allows, to show or hide (check boxes) and to order (Up, Down). "Reset"
// gives the chosen bar its default items back. OK keeps each bar the user changed in the user
// defaults (TouchBarCustomizations), or forgets its arrangement after a reset; Cancel keeps
// nothing. A failed write is logged and leaves the stored arrangement as it was. Main thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtWidgets/QDialog>

#include "tessivane/ui/rules/TouchBar.h"

class QComboBox;
class QListWidget;

namespace tessivane {

class UserDefaults;

class TouchStripCustomizationDialog final : public QDialog {
public:
  struct CustomizableBar {
    TouchBar bar;
    // The bar's allowed items with their labels, in the bar's order.
    std::vector<std::pair<std::string, QString>> labels;
  };

  TouchStripCustomizationDialog(std::vector<CustomizableBar> bars, UserDefaults& defaults, QWidget* parent = nullptr);

  QComboBox* barChooser() const { return barChooser_; }
  QListWidget* itemList() const { return itemList_; }

  void chooseBar(int index);
  // Moves the current item of the list by offset places.
  void moveCurrentItem(int offset);
  // Shows the chosen bar's default items; OK then forgets its arrangement.
  void resetChosenBar();
  // The items the list shows checked, in order.
  std::vector<std::string> checkedItems() const;
  // Writes the changed bars; also run by OK.
  void apply();

  void accept() override;

private:
  struct Edit {
    std::optional<std::vector<std::string>> arrangement;  // none: reset to the defaults
  };

  void fillList(const std::optional<std::vector<std::string>>& arrangement);
  void keepListOfChosenBar();

  std::vector<CustomizableBar> bars_;
  UserDefaults& defaults_;
  std::map<std::string, Edit> edits_;
  int chosen_ = -1;
  bool filling_ = false;
  QComboBox* barChooser_;
  QListWidget* itemList_;
};

}  // namespace tessivane
