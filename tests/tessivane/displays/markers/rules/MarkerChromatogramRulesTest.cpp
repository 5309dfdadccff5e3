/*
 * Checks the decisions made when marker chromatograms are shown or quantified: curve scales, the
 * zoom, the charge and place used, trace names, the choice of run, the quantification mode and the
 * errors of the script commands. The functions under test are pure, and most tests walk a table of
 * cases. A recurring rule is that a stored value of zero counts as unset, just like a missing one,
 * and gives way to a fallback. The script test differs in that it changes one set of facts step by
 * step, so the order of its statements matters.
 */
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessivane/displays/common/rules/QuantityDisplayRules.h"

namespace tessivane {
namespace {

using namespace MarkerChromatogramRules;

TEST(MarkerCorrelationScales, FallFromNineTenthsAndAFragmentWithoutSelectionTakesNoStep) {
  struct Case {
    std::vector<bool> covered;
    std::vector<std::optional<double>> expected;
  };
  // The result keeps one entry for each fragment, with no value where nothing is covered, so
  // positions still match the fragments. Six fragments step by 0.8 / 5 = 0.16, and in the case
  // with a gap the third fragment takes 0.7, the second height.
  const std::vector<Case> cases{
      {{true}, {0.9}},
      {{true, true}, {0.9, 0.7}},
      {std::vector<bool>(5, true), {0.9, 0.7, 0.5, 0.3, 0.1}},
      {std::vector<bool>(6, true), {0.9, 0.74, 0.58, 0.42, 0.26, 0.10}},
      {{true, false, true}, {0.9, std::nullopt, 0.7}},
      {{false, false}, {std::nullopt, std::nullopt}},
  };
  for (const Case& test : cases) {
    const std::vector<std::optional<double>> scales = correlationScales(test.covered);
    ASSERT_EQ(scales.size(), test.expected.size());
    for (std::size_t index = 0; index < scales.size(); ++index) {
      // Both sides must agree on having a value before either is read below.
      ASSERT_EQ(scales[index].has_value(), test.expected[index].has_value()) << test.covered.size() << " fragments, " << index;
      if (scales[index]) {
        EXPECT_NEAR(*scales[index], *test.expected[index], 1e-9) << test.covered.size() << " fragments, " << index;
      }
    }
  }
}

TEST(MarkerCorrelationZoom, SpansThreeQuartersEitherSideCutAtTheRunAndNoneWithoutATime) {
  struct Case {
    std::optional<double> time;
    std::optional<FragmentOverlayRules::TimeWindow> expected;
  };
  const Interval run{0.0, 60.0};
  // At 0.3 the window would start at -0.45 and is cut to 0.0. A time outside the run gives no
  // window at all instead of one squeezed against the bound.
  const std::vector<Case> cases{
      {10.0, FragmentOverlayRules::TimeWindow{9.25, 10.75}},
      {0.3, FragmentOverlayRules::TimeWindow{0.0, 1.05}},
      {59.9, FragmentOverlayRules::TimeWindow{59.15, 60.0}},
      {std::nullopt, std::nullopt},
      {70.0, std::nullopt},  // beyond the run
  };
  for (const Case& test : cases) {
    const std::optional<FragmentOverlayRules::TimeWindow> window = zoomWindow(run, test.time);
    ASSERT_EQ(window.has_value(), test.expected.has_value());
    if (!window) continue;
    EXPECT_NEAR(window->from, test.expected->from, 1e-9);
    EXPECT_NEAR(window->to, test.expected->to, 1e-9);
  }
}

TEST(MarkerQuantificationCharge, IsTheMarkersOwnElseTheSequenceMassOverAPositiveMz) {
  struct Case {
    std::optional<std::int32_t> charge;
    std::optional<double> mass;
    std::optional<double> mz;
    std::int64_t expected;
  };
  // A charge other than zero wins even where the masses disagree, as in the first case, where 1000
  // / 500 would give 2. Otherwise the quotient is rounded, and a missing mass or an m/z that is
  // not positive gives 0, never a negative charge.
  const std::vector<Case> cases{
      {3, 1000.0, 500.0, 3},
      {0, 1000.0, 500.5, 2},             // 1.998 rounds to 2
      {std::nullopt, 1500.0, 600.0, 3},  // 2.5 rounds away from zero
      {0, std::nullopt, 500.0, 0},       // no sequence
      {0, 1000.0, 0.0, 0},               // no m/z to divide by
      {0, 1000.0, -400.0, 0},
      {0, 1000.0, std::nullopt, 0},
  };
  for (const Case& test : cases) EXPECT_EQ(markerCharge(test.charge, test.mass, test.mz), test.expected) << test.expected;
}

TEST(MarkerQuantificationPlace, TakesTheStoredPositionOnlyWhenBothPartsAreSet) {
  EXPECT_EQ(quantificationPlace(600.1, 12.5, 600.0, 12.0), (Place{600.1, 12.5}));
  // The stored position is taken or dropped as a pair. With one part unset the result is 600.0 and
  // 12.0, not a mix of a stored and a fallback coordinate.
  EXPECT_EQ(quantificationPlace(0.0, 12.5, 600.0, 12.0), (Place{600.0, 12.0}));
  EXPECT_EQ(quantificationPlace(600.1, std::nullopt, 600.0, 12.0), (Place{600.0, 12.0}));
  // A fallback time that is missing as well becomes 0.0, so the place is complete in every case
  // here.
  EXPECT_EQ(quantificationPlace(std::nullopt, std::nullopt, 600.0, std::nullopt), (Place{600.0, 0.0}));
}

TEST(MarkerTraceNames, NameTheCentreInHundredthsAndTheHalfWidth) {
  // The arguments are the start and the width, so the centre is 12.3 + 0.4 / 2 = 12.5, which is
  // 1250 in hundredths. The prefix alone keeps the two kinds of trace file apart.
  EXPECT_EQ(quantitativeTraceFileStem(12.3, 0.4), "massChromatogram-1250");
  EXPECT_EQ(fragmentQuantityTraceFileStem(12.3, 0.4), "fragmentChromatogram-1250");
  EXPECT_EQ(quantitativeTraceSelectionInfo(12.3, 0.4), "12.50\u00B10.20");
}

TEST(MarkerRunColumns, ARetentionTimeColumnNamesItsRunAndTheChooserComesForTwoRuns) {
  EXPECT_EQ(chromatogramURIOfColumn("x-store://S/Chromatogram/p7-RetTime"), "x-store://S/Chromatogram/p7");
  EXPECT_EQ(chromatogramURIOfColumn("x-store://S/Chromatogram/p7"), "x-store://S/Chromatogram/p7");
  // Only the last suffix is removed, and an identifier without one comes back unchanged.
  EXPECT_EQ(chromatogramURIOfColumn("a-RetTime-RetTime"), "a-RetTime");
  EXPECT_EQ(runChoice(0), RunChoice::nothing);
  EXPECT_EQ(runChoice(1), RunChoice::direct);
  EXPECT_EQ(runChoice(3), RunChoice::chooser);
}

TEST(MarkerQuantificationModes, PlainKeepsTheStoredKindAndTheAlternativeTakesTheOther) {
  struct Case {
    std::optional<std::uint64_t> stored;
    bool byPeakMatching;
    std::uint64_t plain;
    std::uint64_t alternative;
  };
  // With nothing stored, peak matching selects mode 1 and its absence mode 2. The alternative is
  // then 2, unless the plain mode is already 2, when it is 1. A stored 3 is kept by the plain
  // command, and its alternative is 2.
  const std::vector<Case> cases{
      {2, true, 2, 1}, {1, false, 1, 2}, {3, true, 3, 2},
      {0, true, 1, 2}, {std::nullopt, false, 2, 1},
  };
  for (const Case& test : cases) {
    // plainMarkerMode takes a bare number in which 0 stands for unset, while alternativeMode
    // accepts the optional itself.
    EXPECT_EQ(plainMarkerMode(test.stored.value_or(0), test.byPeakMatching), test.plain);
    EXPECT_EQ(alternativeMode(test.stored, test.byPeakMatching), test.alternative);
  }
  // The first argument wins unless it is 0, and then the second one counts. Fragments end at 2
  // when neither is set.
  EXPECT_EQ(markerDisplayMode(0, 2), 2U);
  EXPECT_EQ(markerDisplayMode(1, 2), 1U);
  EXPECT_EQ(fragmentDisplayMode(0, std::nullopt), 2U);
  EXPECT_EQ(fragmentDisplayMode(0, 0), 2U);
  EXPECT_EQ(fragmentDisplayMode(0, 1), 1U);
}

TEST(MarkerScriptCommands, RefuseInOrderAndOnlyMarkersNeedQuantificationByMS) {
  // This is the state in which both commands pass. Every failure below starts from a copy of it,
  // so a refusal comes from the facts changed since.
  const ScriptFacts ready{.ion = ScriptIon::marker, .hasChromatogram = true, .chromatogramLinked = true,
                          .chromatogramName = "Run 1", .quantificationByMS = true};
  EXPECT_EQ(quantificationScriptError(ready), std::nullopt);
  EXPECT_EQ(correlationScriptError(ready), std::nullopt);

  ScriptFacts facts = ready;
  facts.ion = ScriptIon::missing;
  // Two things are wrong at once here, and the message must name the ion, which proves that it is
  // checked before the chromatogram.
  facts.hasChromatogram = false;
  EXPECT_NE(quantificationScriptError(facts)->find("no marker has been indicated"), std::string::npos);
  EXPECT_NE(correlationScriptError(facts)->find("no marker has been indicated"), std::string::npos);
  facts.ion = ScriptIon::other;
  EXPECT_NE(quantificationScriptError(facts)->find("not a molecular marker or marker fragment"), std::string::npos);
  // A fragment parts the two commands. Correlation refuses it because of its kind, while
  // quantification accepts it and goes on to the missing chromatogram.
  facts.ion = ScriptIon::fragment;
  EXPECT_NE(correlationScriptError(facts)->find("is not a molecular marker."), std::string::npos);
  EXPECT_NE(quantificationScriptError(facts)->find("no chromatogram has been indicated"), std::string::npos);
  facts.hasChromatogram = true;
  facts.chromatogramLinked = false;
  EXPECT_NE(quantificationScriptError(facts)->find("not linked to the chromatogram \"Run 1\"."), std::string::npos);

  // Quantification by fragments refuses markers only.
  facts = ready;
  facts.quantificationByMS = false;
  EXPECT_NE(quantificationScriptError(facts)->find("calculated from the quantities of their fragments"), std::string::npos);
  EXPECT_EQ(correlationScriptError(facts), std::nullopt);
  facts.ion = ScriptIon::fragment;
  EXPECT_EQ(quantificationScriptError(facts), std::nullopt);
}

}  // namespace
}  // namespace tessivane
