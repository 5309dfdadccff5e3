// SpectrumSliderSetting - the range and value of the spectrum slider below a collection window's
// panes. At rest it stands at 0.5 between 0 and 1. Pressed over a spectrum pane it is set up for
// one of two gestures:
// - sliding: the centre of the displayed m/z range runs from startX + w/2 to endX - w/2 (w the
//   displayed width); a range of one point is widened by the x uncertainty at endX on both sides;
// - zooming: the slider runs from 10 x uncertainty (0 when the spectrum is narrower) to the
//   spectrum's width, opposite to the displayed width: further right shows a narrower range.
// Between gestures it follows the active pane, resting when the slidable range is at most two
// points of the drawing wide. Values are the centre and the width taken in single precision, as
// the slider holds them. Input that is not finite, a spectrum without width, or an uncertainty
// that is not a positive number where one is needed gives no setting.
#pragma once

#include <optional>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::SpectrumSliderSetting {

struct Setting {
  double minimum = 0.0;
  double maximum = 1.0;
  double value = 0.5;
  friend bool operator==(const Setting&, const Setting&) = default;
};

inline constexpr Setting resting{0.0, 1.0, 0.5};

// What the slider reads of a spectrum pane.
struct SpectrumExtent {
  Rect displayedDataBounds;  // x: lowest m/z shown, width: m/z span shown
  double startX = 0.0;       // the spectrum's m/z bounds
  double endX = 0.0;
  double xUncertaintyAtEndX = 0.0;
};

std::optional<Setting> forSliding(const SpectrumExtent& extent);
std::optional<Setting> forZooming(const SpectrumExtent& extent);
// The idle slider over a spectrum pane whose drawing is drawingWidth points wide.
Setting following(const SpectrumExtent& extent, double drawingWidth);

}  // namespace tessivane::SpectrumSliderSetting
