// SpectrumPaneLayout - where the layers of a spectrum pane sit.
#include "tessivane/displays/spectrum/rules/SpectrumPaneLayout.h"

#include <algorithm>
#include <cmath>

namespace tessivane::SpectrumPaneLayout {
namespace {

constexpr double overlayPopUpWidth = 100.0;
constexpr double overlayPopUpHeight = 18.0;
constexpr double overlayPopUpRightMargin = 40.0;
constexpr double overlaySliderMinimumWidth = 50.0;
constexpr double overlaySliderHeight = 32.0;
constexpr double overlaySliderRightMargin = 30.0;
constexpr double xAxisLabelSpacing = 25.0;
constexpr double yAxisLabelPitch = 40.0;

double nonNegative(double value) { return std::isnan(value) ? 0.0 : std::max(0.0, value); }

// Counts whole labels. Room that is not finite, as from a division by zero, gives 0, and the cap
// at 32767 is applied before the cast because converting a double beyond the range of int is
// undefined.
int wholeLabelCount(double room) {
  if (!std::isfinite(room) || room <= 0.0) return 0;
  return static_cast<int>(std::min(std::floor(room), 32767.0));
}

}  // namespace

bool isUndrawnAxisLabelSize(Size largestLabel) { return largestLabel == undrawnAxisLabelSize; }

// The undrawn size of 35 x 14 gives 42 + 7 + 14 + 12 + 3 = 78.
double yAxisWidth(Size largestLabel) { return 1.2 * largestLabel.width + 7.0 + largestLabel.height + 12.0 + 3.0; }

// Labels 14 high give 16.8 + 7 + 14 + 4 + 3 = 44.8, rounded to 45.
double xAxisHeight(double labelHeight) { return std::round(1.2 * labelHeight + 7.0 + labelHeight + 4.0 + 3.0); }

Frames framesForPane(Size pane, double yAxisWidth, double xAxisHeight) {
  const double width = nonNegative(pane.width);
  const double height = nonNegative(pane.height);
  Frames frames;
  frames.yAxis = {0.0, yAxisBottomMargin, yAxisWidth, nonNegative(height - yAxisBottomMargin)};
  frames.xAxis = {0.0, 0.0, width, xAxisHeight};
  // The vertical layout is worked out from the top down. A 600 x 400 pane with a y axis 78 wide
  // and an x axis 45 high has its title at 378 and its curve top at 363, so the curve is 482 x 318
  // at (78, 45).
  const double titleY = height - titleTopMargin - titleHeight;
  frames.titleLine = {yAxisWidth + titleGapLeft, titleY, 0.0, titleHeight};
  const double curveTop = titleY - titleGapBelow;
  frames.curve = {yAxisWidth, xAxisHeight, nonNegative(width - yAxisWidth - curveRightMargin),
                  nonNegative(curveTop - xAxisHeight)};
  // Copied only once the curve is final; the headroom is added after clamping, so an empty curve
  // still has an info layer 20 high.
  frames.infoLayer = frames.curve;
  frames.infoLayer.height += infoLayerHeadroom;
  frames.frontLayer = {0.0, 0.0, width, height};
  return frames;
}

bool isCollapsed(const Rect& curve) {
  // Written as a negated "large enough" so that a side that is not a number also counts as
  // collapsed.
  return !(curve.width >= smallestFittedCurveSide && curve.height >= smallestFittedCurveSide);
}

Rect xAxisRegion(const Rect& curve, const Rect& paneBounds, double xAxisHeight) {
  return {curve.x, paneBounds.y, curve.width, xAxisHeight};
}

Rect yAxisRegion(const Rect& curve, const Rect& paneBounds, double yAxisWidth) {
  return {paneBounds.x, curve.y, yAxisWidth, curve.height};
}

int xAxisLabelRoom(double curveWidth, double largestLabelWidth) {
  // The spacing is added to each label's width: a curve 482 wide with labels 35 wide holds 482 /
  // 60, so 8 labels.
  return wholeLabelCount(curveWidth / (largestLabelWidth + xAxisLabelSpacing));
}

int yAxisLabelRoom(double curveHeight) { return wholeLabelCount(curveHeight / yAxisLabelPitch); }

bool axisNeedsLayout(int labelRoom, int laidOutLabels) {
  // An axis laid out for 10 labels is redone above 15 or below 8, while exactly 15 or 8 keeps it.
  // After a layout for 0 labels, any positive room asks for a new one.
  return labelRoom > 1.5 * laidOutLabels || labelRoom < 0.8 * laidOutLabels;
}

Rect overlayPopUpFrame(Size pane) {
  return {pane.width - overlayPopUpRightMargin - overlayPopUpWidth, pane.height - overlayPopUpHeight,
          overlayPopUpWidth, overlayPopUpHeight};
}

Rect overlaySliderFrame(Size pane, double preferredSliderWidth) {
  // A preferred width that is negative or not a number becomes 0 first and so ends at the minimum
  // of 50.
  const double width = std::max(overlaySliderMinimumWidth, nonNegative(preferredSliderWidth));
  return {pane.width - overlaySliderRightMargin - width, 0.0, width, overlaySliderHeight};
}

bool showsOverlayPopUp(const Rect& curve) { return curve.width > overlayPopUpHidingWidth; }

Rect overlayPopUpHoverArea(const Rect& popUpFrame) {
  // Moving the origin by 5 % and growing the size by 10 % keeps the centre: 100 x 18 at (460, 382)
  // becomes 110 x 19.8 at (455, 381.1).
  return {popUpFrame.x - 0.05 * popUpFrame.width, popUpFrame.y - 0.05 * popUpFrame.height, 1.1 * popUpFrame.width,
          1.1 * popUpFrame.height};
}

}  // namespace tessivane::SpectrumPaneLayout
