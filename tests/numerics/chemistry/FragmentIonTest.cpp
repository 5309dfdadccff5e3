// FragmentIon: the ten series at charges and polarities, average masses, rows outside the
// sequence, labels, lazy recalculation, copies and the archive.
#include "numerics/chemistry/FragmentIon.h"

#include <gtest/gtest.h>

#include "numerics/chemistry/ChemistryArchiveTypes.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

// The expected values subtract this constant and add it back instead of cancelling it, so that
// their rounding follows the same steps as the masses they are compared with.
constexpr double protonMass = 1.007276466812;

// A data source that the tests steer from outside: residues and stale can be changed after an ion
// has received it, and the ion sees the change at its next question.
struct Sequence final : FragmentIonDataSource {
  Residues residues;
  bool stale = false;
  Residues sequenceOfResidues() const override { return residues; }
  bool requiresRecalculation() const override { return stale; }
};

// Rounds a mass to float and widens it again. Ion masses are built from float-rounded parts, even
// where a residue keeps a double: the average mass 17.00734 of the C-terminal group enters the
// sums as widened(17.00734). An expected value without this rounding would differ beyond the
// tolerance of EXPECT_DOUBLE_EQ.
double widened(double mass) { return static_cast<double>(static_cast<float>(mass)); }

class FragmentIonTest : public ::testing::Test {
protected:
  // Members are initialised in the order of declaration: defaults needs the folder, makeLibrary()
  // needs folder, defaults and alerts, and h and o read the finished library. Moving one of them
  // up would use an object before it is built.
  testing::TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  RecordingReportSink alerts;
  std::shared_ptr<ResidueLibrary> library = makeLibrary();
  std::shared_ptr<Sequence> sequence = std::make_shared<Sequence>();
  double h = widened(library->nTerminalResidues()[0]->monoisotopicMass());
  double o = widened(library->cTerminalResidues()[0]->monoisotopicMass());

  std::shared_ptr<ResidueLibrary> makeLibrary() {
    auto made = std::make_shared<ResidueLibrary>(folder.path(), defaults, alerts);
    made->setResidues(ResidueLibrary::standardAminoAcids());
    const StandardTermini termini = ResidueLibrary::listOfStandardTermini();
    made->setNTerminalResidues(termini.nTerminus);
    made->setCTerminalResidues(termini.cTerminus);
    return made;
  }

  // Points an ion at the shared sequence and at one row, counted from 1 at the N-terminus. Each
  // call refills that sequence, so ions made by earlier calls see the new residues too. Every
  // letter is looked up alone, and at(0) throws for a letter the library does not know. The row
  // number is passed on unchecked, which the tests of rows outside the sequence rely on.
  FragmentIon row(std::string_view codes, std::int64_t number) {
    sequence->residues.clear();
    for (char code : codes) sequence->residues.push_back(library->residuesFromSequence(std::string(1, code)).residues.at(0));
    FragmentIon ion(defaults, library);
    ion.setDataSource(sequence);
    ion.setNumberOfResidues(number);
    return ion;
  }
};

TEST_F(FragmentIonTest, TwoGlycinesAtChargeOne) {
  const double g = widened(57.02146f);
  Expected<FragmentIonMasses> masses = row("GG", 1).fragmentIonMassesForChargeState(1);
  ASSERT_TRUE(masses) << masses.error().description();
  // Row 1 holds the N-terminal group and the first glycine. Taking the proton off and adding it
  // again looks idle, but it fixes the last bits that EXPECT_EQ compares.
  const double b = ((h + g) - protonMass) + protonMass;
  // The whole sequence plus the C-terminal group, less the residues up to this row, plus the row's
  // own residue, plus two proton masses (2 * 1.007276466812 = 2.014552933624). The row's residue
  // thus counts in both its b and its y ion: row 1 of GG has a y ion with both glycines.
  const double y = ((((((2 * g + o) - g) + g) + 2.014552933624) - protonMass) / 1) + protonMass;
  EXPECT_EQ(masses->at("b"), b);
  EXPECT_EQ(masses->at("y"), y);
  // From here on the sums are written in a shorter order than the steps above, so they are
  // compared within a few units in the last place and not bit for bit.
  EXPECT_DOUBLE_EQ(masses->at("a"), h + g - 27.99491463);
  EXPECT_DOUBLE_EQ(masses->at("b17"), h + g - 17.02654909);
  EXPECT_DOUBLE_EQ(masses->at("b18"), h + g - 18.01056469);
  EXPECT_DOUBLE_EQ(masses->at("c"), h + g + 17.02654909);
  EXPECT_DOUBLE_EQ(masses->at("x"), y + 27.99491463);
  EXPECT_DOUBLE_EQ(masses->at("y17"), y - 17.02654909);
  EXPECT_DOUBLE_EQ(masses->at("y18"), y - 18.01056469);
  EXPECT_DOUBLE_EQ(masses->at("z1"), 2 * g + o + 2.014552933624 - 15.01089903 + 1.007276466812 - 2.014552933624);
  EXPECT_EQ(masses->size(), 10u);
}

