// The marker set and molecular reference panes without the GUI: the set table's run columns, the
// titles and the residue pop-up order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessivane/displays/markers/rules/MarkerColumnRules.h"
#include "tessivane/displays/markers/rules/MarkerSetPaneRules.h"

namespace tessivane {
namespace {

using namespace MarkerSetPaneRules;

// The address that column identifiers start with. An identifier counts as a run column when it is
// such an address, with or without a suffix; plain words such as "name" are no run columns, even
// with the detection suffix.
constexpr std::string_view setRun = "tessivane-store://A1/Chromatogram/p7";

TEST(MarkerSetPaneRules, SetTableColumnsNameTheirRunAndWhatTheyShow) {
  const std::string chromatogram(setRun);
  EXPECT_EQ(quantityColumnIdentifier(setRun), chromatogram);
  EXPECT_EQ(detectionColumnIdentifier(setRun), chromatogram + "-Detection");
  struct Case {
    std::string identifier;
    std::optional<SetTableColumn> expected;
  };
  // One trailing "-Detection" is taken off and the rest is the run, so the doubled suffix gives a
  // detection column whose run still ends in "-Detection". A suffix that only begins that way,
  // "-Detectionx", still yields the run, but with dash cells.
  const Case cases[] = {
      {chromatogram, SetTableColumn{chromatogram, CellKind::quantity}},
      {chromatogram + "-Detection", SetTableColumn{chromatogram, CellKind::detection}},
      {chromatogram + "-Detection-Detection", SetTableColumn{chromatogram + "-Detection", CellKind::detection}},
      {chromatogram + "-Detectionx", SetTableColumn{chromatogram, CellKind::dash}},
      {"name", std::nullopt},
      {"name-Detection", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSetTableColumn(c.identifier), c.expected) << c.identifier;
}

TEST(MarkerSetPaneRules, HeadersAndDetectionColours) {
  // A missing title and an empty one differ for quantity: the first falls back to "Quantity", the
  // second stays empty. The detection heading treats both alike, so it shows no empty parentheses.
  EXPECT_EQ(quantityColumnTitle(std::nullopt), "Quantity");
  EXPECT_EQ(quantityColumnTitle(""), "");
  EXPECT_EQ(quantityColumnTitle("Run 1"), "Run 1");
  EXPECT_EQ(detectionColumnTitle(std::nullopt), "Detection");
  EXPECT_EQ(detectionColumnTitle(""), "Detection");
  EXPECT_EQ(detectionColumnTitle("Run 1"), "Detection (Run 1)");
  EXPECT_EQ(detectionColour(2), DetectionColour::orange);
  EXPECT_EQ(detectionColour(0), DetectionColour::green);
  for (std::int64_t other : {1, 3, -1}) EXPECT_EQ(detectionColour(other), DetectionColour::red) << other;
}

TEST(MarkerSetPaneRules, SetOrdersPutRowsWithoutAValueLastAtTheFirstClickAndTwoOfThemTogether) {
  // The first click sorts descending: the comparison reversed.
  using MarkerColumnRules::compareValues;
  // A missing value ranks below a number from either side of the comparison, which puts it first
  // in ascending order and last once reversed.
  EXPECT_GT(compareValues(5.0, 3.0), 0);
  EXPECT_LT(compareValues(std::nullopt, 3.0), 0);
  EXPECT_GT(compareValues(3.0, std::nullopt), 0);
  EXPECT_EQ(compareValues(std::nullopt, std::nullopt), 0) << "two sets without a score are the same";
}

TEST(MarkerSetPaneRules, TitlesCloseTheirParenthesis) {
  // The expected text ends in a space after the parenthesis, so a trimmed title would fail here.
  EXPECT_EQ(markerSetPaneTitle("Molecular Marker Group", "Liver", 2, 7, 35),
            "Molecular Marker Group: Liver (2 marker sets with 7 markers and 35 fragments) ");
  EXPECT_EQ(referencePaneTitle("Molecular References", 0), "Molecular References (0)");
  EXPECT_EQ(referencePaneTitle("Molecular References", 3), "Molecular References (3)");
}

TEST(MarkerSetPaneRules, ResiduePopUpByIncreasingMassThenTerminus) {
  // NaN compares false with every number, so a plain less-than on the masses would give no
  // consistent order. The residue must still get a fixed place, after those with a mass.
  const double noNumber = std::numeric_limits<double>::quiet_NaN();
  const std::vector<ResidueChoice> library{{"K", 128.09496}, {"G", 57.02146}, {"X", noNumber},
                                           {"Q", 128.05858}, {"A", 71.03711}, {"I", 113.08406},
                                           {"L", 113.08406}};
  EXPECT_EQ(residuePopUpCodes(library), (std::vector<std::string>{"G", "A", "I", "L", "Q", "K", "X", "Terminus"}));
  // The terminus is added whatever the library holds, so the pop-up has an entry even for an empty
  // one.
  EXPECT_EQ(residuePopUpCodes({}), (std::vector<std::string>{"Terminus"}));
}

}  // namespace
}  // namespace tessivane
