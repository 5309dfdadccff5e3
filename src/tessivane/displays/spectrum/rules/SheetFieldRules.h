// SheetFieldRules - what the shared chromatogram, spectrum and zoom sheets' fields mean: how a
// field's text reads as a number, and the time range and the zoom ranges the panes take from them.
//
// A field reads as the number at the start of its text, with "." or the user's decimal separator,
// narrowed to single precision as the sheets always have; text that starts with no number, and a
// number beyond the range of a double, read as 0 (one beyond single precision keeps its value but
// counts as no number). A field is blank when it reads 0 and its text is empty: a typed "0" is not
// blank.
#pragma once

#include <optional>
#include <string_view>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::SheetFieldRules {

struct FieldValue {
  double value = 0.0;
  bool blank = true;
  // Whether the text starts with a number that is finite in single precision.
  bool number = false;
};

FieldValue readField(std::string_view text, std::string_view userDecimalSeparator);

// The time range of the spectrum sheet over a run whose MS1 spectra start from firstTime to
// lastTime: a blank start is the first spectrum's time, a blank end the start plus 1.8 times
// deltaTimeMin; both are clamped to the run, and a range typed backwards is turned round.
struct TimeRange {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};
inline constexpr double defaultTimeSpanInDeltaTimes = 1.8;
TimeRange spectrumSheetTimeRange(const FieldValue& start, const FieldValue& end, double firstTime, double lastTime,
                                 double deltaTimeMin);

// The spectrum pane's zoom: blank x fields take the ends of the shown range and stay in the order
// typed; the y range only when neither y field is blank, lower first. nullopt when a field that is
// not blank holds no number: the shown range stays.
struct SpectrumZoom {
  double fromX = 0.0;
  double toX = 0.0;
  std::optional<double> fromY;
  std::optional<double> toY;
  friend bool operator==(const SpectrumZoom&, const SpectrumZoom&) = default;
};
struct ZoomFields {
  FieldValue fromX;
  FieldValue toX;
  FieldValue fromY;
  FieldValue toY;
};
std::optional<SpectrumZoom> spectrumZoom(const ZoomFields& fields, const Rect& shown);

// The map pane's zoom: each blank field takes its end of the shown range (x: m/z, y: time), and
// both ranges are ordered, so reversed entries are accepted. nullopt as for the spectrum pane.
std::optional<Rect> mapZoom(const ZoomFields& fields, const Rect& shown);

}  // namespace tessivane::SheetFieldRules
