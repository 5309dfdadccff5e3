// ImageTextFieldCellGeometry - where the source list's collection cell puts its icon and its name,
// in the cell's coordinates (y down). The icon slice is the frame's left part, image width + 3 wide
// (3 without an image); the name uses the rest.
//
// The icon has three places that differ on purpose: the reported image rect is centred vertically
// 3 points from the left; drawn, it sits at the slice's left edge, 2 points down with "threeDIcons"
// and 5 without; hit-tested, it lies 3 points from the left at the slice's own y.
#pragma once

#include <optional>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct IconSize {
  double width = 0.0;
  double height = 0.0;
};

struct CellSlices {
  Rect icon;
  Rect text;
};

inline constexpr double imageTextFieldCellGap = 3.0;

// The frame divided at its left edge into the icon slice and the remainder.
CellSlices imageTextFieldCellSlices(const Rect& frame, std::optional<IconSize> image);
// The zero rectangle without an image.
Rect imageTextFieldCellImageRect(const Rect& bounds, std::optional<IconSize> image);
// Without an image: baseTitleRect, the text cell's own.
Rect imageTextFieldCellTitleRect(const Rect& bounds, std::optional<IconSize> image, const Rect& baseTitleRect);
// The text cell's own width grown by the image's width and the gap.
IconSize imageTextFieldCellSize(IconSize baseCellSize, std::optional<IconSize> image);
// Where the icon is drawn.
Rect imageTextFieldCellDrawnImageRect(const Rect& frame, IconSize image, bool threeDIcons);
// Whether point hits the icon (a hit on the content area); otherwise the text's own hit test runs
// in the remainder.
bool imageTextFieldCellHitsIcon(const Rect& frame, std::optional<IconSize> image, Point point);
// The minimum line height of a row's text for a small system font of fontSize points.
double tableOfContentMinimumLineHeight(double fontSize);

}  // namespace tessivane
