/*
 * Decides how much of the map data at hand can be kept when a pane wants another range, and how
 * fine a new extraction should be. The data may serve as it is, be completed by strips along its
 * edges, or have to be replaced. The strip functions build on missingMapStrips, and the grid
 * functions on mapGridForScreen, which ties the cell count to the pixels shown.
 */
#include "tessivane/displays/chromatogram/rules/MapExtractionPlan.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

constexpr double servedAreaShare = 0.8;
constexpr double servedSizeLow = 0.8;
constexpr double servedSizeHigh = 1.2;
constexpr double stripSizeLow = 0.95;
constexpr double stripSizeHigh = 1.05;
constexpr double stackInset = 0.01;
constexpr double largestGridPerScreen = 4.0;

double area(const Rect& rect) { return isEmptyRect(rect) ? 0.0 : rect.width * rect.height; }

bool withinIncluded(double value, double reference, double low, double high) {
  return value >= low * reference && value <= high * reference;
}

bool withinStrictly(double value, double reference, double low, double high) {
  return value > low * reference && value < high * reference;
}

// Rounds down but gives at least 1, also for NaN. The cap of 1e12 keeps huge or infinite counts
// convertible to an integer.
std::uint64_t wholeCells(double count) {
  if (!(count >= 1.0)) return 1;
  return static_cast<std::uint64_t>(std::min(count, 1e12));
}

// Rounds up where wholeCells rounds down, so a started cell counts in full: 2.1 gives 3.
std::uint64_t cellsUp(double count) {
  if (!(count > 0.0)) return 1;
  return static_cast<std::uint64_t>(std::min(std::ceil(count), 1e12));
}

}  // namespace

bool presentMapDataServes(const Rect& present, const Rect& bounds) {
  if (isEmptyRect(present) || isEmptyRect(bounds)) return false;
  // The share is taken of the present area, not the wanted one. For equal sizes, a shift by 15 of
  // 100 keeps 0.85 and serves; a shift by 25 keeps 0.75 and does not.
  return area(intersectionRect(present, bounds)) >= servedAreaShare * area(present) &&
         withinIncluded(present.width, bounds.width, servedSizeLow, servedSizeHigh) &&
         withinIncluded(present.height, bounds.height, servedSizeLow, servedSizeHigh);
}

bool presentMapDataLeavesStrips(const Rect& present, MapSize presentGrid, const Rect& bounds) {
  if (isEmptyRect(present) || isEmptyRect(bounds) || presentGrid.width == 0 || presentGrid.height == 0) return false;
  const double cellWidth = present.width / static_cast<double>(presentGrid.width);
  const double cellHeight = present.height / static_cast<double>(presentGrid.height);
  const std::optional<std::vector<Rect>> strips = missingMapStrips(present, bounds);
  // No common part means that the whole wanted range is missing.
  if (!strips) return true;
  // A strip thinner than one present cell is not worth extracting: with cells of width 1, a gap of
  // 0.5 at the side is ignored.
  return std::any_of(strips->begin(), strips->end(),
                     [&](const Rect& strip) { return strip.width >= cellWidth && strip.height >= cellHeight; });
}

// Strips are sampled with the present cell counts spread over the wanted range, so both sizes must
// nearly agree for the bins to match: against a wanted width of 100, 96 passes and 94 does not.
bool presentMapDataTakesStrips(const Rect& present, const Rect& wanted) {
  return withinStrictly(present.width, wanted.width, stripSizeLow, stripSizeHigh) &&
         withinStrictly(present.height, wanted.height, stripSizeLow, stripSizeHigh);
}

