// Tests of the chromatogram pane's trace rules: the reconstruction's time range, sorted windows and
// their description, the sheet's m/z range with bad field texts and the link bands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tessivane/displays/chromatogram/rules/ChromatogramTraceRules.h"
#include "tessivane/displays/spectrum/rules/ShownSpectrumRules.h"

namespace tessivane::testing {
namespace {

// Feeds tables of cases to free functions that turn times, m/z values and field texts into ranges,
// point lists and rectangles, and compares the results with numbers worked out by hand. No pane or
// run is built: where panelMzRange has to ask for a peak's extension, a lambda in the test
// answers. The tests share nothing but this NaN constant, so their order does not matter. It
// appears in the tables wherever a time may be no number, and the functions must then fall back
// instead of passing NaN on into a range.
constexpr double notANumberTime = std::numeric_limits<double>::quiet_NaN();

TEST(ChromatogramTraceRules, TheTimeRangeAroundAPointOrOverTheRun) {
  const Interval run{0.0, 60.0};
  struct Case {
    std::optional<double> timePoint;
    double width;
    bool widen;
    Interval expected;
  };
  // With a time point t and a positive width w the range starts at max(0, t - w/2) and keeps the
  // length w: t = 2 gives -0.5, raised to 0, and t = 30 gives 27.5. A width that is zero, negative
  // or NaN selects the run itself whatever widen says. The margin of 0.5 appears when there is no
  // usable time point and widen is set.
  const std::vector<Case> cases{
      {2.0, 5.0, true, {0.0, 5.0}},  // the start clamped to 0, the length kept
      {2.5, 5.0, true, {0.0, 5.0}},  // w/2 == t starts at t - w/2 = 0
      {30.0, 5.0, true, {27.5, 5.0}},
      {58.0, 5.0, false, {55.5, 5.0}},  // may reach past the run's end
      {30.0, 0.0, true, {0.0, 60.0}},   // width 0: the whole run without the margin
      {30.0, -2.0, true, {0.0, 60.0}},
      {30.0, notANumberTime, true, {0.0, 60.0}},
      {std::nullopt, 5.0, true, {0.0, 60.5}},
      {std::nullopt, 5.0, false, {0.0, 60.0}},
      {notANumberTime, 5.0, true, {0.0, 60.5}},  // a time point that is no number centres nothing
  };
  for (const Case& c : cases) {
    const Interval range = reconstructionTimeRange(c.timePoint, c.width, run, c.widen);
    // Exact equality works because the expected numbers are multiples of 0.5, which a double holds
    // exactly. A missing time point is printed as -1.
    EXPECT_EQ(range, c.expected) << "time " << c.timePoint.value_or(-1.0) << " width " << c.width << " gives "
                                 << range.location << " + " << range.length;
  }
}

TEST(ChromatogramTraceRules, WindowsAreSortedByStartAndDescribedInThatOrder) {
  // The two windows starting at 400 go in with length 1 before length 2 and must come out that
  // way, so the sort has to be stable.
  const std::vector<Interval> sorted = sortedMzWindows({{550.0, 1.0}, {400.0, 1.0}, {400.0, 2.0}});
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0], (Interval{400.0, 1.0}));
  EXPECT_EQ(sorted[1], (Interval{400.0, 2.0})) << "equal starts keep their order";
  EXPECT_EQ(sorted[2], (Interval{550.0, 1.0}));

  const std::vector<Interval> two = sortedMzWindows({{550.0, 1.0}, {400.0, 1.0}});
  EXPECT_EQ(selectionInfoOfWindows(two), "400.50\u00b10.50; 550.50\u00b10.50");
  EXPECT_EQ(selectionInfoOfWindows(std::vector<Interval>{{700.123, 0.0}}), "700.12\u00b10.00") << "zero width";
  EXPECT_EQ(selectionInfoOfWindows({}), "");
  EXPECT_TRUE(sortedMzWindows({}).empty());
}

