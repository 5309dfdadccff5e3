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
// displays (MapDisplayMarkerClicks) and the sums of its measuring drag (MapDisplayMeasuring).
//
// The zoom steps draw the map anew for a narrower or wider data window, and the pane's group on the
// touch strip ends with a staining slider that moves the map's own (MapDisplayZoomSteps).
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
#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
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
class MapDisplayDrops;
class MapDisplayExports;
class MapDisplayLabels;
class MapDisplayMarkerClicks;
class MapDisplayMeasuring;
class MapDisplaySheets;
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
  // The map region in the pane's view coordinates (y up), as the front layer draws.
  Rect mapRegionInPaneView() const;
  // A point or rectangle of the pane's view coordinates in the map view's (and the selection
  // layer's) view coordinates.
  Point mapViewPointFromPaneView(Point point) const;
  Rect mapViewRectFromPaneView(const Rect& rect) const;
  // The bounding rectangle of a map view rectangle in map data coordinates (m/z by minutes).
  Rect dataRectFromMapView(const Rect& rect) const;

  // ---- Zoom
  // The map data go onto the pane's history (undone by a double click).
  void pushMapDataToMapDataStack();
  // Whether the wheel is panning the map's picture, which is drawn anew once the wheel rests.
  bool isWheelPanning() const { return wheelPan_.has_value(); }
  // The end of a zoom gesture over rect (the pane's view coordinates): the map data goes onto the
  // history of this map and of every linked map, then the map is drawn over the rectangle's data
  // range (the display manager orders and widens it).
  void zoomToPaneViewRect(const Rect& rect);

  // ---- Selection areas
  // Adds the area of m/z fromX to toX and time fromY to toY (either order) after those there are.
  void addSelectionFromXToXFromYToY(double fromX, double toX, double fromY, double toY);
  void removeAllSelections();
  // A selection area over dataRect: filled in the selected-text colour at alpha 0.6.
  std::shared_ptr<DrawElement> makeSelectionArea(const Rect& dataRect) const;

  // ---- Labels (MapDisplayLabels): MapLabel children of the pane over the info layer
  MapDisplayLabels& labels() const { return *labels_; }

  // ---- Measuring (MapDisplayMeasuring)
  MapDisplayMeasuring& measuring() const { return *measuring_; }

  // ---- Exports (MapDisplayExports)
  MapDisplayExports& exports() const { return *exports_; }

  // ---- Walking the run (MapDisplayWalking.cpp)
  // The end of an Option-Command line over paneViewRange (the pane's view coordinates): a sideways
  // line shows the extracted ion chromatogram of its m/z range in the linked chromatogram pane, an
  // upright line or a click the spectrum of its time range in the linked spectrum pane. A missing
  // linked pane is made in a new row below this one and linked both ways.
  void showChromatogramOrSpectrumFromPaneViewRect(const Rect& paneViewRange, bool sideways);
  // New panes in a row below the map, not linked to it: the extracted ion chromatogram of one m/z
  // window (either order) or of several, the fragment chromatogram of a precursor over them (none,
  // and no pane, for a run without parallel fragmentation) and the spectrum summed over a time
  // range (either order). Each answers the new pane, whose content arrives later; nullptr when the
  // map shows no run or is in no window.
  ChromSpectrum_Display* newChromatogramViewWithChromatogramFromTo(double fromMz, double toMz);
  ChromSpectrum_Display* newChromatogramViewWithChromatogramFromMZRanges(const std::vector<Interval>& windows);
  ChromSpectrum_Display* newChromatogramViewWithFragmentChromatogramFromToForPrecursor(double fromMz, double toMz,
                                                                                     PrecursorSelection* precursor);
  ChromSpectrum_Display* newChromatogramViewWithFragmentChromatogramFromMZRangesForPrecursor(
      const std::vector<Interval>& windows, PrecursorSelection* precursor);
  Spectrum_Display* newSpectrumViewWithSpectrumFromTo(double fromTime, double toTime);
  // A new fragment spectrum pane below the map for precursor's fragments from fromTime to toTime
  // (either order): for parallel fragmentation their sum; else the fragment spectrum acquired in
  // that range (failing that, nearest to its start) whose precursor lies nearest to precursor's.
  // nullptr for a run without fragment spectra, whose new pane keeps its empty placeholder.
  FragSpectrum_Display* newFragmentSpectrumViewFromToForPrecursor(double fromTime, double toTime,
                                                                 PrecursorSelection* precursor);
  // A new chromatogram pane below the map with the fragment ion chromatograms of group's marker.
  ChromSpectrum_Display* displayFragmentIonsChromatogramForMarkerFragmentGroup(MarkerFragmentGroup* group);

  // The arrow keys: plain ones walk the linked chromatogram's m/z window (Left, Right) or the linked
  // spectrum (Up, Down) while held, committing at the release; Option scrolls the map by 3 % and
  // Control by 90 % of its extent, within the run's limits.
  void keyDown(QKeyEvent& event);
  void actionForLeftArrowFunctionKey(const GestureEvent& press);
  void actionForRightArrowFunctionKey(const GestureEvent& press);
  void actionForUpArrowFunctionKey(const GestureEvent& press);
  void actionForDownArrowFunctionKey(const GestureEvent& press);
  void actionForAltLeftArrowFunctionKey();
  void actionForAltRightArrowFunctionKey();
  void actionForAltUpArrowFunctionKey();
  void actionForAltDownArrowFunctionKey();
  void actionForControlLeftArrowFunctionKey();
  void actionForControlRightArrowFunctionKey();
  void actionForControlUpArrowFunctionKey();
  void actionForControlDownArrowFunctionKey();
  // The cursor over the map for the modifier keys held with the pointer at widgetPosition.
  void flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition);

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
  // The selection layer takes the map view's data-to-view transform.
  void followMapTransform();
  void walkChromatogramWindow(bool higher, const GestureEvent& press);
  void walkLinkedSpectrum(bool forward, const GestureEvent& press);
  void scrollMap(MapScrollDirection direction, double fraction);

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
  std::unique_ptr<MapDisplaySheets> sheets_;
  std::unique_ptr<MapDisplayDrops> drops_;
  std::unique_ptr<MapDisplayLabels> labels_;
  std::unique_ptr<MapDisplayExports> exports_;
  std::unique_ptr<MapDisplayMarkerClicks> markerClicks_;
  std::unique_ptr<MapDisplayMeasuring> measuring_;
  std::unique_ptr<MapDisplayZoomSteps> zoomSteps_;
};

}  // namespace tessivane
