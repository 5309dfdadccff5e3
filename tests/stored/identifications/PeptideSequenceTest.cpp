// Peptide sequences: residue-code replacement and terminal codes, sequences without modified
// residues, the formatted sequence with unknown codes marked, and the mass and m/z arithmetic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/FormattedPeptideSequence.h"
#include "stored/identifications/PeptideMassConstants.h"
#include "stored/identifications/PeptideSequenceEditing.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// Checks how peptide sequences are edited, formatted and weighed, for identifications and for the
// peptides of protein groups. Editing a code rewrites the sequence text and, on an identification,
// the stored calculated mass. Formatting splits the text into residue codes, colours those the
// library lacks and keeps the masses of the others, until a new sequence or setRequiresFormatting
// asks for another pass. Expected masses are summed from the residue library, with the water of a
// whole peptide added once.
class PeptideSequenceTest : public testing::IdentificationStoreTest {
protected:
  // The monoisotopic and average sums of the residues of codes, as the library holds them.
  std::pair<double, double> residueSums(std::initializer_list<std::string_view> codes) {
    // Codes are given without parentheses, and a code listed twice is weighed twice.
    std::pair<double, double> sums{0.0, 0.0};
    for (std::string_view code : codes) {
      const Residue* residue = residues.snapshot()->firstResidueWithCode(code);
      EXPECT_NE(residue, nullptr) << code;
      sums.first += residue->monoisotopicMass();
      sums.second += residue->averageMass();
    }
    return sums;
  }
  // The peptide has no protein and no charge state, so its m/z and labelling degree start at 0.
  Peptide* groupPeptide(std::string sequence) {
    auto* inserted = insert<Peptide>("Peptide");
    inserted->setSequence(std::move(sequence));
    return inserted;
  }
};

TEST_F(PeptideSequenceTest, ReplacingCodesRewritesTheSequenceAndTheCalculatedMass) {
  struct Case {
    const char* sequence;
    const char* code;
    const char* replacement;
    const char* expected;
  };
  // Codes of several letters are written in parentheses and single letters bare, in both
  // directions. Each occurrence is replaced, and a code already in parentheses, such as (Ace),
  // stays whole.
  const Case cases[] = {
      {"PEPMIDEM", "M", "Mox", "PEP(Mox)IDE(Mox)"},
      {"PEP(Mox)IDE", "Mox", "M", "PEPMIDE"},
      {"(Ace)PEPMIDE", "M", "Mox", "(Ace)PEP(Mox)IDE"},
  };
  for (const Case& c : cases) {
    PeptideID* identification = peptide(nullptr, nullptr, c.sequence);
    identification->setMassDeviation(1.0);
    ASSERT_TRUE(identification->replaceCodeInSequencesByCode(c.code, c.replacement).has_value()) << c.sequence;
    EXPECT_EQ(identification->sequence(), c.expected) << c.sequence;
    // The left side is the stored mass and the right side is worked out from the sequence now, so
    // they agree only if the replacement refreshed the stored one.
    EXPECT_EQ(identification->calculatedMass(), identification->monoIsotopicMassFromSequence()) << c.sequence;
    // Two masses of 0 would also be equal, so this rules out a sequence that could not be weighed.
    EXPECT_GT(*identification->calculatedMass(), 0.0);

    Peptide* grouped = groupPeptide(c.sequence);
    ASSERT_TRUE(grouped->replaceCodeInSequencesByCode(c.code, c.replacement).has_value());
    EXPECT_EQ(grouped->sequence(), c.expected);
  }
}

