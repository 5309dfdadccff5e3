// ChromatogramMap_Display - the map pane a data collection shows for a run: the map pane, made
// again from its run, described by its run, and with tool tips over the map and its staining
// controls while "displayInfoMessages" is on. Main thread only.
#pragma once

#include <string_view>

#include "tessivane/displays/chromatogram/Map_Display.h"

namespace tessivane {

class Chromatogram;
class ChromatogramMap_DisplayManager;

class ChromatogramMap_Display : public Map_Display {
public:
  static constexpr std::string_view upperFieldToolTip = "Sets the upper value for the staining slider";
  static constexpr std::string_view lowerFieldToolTip = "Sets the lower value for the staining slider";

  ChromatogramMap_Display(ChromatogramMap_DisplayManager& manager, DelayedTaskScheduler& scheduler);

  // The pane's run, the object it is made from again.
  Chromatogram* dataObject() const;
  CreationInfo creationInfo() const override;
  // The tool tip at a position in the pane: over the staining slider, either staining field or
  // the map; empty elsewhere, and everywhere while "displayInfoMessages" is off.
  QString toolTipAt(QPointF widgetPosition) const;

protected:
  bool event(QEvent* event) override;

private:
  ChromatogramMap_DisplayManager& manager_;
};

}  // namespace tessivane
