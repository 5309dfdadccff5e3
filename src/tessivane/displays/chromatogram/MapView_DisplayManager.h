// MapView_DisplayManager - the controller behind the two-dimensional map of one run: m/z along x,
// retention time along y, intensity as colour. It keeps the binned intensities of the region on
// screen (the map data of its stored ChromatogramMap), serves pans and zooms from what it holds,
// extracts only the missing strips or a new map in the background (MapDataExtraction), keeps a
// three-entry history of map data for maps linked to it, and colours map data into the map image
// its MapView shows (MapImageDrawing).
//
// One fill operation at most is current; a new one cancels the previous, and a completion that
// arrives after a newer fill started is dropped by its generation number. A filled map is coloured
// on a worker thread before its completion runs; the main thread takes that image only when nothing
// that decides its pixels changed meanwhile, and colours into the image it showed before. Map data read from the
// store is checked before it is drawn: a record that does not fit its grid counts as none (one log
// line). Deleting the pane deletes its stored map only when no other live manager shows that map;
// so does the end of a pane of no collection, whose map nothing else names.
// Main thread only; the image is read and written under the manager's lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QImage>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "foundations/Interval.h"
#include "foundations/ObjectDictionary.h"
#include "stored/runs/MapDataPiece.h"
#include "stored/groups/MapDisplayManager.h"
#include "tessivane/displays/chromatogram/MapDataExtraction.h"
#include "tessivane/displays/chromatogram/MapImageColouring.h"
#include "tessivane/displays/chromatogram/MapImageDrawing.h"
#include "tessivane/displays/chromatogram/rules/MapColouring.h"
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"
#include "tessivane/displays/chromatogram/rules/MapNavigation.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

class Chromatogram;
class ChromatogramMap;
class MapDataFilling;
class MapView;
class Operation;

class MapView_DisplayManager : public DisplayPane_DisplayManager, public MapDisplayManager {
public:
  static constexpr std::string_view className = "MapView_DisplayManager";
  static constexpr std::string_view mapViewNib = "MapView";
  static constexpr std::string_view chromatogramMapURIKey = "chromatogramMapURI";
  static constexpr std::string_view basicMapColorKey = "basicMapColor";
  static constexpr std::string_view isOverlayKey = "isOverlay";
  static constexpr std::string_view upperNormRangeValueKey = "upperNormRangeValue";
  static constexpr std::string_view lowerNormRangeValueKey = "lowerNormRangeValue";
  static constexpr std::string_view intensityMaxKey = "intensityMax";
  static constexpr std::string_view alphaKey = "alpha";
  static constexpr std::string_view mapImageKey = "mapImage";
  static constexpr std::string_view dataExtractionTermination = "DataExtractionTermination";
  static constexpr std::string_view dataRangeOfInterestKey = "dataRangeOfInterest";
  static constexpr std::string_view extractionReason = "Reading data to draw a chromatogram map";
  static constexpr std::string_view extractionFinishedReason = "Chromatogram map drawn";
  static constexpr std::size_t mapDataStackDepth = 3;

  // The device pixels of the screen a new map's grid follows.
  struct ScreenPixels {
    double width = 0.0;
    double height = 0.0;
  };
  using ScreenPixelsSource = std::function<ScreenPixels()>;

  // With a run, a new stored map of it is made at once (in the run's context) and shown.
  explicit MapView_DisplayManager(std::string nibName = std::string(mapViewNib), Chromatogram* chromatogram = nullptr);
  ~MapView_DisplayManager() override;

  // ---- The stored map
  ChromatogramMap* chromatogramMap() const;
  Chromatogram* chromatogram() const;
  void setChromatogramMap(ChromatogramMap* map);
  void createChromatogramMapWithChromatogram(Chromatogram* chromatogram);
  // The represented map's data, or the empty record.
  ChromatogramMapDataDictionary mapData() const;
  // Adopts new map data and draws it over its own range; the same cells again change nothing.
  void setMapData(const ChromatogramMapDataDictionary& data);