TEST_F(FragmentIonTest, ChargeAndPolarity) {
  FragmentIon ion = row("PEPTIDE", 3);
  const double singly = ion.fragmentIonMassesForChargeState(1)->at("b");
  const double neutralPlusProton = singly;  // ((m - H) / 1) + H
  struct Case {
    const char* what;
    std::int64_t charge;
    bool negative;
    double expected;
  };
  // Charge z turns the singly charged mass m into ((m - H) / z) + H. Negative polarity takes a
  // proton away where positive adds one, hence m - 2H at charge 1. Charges below 1 fall back to 1.
  const Case cases[] = {
      {"charge 0 computes charge 1", 0, false, singly},
      {"a negative charge computes charge 1", -2, false, singly},
      {"charge 2", 2, false, ((neutralPlusProton - protonMass) / 2) + protonMass},
      {"negative polarity", 1, true, neutralPlusProton - 2 * protonMass},
  };
  for (const Case& c : cases) {
    // The same ion serves all cases, so this also shows that the polarity is read from the
    // defaults at each computation and not when the ion is made.
    ASSERT_TRUE(defaults.setObject("NegativePolarity", c.negative));
    EXPECT_DOUBLE_EQ(ion.fragmentIonMassesForChargeState(c.charge)->at("b"), c.expected) << c.what;
  }
}

TEST_F(FragmentIonTest, OneResidueSequenceAndAverageMasses) {
  FragmentIon ion = row("W", 1);
  const double w = widened(186.07932f);
  // With a single residue the prefix taken off the total is the residue itself, which is then
  // added back, so y is the whole chain: w + o plus two protons.
  EXPECT_DOUBLE_EQ(ion.fragmentIonMassesForChargeState(1)->at("y"), w + o + 2.014552933624);
  ASSERT_TRUE(defaults.setObject("AverageMass", true));
  const double averageW = widened(186.2133f);
  const double averageOH = widened(17.00734);
  // Average masses come with their own constant for the two hydrogens, 2.01588, in place of twice
  // the proton mass.
  EXPECT_DOUBLE_EQ(ion.fragmentIonMassesForChargeState(1)->at("y"), averageW + averageOH + 2.01588);
  EXPECT_EQ(*ion.massOfLastResidue(), static_cast<double>(186.2133f));
  EXPECT_EQ(*ion.codeOfLastResidue(), "W");
}

// Every row at once gives exactly the values of the rows one by one, for each series, charge,
// polarity and mass kind; an empty sequence has no rows.
TEST_F(FragmentIonTest, SeriesOfEveryRowEqualTheRowsOneByOne) {
  FragmentIon ion = row("PEPTIDEWGKR", 4);
  struct Case {
    std::int64_t charge;
    bool negative;
    bool average;
  };
  for (const Case c : {Case{1, false, false}, Case{3, false, false}, Case{0, true, false}, Case{2, false, true}}) {
    ASSERT_TRUE(defaults.setObject("NegativePolarity", c.negative));
    ASSERT_TRUE(defaults.setObject("AverageMass", c.average));
    const FragmentIonSeries series = ion.fragmentIonSeriesForChargeState(c.charge);
    // The ion stood at row 4 before the series was computed; walking over all rows must not leave
    // it at another one.
    EXPECT_EQ(ion.numberOfResidues(), 4);
    ASSERT_EQ(series.size(), FragmentIon::defaultFragmentIonKeys().size());
    // This refills the shared sequence with the same eleven residues, so ion still sees what it
    // had before.
    FragmentIon single = row("PEPTIDEWGKR", 1);
    for (std::int64_t number = 1; number <= 11; ++number) {
      single.setNumberOfResidues(number);
      const FragmentIonMasses masses = single.fragmentIonMassesForChargeState(c.charge).value();
      for (const auto& [key, mass] : masses) {
        ASSERT_EQ(series.at(key).size(), 11u) << key;
        // Rows count from 1 and the series from index 0. The size check above keeps this index
        // inside the vector.
        EXPECT_EQ(series.at(key)[static_cast<std::size_t>(number - 1)], mass) << key << " row " << number;
      }
    }
  }
  // Without a data source the sequence is empty: each requested key is still present, with a list
  // of no values.
  FragmentIon empty(defaults, library);
  empty.setFragmentIonKeys({"b", "y"});
  const FragmentIonSeries none = empty.fragmentIonSeriesForChargeState(1);
  EXPECT_TRUE(none.at("b").empty() && none.at("y").empty());
}

TEST_F(FragmentIonTest, KeysOfNoSeriesAndRowsOutsideTheSequence) {
  FragmentIon ion = row("GA", 2);
  ion.setFragmentIonKeys({"b", "q"});
  Expected<FragmentIonMasses> masses = ion.fragmentIonMassesForChargeState(2);
  ASSERT_TRUE(masses);
  // A key that names no series gives 0 and not an error, so the result has an entry for each key
  // asked for.
  EXPECT_EQ(masses->at("q"), 0.0);
  EXPECT_EQ(masses->size(), 2u);

  // Two residues allow rows 1 and 2. Row 0, the row after the last and a negative row each give an
  // error from all three calls.
  for (std::int64_t number : {0, 3, -1}) {
    ion.setNumberOfResidues(number);
    EXPECT_FALSE(ion.fragmentIonMassesForChargeState(1)) << number;
    EXPECT_FALSE(ion.codeOfLastResidue()) << number;
    EXPECT_FALSE(ion.massOfLastResidue()) << number;
  }
  FragmentIon empty(defaults, library);
  EXPECT_FALSE(empty.calculateMasses());
}

