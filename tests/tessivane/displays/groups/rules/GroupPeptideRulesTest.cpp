// The rules of the group peptide panes: titles, protein group quantity colours against the shared
// decision, the 18O percentage, normalisation ions and the row after a sequence edit.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tessivane/displays/groups/rules/GroupPeptideTitles.h"
#include "tessivane/displays/groups/rules/GroupQuantityCellStyle.h"
#include "tessivane/displays/groups/rules/NormalizationIonRules.h"
#include "tessivane/displays/groups/rules/O18LabellingPercentage.h"
#include "tessivane/displays/groups/rules/SequenceEditRowStep.h"

namespace tessivane {
namespace {

// Both titles are put together from optional parts, and a missing part leaves the fixed text
// around it standing, including its closing blank.
TEST(GroupPeptideRules, TitlesOfBothPanes) {
  EXPECT_EQ(searchGroupPeptideTitle(std::string("(1 search, 3 proteins, 7 peptides)")),
            "\u25B8 Database Search Group: (1 search, 3 proteins, 7 peptides)");
  // Without a summary the title ends after the colon and blank instead of showing a placeholder.
  EXPECT_EQ(searchGroupPeptideTitle(std::nullopt), "\u25B8 Database Search Group: ");
  ProteinGroupTitleFacts facts{.kindOfObject = "Protein Group", .name = "Kinases", .numberOfProteins = 4,
                               .numberOfPeptides = 9};
  EXPECT_EQ(proteinGroupPeptideTitle(facts), "Protein Group: Kinases (4 proteins, 9 peptides) ");
  // The flag and the name are set together before the title is made again. The name follows in
  // brackets after the blank that already closes the title, hence the two blanks.
  facts.hasChromatogram = true;
  facts.chromatogramName = "Run 1";
  EXPECT_EQ(proteinGroupPeptideTitle(facts), "Protein Group: Kinases (4 proteins, 9 peptides)  (Run 1)");
}

// One row holds a quantity and what three deciders make of it, so that a difference between the
// protein group table and the shared decision can be read across the row.
struct ColourCase {
  const char* what;
  QuantityCellFacts facts;
  // Kept apart from facts.value because the two can differ: in the normalised case the facts carry
  // 2.5 while 5.0 is stored.
  std::optional<double> storedValue;
  QuantityColour proteinGroup;     // in any quantity column of the protein group table
  QuantityColour searchPlain;      // the shared decision in a plain column
  QuantityColour searchReference;  // and in a reference column
  bool negative;
};

TEST(GroupPeptideRules, ProteinGroupColoursDifferFromTheSharedDecisionWhereTheTableSays) {
  using enum QuantityColour;
  const QuantityCellFacts none{};
  const QuantityCellFacts acceptable{.hasVolume = true, .acceptableQuality = true, .value = 5.0};
  const QuantityCellFacts poor{.hasVolume = true, .acceptableQuality = false, .value = 5.0};
  // The same poor quality as the case before, but with the value 0. The pair shows that the stored
  // 0, not the quality, turns the protein group cell back to the standard colour.
  const QuantityCellFacts poorZero{.hasVolume = true, .acceptableQuality = false, .value = 0.0};
  const QuantityCellFacts normalised{
      .hasVolume = true, .acceptableQuality = true, .isNormalized = true, .hasNormalisedCounterpart = true, .value = 2.5};
  const QuantityCellFacts negative{.hasVolume = true, .acceptableQuality = true, .value = -2.0};
  // The two tables part where there is nothing to judge: no quantity and a poor stored 0 are red
  // in the shared decision but plain text in the protein group. A normalised value is green except
  // in a reference column, where it stays blue.
  const ColourCase cases[] = {
      {"no quantity", none, std::nullopt, standardText, systemRed, systemRed, false},
      {"acceptable", acceptable, 5.0, systemBlue, systemBlue, systemBlue, false},
      {"not acceptable", poor, 5.0, systemRed, systemRed, systemRed, false},
      {"not acceptable, stored 0", poorZero, 0.0, standardText, systemRed, systemRed, false},
      {"normalised", normalised, 5.0, normalisedGreen, normalisedGreen, systemBlue, false},
      {"negative", negative, -2.0, systemRed, systemRed, systemRed, true},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The protein group decision takes the stored value as a second argument, which the shared
    // decision below does without.
    const QuantityCellStyle style = proteinGroupQuantityCellStyle(c.facts, c.storedValue);
    EXPECT_EQ(style.colour, c.proteinGroup);
    EXPECT_EQ(style.negative, c.negative);
    // The flag selects the kind of column: true for a plain one, false for a reference column.
    EXPECT_EQ(quantityCellStyle(c.facts, true).colour, c.searchPlain);
    EXPECT_EQ(quantityCellStyle(c.facts, false).colour, c.searchReference);
  }
  // Without a value the protein group shows the formatted 0, the search group "-".
  const NumberFormatter formatter = quantityValueFormatter(".");
  EXPECT_EQ(proteinGroupQuantityCellText(formatter, std::nullopt), "0.0");
  EXPECT_EQ(quantityCellText(formatter, std::nullopt), "-");
  // The formatter rounds to one decimal and sets the thousands apart.
  EXPECT_EQ(proteinGroupQuantityCellText(formatter, 12345.6), "12 345.6");
}

TEST(GroupPeptideRules, EighteenOPercentageBecomesADegreeWithinItsRange) {
  EXPECT_DOUBLE_EQ(o18PercentageOfDegree(0.2), 20.0);
  EXPECT_DOUBLE_EQ(o18PercentageOfDegree(std::nullopt), 0.0);
  // The second argument is the percentage shown before the entry. 12.5 differs from 20, so a new
  // degree of 12.5 / 100 = 0.125 comes back along with the wish to save.
  const O18DegreeEntry taken = o18DegreeOfEntry(12.5, 20.0);
  EXPECT_TRUE(taken.refusal.empty());
  EXPECT_TRUE(taken.save);
  // The degree is dereferenced next, so a missing one must stop the test.
  ASSERT_TRUE(taken.degree.has_value());
  EXPECT_DOUBLE_EQ(*taken.degree, 0.125);
  const O18DegreeEntry unchanged = o18DegreeOfEntry(20.0, 20.0);
  EXPECT_TRUE(unchanged.refusal.empty());
  EXPECT_FALSE(unchanged.degree.has_value());
  EXPECT_TRUE(unchanged.save) << "the shown value is taken: the store is saved";
  // An entry can be taken, left alone or refused. A missing one has neither refusal nor degree,
  // and differs from the unchanged entry by its save flag alone.
  const O18DegreeEntry missing = o18DegreeOfEntry(std::nullopt, 20.0);
  EXPECT_TRUE(missing.refusal.empty());
  EXPECT_FALSE(missing.degree.has_value());
  EXPECT_FALSE(missing.save) << "no entry keeps the degree and saves nothing";
  // Both ends of the range belong to it. The fallback -1 is no possible degree, so a missing
  // result cannot pass for 0 or 1.
  EXPECT_DOUBLE_EQ(o18DegreeOfEntry(100.0, 0.0).degree.value_or(-1), 1.0);
  EXPECT_DOUBLE_EQ(o18DegreeOfEntry(0.0, 50.0).degree.value_or(-1), 0.0);
  // Comparisons with NaN are false, so a plain test for "below 0 or above 100" would let it
  // through; it has to be refused like the numbers outside the range.
  for (double refused : {150.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
    const O18DegreeEntry entry = o18DegreeOfEntry(refused, 20.0);
    EXPECT_EQ(entry.refusal, o18PercentageRefusal);
    EXPECT_FALSE(entry.degree.has_value());
    EXPECT_FALSE(entry.save);
  }
}

TEST(GroupPeptideRules, NormalizationIonsOfPeptides) {
  // 1000 / 2 = 500 plus one proton mass of 1.007276466812.
  EXPECT_DOUBLE_EQ(normalizationIonMz(1000.0, 2).value_or(0), 501.007276466812);
  // No charge of 1 is assumed here, unlike for a quantified peptide: without a charge there is no
  // ion.
  EXPECT_FALSE(normalizationIonMz(1000.0, 0).has_value());
  EXPECT_FALSE(normalizationIonMz(1000.0, std::nullopt).has_value());
  // A positive quantity is kept as it is. Zero, negative and missing ones become 1, so the result
  // is always above zero.
  EXPECT_DOUBLE_EQ(normalizationIonNormQuantity(250.0), 250.0);
  EXPECT_DOUBLE_EQ(normalizationIonNormQuantity(0.0), 1.0);
  EXPECT_DOUBLE_EQ(normalizationIonNormQuantity(-3.0), 1.0);
  EXPECT_DOUBLE_EQ(normalizationIonNormQuantity(std::nullopt), 1.0);
}

// Inside the table the next row is the current one plus 1, and after the last row it is 0. A
// missing or outdated row also leads to the first, as long as there is one.
TEST(GroupPeptideRules, TheRowAfterASequenceEditWrapsToTheFirst) {
  EXPECT_EQ(rowAfterSequenceEdit(0, 3), 1u);
  EXPECT_EQ(rowAfterSequenceEdit(1, 3), 2u);
  EXPECT_EQ(rowAfterSequenceEdit(2, 3), 0u);
  EXPECT_EQ(rowAfterSequenceEdit(std::nullopt, 3), 0u);
  // Row 7 does not exist among three rows; counting on from it, or taking the remainder of 8 by 3,
  // would not give 0.
  EXPECT_EQ(rowAfterSequenceEdit(7, 3), 0u);
  // An empty table has no first row to go to, so the result is empty rather than 0.
  EXPECT_FALSE(rowAfterSequenceEdit(std::nullopt, 0).has_value());
}

}  // namespace
}  // namespace tessivane
