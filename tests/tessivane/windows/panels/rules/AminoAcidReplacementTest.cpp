// The residue replacement over a protein container's peptides: replacement before the terminal
// codes, every peptide processed with the first failure reported, the three kinds of container, and
// codes and containers refused before anything changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "stored/identifications/PeptideSequenceEditing.h"
#include "tessivane/windows/panels/PaneSheetStoreTest.h"
#include "tessivane/windows/panels/rules/AminoAcidReplacement.h"

namespace tessivane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AminoAcidReplacementTest : public PaneSheetStoreTest {
protected:
  Expected<void> replace(ManagedObject* container, AminoAcidReplacementCodes codes) {
    return replaceAminoAcids(container, codes, *residues.snapshot());
  }
};

TEST_F(AminoAcidReplacementTest, ReplacesThenAddsTerminalCodesInEveryKindOfContainer) {
  const AminoAcidReplacementCodes codes{"M", "Mox", "Ace", ""};
  ProteinGroup* group = proteinGroupWith({"PEPMIDE", "MAK"});
  ASSERT_TRUE(replace(group, codes).has_value());
  EXPECT_THAT(sequencesOf(group->peptides()), ElementsAre("(Ace)(Mox)AK", "(Ace)PEP(Mox)IDE"));

  DatabaseSearchResult* result = searchResultWith({"PEPMIDE"});
  ASSERT_TRUE(replace(result, codes).has_value());
  EXPECT_THAT(sequencesOf(result->peptideID()), ElementsAre("(Ace)PEP(Mox)IDE"));

  DatabaseSearchJoin* join = searchGroupWith({"MK", "PEPTIDE"});
  ASSERT_TRUE(replace(join, {"", "", "", "K"}).has_value());
  EXPECT_THAT(sequencesOf(join->peptideIDsJoined()), ElementsAre("MKK", "PEPTIDEK"));
}

TEST_F(AminoAcidReplacementTest, OnlyATerminalCodeAttemptsNoReplacement) {
  // A sequence the library cannot read would fail a replacement; a terminal code alone succeeds.
  ProteinGroup* group = proteinGroupWith({"PEP(Xyz)"});
  ASSERT_TRUE(replace(group, {"", "", "Ace", ""}).has_value());
  EXPECT_THAT(sequencesOf(group->peptides()), ElementsAre("(Ace)PEP(Xyz)"));
}

TEST_F(AminoAcidReplacementTest, EveryPeptideIsProcessedAndAnEarlierFailureIsNotHidden) {
  // The unreadable peptide is inserted first and the last one succeeds: the answer is still a failure.
  ProteinGroup* group = proteinGroupWith({"PEP(Xyz)M", "PEPMIDE", "MAK"});
  Expected<void> replaced = replace(group, {"M", "Mox", "", "K"});
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().code(), undefinedResiduesErrorCode);
  EXPECT_THAT(replaced.error().message(), HasSubstr("Undefined residues detected."));
  // The others changed, the failing one kept its residues, and the terminal codes reached all.
  EXPECT_THAT(sequencesOf(group->peptides()), ElementsAre("(Mox)AKK", "PEP(Mox)IDEK", "PEP(Xyz)MK"));
}

TEST_F(AminoAcidReplacementTest, RefusesUnusableCodesAndContainersWithoutChangingAnything) {
  struct Case {
    const char* what;
    AminoAcidReplacementCodes codes;
    std::int64_t errorCode;
    const char* text;
  };
  const Case cases[] = {
      {"no replacement for a targeted code", {"M", "", "", ""}, unusableResidueCodeErrorCode, "No replacement code"},
      {"unknown targeted code", {"Zz", "M", "", ""}, unusableResidueCodeErrorCode, "\"Zz\""},
      {"unknown replacement code", {"M", "Qqq", "", ""}, unusableResidueCodeErrorCode, "\"Qqq\""},
      {"unknown terminal code", {"", "", "Nope", ""}, unusableResidueCodeErrorCode, "\"Nope\""},
      {"code in parentheses", {"(Mox)", "M", "", ""}, unusableResidueCodeErrorCode, "parenthesis"},
      {"terminal code with a parenthesis", {"", "", "", "OH)"}, unusableResidueCodeErrorCode, "parenthesis"},
  };
  ProteinGroup* group = proteinGroupWith({"PEPMIDE"});
  for (const Case& c : cases) {
    Expected<void> replaced = replace(group, c.codes);
    ASSERT_FALSE(replaced.has_value()) << c.what;
    EXPECT_EQ(replaced.error().code(), c.errorCode) << c.what;
    EXPECT_THAT(replaced.error().message(), HasSubstr(c.text)) << c.what;
    EXPECT_THAT(sequencesOf(group->peptides()), ElementsAre("PEPMIDE")) << c.what;
  }
  // A container of another class, and none at all.
  auto* marker = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  for (ManagedObject* other : {static_cast<ManagedObject*>(marker), static_cast<ManagedObject*>(nullptr)}) {
    Expected<void> replaced = replace(other, {"M", "Mox", "Ace", "K"});
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().code(), notAProteinContainerErrorCode);
  }
  EXPECT_FALSE(peptidesOfProteinContainer(marker).has_value());
}

}  // namespace
}  // namespace tessivane::testing
