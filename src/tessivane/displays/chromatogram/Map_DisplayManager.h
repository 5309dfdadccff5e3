// Map_DisplayManager - the controller of a map pane: the map image controller plus what a pane
// needs around it: an x axis (m/z), a y axis (time), the info layer of markers of linked displays
// and the pane (Map_Display). It keeps the displayed range of maps
// linked "MapMap" in step: a link may carry a coordinate shift under "TargetCoordinateShift", and the map at the link's
// target then shows the source's range moved by minus that shift. Its pane state adds whether the pane keeps its pane
// controls and the archived labels of the pane, which are kept as they were read.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"
#include "stored/ions/ChromatographicIon.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"

namespace tessivane {

class Axis_DisplayManager;
class DelayedTaskScheduler;
class FragmentSpectrum;
class Link;
class MapInfo_DisplayManager;
class MolecularMarker;
class Peptide;

class Map_DisplayManager : public MapView_DisplayManager {
public:
  static constexpr std::string_view className = "Map_DisplayManager";
  static constexpr std::string_view mapNib = "Map";
  static constexpr std::string_view targetCoordinateShiftKey = "TargetCoordinateShift";
  static constexpr std::string_view viewHasPaneControllersKey = "viewHasPaneControllers";
  static constexpr std::string_view mapLabelsKey = "mapLabels";
  // The older form of the labels, read through "MapLabelTransformer" when "mapLabels" is missing.
  static constexpr std::string_view mapLabelDataKey = "mapLabelData";
  static constexpr std::string_view xAxisDisplayManagerKey = "xAxisDisplayManager";
  static constexpr std::string_view yAxisDisplayManagerKey = "yAxisDisplayManager";
  static constexpr std::string_view massToChargeAxisLabel = "Mass to Charge m/z";
  static constexpr std::string_view timeAxisLabel = "Time [min]";

  explicit Map_DisplayManager(std::string nibName = std::string(mapNib), Chromatogram* chromatogram = nullptr);
  ~Map_DisplayManager() override;

  Axis_DisplayManager& xAxisDisplayManager() const { return *xAxis_; }
  Axis_DisplayManager& yAxisDisplayManager() const { return *yAxis_; }
  // The layer of the markers of linked displays over the map.
  MapInfo_DisplayManager& infoDisplayManager() const { return *info_; }
  // The run's name, followed by the name of its molecular reference group when that has references,
  // and the added text (what the map is within another pane).
  std::string titleOfContent() const override;
  // Where the pane runs its wheel-rest checks: the event loop's timers unless set before the pane
  // is made.

  // Draws the map over the range (nothing for a run without spectra), then the axes and the
  // markers of linked displays again.
  void drawMapFromXToXFromYToY(double x0, double x1, double y0, double y1) override;

  // The new range is shown here, then every map linked "MapMap" that does not already show its
  // counterpart (within 0.01) is drawn there; an unchanged range changes nothing.
  void setDisplayedDataBounds(const Rect& bounds) override;

  // The range this map should show while linkedMap extracts dataRange (the zero rectangle: what the
  // linked map shows); this map's own range when no "MapMap" link leads to linkedMap.
  Rect desiredDataBoundsAccordingToLinkedMap(const MapView_DisplayManager* linkedMap, const Rect& dataRange) const;

  // The shift a link carries; none when it has none or one that is not a finite point.
  static std::optional<Point> coordinateShiftOfLink(const Link& link);
  static void setCoordinateShiftOfLink(Link& link, Point shift);

  bool viewHasPaneControllers() const { return viewHasPaneControllers_; }
  void setViewHasPaneControllers(bool has) { viewHasPaneControllers_ = has; }
  // The labels: those of the pane once it is loaded, else those kept for it (read from an archive),
  // which the pane takes when it is made.
  LabelRecords labelRecords() const;
  void setStoredLabels(LabelRecords labels) { storedLabels_ = std::move(labels); }
  LabelRecords takeStoredLabels() { return std::exchange(storedLabels_, {}); }
  const std::string& titleAddedText() const { return titleAddedText_; }
  void setTitleAddedText(std::string text) { titleAddedText_ = std::move(text); }

  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;

protected:
  DisplayPane* makeView() override;
  // The environment's timers, else the event loop's, made on first use.
  DelayedTaskScheduler& delayedTaskScheduler();

private:
  void attachAxes();

  std::shared_ptr<Axis_DisplayManager> xAxis_;
  std::shared_ptr<Axis_DisplayManager> yAxis_;
  std::unique_ptr<MapInfo_DisplayManager> info_;
  std::unique_ptr<DelayedTaskScheduler> ownScheduler_;
  bool viewHasPaneControllers_ = true;
  LabelRecords storedLabels_;
  std::string titleAddedText_;
};

}  // namespace tessivane
