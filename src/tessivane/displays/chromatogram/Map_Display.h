// Map_Display - the pane of a map: the map image with the y axis down its left edge, the x axis
// along the bottom and the title strip above, placed from resizeEvent by the map pane's layout
// rules. The wheel over the map pans it while the pane is not magnified: the image slides live in
// its region, and once the wheel has rested a full period the map is drawn anew for the range it
// slid to. Elsewhere, or in a magnified pane, the wheel does what it does in every pane.
//
// A left press in the map region starts the action its click count and modifier keys choose; a
// plain press on a map that carries markers of linked displays first waits 0.2 s for its release,
// which makes it a click on a marker. Each action answers the gesture that tracks it over the map
// region: a plain drag draws a selection area (Shift adds one), an Option drag zooms to the dragged
// rectangle (with Shift to one of the map's proportions) after the map data went onto the history of
// this and every linked map, a double click goes back one step of that history, and a Command drag
// measures the dragged rectangle, its extents and, once the pointer rests, its summed intensity.
// The selection areas lie in their own layer over the map, in data coordinates; the passing
// feedback of the gestures lies in the front layer over the whole pane, where each gesture takes out
// again only the elements it put in.
//
// The pane exports its run as indexed mzML, its spectrum models as a spectrum description file and
// its fragment spectra as an MGF list for a Mascot search; panels and alerts come as sheets on the
// pane's window.
//
// An Option-Command line over the map opens the extracted ion chromatogram of its m/z range or the
// spectrum of its time range in the linked pane (made below the map when missing); the arrow keys
// walk those linked panes while held, and with Option or Control scroll the map.
//
// The pane owns the roles of its drops (MapDisplayDrops), its shared sheets (MapDisplaySheets), its
// labels (MapDisplayLabels), its exports (MapDisplayExports), the clicks on the markers of linked
// displays (MapDisplayMarkerClicks), the sums of its measuring drag (MapDisplayMeasuring), the
// coordinates its gestures work in (MapDisplayCoordinates), its selection areas
// (MapDisplaySelections), the walks of its linked panes and the scrolling keys (MapDisplayWalking)
// and the panes it makes below itself (MapDisplayNewPanes).
//
// The zoom steps draw the map anew for a narrower or wider data window and keep its history, and
// the pane's group on the touch strip ends with a staining slider that moves the map's own
// (MapDisplayZoomSteps).
//
// The periodic checks for a resting wheel and the gestures' timers run on the injected scheduler.
// Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/MapGeometry.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/framework/rules/WheelPan.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/ui/ModifierMap.h"

class QAction;
class QLabel;
class QMenu;

class QDialog;

