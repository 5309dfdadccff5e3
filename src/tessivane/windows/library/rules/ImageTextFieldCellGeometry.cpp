// ImageTextFieldCellGeometry - where the source list's collection cell puts its icon and its name.
#include "tessivane/windows/library/rules/ImageTextFieldCellGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

// The icon slice is capped at the frame's width, so the text never gets a negative width. With an
// image 16 wide, a frame of 100 splits into 19 and 81, and a frame of 10 into 10 and 0.
CellSlices imageTextFieldCellSlices(const Rect& frame, std::optional<IconSize> image) {
  const double sliceWidth = std::min(frame.width, (image ? image->width : 0.0) + imageTextFieldCellGap);
  return {Rect{frame.x, frame.y, sliceWidth, frame.height},
          Rect{frame.x + sliceWidth, frame.y, frame.width - sliceWidth, frame.height}};
}

Rect imageTextFieldCellImageRect(const Rect& bounds, std::optional<IconSize> image) {
  if (!image) return zeroRect;
  // Rounding up keeps the offset whole: an image 17 high in bounds of 26 gives 4.5, hence 5.
  return {bounds.x + imageTextFieldCellGap, bounds.y + std::ceil((bounds.height - image->height) * 0.5), image->width,
          image->height};
}

Rect imageTextFieldCellTitleRect(const Rect& bounds, std::optional<IconSize> image, const Rect& baseTitleRect) {
  if (!image) return baseTitleRect;
  const double shift = image->width + imageTextFieldCellGap;
  return {bounds.x + shift, bounds.y, bounds.width - shift, bounds.height};
}

IconSize imageTextFieldCellSize(IconSize baseCellSize, std::optional<IconSize> image) {
  // The gap is added even without an image, matching the slice of 3 that imageTextFieldCellSlices
  // still cuts off.
  return {baseCellSize.width + (image ? image->width : 0.0) + imageTextFieldCellGap, baseCellSize.height};
}

Rect imageTextFieldCellDrawnImageRect(const Rect& frame, IconSize image, bool threeDIcons) {
  const Rect slice = imageTextFieldCellSlices(frame, image).icon;
  // Only the origin comes from the slice; the image keeps its full size even where the slice was
  // capped.
  return {slice.x, slice.y + (threeDIcons ? 2.0 : 5.0), image.width, image.height};
}

bool imageTextFieldCellHitsIcon(const Rect& frame, std::optional<IconSize> image, Point point) {
  if (!image) return false;
  const Rect slice = imageTextFieldCellSlices(frame, image).icon;
  // For an image 16 wide in a frame at x 0, the hit area runs from 3 to 19.
  return rectContainsPoint(Rect{slice.x + imageTextFieldCellGap, slice.y, image->width, image->height}, point);
}

// Half of font size plus 26, rounded up: 11 points give 18.5, hence 19.
double tableOfContentMinimumLineHeight(double fontSize) { return std::ceil((fontSize + 26.0) * 0.5); }

}  // namespace tessivane
