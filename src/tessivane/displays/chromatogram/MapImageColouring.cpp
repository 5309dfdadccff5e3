/*
 * Colours map data into an RGBA image without touching any view, so that it can run on a worker as
 * well as on the main thread. A recipe is checked into grids, the first grid fixes the image size,
 * and the image then travels back with its recipe. Spare images are reused through mapImageCanvas
 * where size, format and sole ownership allow it.
 */
#include "tessivane/displays/chromatogram/MapImageColouring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessivane {
namespace {

bool sameRecord(const ChromatogramMapDataDictionary& first, const ChromatogramMapDataDictionary& second) {
  return first.mapData == second.mapData && first.mapSize == second.mapSize && first.xyRange == second.xyRange;
}

}  // namespace

// Takes the ends in either order: 800 and 400 give x 400 and width 400.
Rect mapRectBetween(double x0, double x1, double y0, double y1) {
  return Rect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

bool MapImageRecipe::coloursAsTheSame(const MapImageRecipe& other) const {
  return sameRecord(present, other.present) && sameRecord(own, other.own) && shown == other.shown &&
         interval == other.interval && style == other.style;
}

QImage::Format mapImageFormat(const MapColouringStyle& style) {
  return stainsOpaquely(style) ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
}

// A caller has to move its spare in: a copy it kept would share the pixels, isDetached would be
// false and a new image would be made. A reused spare still holds its old pixels.
QImage mapImageCanvas(QImage spare, QSize size, QImage::Format format) {
  if (!spare.isNull() && spare.size() == size && spare.format() == format && spare.isDetached()) return spare;
  // Lets go of the unfit spare first, so that its memory need not be held beside the new image's.
  spare = QImage();
  return QImage(size, format);
}

QImage colouredMapImage(std::span<const MapDataGrid> sources, const Rect& shown, Interval interval,
                        const MapColouringStyle& style, QImage spare) {
  if (sources.empty()) return {};
  const MapDataGrid& grid = sources.front();
  // QImage counts its sides in int, so larger grids are turned away before the casts below could
  // wrap.
  constexpr std::uint64_t largestSide = std::numeric_limits<int>::max();
  if (grid.columns > largestSide || grid.rows > largestSide) return {};
  QImage image = mapImageCanvas(std::move(spare), QSize(static_cast<int>(grid.columns), static_cast<int>(grid.rows)),
                                mapImageFormat(style));
  if (image.isNull()) return {};
  colourMap(RgbaBitmap{image.bits(), static_cast<std::size_t>(image.bytesPerLine()), grid.columns, grid.rows}, sources,
            shown, interval, style);
  return image;
}

std::optional<ColouredMapImage> colourMapImage(MapImageRecipe recipe) {
  std::vector<MapDataGrid> grids;
  const std::optional<MapDataGrid> present = checkMapData(recipe.present).grid;
  if (!present) return std::nullopt;
  grids.push_back(*present);
  if (std::optional<MapDataGrid> own = checkMapData(recipe.own).grid) grids.push_back(*own);
  QImage image = colouredMapImage(grids, recipe.shown, recipe.interval, recipe.style);
  if (image.isNull()) return std::nullopt;
  // The recipe is moved only now, as the grids coloured from were made from its data.
  return ColouredMapImage{std::move(recipe), std::move(image)};
}

}  // namespace tessivane
