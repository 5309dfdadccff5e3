// Tests of quantity cells: their colour, their text and the order of rows by a quantity.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/common/rules/QuantityCellStyle.h"
#include "tessivane/displays/common/rules/QuantityOrder.h"

namespace tessivane {
namespace {

// Checks how a quantity is shown in a cell and how rows are sorted by it. The style comes from
// facts about the quantity together with the kind of column, and the text comes from a formatter
// made once for a decimal separator and reused for each value. Sorting uses three-way comparisons
// in which a missing value ranks lowest, so that it ends up last in descending order. The
// comparisons are tested both through a sort and directly against the rules a sort demands.
TEST(QuantityCellStyle, ColourFollowsQualityNormalisationAndSign) {
  using Colour = QuantityColour;
  struct Case {
    const char* name;
    QuantityCellFacts facts;
    // Passed beside the facts, because the same quantity can be coloured differently in a plain
    // column and in one relative to a reference.
    bool plain;
    QuantityCellStyle style;
  };
  const QuantityCellFacts good{.hasVolume = true, .acceptableQuality = true, .value = 12.0};
  // Each set of facts is copied from an earlier one and changes one thing. The negative set builds
  // on the counterpart set, so its red must win over the green that set would otherwise get.
  QuantityCellFacts normalised = good;
  normalised.isNormalized = true;
  QuantityCellFacts counterpart = normalised;
  counterpart.hasNormalisedCounterpart = true;
  QuantityCellFacts rejected = good;
  rejected.acceptableQuality = false;
  QuantityCellFacts unknownQuality = good;
  // An unknown quality is distinct from a bad one in the facts, but is coloured red just the same.
  unknownQuality.acceptableQuality.reset();
  QuantityCellFacts negative = counterpart;
  negative.value = -4.0;
  QuantityCellFacts tinyNegative = good;
  tinyNegative.value = -1e-50;  // 0 in single precision
  // The second member of the style is true for the negative rows only, including the one of bad
  // quality. The tiny value becomes minus zero in single precision, which is not below zero, so it
  // stays blue.
  const Case cases[] = {
      {"no quantity", {}, true, {Colour::systemRed, false}},
      {"not acceptable", rejected, true, {Colour::systemRed, false}},
      {"quality unknown", unknownQuality, true, {Colour::systemRed, false}},
      {"acceptable, plain", good, true, {Colour::systemBlue, false}},
      {"normalised without counterpart, plain", normalised, true, {Colour::standardText, false}},
      {"normalised with counterpart, plain", counterpart, true, {Colour::normalisedGreen, false}},
      {"normalised in a reference column", counterpart, false, {Colour::systemBlue, false}},
      {"negative", negative, true, {Colour::systemRed, true}},
      {"negative, not acceptable", [&] { auto f = negative; f.acceptableQuality = false; return f; }(), true,
       {Colour::systemRed, true}},
      {"below zero only in double precision", tinyNegative, true, {Colour::systemBlue, false}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(quantityCellStyle(test.facts, test.plain), test.style);
  }
}

TEST(QuantityCellStyle, ValuesShowOneToThreeFractionDigitsGroupedByBlanks) {
  const NumberFormatter point = quantityValueFormatter(".");
  const NumberFormatter comma = quantityValueFormatter(",");
  struct Case {
    std::optional<double> value;
    std::string text;
    std::string withComma;
  };
  // Only the decimal separator changes between the formatters, while blanks group the thousands in
  // both. At least one fraction digit stays, as in 3.0, and at most three, so 0.12345 is rounded
  // to 0.123. A missing value gives a dash without using the formatter's separator.
  const Case cases[] = {
      {12345.6, "12 345.6", "12 345,6"},
      {3.0, "3.0", "3,0"},
      {0.0, "0.0", "0,0"},
      {0.12345, "0.123", "0,123"},
      {1234567.8915, "1 234 567.892", "1 234 567,892"},
      {-2500.5, "-2 500.5", "-2 500,5"},
      {std::nullopt, "-", "-"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(quantityCellText(point, test.value), test.text);
    EXPECT_EQ(quantityCellText(comma, test.value), test.withComma);
  }
}

// At most four fraction digits are kept and trailing zeros are dropped, so 2 has no decimal point.
// The exponent has neither a plus sign nor padding.
TEST(QuantityCellStyle, ExpectationValuesAreScientific) {
  const NumberFormatter formatter = expectationValueFormatter();
  EXPECT_EQ(formatter.stringFromNumber(0.000123456), "1.2346e-4");
  EXPECT_EQ(formatter.stringFromNumber(2.0), "2e0");
}

TEST(QuantityOrder, MissingQuantitiesComeLastWhenSortedDescending) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::optional<double>> values = {3.0, std::nullopt, 7.5, nan, -1.0, 7.5, std::nullopt, 0.0};
  // Descending, as the first click sorts: a goes first when it compares greater.
  std::stable_sort(values.begin(), values.end(), [](auto a, auto b) { return compareQuantities(a, b) > 0; });
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[0], 7.5);
  EXPECT_EQ(values[1], 7.5);
  EXPECT_EQ(values[2], 3.0);
  EXPECT_EQ(values[3], 0.0);
  EXPECT_EQ(values[4], -1.0);
  // The last three places hold the two missing values and the NaN. Their order among themselves is
  // left open, and the value is read only when there is one.
  for (std::size_t index = 5; index < values.size(); ++index)
    EXPECT_TRUE(!values[index] || std::isnan(*values[index])) << index;
}

// The standard sorts have undefined behaviour if the comparison breaks these rules, so every pair
// and triple of the samples is tried.
TEST(QuantityOrder, ComparisonIsAStrictWeakOrdering) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Missing, NaN, a repeated zero and infinity are the samples most likely to break an ordering.
  const std::vector<std::optional<double>> values = {std::nullopt, nan, -2.0, 0.0, 0.0, 5.0,
                                                     std::numeric_limits<double>::infinity()};
  const auto less = [](auto a, auto b) { return compareQuantities(a, b) < 0; };
  for (const auto& a : values) {
    EXPECT_FALSE(less(a, a));
    EXPECT_EQ(compareQuantities(a, a), 0);
    for (const auto& b : values) {
      EXPECT_EQ(compareQuantities(a, b), -compareQuantities(b, a));
      for (const auto& c : values) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c));
        }
        // Equivalence must carry over as well. With a plain less-than, NaN would be equivalent to
        // both -2 and 5 although -2 is less than 5, and this check would fail.
        const bool abEquivalent = !less(a, b) && !less(b, a);
        const bool bcEquivalent = !less(b, c) && !less(c, b);
        if (abEquivalent && bcEquivalent) {
          EXPECT_TRUE(!less(a, c) && !less(c, a));
        }
      }
    }
  }
}

TEST(QuantityOrder, ProteinGroupRowsWithoutReferenceComeAfterThoseWithOne) {
  struct Case {
    ReferencedQuantity a;
    ReferencedQuantity b;
    int order;
  };
  // The flag is compared before the value. Two rows without a reference are equal even if one has
  // a value, and 9.0 without a reference ranks below a missing value with one. Values count only
  // when both rows have a reference.
  const Case cases[] = {
      {{false, std::nullopt}, {false, 4.0}, 0},
      {{false, 9.0}, {true, std::nullopt}, -1},  // even a row with a value in no group
      {{true, std::nullopt}, {false, std::nullopt}, 1},
      {{true, std::nullopt}, {true, 1.0}, -1},
      {{true, 2.0}, {true, 1.0}, 1},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(compareReferencedQuantities(test.a, test.b), test.order);
    EXPECT_EQ(compareReferencedQuantities(test.b, test.a), -test.order);
  }
}

}  // namespace
}  // namespace tessivane