TEST(ChromatogramTraceRules, TheSheetsRangeFromItsFields) {
  const double g = 300.0;
  const std::optional<Interval> noExtension;
  struct Case {
    PanelFields fields;
    std::optional<Interval> extension;
    MzRange expected;
    const char* what;
  };
  // The lower bound is raised to g, and an upper bound not above it is replaced by lower + 0.1.
  // For 100 and 200 the lower becomes 300, 200 is then too small, and the result is 300 to 300.1.
  // An extension starting above 0 replaces both bounds.
  const std::vector<Case> cases{
      {{"", "", ""}, noExtension, {300.0, 300.1}, "empty fields: g to g + 0.1"},
      {{"500", "450", ""}, noExtension, {500.0, 500.1}, "upper below lower"},
      {{"500", "500", ""}, noExtension, {500.0, 500.1}, "equal bounds"},
      {{"500", "501.5", ""}, noExtension, {500.0, 501.5}, "a plain range"},
      {{"100", "200", ""}, noExtension, {300.0, 300.1}, "both below the grid"},
      {{"0", "", ""}, noExtension, {300.0, 300.1}, "a written 0 is raised to the grid"},
      {{"abc", "nan", ""}, noExtension, {300.0, 300.1}, "text and NaN read as 0"},
      {{"500", "inf", ""}, noExtension, {500.0, 500.1}, "an infinity reads as 0"},
      {{"500", "600", "650"}, Interval{649.9, 0.3}, {649.9, 650.2}, "a peak's extension wins"},
      {{"500", "600", "650"}, Interval{0.0, 0.3}, {500.0, 600.0}, "an extension starting at 0 is none"},
      {{"500", "600", "650"}, noExtension, {500.0, 600.0}, "no extension for the peak"},
  };
  for (const Case& c : cases) {
    const MzRange range = panelMzRange(c.fields, g, [&c](double) { return c.extension; });
    EXPECT_NEAR(range.lower, c.expected.lower, 1e-9) << c.what;
    EXPECT_NEAR(range.upper, c.expected.upper, 1e-9) << c.what;
  }
  // Counts the calls to show that the third field is judged before the extension is looked up: -5
  // is not positive and "peak" is no number, so neither reaches the lambda.
  int asked = 0;
  const auto counting = [&asked](double) {
    ++asked;
    return std::optional<Interval>{};
  };
  panelMzRange(PanelFields{"", "", "-5"}, g, counting);
  panelMzRange(PanelFields{"", "", "peak"}, g, counting);
  EXPECT_EQ(asked, 0) << "the model is asked only for a positive peak";
}

TEST(ChromatogramTraceRules, TheEmptyPanelTraceIsTheRecognisedPlaceholder) {
  struct Case {
    std::optional<double> first;
    std::optional<double> last;
    double start;
    double end;
  };
  // A span needs two usable times. Equal times are stretched to a length of 1, and a missing or
  // NaN time gives 0 to 1 even if the other one is known, as with NaN and 3.
  const std::vector<Case> cases{
      {1.0, 61.0, 1.0, 61.0},
      {5.0, 5.0, 5.0, 6.0},                    // a single instant
      {std::nullopt, std::nullopt, 0.0, 1.0},  // a run without spectra
      {notANumberTime, 3.0, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    const std::vector<XYPoint> points = emptyPanelTracePoints(c.first, c.last);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points.front().x, c.start);
    EXPECT_DOUBLE_EQ(points.back().x, c.end);
    // The second point lies one hundredth of the span after the first, so 1 to 61 puts it at 1.6.
    // The function that makes the points and the one that recognises them come from different
    // headers and must agree on this shape.
    EXPECT_NEAR(points[1].x - points[0].x, 0.01 * (c.end - c.start), 1e-12);
    EXPECT_TRUE(isPlaceholderSpectrum(points)) << c.start << "-" << c.end;
  }
  std::vector<XYPoint> measured = emptyPanelTracePoints(1.0, 61.0);
  measured[1].y = 5.0;
  EXPECT_FALSE(isPlaceholderSpectrum(measured)) << "a trace with points of its own is no placeholder";
}

TEST(ChromatogramTraceRules, BandsAreAtLeastThreePointsWideAndSpanTheIntensities) {
  const Rect shown{0.0, 20.0, 60.0, 1000.0};
  struct Case {
    double start;
    double end;
    Rect expected;
  };
  const double m = 0.2;
  // The band's width is the larger of end - start and m, laid around the middle of the two times:
  // 10 to 10.1 has its middle at 10.05, so a band 0.2 wide starts at 9.95. The vertical extent is
  // copied from shown.
  const std::vector<Case> cases{
      {10.0, 12.0, {10.0, 20.0, 2.0, 1000.0}}, {10.0, 10.0, {9.9, 20.0, m, 1000.0}},  // a single instant: centred
      {10.0, 10.1, {9.95, 20.0, m, 1000.0}},  // narrower than m: centred on the middle
      {10.0, 9.0, {9.9, 20.0, m, 1000.0}},    // an end below the start is raised
      {0.0, 0.0, {-0.1, 20.0, m, 1000.0}},    // the precursor pane without selection
  };
  for (const Case& c : cases) {
    const Rect band = timeBandRect(c.start, c.end, shown, m);
    EXPECT_NEAR(band.x, c.expected.x, 1e-12) << c.start << "-" << c.end;
    EXPECT_NEAR(band.width, c.expected.width, 1e-12) << c.start << "-" << c.end;
    EXPECT_EQ(band.y, c.expected.y);
    EXPECT_EQ(band.height, c.expected.height);
  }
  // An m/z window of negative width keeps its width in the test and is centred on its middle.
  const Rect negative = linkBandRect(500.0, -1.0, shown, m);
  EXPECT_NEAR(negative.x, 499.5 - 0.1, 1e-12);
  EXPECT_NEAR(negative.width, m, 1e-12);
}

}  // namespace
}  // namespace tessivane::testing
