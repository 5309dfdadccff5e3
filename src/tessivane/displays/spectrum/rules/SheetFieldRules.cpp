/*
 * Reads the text of sheet fields into values and combines them with the shown range or the run's
 * times. readField comes first and records whether a field is blank and whether it holds a number;
 * the range functions work from those flags. The two zooms refuse the whole entry over one
 * unreadable field, while the time range uses whatever value was read and clamps it.
 */
#include "tessivane/displays/spectrum/rules/SheetFieldRules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/NumberParsing.h"

namespace tessivane::SheetFieldRules {
namespace {

// The text with the user's decimal separator, where it is not ".", read as a point.
std::string withDecimalPoint(std::string_view text, std::string_view userDecimalSeparator) {
  std::string read(text);
  if (userDecimalSeparator.empty() || userDecimalSeparator == ".") return read;
  // Only the first separator is replaced, and none when a point is present: with a comma as
  // separator, "1,234.5" would otherwise become "1.234.5".
  if (const std::size_t at = read.find(userDecimalSeparator);
      at != std::string::npos && read.find('.') == std::string::npos)
    read.replace(at, userDecimalSeparator.size(), ".");
  return read;
}

// "abc" reads as 0 but its text is not empty, so it is neither blank nor a number.
bool typedWrongly(const FieldValue& field) { return !field.blank && !field.number; }

}  // namespace

FieldValue readField(std::string_view text, std::string_view userDecimalSeparator) {
  FieldValue field;
  const std::optional<ScannedDouble> scanned = scanDouble(withDecimalPoint(text, userDecimalSeparator));
  if (scanned && std::isfinite(scanned->value)) {
    const auto single = static_cast<float>(scanned->value);
    field.number = std::isfinite(single);
    field.value = field.number ? double(single) : scanned->value;
  }
  // The value alone cannot tell an empty field from a typed 0, so the text is checked too.
  field.blank = field.value == 0.0 && text.empty();
  return field;
}

TimeRange spectrumSheetTimeRange(const FieldValue& start, const FieldValue& end, double firstTime, double lastTime,
                                 double deltaTimeMin) {
  const double low = std::min(firstTime, lastTime);
  const double high = std::max(firstTime, lastTime);
  const double a = start.blank ? low : start.value;
  const double from = std::min(high, std::max(low, a));
  const double span = std::isfinite(deltaTimeMin) && deltaTimeMin > 0.0 ? defaultTimeSpanInDeltaTimes * deltaTimeMin : 0.0;
  // The default span starts from the clamped start. In a run from 0 to 60 with deltaTimeMin 0.5, a
  // blank start and end give 0 to 0.9; a start of 59.5 gives 60.4, which the next line cuts to 60.
  const double b = end.blank ? from + span : end.value;
  const double to = std::max(low, std::min(high, b));
  return TimeRange{std::min(from, to), std::max(from, to)};
}

std::optional<SpectrumZoom> spectrumZoom(const ZoomFields& fields, const Rect& shown) {
  if (typedWrongly(fields.fromX) || typedWrongly(fields.toX) || typedWrongly(fields.fromY) || typedWrongly(fields.toY))
    return std::nullopt;
  SpectrumZoom zoom;
  zoom.fromX = fields.fromX.blank ? shown.x : fields.fromX.value;
  zoom.toX = fields.toX.blank ? shown.x + shown.width : fields.toX.value;
  // A single y limit is dropped, leaving both optionals empty; fromY and toY are thus set together
  // or not at all.
  if (!fields.fromY.blank && !fields.toY.blank) {
    zoom.fromY = std::min(fields.fromY.value, fields.toY.value);
    zoom.toY = std::max(fields.fromY.value, fields.toY.value);
  }
  return zoom;
}

std::optional<Rect> mapZoom(const ZoomFields& fields, const Rect& shown) {
  if (typedWrongly(fields.fromX) || typedWrongly(fields.toX) || typedWrongly(fields.fromY) || typedWrongly(fields.toY))
    return std::nullopt;
  const double x1 = fields.fromX.blank ? shown.x : fields.fromX.value;
  const double x2 = fields.toX.blank ? shown.x + shown.width : fields.toX.value;
  const double y1 = fields.fromY.blank ? shown.y : fields.fromY.value;
  const double y2 = fields.toY.blank ? shown.y + shown.height : fields.toY.value;
  // Rect wants the lower corner and a size, so x typed as 5 to 2 becomes x = 2 with width 3.
  return Rect{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
}

}  // namespace tessivane::SheetFieldRules
