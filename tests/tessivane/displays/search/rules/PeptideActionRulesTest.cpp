// The arithmetic and texts of the peptide pane's actions: peptide masses, the limit of isotope
// distributions measured at once, isotope pattern windows in m/z and time (also at the run's ends),
// and the alerts that end a retention time determination and a marker generation.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane {
namespace {

using namespace PeptideActionRules;

// Checks the peptide actions' rules as plain functions, without a pane or stored objects. Most
// tests run a table of inputs with expected numbers worked out beforehand, and the others compare
// report texts character by character. The numbers tie the rules together: the proton mass
// 1.007276466812 turns an m/z into a mass, and divided by the charge it is also the spacing of the
// isotopes.
TEST(PeptideActionRules, PeptideMassesAndCharges) {
  struct Case {
    double mz;
    std::int64_t charge;
    double mass;
  };
  // The mass is charge × (m/z − 1.007276466812). For 500.5 at charge 2 that is 2 ×
  // 499.492723533188 = 998.985447066376.
  const std::vector<Case> cases = {{500.5, 2, 998.985447066376}, {1001.007276466812, 1, 1000.0}, {400.0, 3, 1196.978170599564}};
  for (const Case& c : cases) EXPECT_NEAR(peptideMass(c.mz, c.charge), c.mass, 1e-9) << c.mz << ", " << c.charge;
  // A missing charge and a charge of 0 both count as 1, which keeps the division of the isotope
  // spacing by the charge defined.
  EXPECT_EQ(isotopeCharge(std::nullopt), 1);
  EXPECT_EQ(isotopeCharge(0), 1);
  EXPECT_EQ(isotopeCharge(3), 3);
}

TEST(PeptideActionRules, SixtyPairsAreMeasuredAtOnceAndSixtyOneAsAnOperation) {
  struct Case {
    std::size_t peptides;
    std::size_t chromatograms;
    bool atOnce;
  };
  // The product of the two counts decides: 6 × 10 and 60 × 1 are 60 and still measured at once,
  // while 61 × 1 and 31 × 2 = 62 are over the limit.
  const std::vector<Case> cases = {{6, 10, true}, {60, 1, true}, {61, 1, false}, {1, 61, false}, {31, 2, false}, {1, 1, true}};
  for (const Case& c : cases)
    EXPECT_EQ(measuresIsotopesAtOnce(c.peptides, c.chromatograms), c.atOnce) << c.peptides << " x " << c.chromatograms;
}

TEST(PeptideActionRules, IsotopeRangesAreCappedByAThirdOfTheIsotopeSpacing) {
  // Charge 2, three isotopes at m/z 600 with wide peaks: the spacing caps the extension.
  const IsotopeRange wide = isotopeRange(600.0, 2, 3, 0.5);
  // The spacing at charge 2 is 1.007276466812 / 2 = 0.503638, and a third of it, 0.167879, is less
  // than the peak width of 0.5 and so replaces it.
  EXPECT_NEAR(wide.halfExtension, 0.1678794111353, 1e-9);
  // The range reaches two half extensions below the first isotope, 600 − 0.335759, and as far
  // above the last one, which lies two spacings up at 601.007276.
  EXPECT_NEAR(wide.lower, 599.6642412, 1e-7);
  EXPECT_NEAR(wide.upper, 601.3430353, 1e-7);
  // The shown range adds 0.3 of the range's width on each side: 0.3 × 1.678794 = 0.503638.
  EXPECT_NEAR(wide.shownLower, 599.1606029, 1e-7);
  EXPECT_NEAR(wide.shownUpper, 601.8466736, 1e-7);
  // Narrow peaks keep their own width; one isotope spans only its own peak.
  const IsotopeRange narrow = isotopeRange(500.0, 1, 1, 0.01);
  EXPECT_DOUBLE_EQ(narrow.halfExtension, 0.01);
  // With one isotope there is no spacing to add, which leaves 500 ± 2 × 0.01.
  EXPECT_DOUBLE_EQ(narrow.lower, 499.98);
  EXPECT_DOUBLE_EQ(narrow.upper, 500.02);
  // A doubly charged marker at m/z 500 with three isotopes and peaks 0.01 wide.
  const IsotopeRange marker = isotopeRange(500.0, 2, 3, 0.01);
  EXPECT_DOUBLE_EQ(marker.lower, 499.98);
  // The third isotope lies at 500 + 2 × 0.503638 = 501.007276, and two extensions of 0.01 are
  // added to it.
  EXPECT_NEAR(marker.upper, 501.027276466812, 1e-9);
  // The width is 1.047276, so the margin on each side is 0.314183.
  EXPECT_NEAR(marker.shownLower, 499.66582, 1e-5);
  EXPECT_NEAR(marker.shownUpper, 501.34146, 1e-5);
  EXPECT_EQ(isotopeCharge(0), 1);
  EXPECT_EQ(isotopeCharge(std::nullopt), 1);
}

TEST(PeptideActionRules, PatternTimesNeverInvertAtTheRunsEnds) {
  const SpectrumTimes before{1.0, 1.1}, at{1.1, 1.2}, after{1.2, 1.3};
  struct Case {
    std::optional<SpectrumTimes> before;
    std::optional<SpectrumTimes> after;
    double start;
    double end;
  };
  // The window runs from the start of the spectrum before to the end of the one after, widened by
  // 1e-6 at both ends. Where a neighbour is missing, the spectrum's own start or end takes its
  // place.
  const std::vector<Case> cases = {{before, after, 1.0 - 1e-6, 1.3 + 1e-6},
                                   {std::nullopt, after, 1.1 - 1e-6, 1.3 + 1e-6},
                                   {before, std::nullopt, 1.0 - 1e-6, 1.2 + 1e-6},
                                   {std::nullopt, std::nullopt, 1.1 - 1e-6, 1.2 + 1e-6}};
  for (const Case& c : cases) {
    const TimeWindow window = isotopePatternTimeWindow(c.before, at, c.after);
    EXPECT_DOUBLE_EQ(window.start, c.start);
    EXPECT_DOUBLE_EQ(window.end, c.end);
    // Holds even for a run of a single spectrum, where the window is that spectrum's own time
    // span.
    EXPECT_LT(window.start, window.end);
  }
}

TEST(PeptideActionRules, RetentionTimeReports) {
  // Cancelling takes precedence over the count: the 3 processed peptides are not mentioned.
  EXPECT_EQ(retentionTimeDeterminationReport(true, 3, {}).messageText, "Retention time determination was cancelled.");
  EXPECT_EQ(retentionTimeDeterminationReport(true, 3, {}).informativeText, "");
  const AlertTexts done = retentionTimeDeterminationReport(false, 3, {});
  EXPECT_EQ(done.messageText, "Retention time determination completed.");
  EXPECT_EQ(done.informativeText, "3 peptides processed");
  const std::vector<std::string> one = {"No chromatogram."};
  const AlertTexts single = retentionTimeDeterminationReport(false, 0, one);
  EXPECT_EQ(single.messageText, "An error occurred while determining retention times.");
  EXPECT_EQ(single.informativeText, "Reason: No chromatogram.");
  const std::vector<std::string> two = {"a", "b"};
  EXPECT_EQ(retentionTimeDeterminationReport(false, 0, two).messageText,
            "Multiple errors occurred while determining retention times.");
  EXPECT_EQ(retentionTimeDeterminationReport(false, 0, two).informativeText, "1 : a\r2 : b\r");
  const std::vector<std::string> seven = {"a", "b", "c", "d", "e", "f", "g"};
  // The list stops after six entries, and a seventh is replaced by the dots. Lines are parted by a
  // carriage return here, unlike in the marker report.
  EXPECT_EQ(numberedErrorList(seven), "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r6 : f\r...");
}

TEST(PeptideActionRules, MarkerGenerationErrors) {
  const std::vector<std::string> one = {"The group is gone."};
  EXPECT_EQ(markerGenerationErrorReport(one).messageText, "An error occurred during molecular marker generation.");
  EXPECT_EQ(markerGenerationErrorReport(one).informativeText, "The group is gone.");
  // Seven entries, one of them empty. The headline counts all seven, but the list leaves out the
  // empty one, so exactly six lines remain and no dots follow.
  const std::vector<std::string> six = {"a", "", "b", "c", "d", "e", "f"};
  EXPECT_EQ(markerGenerationErrorReport(six).messageText, "7 errors occurred during molecular marker generation.");
  EXPECT_EQ(markerGenerationErrorReport(six).informativeText, "- a\n- b\n- c\n- d\n- e\n- f\n");
  const std::vector<std::string> eight = {"a", "b", "c", "d", "e", "f", "g", "h"};
  // With eight texts the last two give way to the dots.
  EXPECT_EQ(markerGenerationErrorReport(eight).informativeText, "- a\n- b\n- c\n- d\n- e\n- f\n...");
}

}  // namespace
}  // namespace tessivane
