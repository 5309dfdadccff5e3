// The fields of the shared sheets: reading numbers with either decimal separator, the blank rule,
// the spectrum sheet's time range and the two zoom sheets' ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tessivane/displays/spectrum/rules/SheetFieldRules.h"

namespace tessivane::SheetFieldRules {
namespace {

// Checks the rules that turn typed sheet fields into numbers and then into ranges. Text first
// becomes a FieldValue holding a value, a blank flag and a number flag, and the range functions
// are given these values, not the text. The time range puts defaults in place of blank fields and
// clamps to the run, while the two zooms refuse a field that is neither blank nor a number. The
// tests are tables of typed text against expected results, and the fields for the range tests are
// read with "." as the decimal separator.
FieldValue field(std::string_view text) { return readField(text, "."); }

TEST(SheetFieldRules, FieldsReadTheirLeadingNumberWithEitherSeparator) {
  struct Case {
    const char* text;
    const char* separator;
    double value;
    bool blank;
    bool number;
  };
  // The two flags are independent: "abc" is neither blank nor a number, so callers can tell a
  // default from a mistake. Where nothing usable is read the value is 0, but 1e308 keeps its value
  // with the number flag off.
  const Case cases[] = {
      {"", ".", 0.0, true, false},
      {"0", ".", 0.0, false, true},
      {"12.5", ".", 12.5, false, true},
      {"12,5", ",", 12.5, false, true},
      {"12.5", ",", 12.5, false, true},  // the C locale's point is always read
      {"12,5", ".", 12.0, false, true},  // leading number only
      {" 7e2 Da", ".", 700.0, false, true},
      {"-4", ".", -4.0, false, true},
      {"abc", ".", 0.0, false, false},
      {"NaN", ".", 0.0, false, false},
      {"inf", ".", 0.0, false, false},
      {"1e999", ".", 0.0, false, false},
      {"1e308", ".", 1e308, false, false},  // beyond single precision: kept, but no number
      {"0.1", ".", double(0.1F), false, true},
  };
  for (const Case& c : cases) {
    const FieldValue read = readField(c.text, c.separator);
    // The comparison is exact on purpose. The 0.1 row expects the value rounded through single
    // precision, about 0.1000000015, and a tolerance would hide that rounding.
    EXPECT_EQ(read.value, c.value) << c.text;
    EXPECT_EQ(read.blank, c.blank) << c.text;
    EXPECT_EQ(read.number, c.number) << c.text;
  }
}

TEST(SheetFieldRules, TheSpectrumSheetsTimeRangeDefaultsAndClampsToTheRun) {
  // A run whose MS1 spectra start from 10.0 to 60.0, 0.02 minutes apart at the least.
  struct Case {
    const char* start;
    const char* end;
    double from;
    double to;
  };
  // A blank start becomes the run's start. A blank end becomes the start plus 1.8 times the
  // spacing, here 1.8 x 0.02 = 0.036, so 30.0 gives 30.036. From 59.99 the sum would be 60.026,
  // which the run's end cuts to 60.0.
  const Case cases[] = {
      {"", "", 10.0, 10.036},
      {"5.0", "100.0", 10.0, 60.0},
      {"30.0", "", 30.0, 30.036},
      {"", "20", 10.0, 20.0},
      {"59.99", "", 59.99, 60.0},     // the default end is clamped too
      {"50", "20", 20.0, 50.0},       // typed backwards
      {"0", "0", 10.0, 10.0},         // a typed 0 is clamped like any value
      {"text", "", 10.0, 10.036},     // text counts as 0
      {"-5", "1e308", 10.0, 60.0},
      {"NaN", "NaN", 10.0, 10.0},
  };
  for (const Case& c : cases) {
    const TimeRange range = spectrumSheetTimeRange(field(c.start), field(c.end), 10.0, 60.0, 0.02);
    // The tolerance is needed because typed numbers pass through single precision: 59.99 comes
    // back off by about 0.000002.
    EXPECT_NEAR(range.from, c.from, 1e-5) << c.start << " to " << c.end;
    EXPECT_NEAR(range.to, c.to, 1e-5) << c.start << " to " << c.end;
  }
  // An unknown spacing must not leak into the result: the end falls back to the start, where a NaN
  // end would make this equality fail.
  const TimeRange noDelta = spectrumSheetTimeRange(field(""), field(""), 10.0, 60.0, std::nan(""));
  EXPECT_EQ(noDelta, (TimeRange{10.0, 10.0})) << "a run without its spacing sums one instant";
}

ZoomFields zoomFields(std::string_view x1, std::string_view x2, std::string_view y1, std::string_view y2) {
  return ZoomFields{field(x1), field(x2), field(y1), field(y2)};
}

TEST(SheetFieldRules, TheSpectrumZoomKeepsXAsTypedAndTakesYOnlyWhenBothAreGiven) {
  // The rectangle is x, y, width, height, so the shown x range is 400 to 600, and a blank x2 is
  // expected as 400 + 200 = 600.
  const Rect shown{400.0, 0.0, 200.0, 1000.0};
  struct Case {
    const char* x1;
    const char* x2;
    const char* y1;
    const char* y2;
    std::optional<SpectrumZoom> zoom;
  };
  // The axes follow different rules. X from 900 to 400 stays reversed, while Y typed as 500 and 10
  // is ordered to 10 and 500. One Y alone is dropped without refusing the zoom, but text in a
  // field refuses it whole, as does 1e308, which has a value yet is no number.
  const Case cases[] = {
      {"", "", "", "", SpectrumZoom{400.0, 600.0, {}, {}}},
      {"450", "", "", "", SpectrumZoom{450.0, 600.0, {}, {}}},
      {"900", "400", "", "", SpectrumZoom{900.0, 400.0, {}, {}}},
      {"", "", "10", "", SpectrumZoom{400.0, 600.0, {}, {}}},
      {"", "", "", "10", SpectrumZoom{400.0, 600.0, {}, {}}},
      {"", "", "500", "10", SpectrumZoom{400.0, 600.0, 10.0, 500.0}},
      {"0", "", "0", "50", SpectrumZoom{0.0, 600.0, 0.0, 50.0}},  // a typed 0 is not blank
      {"-5", "", "", "", SpectrumZoom{-5.0, 600.0, {}, {}}},
      {"abc", "", "", "", std::nullopt},
      {"", "", "1e308", "5", std::nullopt},
      {"", "NaN", "", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spectrumZoom(zoomFields(c.x1, c.x2, c.y1, c.y2), shown), c.zoom)
        << c.x1 << "|" << c.x2 << "|" << c.y1 << "|" << c.y2;
}

TEST(SheetFieldRules, TheMapZoomDefaultsEachBlankFieldAndOrdersBothRanges) {
  // Shown are x 400 to 600 and y 10 to 60, the last two members being width and height.
  const Rect shown{400.0, 10.0, 200.0, 50.0};
  struct Case {
    const char* x1;
    const char* x2;
    const char* y1;
    const char* y2;
    std::optional<Rect> zoom;
  };
  // Results are again origin and size, after ordering. With x2 450 and y1 40, x runs 400 to 450
  // and y 40 to 60, giving width 50 and height 20. Unlike in the spectrum zoom, a single Y field
  // counts, the other taking the shown edge.
  const Case cases[] = {
      {"", "", "", "", shown},
      {"900", "400", "", "", Rect{400.0, 10.0, 500.0, 50.0}},
      {"", "450", "40", "", Rect{400.0, 40.0, 50.0, 20.0}},
      {"", "", "30", "20", Rect{400.0, 20.0, 200.0, 10.0}},
      {"0", "", "", "", Rect{0.0, 10.0, 600.0, 50.0}},
      {"", "", "text", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mapZoom(zoomFields(c.x1, c.x2, c.y1, c.y2), shown), c.zoom)
        << c.x1 << "|" << c.x2 << "|" << c.y1 << "|" << c.y2;
}

}  // namespace
}  // namespace tessivane::SheetFieldRules