namespace tessivane {

class Chromatogram;
class DelayedTaskScheduler;
class DrawElement;
class Gesture;
class MapDisplayCoordinates;
class MapDisplayDrops;
class MapDisplayExports;
class MapDisplayLabels;
class MapDisplayMarkerClicks;
class MapDisplayMeasuring;
class MapDisplayNewPanes;
class MapDisplaySelections;
class MapDisplaySheets;
class MapDisplayWalking;
class MapDisplayZoomSteps;
class MapView;
class Map_DisplayManager;
class ChromSpectrum_Display;
class FragSpectrum_Display;
class MarkerFragmentGroup;
class PrecursorSelection;
class Spectrum_Display;

class Map_Display : public DisplayPane {
public:
  // scheduler: where the wheel's rest checks run; it must outlive the pane.
  Map_Display(Map_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~Map_Display() override;

  static constexpr std::string_view intensitySumKey = "intensitySum";

  MapView* viewOfMap() const;
  // The layer of the markers of linked displays, over the map.
  DrawContainer* viewOfMapInfo() const { return mapInfoView_; }
  // The layer of the selection areas, over the map in the map view's coordinates; hidden until an
  // area is added and again once none is left.
  DrawContainer* viewOfMapSelection() const { return selectionView_; }
  // The layer of the gestures' passing feedback, over the whole pane in the pane's coordinates.
  DrawContainer* viewOfFrontSelection() const { return frontView_; }
  Map_DisplayManager& mapDisplayManager() const { return manager_; }
  DrawContainer* xAxisView() const;
  DrawContainer* yAxisView() const;
  QLabel* titleStrip() const { return titleStrip_; }
  // The map's region in the pane (widget coordinates).
  QRect mapDisplayRegion() const;

  // ---- Drops (MapDisplayDrops): other panes linked or showing their run here, search results,
  // protein groups and ion groups quantified, markers characterised, precursors determined,
  // references, norm proteins and precursor lists set on the map's run.
  MapDisplayDrops& drops() const { return *drops_; }
  bool performDragOperation(const DragInfo& info) override;

  // Places the parts for the pane's size and brings the axes to the displayed range.
  void layoutMapPane();
  void displayTitleOfContent() override;
  // The base pane's rows, then the map's: the mouse actions in the map, its keys, the staining
  // controls and the labels, with the keys named as the user presses them.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // The map's nine items, then the base pane's. "Full Range" shows the whole run, "Label Peaks"
  // (with selection areas) and "Remove Labels" (with labels) act on the labels, the three sheets
  // open, the normalisation items follow the run, and "Export as mzML..." (with a run and the
  // application's export) saves the run's mzML file.
  void generateContextMenu() override;
  // The menu's Show Normalization and Reset Norm-Protein items send their commands, enabled as the
  // run allows them when menu opens.
  void connectRunCommandItems(QMenu& menu, QAction* showNormalization, QAction* resetNormProtein);

  // ---- The mouse in the map
  // A press in the map region goes to actionMouseDownInMapRegion.
  bool mouseDown(const GestureEvent& press) override;
  void actionMouseDownInMapRegion(const GestureEvent& press);
  // Whether linked displays mark things on the map: a link of kind "PrecursorMap",
  // "DatabaseSearchMap", "IonGroupMap" or "MarkerMap".
  bool mapShowsMarkers() const;
  // Whether the wheel is panning the map's picture, which is drawn anew once the wheel rests.
  bool isWheelPanning() const { return wheelPan_.has_value(); }

  // ---- The coordinates the gestures work in (MapDisplayCoordinates)
  const MapDisplayCoordinates& coordinates() const { return *coordinates_; }

  // ---- Selection areas (MapDisplaySelections)
  MapDisplaySelections& selections() const { return *selections_; }

  // ---- Labels (MapDisplayLabels): MapLabel children of the pane over the info layer
  MapDisplayLabels& labels() const { return *labels_; }

  // ---- Measuring (MapDisplayMeasuring)
  MapDisplayMeasuring& measuring() const { return *measuring_; }

  // ---- Exports (MapDisplayExports)
  MapDisplayExports& exports() const { return *exports_; }

  // ---- Walking the run (MapDisplayWalking) and new panes below the map (MapDisplayNewPanes)
  MapDisplayWalking& walking() const { return *walking_; }
  MapDisplayNewPanes& newPanes() const { return *newPanes_; }

  // ---- The staining level on the strip and the zoom steps (MapDisplayZoomSteps)
  static constexpr std::string_view changeStainingLevelSelector = "changeStainingLevel:";
  MapDisplayZoomSteps& zoomSteps() const { return *zoomSteps_; }
  // The base pane's items, with the staining slider ("stainingLevel") after the pane group's own;
  // the slider copies the range and value of the map's own staining slider as the bar is made.
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;
  void zoomXIn(QObject* sender) override;
  void zoomXOut(QObject* sender) override;
  // The pinch (the touchpad's, or the wheel's with Command) zooms the data window as the steps do,
  // rather than magnifying the picture.
  void pinch(PinchPhase phase, double delta, QPointF widgetPosition) override;
  bool pinchesByWheel() const override { return true; }

  bool respondsToAction(std::string_view selector) const override;
  // The commands on the whole run as the run allows them.
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  // A click on a marker of a linked display (MapDisplayMarkerClicks): the first kind with a link,
  // "PrecursorMap", "DatabaseSearchMap", "IonGroupMap" then "MarkerMap", asks its display to show
  // the object under the click.
  virtual void actionClickInMapRegionWithIonsDisplayed(const GestureEvent& press);
  MapDisplayMarkerClicks& markerClicks() const { return *markerClicks_; }

  // ---- The shared sheets (MapDisplaySheets)
  MapDisplaySheets& sheets() const { return *sheets_; }
  // A sheet's alert on the pane's window: critical or a warning.
  void showAlertOnWindow(const QString& message, const QString& informative, bool critical);

protected:
  // The actions a press in the map starts. Those that follow the mouse answer their gesture, which
  // runs over the map region until the release; nothing when the action is over at once.
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_(const GestureEvent& press);
  virtual void actionMouseDownInMapRegion_DoubleClick(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_Alt(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_AltShift(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_Cmd(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInMapRegion_AltCmd(const GestureEvent& press);

  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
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
  QPointer<DrawContainer> selectionView_;
  QPointer<DrawContainer> frontView_;
  Subscription mapTransformObservation_;
  QLabel* titleStrip_ = nullptr;
  std::optional<WheelPan> wheelPan_;
  // Checks scheduled by an earlier pan are dropped when they arrive.
  std::uint64_t panGeneration_ = 0;
  std::unique_ptr<MapDisplayCoordinates> coordinates_;
  std::unique_ptr<MapDisplaySelections> selections_;
  std::unique_ptr<MapDisplaySheets> sheets_;
  std::unique_ptr<MapDisplayDrops> drops_;
  std::unique_ptr<MapDisplayLabels> labels_;
  std::unique_ptr<MapDisplayExports> exports_;
  std::unique_ptr<MapDisplayMarkerClicks> markerClicks_;
  std::unique_ptr<MapDisplayMeasuring> measuring_;
  std::unique_ptr<MapDisplayZoomSteps> zoomSteps_;
  std::unique_ptr<MapDisplayWalking> walking_;
  std::unique_ptr<MapDisplayNewPanes> newPanes_;
};

}  // namespace tessivane
