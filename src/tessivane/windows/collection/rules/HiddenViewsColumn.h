// HiddenViewsColumn - the column of thumbnails of the hidden views pane. Each hidden pane is shown
// as a square box, made at the thumbnail side and laid out at the column side: the first 20 points
// below the top, each next one 10 points further, all 25 points from the leading edge. The column
// is as high as its boxes need, never lower than the area that holds it. Widths are the pane's.
//
// The pane counts as shown while its width is above 0: it tells when it opens (its width leaves 0)
// and when it closes (its width reaches exactly 0), once each; resizing while open tells nothing.
#pragma once

#include <cstddef>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::HiddenViewsColumn {

inline constexpr double leadingMargin = 25.0;
inline constexpr double topMargin = 20.0;
inline constexpr double spacing = 10.0;
inline constexpr double emptyHeight = 40.0;
inline constexpr double minimumThumbnailSide = 10.0;

// The side of a new box: max(floor(width - 40), 10).
double thumbnailSide(double paneWidth);
// The side the column lays the boxes out at: max(0, trunc(width - 40)).
double layoutSide(double paneWidth);
// (S + 10) * count + 30, or 40 without boxes; the truncated containing height when that is greater.
double paneHeight(double paneWidth, std::size_t count, double containingHeight);
// The frame of the box at index (from 0) in the pane's coordinates, y down; its top is rounded.
Rect boxFrame(double paneWidth, std::size_t index);

enum class WidthChange { none, willShow, willClose };
WidthChange widthChange(double oldWidth, double newWidth);

}  // namespace tessivane::HiddenViewsColumn
