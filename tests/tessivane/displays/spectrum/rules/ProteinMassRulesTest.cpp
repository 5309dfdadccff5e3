// Tests of the protein mass rules: the charge series search with its report and panel placement, the
// mass axis of a protein spectrum, and the legend of projected masses.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/spectrum/rules/ProteinChargeSeries.h"
#include "tessivane/displays/spectrum/rules/ProteinMassMarks.h"
#include "tessivane/displays/spectrum/rules/ProteinSpectrumAxis.h"

namespace tessivane::testing {
namespace {

namespace Series = ProteinChargeSeries;
namespace Axis = ProteinSpectrumAxis;

// Mass that the proton of one charge adds to the m/z of an ion, in the same unit as the masses
// here.
constexpr double proton = 1.007276466812;

// Builds the peak at which a protein of the given mass appears at a charge: 20 000 Da stands at
// 2001.01 with charge 10 and at 1819.19 with charge 11. The search has to undo this step.
XYPoint ion(double mass, int charge, double intensity = 100.0) { return {mass / charge + proton, intensity}; }

// The x value formatter as the application makes it with 2 label digits.
NumberFormatter xFormatter() {
  // The expected strings depend on these settings: with one to two fraction digits and a space
  // between groups of three, 500 becomes "500.0" and 1819.189 becomes "1 819.19".
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(2);
  formatter.setMinimumFractionDigits(1);
  return formatter;
}

// Makes a peak width that is the same at every m/z. The value is captured by copy, as the returned
// function outlives this call.
Series::PeakWidth width(double value) {
  return [value](double) { return value; };
}

// Keeps the order in which the series were found, so comparing the masses also checks which series
// came first.
std::vector<float> massesOf(const Series::Search& found) {
  std::vector<float> masses;
  for (const Series::Series& series : found.series) masses.push_back(series.mass);
  return masses;
}

// Two ions suggest a mass when neighbouring charges fit both, and further ions join if they fit
// within a tolerance that grows with the peak width. Ions of a found series are taken out before
// the next pass; what no series takes is returned as unassigned.
TEST(ProteinChargeSeries, SeriesAreFoundPassByPassAndTheRestIsUnassigned) {
  struct Case {
    const char* what;
    std::vector<XYPoint> ions;
    double peakWidth;
    std::vector<float> masses;
    std::size_t unassigned;
  };
  // The ion at 1500 would need charge (20 000 / 1498.99) = 13.3, rounded to 13, whose m/z is
  // 1539.5, so it's far off at a width of 0.1. With two proteins, the pair for 15 000 Da lies 62.5
  // apart and the pair for 20 000 Da 181.8, which puts 15 000 first.
  const Case cases[] = {
      {"adjacent charges of 20 000 Da", {ion(20'000.0, 11), ion(20'000.0, 10)}, 0.1, {20'000.0F}, 0},
      {"a third ion outside the tolerance", {{1500.0, 50.0}, ion(20'000.0, 11), ion(20'000.0, 10)}, 0.1, {20'000.0F}, 1},
      {"wider peaks take it in", {{1500.0, 50.0}, ion(20'000.0, 11), ion(20'000.0, 10)}, 1.0, {}, 0},
      {"a width of 0 counts as 0.1", {{1500.0, 50.0}, ion(20'000.0, 11), ion(20'000.0, 10)}, 0.0, {20'000.0F}, 1},
      {"two proteins, the closer pair first",
       {ion(15'000.0, 16), ion(15'000.0, 15), ion(20'000.0, 11), ion(20'000.0, 10)}, 0.1, {15'000.0F, 20'000.0F}, 0},
      {"no series: the search stops at once", {{500.0, 1.0}, {700.0, 1.0}}, 0.1, {}, 2},
      {"one ion finds nothing", {ion(20'000.0, 10)}, 0.1, {}, 1},
      {"ions at the proton mass have no charge", {{proton, 1.0}, {proton + 1e-9, 1.0}}, 0.1, {}, 2},
  };
  for (const Case& c : cases) {
    const Series::Search found = Series::search(c.ions, width(c.peakWidth));
    // The width of 1.0 picks out the one case whose mass is no round number. Its masses column is
    // left empty and not compared, so another case with this width would be checked by this branch
    // too.
    if (c.peakWidth == 1.0) {
      // The ion at 1500 joins at charge 13 and moves the mean away from 20 000.
      ASSERT_EQ(found.series.size(), 1u) << c.what;
      EXPECT_EQ(found.series.front().ions.size(), 3u) << c.what;
      // Charge 13 at 1500 implies 13 x 1498.99 = 19 486.9 Da, which draws the mean of the three
      // down to about 19 829, some 171 below 20 000.
      EXPECT_GT(std::abs(found.series.front().mass - 20'000.0F), 50.0F) << c.what;
    } else {
      EXPECT_EQ(massesOf(found), c.masses) << c.what;
    }
    EXPECT_EQ(found.unassigned.size(), c.unassigned) << c.what;
  }
}

TEST(ProteinChargeSeries, TheMassIsTheMeanOfTheImpliedMassesWithTheirDeviation) {
  // Charges 10 to 12 of 20 000 Da, the middle one 1 Da heavy: the mean moves by a third.
  const std::vector<XYPoint> ions{ion(20'000.0, 12), ion(20'001.0, 11), ion(20'000.0, 10)};
  const Series::Search found = Series::search(ions, width(0.1));
  // Stops the test if no series was found, since front() on an empty vector is undefined.
  ASSERT_EQ(found.series.size(), 1u);
  // A float near 20 000 moves in steps of about 0.002, so the tolerance of 0.01 leaves room for a
  // few of them.
  EXPECT_NEAR(found.series.front().mass, 20'000.0F + 1.0F / 3.0F, 0.01F);
  // The squared deviations sum to 1/9 + 4/9 + 1/9 = 2/3. Dividing by n - 1 = 2 gives 1/3, the
  // sample deviation of 0.577; dividing by n would give 0.471 and fail.
  EXPECT_NEAR(found.series.front().standardDeviation, std::sqrt(1.0F / 3.0F), 0.01F);
  EXPECT_EQ(found.series.front().ions.size(), 3u);
}

// Ions come back in ascending m/z. Of two at the same m/z the one given first stays, so 900 keeps
// intensity 1.0 and not 3.0.
TEST(ProteinChargeSeries, DistinctIonsAndCharges) {
  const std::vector<XYPoint> sorted = Series::distinctIons({{900.0, 1.0}, {800.0, 2.0}, {900.0, 3.0}, {850.0, 4.0}});
  EXPECT_EQ(sorted, (std::vector<XYPoint>{{800.0, 2.0}, {850.0, 4.0}, {900.0, 1.0}}));
  struct Case {
    double mass, mz, charge;
  };
  // The charge is mass / (mz - proton), rounded, and is returned as a double. 0 means that there
  // is none: at the proton mass the divisor is 0, below it negative, and a negative or undefined
  // mass has no charge either.
  const Case cases[] = {{15.0, 2.0 + proton, 8.0},  // 7.5 rounds away from zero
                        {20'000.0, 20'000.0 / 11 + proton, 11.0},
                        {20'000.0, proton, 0.0},
                        {20'000.0, proton - 1.0, 0.0},
                        {-100.0, 100.0, 0.0},
                        {std::nan(""), 100.0, 0.0}};
  for (const Case& c : cases) EXPECT_EQ(Series::chargeOf(c.mass, c.mz), c.charge) << c.mass << " at " << c.mz;
}

// The report is a list of styled runs: the title, then for each series a heading, a run per ion
// and a closing break, then the unassigned ions. Lines are separated by a carriage return, so a
// run brings its own line breaks.
TEST(ProteinChargeSeries, TheReportListsEachSeriesAndTheUnassignedIons) {
  const Series::Search found =
      Series::search({{1500.0, 50.0}, ion(20'000.0, 11), ion(20'000.0, 10)}, width(0.1));
  const std::vector<Series::ReportRun> runs = Series::reportRuns(found, xFormatter());
  std::vector<Series::ReportTextStyle> styles;
  for (const Series::ReportRun& run : runs) styles.push_back(run.style);
  using enum Series::ReportTextStyle;
  EXPECT_EQ(styles, (std::vector<Series::ReportTextStyle>{title, text, table, table, table, text, table}));
  EXPECT_EQ(runs.front().text, "Protein Mass Calculation\r");
  // rfind with position 0 tests for a prefix. The digits after it, like the mass difference in the
  // next check, come from float rounding and are left open.
  EXPECT_EQ(runs[1].text.rfind("Protein Mass: 20 000.0 Da , Standard Deviation: ", 0), 0u) << runs[1].text;
  // The ions of a series are listed by ascending m/z, so charge 11 at 1819.19 comes before charge
  // 10.
  EXPECT_EQ(runs[2].text.rfind("\r\tm/z: \t1 819.19\tcharge state: 11\t\u2206m: \t", 0), 0u) << runs[2].text;
  EXPECT_NE(runs[3].text.find("\tcharge state: 10\t"), std::string::npos);
  EXPECT_EQ(runs[4].text, "\r\r");
  EXPECT_EQ(runs[5].text, "Unassigned ions: ");
  EXPECT_EQ(runs[6].text, "\r\tm/z: \t1 500.0");

  // Without a series one sentence takes the place of the series part, and both ions are listed as
  // unassigned.
  const std::string none = Series::reportText(Series::reportRuns(Series::search({{500.0, 1.0}, {700.0, 1.0}}, width(0.1)), xFormatter()));
  EXPECT_EQ(none, "Protein Mass Calculation\rNo consistent protein mass could be calculated.\rUnassigned ions: \r\tm/z: \t500.0\r\tm/z: \t700.0");
}

// The panel is the text plus 25 in width and 34 in height, centred on the window in both
// directions where it fits.
TEST(ProteinChargeSeries, ThePanelIsCentredOnTheWindowAndKeptOnTheScreen) {
  struct Case {
    const char* what;
    double textWidth, textHeight;
    Series::PanelFrame window;
    Series::PanelFrame expected;
  };
  // The window's centre is (500, 400), so a 325 x 234 panel starts at 500 - 162.5 = 337.5 and 400
  // - 117 = 283. The tall one is cut to 1080 - 2 x 10 = 1060 and starts at 10. Centred on the
  // third window it would reach 2062.5, beyond 1920, so x falls back to the screen's centre, (1920
  // - 325) / 2 = 797.5, while y stays with the window.
  const Case cases[] = {
      {"centred", 300.0, 200.0, {100.0, 100.0, 800.0, 600.0}, {337.5, 283.0, 325.0, 234.0}},
      {"taller than the screen", 300.0, 2000.0, {100.0, 100.0, 800.0, 600.0}, {337.5, 10.0, 325.0, 1060.0}},
      {"overhanging on the right", 300.0, 200.0, {1700.0, 100.0, 400.0, 600.0}, {797.5, 283.0, 325.0, 234.0}},
      {"no window", 300.0, 200.0, {}, {797.5, 423.0, 325.0, 234.0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Series::reportPanelFrame(c.textWidth, c.textHeight, c.window, 1920.0, 1080.0), c.expected) << c.what;
}

// The inputs name the masses first and the m/z range second, whereas the resulting axis holds the
// m/z range first. Both pairs are put in ascending order.
TEST(ProteinSpectrumAxis, TheAxisStartsWhereMassesCanShowAndIsAtLeastOneDaltonWide) {
  struct Case {
    const char* what;
    double mass1, mass2, x1, x2, startX;
    std::optional<Axis::Axis> expected;
  };
  // With the range starting at 800, a singly charged ion there has a mass of 800 - proton, and a
  // lighter protein can't appear in it, so a typed 5 is raised to that. Raising the start to 300
  // would leave the range 100 to 100.2 behind it, so the end becomes 301.
  const Case cases[] = {
      {"as typed", 10'000.0, 30'000.0, 800.0, 1200.0, 300.0, Axis::Axis{800.0, 1200.0, 10'000.0, 30'000.0}},
      {"either order", 30'000.0, 10'000.0, 1200.0, 800.0, 300.0, Axis::Axis{800.0, 1200.0, 10'000.0, 30'000.0}},
      {"a lower mass below the range start is raised", 5.0, 30'000.0, 800.0, 1200.0, 300.0,
       Axis::Axis{800.0, 1200.0, 800.0 - proton, 30'000.0}},
      {"an upper mass within 1 Da", 10'000.0, 10'000.5, 800.0, 1200.0, 300.0, Axis::Axis{800.0, 1200.0, 10'000.0, 10'001.0}},
      {"the range starts with the spectrum and is 1 wide", 10'000.0, 20'000.0, 100.0, 100.2, 300.0,
       Axis::Axis{300.0, 301.0, 10'000.0, 20'000.0}},
      {"masses not numbers", std::nan(""), 20'000.0, 800.0, 1200.0, 300.0, std::nullopt},
      {"a range below the proton mass and masses of 0 or less", -5.0, 0.0, 0.5, 0.9, 0.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Axis::axis(c.mass1, c.mass2, c.x1, c.x2, c.startX), c.expected) << c.what;
  EXPECT_EQ(Axis::lowestMass(800.0), 800.0 - proton);
  // The name is built from the upper mass, not the lower.
  EXPECT_EQ(Axis::dataFileName(Axis::Axis{0.0, 0.0, 15'000.0, 15'001.0}), "proteinSpectrum-15001");
}

// The spectrum isn't sampled at positions of its own: the mass limits are turned into indices of
// the model's grid, and the points are read at those indices.
TEST(ProteinSpectrumAxis, TheSpectrumTakesThePointsOfTheModelGrid) {
  const Axis::Grid grid{.indexForX = [](double x) { return static_cast<std::int64_t>(std::llround(x / 0.5)); },
                        .xForIndex = [](std::int64_t index) { return static_cast<double>(index) * 0.5; }};
  const auto indices = Axis::gridIndices(Axis::Axis{800.0, 1200.0, 10'000.0, 10'002.0}, grid);
  ASSERT_TRUE(indices.has_value());
  // With a step of 0.5, 10 000 Da is index 20 000 and 10 002 Da index 20 004. Both ends are
  // included, which gives five points.
  EXPECT_EQ(*indices, (std::pair<std::int64_t, std::int64_t>{20'000, 20'004}));
  const std::vector<XYPoint> points = Axis::proteinSpectrum(*indices, grid, [](double mass) { return mass - 10'000.0; });
  EXPECT_EQ(points, (std::vector<XYPoint>{{10'000.0, 0.0}, {10'000.5, 0.5}, {10'001.0, 1.0}, {10'001.5, 1.5}, {10'002.0, 2.0}}));
  // 1e12 Da on a grid of 0.5 would be 2e12 points; a grid without steps has none.
  EXPECT_FALSE(Axis::gridIndices(Axis::Axis{800.0, 1200.0, 10'000.0, 1.0e12}, grid).has_value());
  const Axis::Grid flat{.indexForX = [](double) { return std::int64_t{0}; }, .xForIndex = [](std::int64_t) { return 0.0; }};
  // The masses are 2 Da apart, but both map to index 0, so there is no range of indices to walk.
  EXPECT_FALSE(Axis::gridIndices(Axis::Axis{800.0, 1200.0, 10'000.0, 10'002.0}, flat).has_value());
}

TEST(ProteinMassMarks, TheLegendShowsTheDeviationToItsFirstDigitAndTheMassToMatch) {
  // A fresh formatter is made for every call, so digits set by one case can't reach the next; they
  // carry over only among the masses of one list.
  const auto texts = [](const std::vector<ProjectedMass>& masses) {
    std::vector<std::string> found;
    for (const ProteinMassLegendText& text : proteinMassLegendTexts(masses, xFormatter(), 2)) found.push_back(text.text);
    return found;
  };
  struct Case {
    const char* what;
    std::vector<ProjectedMass> masses;
    std::vector<std::string> expected;
  };
  // A deviation of 12 rounds to 10, and the mass is then shown to the tens as well. 25 000.25 to
  // one decimal is a tie and goes to the even digit, 25 000.2. In the last case 25 000 to the tens
  // means four significant digits, which turns 31 234 into 31 230.
  const Case cases[] = {
      {"a typed mass has no deviation", {{25'000.0, 0.0}}, {"Protein mass: 25 000.0 Da"}},
      {"a deviation of 12", {{25'000.0, 12.0}}, {"Protein mass: 25 000 \u00b1 10 Da"}},
      {"a deviation of 0.5", {{25'000.25, 0.5}}, {"Protein mass: 25 000.2 \u00b1 0.5 Da"}},
      {"a deviation finer than the digits", {{25'000.25, 0.05}}, {"Protein mass: 25 000.25 \u00b1 0.05 Da"}},
      {"masses of 0 or less show nothing", {{0.0, 0.0}, {-1.0, 2.0}, {8'000.0, 0.0}}, {"Protein mass: 8 000.0 Da"}},
      // The significant digits set for the first mass stay for the next, as the formatter is shared.
      {"the digits carry over", {{25'000.0, 12.0}, {31'234.0, 0.0}}, {"Protein mass: 25 000 \u00b1 10 Da", "Protein mass: 31 230 Da"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(c.masses), c.expected) << c.what;
  // A mass left out keeps its list position, which chooses its colour.
  EXPECT_EQ(proteinMassLegendTexts({{0.0, 0.0}, {8'000.0, 0.0}}, xFormatter(), 2).front().massIndex, 1u);
}

// The widest text sets a common left edge: 100 - 20 - 1 = 79. The first line stands at 50 - 5 =
// 45, and each further one is lower by the height 5 plus the gap 2.
TEST(ProteinMassMarks, TheLegendStandsAtTheUpperRightAndOverflowsToTheBottom) {
  const Rect shown{0.0, 0.0, 100.0, 50.0};
  EXPECT_EQ(proteinMassLegendPositions({10.0, 20.0}, 5.0, 1.0, 2.0, shown), (std::vector<Point>{{79.0, 45.0}, {79.0, 38.0}}));
  // In a view 14 high the third line would fall to 2 - 7 = -5 and is held at 0, where it may
  // overlap the one above.
  EXPECT_EQ(proteinMassLegendPositions({10.0, 20.0, 15.0}, 5.0, 1.0, 2.0, Rect{0.0, 0.0, 100.0, 14.0}),
            (std::vector<Point>{{79.0, 9.0}, {79.0, 2.0}, {79.0, 0.0}}));
  // A text wider than the view would start at 100 - 200 - 1 = -101; x is held at the left edge so
  // that its beginning stays visible.
  EXPECT_EQ(proteinMassLegendPositions({200.0}, 5.0, 1.0, 2.0, shown), (std::vector<Point>{{0.0, 45.0}}));
  EXPECT_TRUE(proteinMassLegendPositions({}, 0.0, 1.0, 2.0, shown).empty());
}

}  // namespace
}  // namespace tessivane::testing
