// MapViewArchive - the saved state of a map pane's display manager as it is archived: the stored
// map's address, the shown range, the basic colour, whether it is an overlay, the staining bounds,
// the opacity and the map image (PNG, read back as RGBA).
#pragma once

#include <optional>
#include <string>

#include <QtGui/QImage>

#include "platform/core/Error.h"
#include "tessivane/displays/chromatogram/rules/MapColouring.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class KeyedArchiver;
class KeyedUnarchiver;

struct MapViewSavedState {
  std::optional<std::string> chromatogramMapURI;
  Rect displayedDataBounds;
  PixelColor basicMapColor{};
  bool isOverlay = false;
  std::optional<double> upperNormRangeValue;
  std::optional<double> lowerNormRangeValue;
  std::optional<double> intensityMax;
  double alpha = 1.0;
  QImage mapImage;
};

class MapViewArchive {
public:
  // Writes state under the map pane's keys; an absent map address, bound or image is left out.
  static void encode(KeyedArchiver& archiver, const MapViewSavedState& state);
  // The state under those keys, each missing one at its default; an error for a value of the wrong
  // kind or an image that is no PNG.
  static Expected<MapViewSavedState> decode(KeyedUnarchiver& unarchiver);
};

}  // namespace tessivane
