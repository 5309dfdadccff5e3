// QuantityColumnCells - the cells of a quantity column, as the result tables share them: a button
// per row titled with the quantity (through the column's number formatter, "-" without one) in the
// colour of its quality and normalisation, whose click and four-item menu act on the row; a header
// naming the chromatogram and reference, also its tool tip; and a sort that puts the largest
// quantities first at the first click.
//
// The table's owner supplies the quantity of a row and what the clicks do; the descriptor is made
// once per column. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QtGui/QColor>

#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/common/rules/QuantityCellStyle.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

class IonVolume;

// The four items of a quantity cell's menu with their selectors; the second is the first's
// alternate with the Option key.
struct QuantityMenuEntry {
  std::string_view title;
  std::string_view selector;
  bool withOption = false;
};
inline constexpr std::string_view displayQuantitativeChromatogramSelector =
    "displayFragmentSpectrumWithPrecursorChromatogram:";
inline constexpr std::string_view excludeFromQuantityCalculationSelector = "eliminatePeptideFromQuantityCalculation:";
inline constexpr std::string_view includeInQuantityCalculationSelector = "includePeptideInQuantityCalculation:";
inline constexpr QuantityMenuEntry quantityMenuEntries[] = {
    {"Quantitative Ion Chromatogram", displayQuantitativeChromatogramSelector, false},
    {"Alternative Quantitative Ion Chromatogram", displayQuantitativeChromatogramSelector, true},
    {"Exclude from Quantity-Calculation", excludeFromQuantityCalculationSelector, false},
    {"Include in Quantity-Calculation", includeInQuantityCalculationSelector, false},
};

QColor quantityColour(QuantityColour colour);

struct QuantityColumnSource {
  std::string identifier;
  QString title;
  bool plain = true;
  // The quantity of a row; nullptr for none.
  std::function<std::shared_ptr<IonVolume>(std::size_t row)> volumeAt;
  // A click on the cell of a row, and a choice in its menu (the item's selector, with Option).
  std::function<void(std::size_t row, bool withOption)> click;
  std::function<void(std::size_t row, std::string_view selector, bool withOption)> menuChoice;
  // Whether the menu's selector is enabled now.
  std::function<bool(std::string_view selector)> validate;
  // The formatter of the texts, owned by the table's owner and alive as long as the column.
  const NumberFormatter* formatter = nullptr;
};

// The descriptor of the column; its sort key is its identifier and it sorts descending first.
ColumnDescriptor makeQuantityColumnDescriptor(QuantityColumnSource source);

}  // namespace tessivane
