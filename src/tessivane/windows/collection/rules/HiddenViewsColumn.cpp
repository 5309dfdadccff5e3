/*
 * Sizes and stacks square boxes from a pane's width, and tells when a width change shows or closes
 * the pane. paneHeight and boxFrame both build on layoutSide, so a change to that side moves the
 * boxes and the needed height together. No state is kept.
 */
#include "tessivane/windows/collection/rules/HiddenViewsColumn.h"

#include <algorithm>
#include <cmath>

namespace tessivane::HiddenViewsColumn {

namespace {
constexpr double horizontalInsets = 40.0;
// Above the first box and below the last, beyond the spacing each box brings.
constexpr double outerMargins = 30.0;
}  // namespace

double thumbnailSide(double paneWidth) {
  const double side = std::floor(paneWidth - horizontalInsets);
  // NaN is tested first because std::max would return it as its first argument.
  return std::isnan(side) ? minimumThumbnailSide : std::max(side, minimumThumbnailSide);
}

double layoutSide(double paneWidth) {
  // Unlike thumbnailSide this can reach zero: a pane 30 wide gives -10, raised to 0.
  const double side = std::trunc(paneWidth - horizontalInsets);
  return std::isnan(side) ? 0.0 : std::max(0.0, side);
}

double paneHeight(double paneWidth, std::size_t count, double containingHeight) {
  const double needed = count > 0 ? (layoutSide(paneWidth) + spacing) * static_cast<double>(count) + outerMargins : emptyHeight;
  return containingHeight > needed ? std::trunc(containingHeight) : needed;
}

Rect boxFrame(double paneWidth, std::size_t index) {
  const double side = layoutSide(paneWidth);
  const double top = std::round((side + spacing) * static_cast<double>(index) + topMargin);
  return Rect{leadingMargin, top, side, side};
}

// Only steps from or to exactly zero count; 50 to 80 gives none.
WidthChange widthChange(double oldWidth, double newWidth) {
  if (oldWidth == 0.0 && newWidth > 0.0) return WidthChange::willShow;
  if (newWidth == 0.0 && oldWidth > 0.0) return WidthChange::willClose;
  return WidthChange::none;
}

}  // namespace tessivane::HiddenViewsColumn
