// MapImageColouring - a map image coloured from map data, on any thread. What an image was coloured
// from travels with it, so that the main thread takes an image coloured elsewhere only where
// colouring the same data itself would give the same pixels.
//
// An image whose colours are all opaque is made premultiplied: its bytes are those of the plain
// RGBA image, and the view shows it without a conversion.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include <QtGui/QImage>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "foundations/Interval.h"
#include "tessivane/displays/chromatogram/rules/MapColouring.h"
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"

namespace tessivane {

// The rectangle between two m/z and two time values, in either order.
Rect mapRectBetween(double x0, double x1, double y0, double y1);

// What a map image is coloured from: the map data (the present data, then the run's own map, or
// nothing there), the data rectangle shown, the staining interval and the style.
struct MapImageRecipe {
  ChromatogramMapDataDictionary present;
  ChromatogramMapDataDictionary own;
  Rect shown;
  Interval interval;
  MapColouringStyle style;

  // The same cells (by identity: comparing their bytes would cost what colouring costs), grids,
  // rectangle, interval and style.
  bool coloursAsTheSame(const MapImageRecipe& other) const;
};

QImage::Format mapImageFormat(const MapColouringStyle& style);

// An image of size and format to colour every pixel of: spare when it fits and nothing else holds
// it, else a new one. A spare image's pages are in memory already; a new image of a map's size
// costs a page fault per 4 KB at its first colouring, milliseconds on the main thread.
QImage mapImageCanvas(QImage spare, QSize size, QImage::Format format);

// The image of the sources, one pixel per cell of the first, coloured into spare where it fits; a
// null image when that grid is too large for an image or memory runs out.
QImage colouredMapImage(std::span<const MapDataGrid> sources, const Rect& shown, Interval interval,
                        const MapColouringStyle& style, QImage spare = {});

// The image of a recipe; nullopt when its present data cannot be drawn or the image not made.
struct ColouredMapImage {
  MapImageRecipe recipe;
  QImage image;
};
std::optional<ColouredMapImage> colourMapImage(MapImageRecipe recipe);

}  // namespace tessivane
