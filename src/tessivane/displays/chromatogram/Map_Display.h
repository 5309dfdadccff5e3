// Map_Display - the pane of a map: the map image with the y axis down its left edge, the x axis
// along the bottom and the title strip above, placed from resizeEvent by the map pane's layout
// rules. The wheel over the map pans it while the pane is not magnified: the image slides live in
// its region, and once the wheel has rested a full period the map is drawn anew for the range it
// slid to. Elsewhere, or in a magnified pane, the wheel does what it does in every pane.
//
// The periodic checks for a resting wheel run on the injected scheduler. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessivane/displays/chromatogram/rules/MapWheelPan.h"
#include "tessivane/displays/framework/DisplayPane.h"

class QLabel;

namespace tessivane {

class DelayedTaskScheduler;
class DrawContainer;
class MapView;
class Map_DisplayManager;

class Map_Display : public DisplayPane {
public:
  // scheduler: where the wheel's rest checks run; it must outlive the pane.
  Map_Display(Map_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~Map_Display() override;

  MapView* viewOfMap() const { return mapView_; }
  DrawContainer* xAxisView() const;
  DrawContainer* yAxisView() const;
  QLabel* titleStrip() const { return titleStrip_; }
  // The map's region in the pane (widget coordinates).
  QRect mapDisplayRegion() const;

  // Places the parts for the pane's size and brings the axes to the displayed range.
  void layoutMapPane();
  void displayTitleOfContent() override;
  // The base pane's rows, then the map's: the mouse actions in the map, its keys, the staining
  // controls and the labels, with the keys named as the user presses them.
  std::vector<AssistantEntry> generateAssistantInfoText() override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void checkWheelRest();
  void scheduleWheelRestCheck();
  void placeAxis(DrawContainer* axisView, const Rect& frame);

  Map_DisplayManager& manager_;
  DelayedTaskScheduler& scheduler_;
  QWidget* mapRegion_ = nullptr;
  QPointer<MapView> mapView_;
  QLabel* titleStrip_ = nullptr;
  std::optional<MapWheelPan> wheelPan_;
  // Checks scheduled by an earlier pan are dropped when they arrive.
  std::uint64_t panGeneration_ = 0;
};

}  // namespace tessivane