TEST_F(PeptideSequenceTest, ReplacementThatCannotBeMadeLeavesEverythingAsItWas) {
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE");
  // Neither number is a mass this sequence could give, so a recalculation would show up at once.
  identification->setCalculatedMass(1.5);
  identification->setMassDeviation(0.5);
  struct Case {
    const char* what;
    const char* sequence;
    const char* code;
    const char* replacement;
    // Without an error code the call is expected to succeed and still change nothing.
    std::optional<std::int64_t> errorCode;
  };
  // The first three have nothing to do and succeed. Zzz fails because the library has no such
  // residue. The last two fail although P and E are both known, because the rest of the sequence
  // cannot be read as known codes.
  const Case cases[] = {
      {"code absent", "PEPTIDE", "M", "Mox", std::nullopt},
      {"empty code", "PEPTIDE", "", "Mox", std::nullopt},
      {"empty replacement", "PEPTIDE", "P", "", std::nullopt},
      {"no residue with the replacement", "PEPTIDE", "P", "Zzz", noReplacementResidueErrorCode},
      {"unknown code in the sequence", "PEPXIDE", "P", "E", undefinedResiduesErrorCode},
      {"unbalanced parenthesis", "PEP(MoxIDE", "P", "E", undefinedResiduesErrorCode},
  };
  for (const Case& c : cases) {
    // One identification serves all cases; setting a sequence leaves the stored mass and deviation
    // alone, so 1.5 and 0.5 hold from case to case.
    identification->setSequence(std::string(c.sequence));
    Expected<void> replaced = identification->replaceCodeInSequencesByCode(c.code, c.replacement);
    EXPECT_EQ(identification->sequence(), c.sequence) << c.what;
    EXPECT_EQ(identification->calculatedMass(), 1.5) << c.what;
    EXPECT_EQ(identification->massDeviation(), 0.5) << c.what;
    if (!c.errorCode) {
      EXPECT_TRUE(replaced.has_value()) << c.what;
      continue;
    }
    ASSERT_FALSE(replaced.has_value()) << c.what;
    EXPECT_EQ(replaced.error().domain(), "Tessivane_Error") << c.what;
    EXPECT_EQ(replaced.error().code(), *c.errorCode) << c.what;
    EXPECT_THAT(replaced.error().message(), HasSubstr("Error when replacing amino acid symbols in a sequence.")) << c.what;
  }
}

TEST_F(PeptideSequenceTest, TerminalCodesAreWrittenWithoutLookingThemUp) {
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE");
  // The same writing rule holds at the ends: Ace gets parentheses, the single letter K below does
  // not.
  identification->addCodeToNTerminiOfSequences("Ace");
  EXPECT_EQ(identification->sequence(), "(Ace)PEPTIDE");
  EXPECT_EQ(identification->calculatedMass(), identification->monoIsotopicMassFromSequence());
  identification->addCodeToCTerminiOfSequences("K");
  EXPECT_EQ(identification->sequence(), "(Ace)PEPTIDEK");
  identification->setCalculatedMass(2.0);
  identification->addCodeToNTerminiOfSequences("");
  EXPECT_EQ(identification->sequence(), "(Ace)PEPTIDEK");
  EXPECT_EQ(identification->calculatedMass(), 2.0) << "an empty code changes nothing";
  // A replacement code has to be in the library, but a terminal code is written as given.
  identification->addCodeToCTerminiOfSequences("Unknown");
  EXPECT_EQ(identification->sequence(), "(Ace)PEPTIDEK(Unknown)");
}

TEST_F(PeptideSequenceTest, SequencesWithoutModifiedResidues) {
  // A modified residue goes back to its plain letter, Mox to M, while the terminal Ace has none
  // and is dropped. What cannot be resolved stays as written: an unknown code, an open
  // parenthesis, an empty pair. The last case shows that an unresolved part does not stop the
  // later (Mox) from becoming M.
  const std::pair<const char*, const char*> cases[] = {
      {"(Ace)PEP(Mox)TIDE", "PEPMTIDE"},
      {"PEPTIDE", "PEPTIDE"},
      {"PEP(Zzz)TIDE", "PEP(Zzz)TIDE"},
      {"PEP(MoxTIDE", "PEP(MoxTIDE"},
      {"PEP()TIDE(Mox)", "PEP()TIDEM"},
  };
  for (const auto& [sequence, expected] : cases) {
    EXPECT_EQ(peptide(nullptr, nullptr, sequence)->sequenceWithoutModifiedAA(), expected) << sequence;
    EXPECT_EQ(groupPeptide(sequence)->sequenceWithoutModifiedAA(), expected) << sequence;
  }
}

