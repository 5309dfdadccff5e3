// The rules of the protein tables of the group panes: columns made from peptide columns, protein
// cells, the split limits and what the table panes share.
#include <gtest/gtest.h>

#include "tessivane/displays/common/rules/QuantityCellStyle.h"
#include "tessivane/displays/common/rules/TablePaneRules.h"
#include "tessivane/displays/groups/rules/ProteinTableRules.h"

namespace tessivane {
namespace {

// A plain quantity column is identified by its run alone.
constexpr std::string_view run = "x-tv://store/Chromatogram/p1";
// A column that refers to something else joins two identifiers with "-@@-": the run first, then
// the reference. The kind of reference can be read from the second part.
const std::string light = std::string(run) + "-@@-x-tv://store/MolecularReferenceGroup/p2";
const std::string kinases = std::string(run) + "-@@-x-tv://store/ProteinGroup/p3";

// A peptide column gets a protein column only if its identifier, its reference kind and the table
// go together; otherwise the result is empty.
TEST(ProteinTableRules, ProteinColumnsFollowThePeptideColumnOfEachKind) {
  using enum QuantityReferenceKind;
  struct Case {
    std::string peptideColumn;
    QuantityReferenceKind kind;
    GroupTableKind table;
    std::optional<ProteinQuantityColumn> expected;
  };
  const std::string plainKey = "quantity." + std::string(run);
  // The sort key is "quantity." plus the identifier, but a column of a molecular reference group
  // gets an empty one. The third value is true just for the search group columns that have a key.
  // A protein group reference has no column in the protein group table itself.
  const Case cases[] = {
      {std::string(run), none, GroupTableKind::searchGroup, ProteinQuantityColumn{std::string(run), plainKey, true}},
      {std::string(run), none, GroupTableKind::proteinGroup, ProteinQuantityColumn{std::string(run), plainKey, false}},
      {light, molecularReferenceGroup, GroupTableKind::searchGroup, ProteinQuantityColumn{light, "", false}},
      {light, molecularReferenceGroup, GroupTableKind::proteinGroup, ProteinQuantityColumn{light, "", false}},
      {kinases, proteinGroup, GroupTableKind::searchGroup, ProteinQuantityColumn{kinases, "quantity." + kinases, true}},
      {kinases, proteinGroup, GroupTableKind::proteinGroup, std::nullopt},
      {"sequence", none, GroupTableKind::searchGroup, std::nullopt},
      {std::string(run) + "-RetTime", none, GroupTableKind::proteinGroup, std::nullopt},
      {std::string(run), molecularReferenceGroup, GroupTableKind::proteinGroup, std::nullopt},  // kind and id disagree
  };
  for (const Case& c : cases)
    EXPECT_EQ(proteinColumnForPeptideColumn(c.peptideColumn, c.kind, c.table), c.expected) << c.peptideColumn;
  // The way back from a sort key: the prefix is removed and the rest is returned if it identifies
  // a quantity.
  EXPECT_EQ(quantityIdentifierOfSortKey("quantity." + light), light);
  EXPECT_EQ(quantityIdentifierOfSortKey("name"), std::nullopt);
  // The prefix alone is not enough, since "sequence" is not the identifier of a quantity column.
  EXPECT_EQ(quantityIdentifierOfSortKey("quantity.sequence"), std::nullopt);
}

TEST(ProteinTableRules, CellsShowNoneAsTheTableSaysAndNegativesAsZero) {
  const NumberFormatter formatter = quantityValueFormatter(".");
  struct Case {
    std::optional<double> stored;
    std::string searchGroup;
    std::string proteinGroup;
  };
  // The expected texts come from the same formatter as the cells, so the cases test which number
  // is shown, not how it is written. A negative -12 shows like 0 in both tables, while a missing
  // value shows "-" in the search group alone.
  const Case cases[] = {
      {std::nullopt, "-", formatter.stringFromNumber(0.0)},
      {-12.0, formatter.stringFromNumber(0.0), formatter.stringFromNumber(0.0)},
      {1.0, formatter.stringFromNumber(1.0), formatter.stringFromNumber(1.0)},
      {123456.0, formatter.stringFromNumber(123456.0), formatter.stringFromNumber(123456.0)},
  };
  for (const Case& c : cases) {
    // A cell is made in two steps: the stored value is first raised to at least 0, then turned
    // into text. The missing value has to pass the first step unchanged, or the second could not
    // tell it from 0.
    const std::optional<double> value = proteinCellValue(c.stored);
    EXPECT_EQ(proteinCellText(GroupTableKind::searchGroup, formatter, value), c.searchGroup);
    EXPECT_EQ(proteinCellText(GroupTableKind::proteinGroup, formatter, value), c.proteinGroup);
  }
  EXPECT_EQ(proteinCellValue(-0.5), 0.0);
  EXPECT_EQ(proteinCellValue(std::nullopt), std::nullopt);
}

TEST(ProteinTableRules, SplitSelectionNamesFormatsAndScriptErrors) {
  // The limits are fifths of the height, so here the split stays between 100 and 400: 25 and 50
  // become 100, 250 is kept and 475 becomes 400.
  const double height = 500.0;
  EXPECT_DOUBLE_EQ(constrainSplitPosition(0.05 * height, height), 0.2 * height);
  EXPECT_DOUBLE_EQ(constrainSplitPosition(0.10 * height, height), 0.2 * height);
  EXPECT_DOUBLE_EQ(constrainSplitPosition(0.50 * height, height), 0.5 * height);
  EXPECT_DOUBLE_EQ(constrainSplitPosition(0.95 * height, height), 0.8 * height);

  // With nothing saved there is no selection to restore, which is not the same as the empty set
  // returned below when none of the saved rows exists.
  EXPECT_EQ(restorableSelection({}, 5), std::nullopt);
  // Valid rows run from 0 to 4 with five rows, so 5 itself is dropped along with 9 and -1.
  EXPECT_EQ(restorableSelection({1, 4, 5, 9, -1}, 5), (std::set<std::size_t>{1, 4}));
  EXPECT_EQ(restorableSelection({7}, 2), std::set<std::size_t>{});

  EXPECT_EQ(firstProteinName(std::string("Kinases")), "Kinases - protein");
  // An empty name is treated like a missing one and replaced by the default, so the protein's name
  // never starts with the separator.
  EXPECT_EQ(firstProteinName(std::string()), "ProteinGroup - protein");
  EXPECT_EQ(firstProteinName(std::nullopt), "ProteinGroup - protein");

  EXPECT_EQ(quantitationFileType(1), "txt");
  EXPECT_EQ(quantitationFileType(2), "xml");
  // 1 and 3 share the ending txt, so the ending does not tell the format; an unknown number such
  // as 0 gives none.
  EXPECT_EQ(quantitationFileType(3), "txt");
  EXPECT_EQ(quantitationFileType(0), std::nullopt);

  // The facts start out unset and are filled in one by one. As the first unmet condition gives the
  // error, each step uncovers the next one: the peptide, its kind, the chromatogram and the link.
  PeptideQuantityScriptFacts facts;
  const std::string lead = "No peptide quantification spectrum could be displayed since ";
  EXPECT_EQ(peptideQuantityScriptError(facts), lead + "no peptide has been indicated.");
  facts.hasIon = true;
  EXPECT_EQ(peptideQuantityScriptError(facts), lead + "the object whose quantity should be shown is not a peptide.");
  facts.ionIsPeptide = true;
  EXPECT_EQ(peptideQuantityScriptError(facts), lead + "no chromatogram has been indicated.");
  facts.hasChromatogram = true;
  facts.chromatogramName = "Run 2";
  EXPECT_EQ(peptideQuantityScriptError(facts),
            lead + "the protein group  is not linked to the chromatogram \"Run 2\". Link the protein group first to the "
                   "chromatogram you want to display a quantity from.");
  facts.chromatogramLinked = true;
  // With all conditions met there is no error, shown by an empty result and not by an empty text.
  EXPECT_EQ(peptideQuantityScriptError(facts), std::nullopt);
}

}  // namespace
}  // namespace tessivane
