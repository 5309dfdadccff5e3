// The per-chromatogram columns of the marker panes: identifiers, headers, placement, number texts,
// orders and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tessivane/displays/markers/rules/MarkerColumnRules.h"

namespace tessivane {
namespace {

using namespace MarkerColumnRules;

// Both are whole object URIs, because the parsers tell a run's column from a fixed one by the URI
// in it. Each identifier below is built on the first, and the second serves as the reference part.
constexpr std::string_view run = "tessivane-store://A1/Chromatogram/p7";
constexpr std::string_view light = "tessivane-store://A1/MolecularReferenceGroup/p2";

TEST(MarkerColumnRules, IdentifiersRoundTripAndFixedColumnsNameNoRun) {
  const std::string chromatogram(run);
  EXPECT_EQ(identifierOf(Kind::markerTime, run), chromatogram + "-RetTime");
  EXPECT_EQ(identifierOf(Kind::markerDetection, run), chromatogram + "-Detection");
  EXPECT_EQ(identifierOf(Kind::referenceQuantity, run, light), chromatogram + "-@@-" + std::string(light));
  // The reference is passed for every kind, though only the reference column uses it. If the plain
  // quantity identifier took it in, it would be read back as a reference column and fail the check
  // of the kind.
  for (Kind kind : {Kind::markerTime, Kind::markerQuantity, Kind::markerDetection, Kind::referenceQuantity}) {
    const std::optional<ParsedColumn> parsed = parseMarkerTableColumn(identifierOf(kind, run, light));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->kind, kind);
    EXPECT_EQ(parsed->chromatogramURI, run);
  }
  EXPECT_EQ(parseFragmentTableColumn(identifierOf(Kind::fragmentQuantity, run))->kind, Kind::fragmentQuantity);
  EXPECT_EQ(parseFragmentTableColumn(identifierOf(Kind::fragmentDetection, run))->kind, Kind::fragmentDetection);
  // Fixed columns, and a second part that is no URI (a plain quantity column then).
  for (std::string_view fixed : {"name", "fragmentMZ", "mzValue", "", "-RetTime"}) {
    EXPECT_FALSE(parseMarkerTableColumn(fixed).has_value()) << fixed;
    EXPECT_FALSE(parseFragmentTableColumn(fixed).has_value()) << fixed;
  }
  EXPECT_EQ(parseMarkerTableColumn(chromatogram + "-@@-plain")->kind, Kind::markerQuantity);
}

TEST(MarkerColumnRules, HeadersKeepTheEmptyNameQuirks) {
  struct Case {
    Kind kind;
    std::optional<std::string> runName;
    std::optional<std::string> referenceName;
    std::string title;
  };
  // A missing name and an empty one are different inputs. For quantities a missing run name gives
  // the word Quantity but an empty one an empty header. For detection an empty name drops the
  // brackets in the marker table and leaves them empty in the fragment table, so the two kinds
  // can't share one rule.
  const Case cases[] = {
      {Kind::markerTime, "Run 1", std::nullopt, "Retention Time (Run 1)"},
      {Kind::markerTime, "", std::nullopt, "Detect. Retention Time"},
      {Kind::markerTime, std::nullopt, std::nullopt, "Detect. Retention Time"},
      {Kind::markerQuantity, "Run 1", std::nullopt, "Run 1"},
      {Kind::markerQuantity, "", std::nullopt, ""},
      {Kind::markerQuantity, std::nullopt, std::nullopt, "Quantity"},
      {Kind::markerDetection, "Run 1", std::nullopt, "Detection (Run 1)"},
      {Kind::markerDetection, "", std::nullopt, "Detection"},
      {Kind::referenceQuantity, "Run 1", "Ref", "Run 1 (Ref)"},
      {Kind::referenceQuantity, "Run 1", "", "Run 1"},
      {Kind::referenceQuantity, std::nullopt, std::nullopt, "Quantity"},
      {Kind::fragmentQuantity, "", std::nullopt, ""},
      {Kind::fragmentQuantity, std::nullopt, std::nullopt, "Quantity"},
      {Kind::fragmentDetection, "", std::nullopt, "Detection ()"},
      {Kind::fragmentDetection, std::nullopt, std::nullopt, "Detection"},
      {Kind::fragmentDetection, "Run 2", std::nullopt, "Detection (Run 2)"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(columnTitle(test.kind, test.runName, test.referenceName), test.title) << static_cast<int>(test.kind);
}

TEST(MarkerColumnRules, TheReferenceColumnFollowsTheRunsQuantityColumn) {
  const std::string chromatogram(run);
  const std::vector<std::string> columns{"name", "mzValue", chromatogram + "-RetTime", chromatogram, chromatogram + "-Detection"};
  // The run's quantity column is at index 3, so the new one goes to 4, ahead of the detection
  // column. If the run has no column, the position is the end of the list.
  EXPECT_EQ(referenceColumnPosition(columns, run), 4U);
  EXPECT_EQ(referenceColumnPosition({"name"}, run), 1U);
}

TEST(MarkerColumnRules, TimesQuantitiesAndNormalisedQuantitiesAsTheTablesShowThem) {
  // Times have up to three decimals and no trailing zeros. Quantities are rounded to whole numbers
  // and grouped in thousands by a blank, also when negative: -2500.4 becomes -2 500.
  EXPECT_EQ(timeFormatter().stringFromNumber(12.34567), "12.346");
  EXPECT_EQ(timeFormatter().stringFromNumber(3.0), "3");
  EXPECT_EQ(quantityFormatter().stringFromNumber(1000000.0), "1 000 000");
  EXPECT_EQ(quantityFormatter().stringFromNumber(-2500.4), "-2 500");
  const std::string reference = referenceFormatter().stringFromNumber(0.00125);
  EXPECT_NE(reference.find('E'), std::string::npos) << reference;
  // Searching backwards from position 0 can only match at the start, so this tests the leading
  // digits. The form of the exponent is left open.
  EXPECT_EQ(reference.rfind("1.25", 0), 0U) << reference;
}

TEST(MarkerColumnRules, OrdersPutRowsWithoutAValueLastAtTheFirstClickAndAreStrictWeak) {
  EXPECT_EQ(compareValues(std::nullopt, std::nullopt), 0);
  // A missing value ranks below every number. Descending order therefore puts such rows last, and
  // ascending order would put them first.
  EXPECT_LT(compareValues(std::nullopt, 1.0), 0);
  EXPECT_GT(compareValues(1.0, std::nullopt), 0);
  EXPECT_LT(compareValues(1.0, 2.0), 0);
  // NaN counts as missing. Compared as a number it would be neither less nor greater than anything
  // and so seem equal to all values, which breaks the ordering std::sort relies on.
  EXPECT_EQ(compareValues(std::numeric_limits<double>::quiet_NaN(), std::nullopt), 0);
  EXPECT_LT(compareCorrelated(false, true), 0);
  EXPECT_EQ(compareCorrelated(true, true), 0);
  // A thousand rows, most without a value, sorted descending as the first click does: the values
  // first, largest first, then every row without one.
  std::vector<std::optional<double>> rows;
  // The fixed seed gives the same rows in every run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int row = 0; row < 1000; ++row)
    rows.push_back(row % 3 == 0 ? std::optional<double>(std::uniform_real_distribution<double>(-10, 10)(random)) : std::nullopt);
  // The sign is turned round to sort descending. Testing for greater than zero, not greater or
  // equal, keeps equal rows from each claiming to come before the other, as std::sort demands.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return compareValues(a, b) > 0; });
  const auto firstMissing = std::find(rows.begin(), rows.end(), std::nullopt);
  // Every third row from 0 to 999 has a value, which makes 334, so the first row without one must
  // be at that index.
  EXPECT_EQ(firstMissing - rows.begin(), 334);
  EXPECT_TRUE(std::all_of(firstMissing, rows.end(), [](const auto& row) { return !row.has_value(); }));
  // The comparison reads the values without a check, which is valid because the range stops at the
  // first missing one.
  EXPECT_TRUE(std::is_sorted(rows.begin(), firstMissing, [](const auto& a, const auto& b) { return *a > *b; }));
}

TEST(MarkerColumnRules, ColoursFollowTheIonVolumeAndItsQuality) {
  struct Case {
    Kind kind;
    CellFacts facts;
    Colour colour;
  };
  // Without an ion volume the colour stays that of plain text, whatever the other facts say. With
  // one, a marker's quantity turns red or blue by quality only if it is quantified by MS. A time
  // is blue as soon as there is an ion volume.
  const Case cases[] = {
      {Kind::markerTime, {.hasIonVolume = true}, Colour::blue},
      {Kind::markerTime, {}, Colour::text},
      {Kind::markerQuantity, {.hasIonVolume = true, .acceptableQuality = false, .quantificationByMS = true}, Colour::red},
      {Kind::markerQuantity, {.hasIonVolume = true, .acceptableQuality = true, .quantificationByMS = true}, Colour::blue},
      {Kind::markerQuantity, {.hasIonVolume = true, .acceptableQuality = false, .quantificationByMS = false}, Colour::text},
      {Kind::markerQuantity, {.hasIonVolume = false, .quantificationByMS = true}, Colour::text},
      {Kind::referenceQuantity, {.hasIonVolume = true, .acceptableQuality = false}, Colour::red},
      {Kind::referenceQuantity, {.hasIonVolume = true, .acceptableQuality = true}, Colour::blue},
      {Kind::fragmentQuantity, {.hasIonVolume = true, .acceptableQuality = true}, Colour::blue},
      {Kind::fragmentQuantity, {}, Colour::text},
  };
  for (const Case& test : cases) EXPECT_EQ(cellColour(test.kind, test.facts), test.colour) << static_cast<int>(test.kind);
}

}  // namespace
}  // namespace tessivane