// None means that the rectangles share nothing; an empty list means that the wanted range is
// already covered. For present (0, 0, 10, 10) and wanted (2, 3, 10, 10) the strips are (10, 3, 2,
// 10) and (2, 10, 8, 3).
std::optional<std::vector<Rect>> missingMapStrips(const Rect& present, const Rect& wanted) {
  const Rect common = intersectionRect(present, wanted);
  if (isEmptyRect(common)) return std::nullopt;
  std::vector<Rect> strips;
  // What is still to be cut. It shrinks after each strip, so the strips do not overlap and a
  // corner belongs to the strip cut first.
  Rect rest = wanted;
  const auto keep = [&strips](const Rect& strip) {
    if (!isEmptyRect(strip)) strips.push_back(strip);
  };
  if (rest.x < common.x) {
    keep(Rect{rest.x, rest.y, common.x - rest.x, rest.height});
    rest = Rect{common.x, rest.y, rest.maxX() - common.x, rest.height};
  }
  if (rest.y < common.y) {
    keep(Rect{rest.x, rest.y, rest.width, common.y - rest.y});
    rest = Rect{rest.x, common.y, rest.width, rest.maxY() - common.y};
  }
  if (rest.maxX() > common.maxX()) {
    keep(Rect{common.maxX(), rest.y, rest.maxX() - common.maxX(), rest.height});
    rest.width = common.maxX() - rest.x;
  }
  if (rest.maxY() > common.maxY()) keep(Rect{rest.x, common.maxY(), rest.width, rest.maxY() - common.maxY()});
  return strips;
}

MapSize mapStripGrid(const Rect& strip, const Rect& wanted, MapSize presentGrid) {
  // The bin is the wanted range divided by the present cell count, taken as at least 1 to avoid
  // dividing by zero. A range of 100 with 50 columns has bins of 2, so a strip of width 5 gets 3
  // columns.
  const double binWidth = wanted.width / static_cast<double>(std::max<std::uint64_t>(presentGrid.width, 1));
  const double binHeight = wanted.height / static_cast<double>(std::max<std::uint64_t>(presentGrid.height, 1));
  return MapSize{cellsUp(strip.width / binWidth), cellsUp(strip.height / binHeight)};
}

MapSize mapGridForScreen(double pixelWidth, double pixelHeight) {
  // One column per pixel but one row per two pixels: 800 x 601 gives 800 x 300.
  return MapSize{wholeCells(pixelWidth), wholeCells(pixelHeight / 2.0)};
}

MapSize extractionMapGrid(MapSize present, double pixelWidth, double pixelHeight) {
  const MapSize screen = mapGridForScreen(pixelWidth, pixelHeight);
  // One direction beyond four times the screen grid is enough to replace both: for 800 screen
  // columns, 3200 are kept and 3201 are not.
  const bool tooLarge = static_cast<double>(present.width) > largestGridPerScreen * static_cast<double>(screen.width) ||
                        static_cast<double>(present.height) > largestGridPerScreen * static_cast<double>(screen.height);
  if (tooLarge || present.width == 0 || present.height == 0) return screen;
  return present;
}

std::optional<MapSize> finerMapGridAfterMove(MapSize present, double oldRatio, double newRatio, double pixelWidth,
                                             double pixelHeight) {
  // Negated so that a NaN ratio also asks for no new grid.
  if (!(newRatio > oldRatio)) return std::nullopt;
  const MapSize screen = mapGridForScreen(pixelWidth, pixelHeight);
  // Taken per direction so that neither gets coarser: 1000 x 200 with a screen grid of 800 x 300
  // becomes 1000 x 300.
  const MapSize finer{std::max(present.width, screen.width), std::max(present.height, screen.height)};
  if (finer == present) return std::nullopt;
  return finer;
}

// Containment is tested both ways, since one way alone would also accept a much larger rectangle;
// each edge may thus differ by about 0.01.
bool stackedMapDataMatches(const Rect& stacked, const Rect& wanted) {
  return rectContainsRect(stacked, insetRect(wanted, stackInset, stackInset)) &&
         rectContainsRect(wanted, insetRect(stacked, stackInset, stackInset));
}

}  // namespace tessivane
