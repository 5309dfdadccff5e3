// MapColouring - turns map data into RGBA pixels (red, green, blue, alpha bytes). The colour runs
// from a background tone to the map's basic colour as the intensity rises from the lower staining
// bound over the staining width; an overlay runs from transparent to the basic colour instead.
//
// The full-scale tone b is 230 in the dark appearance and 255 otherwise; the background g is b, or 0
// for an overlay. A cell of intensity v stains s = round((v - lower) / width x b) steps of b, found in
// a table of the b + 1 colours; arithmetic is in double and clamped to 0..b before any conversion,
// and a NaN cell counts as 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundations/Interval.h"
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct PixelColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 255;
  std::uint8_t alpha = 255;
  friend bool operator==(const PixelColor&, const PixelColor&) = default;
};

struct MapColouringStyle {
  PixelColor basicColor;
  bool darkAppearance = false;
  bool overlay = false;
  friend bool operator==(const MapColouringStyle&, const MapColouringStyle&) = default;
};

// Whether every colour of the style is opaque (its premultiplied bytes are its plain ones).
bool stainsOpaquely(const MapColouringStyle& style);

// The colours of s = 0..b, b + 1 entries.
class MapStainTable {
public:
  explicit MapStainTable(const MapColouringStyle& style);
  int fullScale() const { return fullScale_; }
  PixelColor colorOfStain(int stain) const { return colors_[static_cast<std::size_t>(stain)]; }
  // The colour where no map data lies.
  PixelColor background() const { return colors_[0]; }

private:
  int fullScale_;
  std::array<PixelColor, 256> colors_{};
};

// A bitmap in memory: width x height pixels of 4 bytes, rows bytesPerLine apart, top row first.
struct RgbaBitmap {
  std::uint8_t* bits = nullptr;
  std::size_t bytesPerLine = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Colours the bitmap rows [firstRow, endRow) (counted from the bottom, the lowest time) over the
// data rectangle: pixel (i, j) shows the point at its lower left corner, taken from the first
// source whose range holds it (left and bottom edges included). interval: the lower staining bound
// and the width of the staining range (not its upper bound); the lower bound counts as at least 0
// and the width as at least 1.
void colourMapRows(const RgbaBitmap& bitmap, std::span<const MapDataGrid> sources, const Rect& dataRect,
                   Interval interval, const MapColouringStyle& style, std::uint64_t firstRow, std::uint64_t endRow);
void colourMap(const RgbaBitmap& bitmap, std::span<const MapDataGrid> sources, const Rect& dataRect, Interval interval,
               const MapColouringStyle& style);

// The staining bounds of a new image when the pane has none: the smallest and largest cell of the
// map inside the data rectangle (the lowest float and 0 when no cell is there, which stains
// nothing); then the interval (lower, upper - lower), the width 1 when they are equal.
Interval stainingIntervalFromCells(const MapDataGrid& map, const Rect& dataRect);

// The interval of known bounds: (lower, upper - lower), the width 1 when they are equal.
Interval stainingInterval(double lower, double upper);

}  // namespace tessivane