TEST_F(FragmentIonTest, LabelsCarryTheRowNumberAsSubscript) {
  ASSERT_TRUE(defaults.setObject("LabelFontSize", 11.0));
  FragmentIon ion = row("PEPTIDEPEP", 4);
  const AttributedText b17 = ion.fragmentIonLabelForKey("b17");
  ASSERT_EQ(b17.runs().size(), 2u);
  EXPECT_EQ(b17.runs()[0].text, "(b-17)");
  EXPECT_EQ(b17.runs()[0].attributes.fontSize, 13.0);
  EXPECT_EQ(b17.runs()[1].text, "4");
  EXPECT_EQ(b17.runs()[1].attributes.fontSize, 11.0);
  EXPECT_LT(b17.runs()[1].attributes.baselineOffset, 0.0);
  EXPECT_EQ(ion.fragmentIonLabelForKey("a").string(), "a4");
  // Series counted from the C-terminus number their ions from that end: row 4 of ten residues is
  // 10 - 4 + 1 = 7, and row 3 below gives 8. The a and b labels show the row itself.
  EXPECT_EQ(ion.fragmentIonLabelForKey("z1").string(), "(z+1)7");
  ion.setNumberOfResidues(3);
  EXPECT_EQ(ion.fragmentIonLabelForKey("y").string(), "y8");
}

TEST_F(FragmentIonTest, MassesAreRecomputedOnlyWhenTheDataSourceAsks) {
  ASSERT_TRUE(defaults.setObject("ChargeState", 2));
  FragmentIon ion = row("GG", 1);
  // The source asks for nothing yet, so the ion answers its stored masses, which are still empty.
  EXPECT_TRUE(ion.fragmentIonMasses()->empty());
  sequence->stale = true;
  const double atCharge2 = ion.fragmentIonMasses()->at("b");
  EXPECT_EQ(atCharge2, ion.fragmentIonMassesForChargeState(2)->at("b"));
  sequence->stale = false;
  ASSERT_TRUE(defaults.setObject("ChargeState", 0));
  // The charge in the defaults has changed, but without a request from the source the stored
  // charge 2 masses stay. Once stale is set again, charge 0 is computed as charge 1.
  EXPECT_EQ(ion.fragmentIonMasses()->at("b"), atCharge2);
  sequence->stale = true;
  EXPECT_EQ(ion.fragmentIonMasses()->at("b"), ion.fragmentIonMassesForChargeState(1)->at("b"));
}

TEST_F(FragmentIonTest, CopyAndArchive) {
  FragmentIon ion = row("GAS", 2);
  sequence->stale = true;
  std::unique_ptr<FragmentIon> duplicate = ion.copy();
  EXPECT_EQ(duplicate->numberOfResidues(), 2);
  // The duplicate has neither residues nor a data source to compute from, so masses equal to the
  // ion's must have come along with copy().
  EXPECT_EQ(*duplicate->fragmentIonMasses(), *ion.fragmentIonMasses());
  EXPECT_TRUE(duplicate->sequenceOfResidues().empty());
  EXPECT_EQ(duplicate->dataSource(), nullptr);

  registerChemistryArchiveTypes();
  ion.setFragmentIonKeys({"y", "b"});
  // The list names the classes that may be decoded. The residues travel inside the archive, so
  // their classes belong in it beside FragmentIon. Unlike copy(), the archive does keep the
  // sequence.
  Expected<std::shared_ptr<FragmentIon>> decoded = KeyedUnarchiver::unarchivedObject<FragmentIon>(
      KeyedArchiver::archivedDataWithRootObject(ion), {"FragmentIon", "Residue", "ModifiedResidue"});
  ASSERT_TRUE(decoded) << decoded.error().description();
  const FragmentIon& copy = **decoded;
  EXPECT_EQ(copy.fragmentIonKeys(), (std::vector<std::string>{"y", "b"}));
  EXPECT_EQ(copy.numberOfResidues(), 2);
  ASSERT_EQ(copy.sequenceOfResidues().size(), 3u);
  EXPECT_EQ(copy.sequenceOfResidues()[2]->code(), "S");
  EXPECT_EQ(copy.dataSource(), nullptr);
  // The duplicate's masses were taken before the keys became y and b, so equality shows that the
  // stored masses are archived as they are and not recomputed for the new keys. The cast is needed
  // because fragmentIonMasses() may recompute and is not const.
  EXPECT_EQ(*const_cast<FragmentIon&>(copy).fragmentIonMasses(), *duplicate->fragmentIonMasses());
}

}  // namespace
}  // namespace tessivane
