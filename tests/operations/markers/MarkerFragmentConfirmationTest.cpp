// The confirmation of a peptide's fragment ions by centroided points: the start rules of the eight
// conversion types around the precursor, the peak width tolerance, the relative intensity
// threshold, multiply charged fragments with their isotope peak, the order of the answer and
// input that confirms nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "numerics/XYPoint.h"
#include "operations/markers/MarkerFragmentConfirmation.h"

namespace tessivane {
namespace {

constexpr double testProtonMass = MarkerFragmentConfirmation::protonMass;
constexpr double testPeakWidth = 0.5;

MarkerFragmentConfirmation confirmationOfType(std::int64_t type, double threshold = 0.0) {
  return MarkerFragmentConfirmation(type, threshold, [](double) { return testPeakWidth; });
}

// Points of intensity 100 at every value, ascending.
std::vector<XYPoint> peaksAt(std::vector<double> values, double intensity = 100.0) {
  std::ranges::sort(values);
  std::vector<XYPoint> points;
  for (double x : values) points.push_back({x, intensity});
  return points;
}

std::vector<XYPoint> sortedByMZ(std::vector<XYPoint> points) {
  std::ranges::sort(points, {}, &XYPoint::x);
  return points;
}

// The singly charged fragment at charge c.
double chargedFragmentMZ(double singlyCharged, int c) {
  return (singlyCharged + (c - 1) * testProtonMass) / c;
}

// y ions around a precursor at 299: the second is exactly P + proton (not above), so the first y
// ion above the precursor is the third; the first b ion above it is the second.
constexpr double startPrecursorMZ = 299.0;
const double yAtPrecursor = startPrecursorMZ + testProtonMass;
const TheoreticalFragmentIons startIons{{200.0, yAtPrecursor, 350.0, 400.0, 450.0}, {180.0, 320.0, 420.0}};

struct StartCase {
  std::int64_t type;
  double precursorMZ;
  std::vector<double> expected;
};

TEST(MarkerFragmentConfirmationTest, ConversionTypesStartTheirListsAroundTheFirstIonAboveThePrecursor) {
  const std::vector<double> allY = startIons.yIons;
  const std::vector<StartCase> cases{
      {0, startPrecursorMZ, allY},
      {1, startPrecursorMZ, {350.0, 400.0, 450.0}},
      {2, startPrecursorMZ, {400.0, 450.0}},
      {3, startPrecursorMZ, {yAtPrecursor, 350.0, 400.0, 450.0}},
      {4, startPrecursorMZ, {200.0, yAtPrecursor, 350.0, 400.0, 450.0, 180.0, 320.0, 420.0}},
      {5, startPrecursorMZ, {350.0, 400.0, 450.0, 320.0, 420.0}},
      {6, startPrecursorMZ, {400.0, 450.0, 420.0}},
      {7, startPrecursorMZ, {yAtPrecursor, 350.0, 400.0, 450.0, 180.0, 320.0, 420.0}},
      // Every ion above the precursor: one position before the first is still position 0.
      {3, 100.0, allY},
      {7, 100.0, {200.0, yAtPrecursor, 350.0, 400.0, 450.0, 180.0, 320.0, 420.0}},
      // No ion above the precursor: the lists start at their end.
      {1, 1000.0, {}},
      {6, 1000.0, {}},
      {7, 1000.0, {450.0, 420.0}},
      // Types outside 0 to 7 test nothing.
      {8, startPrecursorMZ, {}},
      {-1, startPrecursorMZ, {}},
  };
  std::vector<double> everyIon = startIons.yIons;
  everyIon.insert(everyIon.end(), startIons.bIons.begin(), startIons.bIons.end());
  const std::vector<XYPoint> points = peaksAt(everyIon);
  for (const StartCase& test : cases)
    EXPECT_EQ(confirmationOfType(test.type).confirmedFragmentValues(startIons, points, 2, test.precursorMZ), test.expected)
        << "type " << test.type << " at precursor " << test.precursorMZ;
}

TEST(MarkerFragmentConfirmationTest, APointConfirmsOnlyStrictlyWithinOnePeakWidthAndAboveZero) {
  const TheoreticalFragmentIons ions{{300.0}, {}};
  struct ToleranceCase {
    XYPoint point;
    bool confirms;
  };
  const std::vector<ToleranceCase> cases{
      {{300.0, 1.0}, true},     {{300.4999, 1.0}, true}, {{299.5001, 1.0}, true},
      {{300.5, 1.0}, false},    {{299.5, 1.0}, false},   {{300.0, 0.0}, false},
  };
  for (const ToleranceCase& test : cases) {
    // A far point before and after, so that the bisection has something to pass.
    const std::vector<XYPoint> points{{100.0, 1.0}, test.point, {900.0, 1.0}};
    const std::vector<double> found = confirmationOfType(0).confirmedFragmentValues(ions, points, 2, 100.0);
    EXPECT_EQ(found.size(), test.confirms ? 1u : 0u) << test.point.x << " / " << test.point.y;
  }
}

TEST(MarkerFragmentConfirmationTest, TheRelativeThresholdIsAFractionOfTheMostIntensePoint) {
  const TheoreticalFragmentIons ions{{300.0}, {}};
  auto confirmedAt = [&](double threshold, double intensity) {
    const std::vector<XYPoint> points{{300.0, intensity}, {600.0, 1000.0}};
    return !confirmationOfType(0, threshold).confirmedFragmentValues(ions, points, 2, 100.0).empty();
  };
  EXPECT_FALSE(confirmedAt(0.05, 50.0));  // 5 % of the highest confirms nothing
  EXPECT_TRUE(confirmedAt(0.05, 50.5));
  EXPECT_TRUE(confirmedAt(0.0, 0.5));
  EXPECT_TRUE(confirmedAt(-1.0, 0.5));
  // The most intense of several candidates decides, whichever comes first.
  const std::vector<XYPoint> candidates{{299.8, 10.0}, {300.1, 80.0}, {600.0, 1000.0}};
  EXPECT_EQ(confirmationOfType(0, 0.05).confirmedFragmentValues(ions, candidates, 2, 100.0), std::vector<double>{300.0});
}

TEST(MarkerFragmentConfirmationTest, ChargesFromTwoBelowThePrecursorChargeNeedTheirIsotopePeak) {
  const TheoreticalFragmentIons ions{{1000.0}, {}};
  const double doubly = chargedFragmentMZ(1000.0, 2);
  const double triply = chargedFragmentMZ(1000.0, 3);
  // The doubly charged fragment with a faint isotope peak (any intensity above 0 will do), the
  // triply charged one without.
  const std::vector<XYPoint> points =
      sortedByMZ({{1000.0, 1000.0}, {doubly, 100.0}, {doubly + testProtonMass / 2 + 0.2, 0.001}, {triply, 100.0}});
  const MarkerFragmentConfirmation thresholded = confirmationOfType(0, 0.05);
  EXPECT_EQ(thresholded.confirmedFragmentValues(ions, points, 4, 100.0), (std::vector<double>{1000.0, doubly}));
  EXPECT_EQ(thresholded.confirmedFragmentValues(ions, points, 3, 100.0), (std::vector<double>{1000.0, doubly}));
  EXPECT_EQ(thresholded.confirmedFragmentValues(ions, points, 2, 100.0), std::vector<double>{1000.0});
  // A charge below 1 counts as 1.
  EXPECT_EQ(thresholded.confirmedFragmentValues(ions, points, 0, 100.0), std::vector<double>{1000.0});
  EXPECT_EQ(thresholded.confirmedFragmentValues(ions, points, -3, 100.0), std::vector<double>{1000.0});

  // An isotope peak exactly half a peak width away, or of intensity 0, does not count.
  for (const XYPoint isotope :
       {XYPoint{doubly + testProtonMass / 2 + testPeakWidth / 2, 50.0}, XYPoint{doubly + testProtonMass / 2, 0.0}}) {
    const std::vector<XYPoint> withoutIsotope = sortedByMZ({{1000.0, 1000.0}, {doubly, 100.0}, isotope});
    EXPECT_EQ(confirmationOfType(0).confirmedFragmentValues(ions, withoutIsotope, 3, 100.0), std::vector<double>{1000.0})
        << isotope.x << " / " << isotope.y;
  }
}

TEST(MarkerFragmentConfirmationTest, AnswersTheoreticalValuesByChargeThenYThenBKeepingDuplicates) {
  const TheoreticalFragmentIons ions{{300.0, 400.0}, {300.0, 350.0}};
  std::vector<XYPoint> points;
  for (double singly : {300.0, 350.0, 400.0}) {
    // Measured a little off the theoretical values.
    points.push_back({singly + 0.1, 100.0});
    points.push_back({chargedFragmentMZ(singly, 2) - 0.1, 100.0});
    points.push_back({chargedFragmentMZ(singly, 2) - 0.1 + testProtonMass / 2, 60.0});
  }
  const std::vector<double> expected{300.0,           400.0,           300.0,           350.0,
                                     chargedFragmentMZ(300, 2), chargedFragmentMZ(400, 2), chargedFragmentMZ(300, 2), chargedFragmentMZ(350, 2)};
  EXPECT_EQ(confirmationOfType(4).confirmedFragmentValues(ions, sortedByMZ(points), 3, 100.0), expected);
}

TEST(MarkerFragmentConfirmationTest, ConfirmsNothingWithoutIonsPointsOrAPositivePrecursor) {
  const TheoreticalFragmentIons ions{{300.0}, {200.0}};
  const std::vector<XYPoint> points = peaksAt({200.0, 300.0});
  EXPECT_TRUE(confirmationOfType(4).confirmedFragmentValues({}, points, 2, 100.0).empty());
  EXPECT_TRUE(confirmationOfType(4).confirmedFragmentValues(ions, {}, 2, 100.0).empty());
  EXPECT_TRUE(confirmationOfType(4).confirmedFragmentValues(ions, points, 2, 0.0).empty());
  EXPECT_TRUE(confirmationOfType(4).confirmedFragmentValues(ions, points, 2, -5.0).empty());
  EXPECT_EQ(confirmationOfType(4).confirmedFragmentValues(ions, points, 2, 1e-9).size(), 2u);
}

}  // namespace
}  // namespace tessivane
