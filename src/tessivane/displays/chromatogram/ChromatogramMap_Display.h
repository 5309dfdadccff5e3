// ChromatogramMap_Display - the map pane a data collection shows for a run: the map pane, made
// again from its run, described by its run, and with tool tips over the map and its staining
// controls while "displayInfoMessages" is on.
//
// It lays the maps of other runs of the run's group over its own: each overlay takes the next colour
// of the pane's colour stack (from its end backwards, again from the end once all are gone) and is
// drawn in the run's time through the group's alignment. While overlays exist, controls at the right
// edge of the map act on the topmost one (MapOverlayControls); Cut takes the topmost out. The run's
// own staining slider shows the run's map alone while it moves and composes the overlays back when
// it is released; its fields compose them back at once. Runs dragged out of a group that holds the
// pane's run, within this application, are dropped on as overlays. Zooming the map keeps each
// overlay's history of map data in step, and the double click takes each overlay back one step with
// the map. The controls are bound while the pane is in a window, and the picture is composed again
// when it shows. Taking the pane apart lets go of its overlays; it deletes none of their maps.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include <QtGui/QColor>

#include "foundations/ProcessServices.h"
#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"
#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/chromatogram/Map_Display.h"

namespace tessivane {

class Chromatogram;
class ChromatogramMapRuvXMLExport;
class ChromatogramMapScriptCommands;
class ChromatogramMap_DisplayManager;
class FragSpectrum_Display;
class MapOverlayControls;
class MapView_DisplayManager;

class ChromatogramMap_Display : public Map_Display {
public:
  static constexpr std::string_view upperFieldToolTip = "Sets the upper value for the staining slider";
  static constexpr std::string_view lowerFieldToolTip = "Sets the lower value for the staining slider";

  ChromatogramMap_Display(ChromatogramMap_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~ChromatogramMap_Display() override;

  // The pane's run, the object it is made from again.
  Chromatogram* dataObject() const;
  CreationInfo creationInfo() const override;
  // The tool tip at a position in the pane: over the staining slider, either staining field or
  // the map; empty elsewhere, and everywhere while "displayInfoMessages" is off.
  QString toolTipAt(QPointF widgetPosition) const;

  // ---- Overlays
  // An overlay for each run that is not the pane's own, on top of those there are.
  void addOverlayMapsWithChromatograms(const std::vector<Chromatogram*>& chromatograms);
  // Overlays read back with the pane, with their own colours and alignment.
  void addOverlayMapsWithOverlayDisplayManagers(const std::vector<std::shared_ptr<MapView_DisplayManager>>& overlays);
  // Takes one overlay out (the last one: all of them, with the map drawn again).
  void removeOverlayMap(MapView_DisplayManager* overlay);
  void removeAllOverlayMapsWithDisplay(bool redraw);
  // The menu's action: the overlay becomes the topmost, and the picture is composed at once.
  void chooseNewMapToOverlay(MapView_DisplayManager* overlay);
  // The picture composed again with the overlays (nothing without overlays).
  void recomposeMapImage();
  // The manager's overlays changed: the controls follow (made, rebound, listed or removed).
  void overlaysChanged();
  // The overlays' controls; nullptr while there are no overlays.
  MapOverlayControls* overlayControls() const { return overlayControls_.get(); }
  const std::vector<QColor>& overlayColorStack() const { return overlayColorStack_; }
  // The manager is about to take the map view down: the controls go, and the pane stops following
  // the view's pointer and size (a view in its destructor still sends its last events).
  void releaseMapView();
  void resetColorStack();

  void performAction(std::string_view selector, QObject* sender) override;
  std::string_view paneClassName() const override { return "ChromatogramMap_Display"; }
  ManagedObject* exportedObject() const override;
  // The run as one ruvXML file (ChromatogramMapRuvXMLExport).
  ChromatogramMapRuvXMLExport& ruvXMLExport() const { return *ruvXMLExport_; }

  // The map pane's rows, then those of the overlays.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // No selections, the info layer on the text background, labels opaque without background and no
  // staining controls of the run's map; each change undoable.
  void prepareViewForCopyWithUndo(UndoManager& undo) override;

  // ---- Script commands (ChromatogramMapScriptCommands)
  ChromatogramMapScriptCommands& scriptCommands() const { return *scriptCommands_; }

  // ---- The group drop: runs dragged out of the pane's own run group become overlays
  static constexpr std::string_view overlayingDropInfo = "Overlaying chromatogram maps";
  // Link for runs of a group that holds the pane's run (with the info popover), else none.
  std::uint32_t draggingEntered(const DragInfo& info);
  // Runs of another group than the one overlaid replace the overlays; false for a drag without a
  // group that resolves.
  bool performDragOperation(const DragInfo& info) override;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Each overlay's history steps with the map's.
  void actionMouseDownInMapRegion_DoubleClick(const GestureEvent& press) override;
  std::unique_ptr<Gesture> actionMouseDownInMapRegion_Alt(const GestureEvent& press) override;
  std::unique_ptr<Gesture> actionMouseDownInMapRegion_AltShift(const GestureEvent& press) override;

private:
  QColor colorFromStack();
  // Bound to the topmost overlay in a window, unbound out of one.
  void bindOverlayControlsForWindow();
  // The overlay's first map data goes to the front of its history once it arrives.
  void observeFirstMapData(MapView_DisplayManager& overlay);
  // The staining range from the overlay's map where it has none (0 counts as none): a run without
  // a first map has its intensities only once the overlay's first map data arrives.
  static void fillMissingStainingRange(MapView_DisplayManager& overlay);
  void pushOverlayMapData();
  void popOverlayMapData();
  void drawOverlayOverPaneRange(MapView_DisplayManager& overlay);

  ChromatogramMap_DisplayManager& manager_;
  std::unique_ptr<MapOverlayControls> overlayControls_;
  // The map view whose pointer and size the overlay controls follow.
  const QObject* filteredMapView_ = nullptr;
  std::vector<QColor> overlayColorStack_;
  std::map<const MapView_DisplayManager*, Subscription> firstMapDataObservations_;
  std::unique_ptr<ChromatogramMapRuvXMLExport> ruvXMLExport_;
  std::unique_ptr<ChromatogramMapScriptCommands> scriptCommands_;
};

}  // namespace tessivane