TEST_F(PeptideSequenceTest, FormattedSequenceMarksUnknownCodesAndWeighsTheKnownOnes) {
  // These are the codes of PEXTIDE without X, which adds nothing to either mass.
  const auto [mono, average] = residueSums({"P", "E", "T", "I", "D", "E"});
  Peptide* marked = groupPeptide("PEXTIDE");
  const AttributedText text = marked->formattedSequence();
  EXPECT_EQ(text.string(), "PEXTIDE");
  // The marked text is joined from all runs, so the check does not depend on how the formatter
  // splits them.
  std::string red;
  for (const AttributedText::Run& run : text.runs())
    if (run.attributes.color == markedPeptideCodeColor) red += run.text;
  EXPECT_EQ(red, "X");
  EXPECT_EQ(marked->massTextColor(), markedPeptideCodeColor);
  EXPECT_DOUBLE_EQ(marked->monoisotopicMass(), mono + 18.010569999999998);
  EXPECT_DOUBLE_EQ(marked->averageMass(), average + 18.0118);
  // The pass above cleared the flag, so reading the masses again needs no new one.
  EXPECT_FALSE(marked->requiresFormatting());

  // Blanks and line ends are dropped from the formatted text and do not count as unknown codes, so
  // no colour is set.
  Peptide* spaced = groupPeptide("PEP TIDE\n");
  EXPECT_EQ(spaced->formattedSequence().string(), "PEPTIDE");
  EXPECT_EQ(spaced->massTextColor(), std::nullopt);
}

TEST_F(PeptideSequenceTest, OpenParenthesisTakesTheRestAsOneCode) {
  // Everything after the parenthesis is read as the code Mox. It is known, so it is weighed, and
  // the text keeps its parenthesis unclosed.
  Peptide* known = groupPeptide("PEP(Mox");
  const auto [mono, average] = residueSums({"P", "E", "P", "Mox"});
  EXPECT_EQ(known->formattedSequence().string(), "PEP(Mox");
  EXPECT_EQ(known->massTextColor(), std::nullopt);
  EXPECT_DOUBLE_EQ(known->monoisotopicMass(), mono + 18.010569999999998);

  Peptide* unknown = groupPeptide("PEP(Zzz");
  const AttributedText text = unknown->formattedSequence();
  std::string red;
  for (const AttributedText::Run& run : text.runs())
    if (run.attributes.color == markedPeptideCodeColor) red += run.text;
  // Only the code is coloured, not the parenthesis before it.
  EXPECT_EQ(red, "Zzz");
  EXPECT_EQ(unknown->massTextColor(), markedPeptideCodeColor);
}

TEST_F(PeptideSequenceTest, NothingKnownWeighsNothingAndEmptySequencesChangeNothing) {
  Peptide* unknown = groupPeptide("XXZ");
  // Reading a mass starts the formatting by itself; formattedSequence() was not called before.
  EXPECT_EQ(unknown->monoisotopicMass(), 0.0) << "no water without residues";
  EXPECT_EQ(unknown->averageMass(), 0.0);

  // A sequence of blanks is still formatted and comes out with mass 0, unlike the empty one below,
  // which is passed over and keeps the mass it was given.
  Peptide* blank = groupPeptide(" \n\t");
  EXPECT_TRUE(blank->formattedSequence().string().empty());
  EXPECT_EQ(blank->monoisotopicMass(), 0.0);
  EXPECT_EQ(blank->massTextColor(), std::nullopt);

  Peptide* empty = groupPeptide("");
  empty->setMonoisotopicMass(12.5);
  EXPECT_TRUE(empty->formattedSequence().string().empty());
  EXPECT_EQ(empty->monoisotopicMass(), 12.5) << "an empty sequence leaves the masses";
}

TEST_F(PeptideSequenceTest, FormattedSequenceFollowsTheSequenceAndTheLibrary) {
  Peptide* grouped = groupPeptide("PEPTIDE");
  const double before = grouped->monoisotopicMass();
  grouped->setSequence(std::string("PEPTIDEK"));
  EXPECT_TRUE(grouped->requiresFormatting());
  // The water is in both masses, so the difference is one K residue alone.
  EXPECT_DOUBLE_EQ(grouped->monoisotopicMass(), before + residueSums({"K"}).first);

  AttributedText edited("GG");
  grouped->setFormattedSequence(edited);
  EXPECT_EQ(grouped->sequence(), "GG") << "the plain string of the formatted sequence becomes the sequence";
  EXPECT_DOUBLE_EQ(grouped->monoisotopicMass(), 2 * residueSums({"G"}).first + 18.010569999999998);

  residues.residues()[0]->setMonoisotopicMass(60.0);  // glycine
  // The masses are kept from the last pass, so the peptide is flagged to weigh its two G with the
  // edited library: 2 * 60.0 + 18.01057 = 138.01057.
  grouped->setRequiresFormatting(true);
  EXPECT_DOUBLE_EQ(grouped->monoisotopicMass(), 120.0 + 18.010569999999998);
}

