// Map_Display - the pane of a map: the map image with the y axis down its left edge, the x axis
// along the bottom and the title strip above, placed from resizeEvent by the map pane's layout
// rules. The wheel over the map pans it while the pane is not magnified: the image slides live in
// its region, and once the wheel has rested a full period the map is drawn anew for the range it
// slid to. Elsewhere, or in a magnified pane, the wheel does what it does in every pane.
//
// A left press in the map region starts the action its click count and modifier keys choose; a
// plain press on a map that carries markers of linked displays first waits 0.2 s for its release,
// which makes it a click on a marker. Each action answers the gesture that tracks it over the map
// region; the actions themselves belong to the map's selection, zoom, measuring and marker features
// and do nothing here.
//
// The periodic checks for a resting wheel and the gestures' timers run on the injected scheduler.
// Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tessivane/displays/chromatogram/rules/MapWheelPan.h"
#include "tessivane/displays/framework/DisplayPane.h"

class QLabel;

namespace tessivane {

class DelayedTaskScheduler;
class DrawContainer;
class Gesture;
class MapView;
class Map_DisplayManager;

class Map_Display : public DisplayPane {
public:
  // scheduler: where the wheel's rest checks run; it must outlive the pane.
  Map_Display(Map_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~Map_Display() override;

  MapView* viewOfMap() const { return mapView_; }
  // The layer of the markers of linked displays, over the map.
  DrawContainer* viewOfMapInfo() const { return mapInfoView_; }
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
  // The map's eight items, then the base pane's. "Full Range" shows the whole run; the others stay
  // disabled until the map's labelling, sheets and normalisation are built.
  void generateContextMenu() override;

  // ---- The mouse in the map
  // A press in the map region goes to actionMouseDownInMapRegion.
  bool mouseDown(const GestureEvent& press) override;
  void actionMouseDownInMapRegion(const GestureEvent& press);
  // Whether linked displays mark things on the map: a link of kind "PrecursorMap",
  // "DatabaseSearchMap", "IonGroupMap" or "MarkerMap".
  bool mapShowsMarkers() const;

protected:
  // The actions a press in the map starts. Those that follow the mouse answer their gesture, which
  // runs over the map region until the release; nothing when the action is over at once.
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_(const GestureEvent& press);
  virtual void actionMouseDownInMapRegion_DoubleClick(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_Alt(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_AltShift(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_Cmd(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_AltCmd(const GestureEvent& press);
  virtual void actionClickInMapRegionWithIonsDisplayed(const GestureEvent& press);

  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // The context menu opens over the map only.
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  Rect mapRegionRect() const;
  void trackInMapRegion(std::unique_ptr<Gesture> gesture, const GestureEvent& press);
  void checkWheelRest();
  void scheduleWheelRestCheck();
  void placeAxis(DrawContainer* axisView, const Rect& frame);

  Map_DisplayManager& manager_;
  DelayedTaskScheduler& scheduler_;
  QWidget* mapRegion_ = nullptr;
  QPointer<MapView> mapView_;
  QPointer<DrawContainer> mapInfoView_;
  QLabel* titleStrip_ = nullptr;
  std::optional<MapWheelPan> wheelPan_;
  // Checks scheduled by an earlier pan are dropped when they arrive.
  std::uint64_t panGeneration_ = 0;
};

}  // namespace tessivane