  // ---- What is shown
  Rect displayedDataBounds() const override { return displayedDataBounds_; }
  virtual void setDisplayedDataBounds(const Rect& bounds);
  QImage mapImage() const;
  void setMapImage(QImage image);
  PixelColor basicMapColor() const { return basicMapColor_; }
  void setBasicMapColor(PixelColor color);
  bool isOverlay() const { return isOverlay_; }
  void setIsOverlay(bool overlay);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  std::optional<double> lowerNormRangeValue() const override { return lowerNormRangeValue_; }
  void setLowerNormRangeValue(double value) override;
  std::optional<double> upperNormRangeValue() const override { return upperNormRangeValue_; }
  void setUpperNormRangeValue(double value) override;
  std::optional<double> intensityMax() const override { return intensityMax_; }
  void setIntensityMax(double value) override;
  // Where the screen's size in device pixels comes from (the primary screen by default).
  void setScreenPixelsSource(ScreenPixelsSource source) { screenPixels_ = std::move(source); }
  MapView* mapView();
  // An overlay draws into the map view of the pane it lies over, which it neither owns nor sets up;
  // nullptr detaches it.
  void showInMapView(MapView* view);
  // The whole run: the first spectrum's m/z range over the run's time span.
  Rect wholeRunBounds() const { return wholeRunMapBounds(runExtent()); }

  // ---- Navigation (x in m/z, y in minutes)
  void drawMap();
  void redrawMap();
  void drawMapFromXToX(double x0, double x1);
  virtual void drawMapFromXToXFromYToY(double x0, double x1, double y0, double y1);

  // ---- Extraction (MapDataExtraction)
  MapDataExtraction& dataExtraction() const { return *extraction_; }
  const std::shared_ptr<MapDataFilling>& currentDataExtractionOperation() const { return extraction_->current(); }
  // The range the current extraction reads; the zero rectangle before the first.
  const Rect& currentExtractionRange() const { return extraction_->currentRange(); }
  // The map view once made; nullptr before (mapView() makes it).
  MapView* loadedMapView() const;
  // The screen a new map's grid follows.
  ScreenPixels screenPixels() const;
  // The grid of a map data record; none for a record that does not fit its grid (logged once).
  std::optional<MapDataGrid> checkedGrid(const ChromatogramMapDataDictionary& record) const;

  // ---- History and linked maps
  const std::array<ChromatogramMapDataDictionary, mapDataStackDepth>& mapDataStack() const { return mapDataStack_; }
  void setMapDataStack(std::array<ChromatogramMapDataDictionary, mapDataStackDepth> stack);
  void pushMapDataToMapDataStackOfLinkedMapViews();
  bool testMapDataStackForDataRect(const Rect& rect);
  void observeLinkedDisplayedDataBounds(Link& link, DisplayPane_DisplayManager& observed) override;

  // ---- The image (MapImageDrawing)
  MapImageDrawing& imageDrawing() const { return *drawing_; }
  virtual void normalizeMapImageToIntensityRange(Interval interval);
  virtual void newImageFromSource(MapView_DisplayManager& source);

  // ---- Life cycle
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::shared_ptr<MapView_DisplayManager> copyMapView() const;
  void deleteWithUndo(UndoManager* undo) override;
  void mutateToViewController(DisplayPane_DisplayManager& other) override;
  // The view's staining controls were set up: the limits start from the stored map's intensities.
  void viewDidLoadStaining();

protected:
  DisplayPane* makeView() override;
  // Stores and shows the range without counting it as a change of the pane's state.
  void showDisplayedDataBounds(const Rect& bounds);
  // Whether a new map image counts as a change of the pane's state (it does unless a subclass says).
  virtual bool mapImageChangesState() const { return true; }
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  MapRunExtent runExtent() const;
  void restoreAfterDeletion(const ObjectDictionary& dictionary);
  // Deletes the stored map when the pane goes and nothing else keeps it.
  void deleteMapKeptByNothing();
  bool anotherManagerShows(const ChromatogramMap& map) const;
  // The managers alive now, to tell whether another one shows a stored map.
  static std::set<const MapView_DisplayManager*>& liveManagers();
  template <typename T>
  void setObservedValue(std::string_view key, T& member, T value);

  ManagedObjectHandle chromatogramMap_;
  Rect displayedDataBounds_;
  mutable std::mutex imageLock_;
  QImage mapImage_;
  std::array<ChromatogramMapDataDictionary, mapDataStackDepth> mapDataStack_{};
  PixelColor basicMapColor_{};
  bool isOverlay_ = false;
  std::optional<double> upperNormRangeValue_;
  std::optional<double> lowerNormRangeValue_;
  std::optional<double> intensityMax_;
  double alpha_ = 1.0;
  ScreenPixelsSource screenPixels_;
  QPointer<MapView> mapView_;
  bool ownsMapView_ = true;
  mutable std::shared_ptr<const Data> loggedInvalidCells_;
  std::unique_ptr<MapImageDrawing> drawing_ = std::make_unique<MapImageDrawing>(*this);
  std::unique_ptr<MapDataExtraction> extraction_ = std::make_unique<MapDataExtraction>(*this);
};

}  // namespace tessivane
