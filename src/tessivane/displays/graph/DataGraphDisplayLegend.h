// DataGraphDisplayLegend - the legend of a generic graph pane: the manager's texts in a disclosure
// label at the bottom left, 10 points above the pane's bottom edge, shown closed with the tool tip
// the user wants; none while the manager has none. Owned by its pane; main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtGui/QColor>

#include "tessivane/ui/ExtensibleTextField.h"

namespace tessivane {

class DataGraph_Display;
class DataGraph_DisplayManager;

class DataGraphDisplayLegend {
public:
  DataGraphDisplayLegend(DataGraph_Display& pane, DataGraph_DisplayManager& manager);

  // The label; nullptr while there is no legend.
  ExtensibleTextField* field() const { return field_; }
  // Shows the manager's legend (or takes it away) and places it.
  void insertLegend();
  // Sizes the label to its text and puts it at the bottom left; nothing without a legend.
  void placeLegend();
  void giveLegendBackground(const QColor& color);

private:
  DataGraph_Display& pane_;
  DataGraph_DisplayManager& manager_;
  QPointer<ExtensibleTextField> field_;
};

}  // namespace tessivane
