// The Mascot search results XML elements of protein and peptide identifications: names and order,
// number formats, the masses and their difference, the fragment ion list, and absent values.
#include <gtest/gtest.h>

#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/identifications/FragmentIonData.h"
#include "IdentificationStoreTest.h"

namespace tessivane {
namespace {

// Checks the elements written for one identification: the peptide element, the query element with
// its fragment ions, and the hit that wraps a protein and its peptides. Each test fills the
// attributes it needs, asks for the element and compares the children as a flat list of texts, so
// a changed order, name or number format fails. Attributes such as query and rank are not part of
// that list and are checked separately. The objects stay unsaved in the store's context
// throughout.
class MascotXMLElementsTest : public testing::IdentificationStoreTest {};

// "name=text" of each child, in order.
std::vector<std::string> mascotChildTexts(const XMLElement& element) {
  // Attributes and deeper levels are left out, so for a nested element such as a peptide in a hit
  // this tells little more than its name.
  std::vector<std::string> texts;
  for (const XMLElement& child : element.children()) texts.push_back(child.name() + "=" + child.text());
  return texts;
}

TEST_F(MascotXMLElementsTest, PeptideCarriesItsMassesScoresAndScanTitle) {
  DatabaseSearchResult* owner = result("r");
  PeptideID* matched = peptide(owner, nullptr, "A(Mox)K", 2, "Oxidation (M)");
  matched->setQueryNumber(12);
  matched->setRank(1);
  matched->setMzValue(500.25);
  matched->setCalculatedMass(998.4806);
  matched->setScore(45.6789);
  matched->setHomologyThreshold(13.5);
  matched->setIdentityThreshold(40.25);
  matched->setExpectationValue(0.00123);
  matched->setElutionTime(23.456);
  const XMLElement element = matched->mascotPeptideXMLElement();
  // The first 30 characters end with the bracket that opens the first child, which shows that
  // query and rank are the sole attributes and stand in this order.
  EXPECT_EQ(element.xmlString({.indentation = "", .lineEnd = ""}).substr(0, 30), R"(<peptide query="12" rank="1"><)");
  // The measured mass comes from m/z and charge: 2 * 500.25 less two proton masses of about
  // 1.007276 is 998.485447. The delta is measured less calculated, 998.485447 - 998.4806 =
  // 0.004847. Score and expectation value are rounded to three decimals, the other numbers to six,
  // and the residue (Mox) is written as a plain M.
  EXPECT_EQ(mascotChildTexts(element),
            (std::vector<std::string>{"pep_exp_mz=500.250000", "pep_exp_mr=998.485447", "pep_exp_z=2",
                                      "pep_calc_mr=998.480600", "pep_delta=0.004847", "pep_score=45.679",
                                      "pep_homol=13.500000", "pep_ident=40.250000", "pep_expect=0.001",
                                      "pep_seq=AMK", "pep_var_mod=Oxidation (M)",
                                      "pep_scan_title=+MSn(500.25), 23.46 min"}));
}

TEST_F(MascotXMLElementsTest, AbsentValuesAreZeroOrEmptyAndNegativeChargesKeepTheirSign) {
  DatabaseSearchResult* owner = result("r");
  // Neither sequence nor charge is set, and no m/z, score or spectrum follows, so each child below
  // shows its fallback.
  PeptideID* bare = peptide(owner, nullptr, std::nullopt, std::nullopt);
  EXPECT_EQ(mascotChildTexts(bare->mascotPeptideXMLElement()),
            (std::vector<std::string>{"pep_exp_mz=0.000000", "pep_exp_mr=0.000000", "pep_exp_z=0",
                                      "pep_calc_mr=0.000000", "pep_delta=0.000000", "pep_score=0.000",
                                      "pep_homol=0.000000", "pep_ident=0.000000", "pep_expect=0.000", "pep_seq=",
                                      "pep_var_mod=", "pep_scan_title=+MSn(0.00), 0.00 min"}));
  // The query element writes m/z with three decimals where the peptide element uses six. With no
  // ion data the count and the total are 0 and the list is empty.
  EXPECT_EQ(mascotChildTexts(bare->mascotQueryXMLElement()),
            (std::vector<std::string>{"query_moverz=0.000", "query_charge=0+", "TotalIonsIntensity=0", "NumVals=0",
                                      "StringIons1="}));
  EXPECT_EQ(bare->mascotQueryXMLElement().attribute("number"), "0");
  // An empty element is written with start and end tag.
  EXPECT_NE(bare->mascotPeptideXMLElement().xmlString().find("<pep_seq></pep_seq>"), std::string::npos);

  PeptideID* negative = peptide(owner, nullptr, "PEPTIDE", -2);
  negative->setMzValue(500.0);
  const std::vector<std::string> texts = mascotChildTexts(negative->mascotPeptideXMLElement());
  EXPECT_EQ(texts[1], "pep_exp_mr=997.985447");
  EXPECT_EQ(texts[2], "pep_exp_z=-2");
  // The plus sign is appended whatever the charge is: 3 gives 3+, an absent charge 0+ and -2 gives
  // -2+.
  EXPECT_EQ(mascotChildTexts(negative->mascotQueryXMLElement())[1], "query_charge=-2+");
}

// The mzIdentML import sets only the measured m/z; a peptide linked to a fragment spectrum has its
// precursor's. The export writes the first of its own, the measured and the precursor m/z it has.
TEST_F(MascotXMLElementsTest, TheMZIsTheIdentificationsOwnElseTheMeasuredElseItsPrecursors) {
  DatabaseSearchResult* owner = result("r");
  struct Case {
    std::optional<double> own;
    std::optional<double> measured;
    std::optional<double> precursor;
    const char* written;
  };
  // The third case shows that 0 counts as absent: with 0.0 for both its own and the measured m/z,
  // the precursor's 501.0 is written. The last case has no source at all and falls back to 0.
  for (const Case& c : {Case{500.25, 500.5, 501.0, "500.250000"}, Case{std::nullopt, 500.5, 501.0, "500.500000"},
                        Case{0.0, 0.0, 501.0, "501.000000"}, Case{std::nullopt, std::nullopt, 501.0, "501.000000"},
                        Case{std::nullopt, std::nullopt, std::nullopt, "0.000000"}}) {
    PeptideID* matched = peptide(owner, nullptr, "PEPTIDE", 2);
    matched->setMzValue(c.own);
    matched->setMzMeasured(c.measured);
    if (c.precursor) {
      auto* spectrum = insert<FragmentSpectrum>("FragmentSpectrum");
      // A selection without an m/z sits beside the one that has it, so the lookup has to pass over
      // it and can't settle for whichever selection it meets first.
      auto* empty = insert<PrecursorSelection>("PrecursorSelection");
      auto* selection = insert<PrecursorSelection>("PrecursorSelection");
      selection->setMz(c.precursor);
      ASSERT_TRUE(spectrum->mutablePrecursorSelections().insert(empty).has_value());
      ASSERT_TRUE(spectrum->mutablePrecursorSelections().insert(selection).has_value());
      ASSERT_TRUE(matched->mutableFragmentSpectrum().insert(spectrum).has_value());
    }
    SCOPED_TRACE(c.written);
    EXPECT_EQ(mascotChildTexts(matched->mascotPeptideXMLElement())[0], std::string("pep_exp_mz=") + c.written);
    // Cutting three characters turns 500.250000 into 500.250, the query element's format. This
    // works because the digits cut off are zeros in every case, so no rounding is involved.
    EXPECT_EQ(mascotChildTexts(matched->mascotQueryXMLElement())[0],
              "query_moverz=" + std::string(c.written).substr(0, std::string(c.written).size() - 3));
  }
}

TEST_F(MascotXMLElementsTest, QueryListsTheFragmentIons) {
  DatabaseSearchResult* owner = result("r");
  PeptideID* matched = peptide(owner, nullptr, "PEPTIDE", 3);
  matched->setQueryNumber(7);
  matched->setMzValue(445.12);
  Data ions = ionDataFromFragmentIons({{100.5, 1234.4}, {200.25, 5678.5}});
  // Two whole ions and one stray byte: the expected count below stays at 2.
  ions.push_back(0xAB);  // a rest shorter than one ion is no ion
  matched->setIonData(ions);
  const XMLElement query = matched->mascotQueryXMLElement();
  EXPECT_EQ(query.attribute("number"), "7");
  // The total is the rounded sum, 1234.4 + 5678.5 = 6912.9, written as 6913. In the list each ion
  // is m/z:intensity with the intensity cut to one significant digit, so 5678.5 becomes 6e+03.
  EXPECT_EQ(mascotChildTexts(query),
            (std::vector<std::string>{"query_moverz=445.120", "query_charge=3+", "TotalIonsIntensity=6913",
                                      "NumVals=2", "StringIons1=100.500000:1e+03,200.250000:6e+03"}));
  // Setting the data again replaces the earlier ions, so the list holds a single pair with no
  // comma.
  matched->setIonData(ionDataFromFragmentIons({{445.12, 12345.6}}));
  EXPECT_EQ(mascotChildTexts(matched->mascotQueryXMLElement())[4], "StringIons1=445.120000:1e+04");
}

TEST_F(MascotXMLElementsTest, HitHoldsTheProteinWithItsPeptidesByScore) {
  DatabaseSearchResult* owner = result("r");
  ProteinID* held = protein(owner, "P12345");
  held->setProteinDescription("Serum albumin");
  held->setScore(73.9);
  held->setMass(45210.7);
  // The scores are deliberately out of order, and each query number equals its score, so the query
  // attributes checked below reveal the order by score.
  for (double score : {30.0, 10.0, 20.0}) {
    PeptideID* matched = peptide(owner, held, "PEPTIDE");
    matched->setScore(score);
    matched->setQueryNumber(static_cast<std::int32_t>(score));
  }
  const XMLElement hit = held->mascotXMLElementWithCount(3);
  EXPECT_EQ(hit.name(), "hit");
  EXPECT_EQ(hit.attribute("number"), "3");
  ASSERT_EQ(hit.children().size(), 1u);
  const XMLElement& proteinElement = hit.children()[0];
  EXPECT_EQ(proteinElement.attribute("accession"), "P12345");
  // Four children describe the protein itself; the three peptides follow from index 4 on.
  ASSERT_EQ(proteinElement.children().size(), 4u + 3u);
  const std::vector<std::string> texts = mascotChildTexts(proteinElement);
  // Score and mass lose their fraction without rounding: 73.9 becomes 73 and 45210.7 becomes
  // 45210.
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
            (std::vector<std::string>{"prot_desc=Serum albumin", "prot_score=73", "prot_mass=45210", "prot_matches=3"}));
  // The order is ascending, with the lowest score first.
  EXPECT_EQ(proteinElement.children()[4].attribute("query"), "10");
  EXPECT_EQ(proteinElement.children()[5].attribute("query"), "20");
  EXPECT_EQ(proteinElement.children()[6].attribute("query"), "30");

  // The callback supplies the number to write for each peptide in place of its stored one: 10 +
  // 100 = 110 for the first. The order by score is not affected.
  const XMLElement renumbered = held->mascotXMLElementWithCount(
      4, [](const PeptideID& peptide) { return std::optional<std::int64_t>(peptide.queryNumber().value_or(0) + 100); });
  EXPECT_EQ(renumbered.children()[0].children()[4].attribute("query"), "110");
  // A number passed in takes precedence over the stored one, which is 10, 20 or 30 for these
  // peptides.
  EXPECT_EQ(held->peptideID().front()->mascotQueryXMLElement(7).attribute("number"), "7");

  // Without accession, description, score, mass or peptides the hit is still complete: texts are
  // empty, numbers are 0 and no peptide follows.
  ProteinID* bare = protein(owner, std::nullopt);
  const XMLElement bareHit = bare->mascotXMLElementWithCount(1);
  EXPECT_EQ(bareHit.children()[0].attribute("accession"), "");
  EXPECT_EQ(mascotChildTexts(bareHit.children()[0]),
            (std::vector<std::string>{"prot_desc=", "prot_score=0", "prot_mass=0", "prot_matches=0"}));
}

}  // namespace
}  // namespace tessivane
