/*
 * Checks the rules of an ion group's pane, from titles and cell styles to pasted columns, dropped
 * labels and the return of keyboard focus. Text and bytes from outside go through strict readers
 * that give either usable numbers or a reason for refusing. Most rules are pure functions checked
 * against literal results. The focus rule is the exception: it keeps state between ticks and must
 * be restarted before it is used again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/displays/ions/rules/IonGroupPaneRules.h"

namespace tessivane {
namespace {

// The count is followed by a space in both forms, and the run brings its own leading space, hence
// the two spaces before "(Run 1)".
TEST(IonGroupPaneRules, TitleCarriesTheCountAndTheLinkedRun) {
  EXPECT_EQ(ionGroupPaneTitle("Ion Group", 12, std::nullopt), "Ion Group (12) ");
  EXPECT_EQ(ionGroupPaneTitle("Ion Group", 10, std::string("Run 1")), "Ion Group (10)  (Run 1)");
}

TEST(IonGroupPaneRules, CopiedColumnTextHasOneToFiveFractionDigitsAndNoGrouping) {
  // 0.123456 is rounded to five digits as 0.12346, while 3.0 keeps one digit so that it still
  // reads as a decimal number. The braces and carriage returns are part of the format that the
  // reader below expects.
  const double values[] = {1234.5, 0.123456, 3.0, -2.25};
  EXPECT_EQ(columnValuesText(values), "{\r1234.5\r0.12346\r3.0\r-2.25\r}");
  // Read back with either decimal separator: a pasted 1234.5 never becomes 0.
  const std::string comma = "{\r1234,5\r0,5\r}";
  // The span only looks at the string's bytes, so the string has to outlive the call.
  const auto read = columnValuesFromData(std::span(reinterpret_cast<const std::uint8_t*>(comma.data()), comma.size()));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (std::vector<double>{1234.5, 0.5}));
}

TEST(IonGroupPaneRules, PasteWalksSelectedColumnsUntilOneTakesNoValues) {
  struct Case {
    std::vector<std::string> columns;
    std::size_t items;
    std::vector<IonColumnPaste> plan;
  };
  // Stands for the column of a run's quantities, which takes no pasted values.
  const std::string quantity = "tessivane-store://A/Chromatogram/p1";
  // Each plan entry joins a column to the index of the item that fills it. The walk ends at the
  // first column that takes no values, even if later ones could: in the second row "mz" gets
  // nothing although items remain. It also ends when the items run out, as in the third row.
  const Case cases[] = {
      {{"mz", quantity}, 2, {{ionMzColumn, 0}}},
      {{"retentionTime", quantity, "mz"}, 3, {{ionRetentionTimeColumn, 0}}},
      {{"mz", "retentionTime"}, 1, {{ionMzColumn, 0}}},
      {{"mz", "retentionTime"}, 2, {{ionMzColumn, 0}, {ionRetentionTimeColumn, 1}}},
      {{"chargeState", "mz"}, 2, {}},
      {{}, 2, {}},
      {{"mz"}, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ionColumnPastePlan(c.columns, c.items), c.plan) << c.columns.size() << " " << c.items;
}

TEST(IonGroupPaneRules, AlternativeTypeSwapsModelAndIntegral) {
  // Types 1 and 2 swap, and 3 leads to 2. Without a usable type there is still an answer: none
  // with the flag set gives 2, and 0 with the flag clear gives 1.
  EXPECT_EQ(alternativeIonQuantificationType(2, true), 1u);
  EXPECT_EQ(alternativeIonQuantificationType(1, false), 2u);
  EXPECT_EQ(alternativeIonQuantificationType(3, false), 2u);
  EXPECT_EQ(alternativeIonQuantificationType(std::nullopt, true), 2u);
  EXPECT_EQ(alternativeIonQuantificationType(0, false), 1u);
}

TEST(IonGroupPaneRules, CellsShowSignNormalisationAndCharge) {
  // The sign is judged before normalisation, so -3.2 is red and not marked as normalised although
  // the flag is set. Zero counts as not negative. NaN fails every comparison with a number and
  // lands with the negative values.
  EXPECT_EQ(ionQuantityCellStyle(0.0, false), (IonQuantityCellStyle{IonQuantityColour::systemBlue, false}));
  EXPECT_EQ(ionQuantityCellStyle(12.0, true), (IonQuantityCellStyle{IonQuantityColour::normalised, true}));
  EXPECT_EQ(ionQuantityCellStyle(-3.2, true), (IonQuantityCellStyle{IonQuantityColour::systemRed, false}));
  EXPECT_EQ(ionQuantityCellStyle(std::nan(""), false).colour, IonQuantityColour::systemRed);
  EXPECT_EQ(ionChargeStateText(std::nullopt), "-");
  // A charge of 0 reads the same as no charge at all.
  EXPECT_EQ(ionChargeStateText(0), "-");
  EXPECT_EQ(ionChargeStateText(2), "2");
  EXPECT_EQ(ionChargeStateColumnTitle(std::string("Run 1")), "Charge State (Run 1)");
  EXPECT_EQ(ionChargeStateColumnTitle(std::nullopt), "Charge State");
  EXPECT_EQ(ionQuantityColumnTitle(std::nullopt), "Quantity");
}

TEST(IonGroupPaneRules, PastedTextSplitsAtEveryLineEndAndDropsBlankLines) {
  // The pair "\r\n" is one line end, and a line of only spaces and tabs counts as blank. Kept
  // lines are not trimmed: the last one still has its trailing tab, so empty cells at the end
  // survive for whoever splits the columns.
  EXPECT_EQ(pastedTextLines("401.2\t20.5\t2\r402.3\t21\n403\r\n\r\n \t\r\"x\"\t,\t"),
            (std::vector<std::string>{"401.2\t20.5\t2", "402.3\t21", "403", "\"x\"\t,\t"}));
  EXPECT_TRUE(pastedTextLines("").empty());
}

TEST(IonGroupPaneRules, LabelDropNeedsTheDataPointTypeAndFiniteNumbers) {
  const std::string type = "application/x-tessivane.ChromatographicDataPointDictionary";
  const auto bytesOf = [](const Value& value) { return encodeCbor(value); };
  // Takes ready values instead of doubles, so that a case can put text or NaN where a number
  // belongs.
  const auto label = [&](Value mz, Value time, std::string typeOfData) {
    return bytesOf(Value(Value::Dictionary{
        {"typeOfData", Value(std::move(typeOfData))},
        {"data", Value(Value::Dictionary{{"mz", std::move(mz)}, {"time", std::move(time)}, {"intensity", Value(3.0)}})}}));
  };
  // The type is passed twice on purpose: once inside the encoded label and once as the type that
  // the reader demands.
  const LabelDrop good = labelDropOf(label(Value(445.12), Value(20.5), type), type);
  ASSERT_TRUE(good.point.has_value());
  EXPECT_EQ(*good.point, (LabelDropPoint{445.12, 20.5, 3.0}));
  // A label without a usable intensity still gives its point, with 0.
  const Data noIntensity = bytesOf(Value(Value::Dictionary{
      {"typeOfData", Value(type)},
      {"data", Value(Value::Dictionary{{"mz", Value(500.25)}, {"time", Value(12.5)}, {"intensity", Value(std::nan(""))}})}}));
  EXPECT_EQ(labelDropOf(noIntensity, type).point, (LabelDropPoint{500.25, 12.5, 0.0}));
  const double infinite = std::numeric_limits<double>::infinity();
  // Four separate reasons, namely NaN, infinity, a number sent as text and a foreign type name,
  // share one refusal. A numeric string is not converted, and mz and time have no fallback as the
  // intensity has.
  for (const Data& refused : {label(Value(std::nan("")), Value(20.5), type), label(Value(445.0), Value(infinite), type),
                              label(Value("445"), Value(20.5), type), label(Value(445.0), Value(20.5), "other")}) {
    const LabelDrop drop = labelDropOf(refused, type);
    EXPECT_FALSE(drop.point.has_value());
    EXPECT_EQ(drop.refusal, LabelDropRefusal::otherData);
  }
  // An array, bytes that do not decode and no bytes at all are told apart from a dictionary with
  // the wrong content, which gets the other refusal above.
  for (const Data& refused : {bytesOf(Value(Value::Array{Value(1.0)})), Data{0xff, 0x00}, Data{}})
    EXPECT_EQ(labelDropOf(refused, type).refusal, LabelDropRefusal::notADictionary);
}

TEST(IonGroupPaneRules, ChargeStateReportAndScriptErrors) {
  // Once cancelled, the counts are ignored and no detail text is given.
  EXPECT_EQ(chargeStateReport(true, 3, 5).title, "Charge state determination cancelled");
  EXPECT_TRUE(chargeStateReport(true, 3, 5).informative.empty());
  EXPECT_EQ(chargeStateReport(false, 3, 5).informative, "3 charge states of 5 ions determined.");
  const std::string lead = "No ion quantification spectrum could be displayed since ";
  // The facts are checked in a fixed order and only the first missing one is reported. Each call
  // below adds one fact and so moves on to the next message; the chromatogram's name is needed
  // only for the last.
  EXPECT_EQ(*ionQuantityScriptError({}), lead + "no ion has been indicated.");
  EXPECT_EQ(*ionQuantityScriptError({.hasIon = true}), lead + "the object whose quantity should be shown is not an ion.");
  EXPECT_EQ(*ionQuantityScriptError({.hasIon = true, .isIon = true}), lead + "no chromatogram has been indicated.");
  EXPECT_EQ(*ionQuantityScriptError({.hasIon = true, .isIon = true, .hasChromatogram = true, .chromatogramName = "B"}),
            lead + "the ion group is not linked to the chromatogram \"B\". Link the ion group first to the chromatogram "
                   "you want to display a quantity from.");
  EXPECT_FALSE(ionQuantityScriptError({.hasIon = true, .isIon = true, .hasChromatogram = true, .chromatogramLinked = true}));
}

// A tick compares the focus it is given with that of the tick before: 1 then 2 keeps waiting, 2
// then 2 settles. Having no focus also waits.
TEST(IonGroupPaneRules, FocusIsHandedBackOnceItStaysForATickAndAtMostAfterTwentyFiveTicks) {
  FocusHandBack handBack;
  EXPECT_EQ(handBack.tick(std::nullopt), FocusHandBack::Step::wait);
  EXPECT_EQ(handBack.tick(1), FocusHandBack::Step::wait);
  EXPECT_EQ(handBack.tick(2), FocusHandBack::Step::wait);
  EXPECT_EQ(handBack.tick(2), FocusHandBack::Step::settle);
  // Without this the ticks above would count towards the limit and the loop below would give up
  // too early.
  handBack.restart();
  int ticks = 0;
  // A new number on every tick means that the focus never rests, so only the limit can end the
  // loop. The tick that gives up is itself counted, which makes both numbers equal.
  FocusHandBack::Step step = FocusHandBack::Step::wait;
  while (step == FocusHandBack::Step::wait) step = handBack.tick(static_cast<std::uintptr_t>(++ticks));
  EXPECT_EQ(step, FocusHandBack::Step::giveUp);
  EXPECT_EQ(ticks, FocusHandBack::largestTickCount);
}

}  // namespace
}  // namespace tessivane
