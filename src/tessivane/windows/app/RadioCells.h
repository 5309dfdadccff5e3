// RadioCells - a column of radio buttons, the cells of one choice, each carrying its cell tag (0,
// 1, ...) as the property "cellTag". A click of the user reports the cell's tag; setting the
// selected cell from code reports nothing.
#pragma once

#include <functional>
#include <vector>

#include <QtWidgets/QWidget>

class QButtonGroup;
class QRadioButton;

namespace tessivane {

class RadioCells final : public QWidget {
public:
  static constexpr const char* cellTagPropertyName = "cellTag";

  RadioCells(const std::vector<QString>& titles, QWidget* parent = nullptr);

  const std::vector<QRadioButton*>& cells() const { return cells_; }
  // The cell with cellTag, or nullptr.
  QRadioButton* cellWithTag(int cellTag) const;
  void selectCellWithTag(int cellTag);
  // Called with the cell tag of the cell the user clicked.
  void setClickHandler(std::function<void(int cellTag)> handler) { clicked_ = std::move(handler); }

private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> cells_;
  std::function<void(int)> clicked_;
};

}  // namespace tessivane
