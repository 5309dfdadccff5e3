// TextRulerScale - the scale of the text pane's ruler, in centimetres of the screen (96 pixels to
// the inch): a tick every quarter centimetre, longer at the half, numbered at every centimetre; and
// where a dragged indent marker leaves the indent.
#pragma once

#include <optional>
#include <vector>

namespace tessivane {

constexpr double pixelsPerCentimetre = 96.0 / 2.54;

struct RulerTick {
  enum class Kind { centimetre, half, quarter };
  double x = 0.0;  // ruler pixels
  Kind kind = Kind::quarter;
  std::optional<int> number;  // centimetres from the origin, on centimetre ticks
  friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

// The ticks from the origin (the text's left edge, in ruler pixels; may lie left of the ruler when
// the text is scrolled) to the ruler's width; none left of 0.
std::vector<RulerTick> rulerTicks(double origin, double width);

// The indent, in pixels from the origin, of a marker dropped at x: snapped to the nearest quarter
// centimetre, and kept between 0 and the widest indent (the text's width); a marker dropped
// outside keeps the nearest end.
double indentAtRulerX(double x, double origin, double widestIndent);

}  // namespace tessivane