TEST_F(PeptideSequenceTest, MassesFromMzAndCharge) {
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE", 2);
  identification->setMzValue(500.5);
  // (500.5 - 1.007276466812) * 2 = 998.985447066376.
  EXPECT_DOUBLE_EQ(identification->massFromMZAndCharge(), 998.985447066376);
  EXPECT_DOUBLE_EQ(identification->monoIsotopicMassFromMZValue(), 998.985447066376);
  identification->setMzMeasured(600.0);
  EXPECT_DOUBLE_EQ(identification->massFromMZAndCharge(), (600.0 - 1.007276466812) * 2) << "from the measured m/z";
  EXPECT_DOUBLE_EQ(identification->monoIsotopicMassFromMZValue(), 998.985447066376) << "from the reported m/z";
  // Without a charge the mass cannot be worked out from m/z, and the answer is 0.
  identification->setCharge(0);
  EXPECT_EQ(identification->massFromMZAndCharge(), 0.0);
  EXPECT_EQ(identification->monoIsotopicMassFromMZValue(), 0.0);

  const auto [mono, average] = residueSums({"P", "E", "P", "T", "I", "D", "E"});
  // The mass from the sequence does not use the charge, which is still 0 here.
  EXPECT_DOUBLE_EQ(identification->monoIsotopicMassFromSequence(), mono + 18.010569999999998);
  EXPECT_EQ(peptide(nullptr, nullptr, "")->monoIsotopicMassFromSequence(), 0.0);
}

TEST_F(PeptideSequenceTest, GroupPeptideMzDeltaMassAndLabelling) {
  Peptide* grouped = groupPeptide("PEPTIDE");
  EXPECT_EQ(grouped->mzValue(), 0.0) << "no charge state";
  grouped->setChargeState(2);
  EXPECT_DOUBLE_EQ(grouped->mzValue(), grouped->monoisotopicMass() / 2 + 1.007276466812);

  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE", 2);
  identification->setMzValue(400.0);
  // The difference is signed, group peptide minus identification, and uses the identification's
  // mass from m/z 400.0 and charge 2, not the one from its sequence.
  EXPECT_DOUBLE_EQ(grouped->deltaMassToPeptide(*identification),
                   grouped->monoisotopicMass() - identification->monoIsotopicMassFromMZValue());

  // The degree belongs to the protein group and is reached over the protein; while either link is
  // missing the answer is 0.
  EXPECT_EQ(grouped->o18LabellingDegree(), 0.0) << "no protein";
  auto* owner = insert<Protein>("Protein");
  grouped->setProtein(owner);
  EXPECT_EQ(grouped->o18LabellingDegree(), 0.0) << "no group";
  auto* group = insert<ProteinGroup>("ProteinGroup");
  group->setO18LabellingDegree(0.75);
  owner->setProteinGroup(group);
  EXPECT_EQ(grouped->o18LabellingDegree(), 0.75);
}

// A formatted sequence is stored and read back whole, colours included.
TEST_F(PeptideSequenceTest, FormattedSequenceSurvivesTheStore) {
  Peptide* grouped = groupPeptide("PEXTIDE");
  const AttributedText formatted = grouped->formattedSequence();
  save();
  // The ID is kept because the context is emptied next, and the peptide is then fetched anew by
  // it.
  const ManagedObjectID id = grouped->objectID();
  context().reset();
  Expected<ManagedObject*> fetched = context().existingObjectWithID(id);
  ASSERT_TRUE(fetched.has_value());
  auto* again = dynamic_cast<Peptide*>(*fetched);
  ASSERT_NE(again, nullptr);
  // The stored property is read directly; formattedSequence() could build the text again from the
  // sequence and hide a failed store.
  Expected<PropertyValue> stored = again->valueForKey(Peptide::Keys::formattedSequence);
  ASSERT_TRUE(stored.has_value());
  const auto* value = std::get_if<std::any>(&*stored);
  ASSERT_NE(value, nullptr);
  // The pointer form of any_cast gives null for another type instead of throwing, so the assertion
  // below can report it.
  const auto* text = std::any_cast<AttributedText>(value);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, formatted);
}

}  // namespace
}  // namespace tessivane
