// SpectrumPaneLayout - where the layers of a spectrum pane sit: the y axis column at the left, the x
// axis band at the bottom, the title line at the top, the curve between them and the info layer
// reaching 20 points above the curve; the overlay controls at the right edge; when an axis is laid
// out anew; when a collapsed pane keeps its fitted range. Rectangles are in the pane's coordinates
// with y up, as the panes use them.
#pragma once

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::SpectrumPaneLayout {

// The largest label of an axis that has never been drawn: such an axis is drawn before it is measured.
inline constexpr Size undrawnAxisLabelSize{35.0, 14.0};
inline constexpr double titleTopMargin = 10.0;
inline constexpr double titleHeight = 12.0;
inline constexpr double titleGapLeft = 5.0;
inline constexpr double titleGapBelow = 15.0;
inline constexpr double curveRightMargin = 40.0;
inline constexpr double yAxisBottomMargin = 25.0;
inline constexpr double infoLayerHeadroom = 20.0;
// A curve narrower or lower than this is collapsed: it is not fitted to its data.
inline constexpr double smallestFittedCurveSide = 5.0;
inline constexpr double overlayPopUpHidingWidth = 100.0;

bool isUndrawnAxisLabelSize(Size largestLabel);
// 1.2 w + h + 22 for the largest label w x h; not rounded.
double yAxisWidth(Size largestLabel);
// 2.2 h + 14 for labels h high, rounded half away from zero.
double xAxisHeight(double labelHeight);

struct Frames {
  Rect yAxis;
  Rect xAxis;
  Rect titleLine;  // its origin; the line is as wide as its text
  Rect curve;      // also the frame of the selection layer
  Rect infoLayer;
  Rect frontLayer;
};
// The frames of a pane of the given size. A pane too small for the margins gets empty (zero or
// negative) sizes clamped to 0 rather than frames that overlap their neighbours.
Frames framesForPane(Size pane, double yAxisWidth, double xAxisHeight);

bool isCollapsed(const Rect& curve);

// The region of the x axis (below the curve, as wide as the curve) and of the y axis (left of the
// curve, as high as the curve) that clicks are tested against.
Rect xAxisRegion(const Rect& curve, const Rect& paneBounds, double xAxisHeight);
Rect yAxisRegion(const Rect& curve, const Rect& paneBounds, double yAxisWidth);

// How many labels fit along each axis now.
int xAxisLabelRoom(double curveWidth, double largestLabelWidth);
int yAxisLabelRoom(double curveHeight);
// An axis is laid out anew only when the room for labels moved past 1.5 or 0.8 times the number it
// was laid out for; between them only its transform follows.
bool axisNeedsLayout(int labelRoom, int laidOutLabels);

// The overlay chooser at the top right (100 x 18, 40 from the right edge) and the transparency
// slider at the bottom right (32 high, at least 50 wide, 30 from the right edge).
Rect overlayPopUpFrame(Size pane);
Rect overlaySliderFrame(Size pane, double preferredSliderWidth);
bool showsOverlayPopUp(const Rect& curve);
// The hover area of the overlay chooser: its frame grown by 10 % about its centre.
Rect overlayPopUpHoverArea(const Rect& popUpFrame);

}  // namespace tessivane::SpectrumPaneLayout
