// StainingControls - the arithmetic of a map's staining controls: the slider works on v = ln(1 + I)
// of an intensity I, its value stands for the intensity of full staining (with Option, for the
// intensity that stays white); the two fields hold the upper and lower intensity; the slider's value
// label follows the knob; the controls' frames in a map view (points, y up).
#pragma once

#include <optional>

#include "foundations/Interval.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct SliderLimits {
  double minimum = 0.0;
  double maximum = 0.0;
};

// ln(1 + intensityMin) to ln(1 + max(1, intensityMax)); a map without intensities counts as 0 to 1.
SliderLimits stainingSliderLimits(std::optional<double> intensityMin, std::optional<double> intensityMax);

// The intensity of full staining a map starts with: max(1, intensityMax)^0.8; an overlay's:
// (max(1, intensityMax) + 1)^0.8.
double startingFullStaining(std::optional<double> intensityMax);
double startingOverlayFullStaining(std::optional<double> intensityMax);

// The staining interval (lower bound, width) of a slider value: the slider's minimum to the value,
// or with Option the value to its maximum; the width at least 1.
Interval stainingIntervalOfSlider(double value, SliderLimits limits, bool option);

struct StainingFieldValues {
  double upper = 0.0;
  double lower = 0.0;
};

// Typed field values kept sound: the upper bound at most the map's maximum, the lower at least its
// minimum, the two ordered and at least 1 apart (the gap may lift the upper bound above the map's
// maximum). A field left not a number takes the map's bound.
StainingFieldValues clampedStainingFields(StainingFieldValues typed, double intensityMin, double intensityMax);

// The lower field shows its value in scientific notation above 9999, else in decimal notation.
bool lowerStainingFieldIsScientific(double lower);

// The slider is always taller than wide: a height below the width becomes width + 2.
double correctedSliderHeight(double width, double height);

// Where the value label of a vertical slider sits (slider coordinates, y up): above the knob, or
// below it with Option; none when it would leave the slider's bounds.
struct SliderLabelPlacement {
  Rect sliderBounds;
  double labelWidth = 30.0;
  double labelHeight = 12.0;
  double knobThickness = 0.0;
  double value = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  bool option = false;
};
std::optional<Rect> sliderValueLabelFrame(const SliderLabelPlacement& placement);

// The staining controls of a map view of the given size: the slider along the left edge, the upper
// field above and the lower below it; shown only in a view more than 60 points high.
struct MapViewControlFrames {
  Rect slider;
  Rect upperField;
  Rect lowerField;
  bool shown = false;
};
MapViewControlFrames mapViewControlFrames(double viewHeight);

// Whether the controls show again after a live resize ending at that height.
bool stainingControlsShowAfterLiveResize(double viewHeight);

// The data-to-view map of zoomToDataBounds: view = data x scale + offset, per axis; an axis of no
// data extent keeps the scale 1.
struct AxisMap {
  double scale = 1.0;
  double offset = 0.0;
};
struct DataToViewMap {
  AxisMap x;
  AxisMap y;
};
DataToViewMap dataToViewMap(const Rect& dataBounds, const Rect& viewBounds);

}  // namespace tessivane
