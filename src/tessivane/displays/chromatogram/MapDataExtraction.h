// MapDataExtraction - the map data a map pane reads in the background: whole new maps and the
// strips a pan leaves uncovered. One fill at most is current; a new one cancels the previous, and a
// completion that arrives after a newer fill started is dropped by its generation number. Where the
// pane's staining is known ahead, the filled map is coloured on a worker thread before its
// completion runs on the main queue. Owned by its display manager; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "platform/core/Value.h"
#include "stored/runs/MapDataPiece.h"
#include "tessivane/displays/chromatogram/MapImageColouring.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class MapDataFilling;
class MapView_DisplayManager;
class Operation;

class MapDataExtraction {
public:
  explicit MapDataExtraction(MapView_DisplayManager& manager);
  // A fill still running is cancelled.
  ~MapDataExtraction();
  MapDataExtraction(const MapDataExtraction&) = delete;
  MapDataExtraction& operator=(const MapDataExtraction&) = delete;

  // The map data of x0 to x1 by y0 to y1: the strips the present data leaves, where it takes
  // strips, else a new map on a grid for the screen.
  void generateMapData(double x0, double x1, double y0, double y1);
  void generateMapDataWithGrid(double x0, double x1, double y0, double y1, std::uint64_t rows, std::uint64_t columns);
  void fillMapData(double x0, double x1, double y0, double y1, std::uint64_t rows, std::uint64_t columns,
                   const ChromatogramMapDataDictionary& present);
  // The view moved to a screen of another device pixel ratio: a finer grid is read where it needs one.
  void adaptToDevicePixelRatio(double oldRatio, double newRatio);

  const std::shared_ptr<MapDataFilling>& current() const { return current_; }
  // The range the current extraction reads; the zero rectangle before the first.
  const Rect& currentRange() const { return currentRange_; }
  std::uint64_t generation() const { return generation_; }
  // Forgets the current fill without cancelling it (a restored pane starts afresh).
  void forgetCurrent() { current_ = nullptr; }

  // The "dataRangeOfInterest" that "DataExtractionTermination" carries: x, y, width and height.
  static Value valueOfDataRange(const Rect& range);
  // The range such a value holds; the zero rectangle for none or anything but four finite numbers.
  static Rect dataRangeOfValue(const Value* value);

private:
  void start(const Rect& range, MapSize grid, std::vector<MapDataPiece> pieces);
  // The image of a fill's map, coloured on a worker thread once the fill has finished (into
  // coloured), so that the completion on the main thread only shows it; nullptr where the image
  // cannot be foreseen.
  std::shared_ptr<Operation> colouringOfFilledMap(const std::shared_ptr<MapDataFilling>& fill,
                                                  const std::shared_ptr<std::optional<ColouredMapImage>>& coloured) const;
  void ended(const std::shared_ptr<MapDataFilling>& fill, std::uint64_t generation, std::optional<ColouredMapImage> coloured);

  MapView_DisplayManager& manager_;
  std::shared_ptr<MapDataFilling> current_;
  Rect currentRange_;
  std::uint64_t generation_ = 0;
};

}  // namespace tessivane
