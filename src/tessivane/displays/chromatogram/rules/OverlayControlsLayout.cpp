/*
 * Derives the rectangles of a map's overlay controls from the view's size alone. All frames are
 * measured from the right edge, so they follow the view's width; the two intensity fields are
 * built from the staining slider's rectangle and move with it. overlayControlFrames does not test
 * for room itself, which is the question overlayControlsFit answers.
 */
#include "tessivane/displays/chromatogram/rules/OverlayControlsLayout.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

constexpr double overlayStainingSliderWidth = 32.0;
constexpr double overlayStainingSliderRightMargin = 6.0;
constexpr double overlayStainingSliderVerticalMargin = 14.0;
constexpr double overlaySmallestStainingSliderHeight = 33.0;
constexpr double overlayFieldWidth = 36.0;
constexpr double overlayFieldHeight = 12.0;
constexpr double overlayTransparencySliderWidth = 50.0;
constexpr double overlayTransparencySliderHeight = 32.0;
constexpr double overlayTransparencySliderRightMargin = 30.0;
constexpr double overlayMenuButtonWidth = 160.0;
constexpr double overlayMenuButtonHeight = 18.0;
constexpr double overlayMenuButtonRightMargin = 40.0;
constexpr double overlayWidestViewWithoutControls = 230.0;
constexpr double overlayStripWidthFactor = 5.0;

}  // namespace

OverlayControlFrames overlayControlFrames(double viewWidth, double viewHeight) {
  // Below a view height of 61 the smallest height wins over the top margin: at 40 the slider runs
  // from 14 to 47, past the view's top.
  const double sliderHeight = std::max(overlaySmallestStainingSliderHeight, viewHeight - 2.0 * overlayStainingSliderVerticalMargin);
  const Rect slider{viewWidth - overlayStainingSliderRightMargin - overlayStainingSliderWidth, overlayStainingSliderVerticalMargin,
                    overlayStainingSliderWidth, sliderHeight};
  // Centres the fields on the slider. They are 4 points wider, so they start 2 points left of it:
  // at a view width of 300, slider.x is 262 and fieldX is 260.
  const double fieldX = slider.x + 0.5 * (slider.width - overlayFieldWidth);
  return OverlayControlFrames{
      .stainingSlider = slider,
      .upperField = Rect{fieldX, slider.maxY(), overlayFieldWidth, overlayFieldHeight},
      .lowerField = Rect{fieldX, slider.y - overlayFieldHeight, overlayFieldWidth, overlayFieldHeight},
      .transparencySlider = Rect{viewWidth - overlayTransparencySliderRightMargin - overlayTransparencySliderWidth, 0.0,
                                 overlayTransparencySliderWidth, overlayTransparencySliderHeight},
      .menuButton = Rect{viewWidth - overlayMenuButtonRightMargin - overlayMenuButtonWidth, viewHeight - overlayMenuButtonHeight,
                         overlayMenuButtonWidth, overlayMenuButtonHeight},
  };
}

// The menu button reaches furthest left, 200 points from the right edge, so above this limit more
// than 30 points remain beside it.
bool overlayControlsFit(double viewWidth) { return viewWidth > overlayWidestViewWithoutControls; }

Rect overlayControlStrip(double viewWidth, double viewHeight, double stainingSliderWidthOfMap) {
  const double width = std::ceil(overlayStripWidthFactor * stainingSliderWidthOfMap);
  return Rect{viewWidth - width, 0.0, width, viewHeight};
}

}  // namespace tessivane
