// The task panel's rules: the window frame of each tab, the parameter fields' numbers, which pane
// gives which object, where a picked object goes, and the alerts.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tessivane/windows/panels/rules/TaskPanelPicking.h"
#include "tessivane/windows/panels/rules/TaskPanelTabs.h"

namespace tessivane {
namespace {

// Each case starts from the same precursor frame at (100, 50), so an expected origin that stays
// put while the size changes proves that the two edges are kept. The database search, for example,
// turns 322 x 564 into 370 x 425. The precursor case has the same size before and after, so
// switching to the tab already shown must not alter the frame.
TEST(TaskPanelTabs, SwitchingKeepsTheLeftAndTopEdgesAndTakesTheTabsSize) {
  const Rect precursorFrame{100.0, 50.0, 322.0, 564.0};
  struct Case {
    TaskTab tab;
    Rect expected;
  };
  const Case cases[] = {
      {TaskTab::databaseSearch, {100.0, 50.0, 370.0, 425.0}},
      {TaskTab::ionGroupComparison, {100.0, 50.0, 345.0, 500.0}},
      {TaskTab::precursorSelection, {100.0, 50.0, 322.0, 564.0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frameForTaskTab(precursorFrame, c.tab), c.expected) << taskTabDescription(c.tab).identifier;
  // The tabs are known by their identifiers, and only by those.
  for (TaskTab tab : allTaskTabs()) EXPECT_EQ(taskTabWithIdentifier(taskTabDescription(tab).identifier), tab);
  // The enumerator's own name is not an identifier. Looking it up must give an empty optional
  // rather than a tab.
  EXPECT_FALSE(taskTabWithIdentifier("precursorSelection").has_value());
}

TEST(TaskPanelTabs, ParameterFieldsEditTheirDefaultsAndTheShownTextsAreSpelledRight) {
  // Keyed by defaults key, so two controls that shared a key would collapse into one entry and
  // make the count below fall short of 11.
  std::map<std::string, std::string> keys;
  for (TaskTab tab : allTaskTabs())
    for (const TaskControl& control : taskTabDescription(tab).controls) {
      // A control has a number kind exactly when it has a defaults key. A field with only one of
      // the two would either be checked without being stored or be stored without being checked.
      EXPECT_EQ(control.number != TaskFieldNumber::none, !control.defaultsKey.empty()) << control.label;
      if (!control.defaultsKey.empty()) keys.emplace(std::string(control.defaultsKey), std::string(control.label));
      EXPECT_EQ(control.toolTip.find("prefered"), std::string_view::npos) << control.label;
      EXPECT_EQ(control.toolTip.find("precurors"), std::string_view::npos) << control.label;
    }
  EXPECT_EQ(keys.size(), 11u);  // eight of the simulation, two tolerances, one rate
  // The stored key keeps its old spelling; the tool tip is spelled right.
  const TaskControl* charge = taskControl(TaskTab::precursorSelection, 6);
  // The lookup goes by tab and tag and gives null for a tag the tab does not have, as tag 8 of the
  // comparison does below. The test therefore has to stop here before it reads through the
  // pointer.
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(charge->defaultsKey, "precursorSelection_preferedChargeState");
  EXPECT_EQ(charge->toolTip,
            "Precursors with this charge state will be preferred to other potential precursors for selection.");
  EXPECT_EQ(charge->number, TaskFieldNumber::whole);
  EXPECT_EQ(taskControl(TaskTab::databaseSearch, 5)->defaultsKey, "databaseSearchSignificance_falsePositiveRate");
  EXPECT_EQ(taskControl(TaskTab::ionGroupComparison, 8), nullptr);
}

// The whole text has to be a finite number: surrounding spaces and a leading plus are accepted,
// but trailing letters, a comma, an empty text, "inf" and "nan" are not. A whole field judges the
// value and not the spelling, so "2.0" gives 2 while "2.5" gives nothing.
TEST(TaskPanelTabs, FieldTextsReadAsNumbersOfTheirKindOnly) {
  struct Case {
    const char* text;
    TaskFieldNumber kind;
    std::optional<double> number;
  };
  const Case cases[] = {
      {"300", TaskFieldNumber::real, 300.0},
      {" 0.6 ", TaskFieldNumber::real, 0.6},
      {"+1.5", TaskFieldNumber::real, 1.5},
      {"-2", TaskFieldNumber::real, -2.0},
      {"1e-7", TaskFieldNumber::real, 1e-7},
      {"abc", TaskFieldNumber::real, std::nullopt},
      {"12abc", TaskFieldNumber::real, std::nullopt},
      {"", TaskFieldNumber::real, std::nullopt},
      {"inf", TaskFieldNumber::real, std::nullopt},
      {"nan", TaskFieldNumber::real, std::nullopt},
      {"1,5", TaskFieldNumber::real, std::nullopt},
      {"4", TaskFieldNumber::whole, 4.0},
      {"2.5", TaskFieldNumber::whole, std::nullopt},
      {"2.0", TaskFieldNumber::whole, 2.0},
  };
  for (const Case& c : cases) EXPECT_EQ(numberInTaskField(c.text, c.kind), c.number) << '"' << c.text << '"';
  // Compared exactly, not within a tolerance: the text written for a number must read back as the
  // same double, including small ones such as 1e-7. Otherwise showing a stored parameter and
  // reading it again would change it.
  for (double number : {300.0, 0.6, 50000.0, 0.01, 1e-7, 2.0})
    EXPECT_EQ(numberInTaskField(taskFieldText(number), TaskFieldNumber::real), number) << taskFieldText(number);
  EXPECT_EQ(taskFieldText(300.0), "300");
  EXPECT_EQ(taskFieldText(0.6), "0.6");
}

TEST(TaskPanelTabs, TheFirstFieldThatHoldsNoNumberStopsTheTaskAndIsNamed) {
  std::map<int, std::string> texts = {{1, "300"}, {2, "1200"}, {3, "50000"}, {4, "1"},
                                      {5, "0.6"}, {6, "2"},    {7, "4"},     {8, "1.5"}};
  // Captures the map by reference, so the later edits to texts are seen without building a new
  // reader. A tag missing from the map reads as an empty text, which counts as no number.
  auto textOf = [&texts](int tag) { return texts[tag]; };
  EXPECT_EQ(parameterFieldProblem(TaskTab::precursorSelection, textOf), std::nullopt);
  // Both fields are bad now, but only tag 7 is reported. Once it holds "4" again, the same call
  // moves on to tag 8. The message also depends on the kind of field: "4.5" is not a whole number,
  // "abc" is not a number at all.
  texts[7] = "4.5";
  texts[8] = "abc";
  EXPECT_EQ(parameterFieldProblem(TaskTab::precursorSelection, textOf),
            "The precursors per spectrum \"4.5\" is not a whole number.");
  texts[7] = "4";
  EXPECT_EQ(parameterFieldProblem(TaskTab::precursorSelection, textOf),
            "The acquisition time per fragment spectrum \"abc\" is not a number.");
  // The comparison reads its tolerances from tags 5 and 6; its name fields are no numbers.
  std::map<int, std::string> comparison = {{1, "group A"}, {3, "group B"}, {5, "0.1"}, {6, "abc"}};
  EXPECT_EQ(parameterFieldProblem(TaskTab::ionGroupComparison, [&](int tag) { return comparison[tag]; }),
            "The time tolerance \"abc\" is not a number.");
}

// The set stands in for the class chain of a pane's manager, so one pane can answer to several
// names. A chromatogram map pane is both a ChromatogramMap and a Map manager and leads to its run,
// while the plain Map name alone gives no route.
TEST(TaskPanelPicking, EachObjectComesFromItsPanesOnly) {
  struct Case {
    TaskObject object;
    std::set<std::string_view> paneIs;  // the classes the pane's manager is
    std::optional<PickRoute> route;
  };
  const Case cases[] = {
      {TaskObject::chromatogram, {"Spectrum_DisplayManager", "SpectrumGraph_DisplayManager"}, PickRoute::runOfSpectrum},
      {TaskObject::chromatogram, {"ChromatogramMap_DisplayManager", "Map_DisplayManager"}, PickRoute::runOfMap},
      {TaskObject::chromatogram, {"Map_DisplayManager"}, std::nullopt},  // a map without its run's pane
      {TaskObject::chromatogram, {"Precursor_DisplayManager"}, PickRoute::shownObject},
      {TaskObject::chromatogram, {"IonGroup_DisplayManager"}, std::nullopt},
      {TaskObject::ionGroup, {"IonGroup_DisplayManager"}, PickRoute::shownObject},
      {TaskObject::ionGroup, {"Spectrum_DisplayManager"}, std::nullopt},
      {TaskObject::databaseSearch, {"DatabaseSearch_DisplayManager"}, PickRoute::shownObject},
      {TaskObject::databaseSearch, {"DatabaseSearchPeptide_DisplayManager"}, std::nullopt},
      {TaskObject::databaseSearch, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto isKindOf = [&c](std::string_view name) { return c.paneIs.contains(name); };
    EXPECT_EQ(pickRoute(c.object, isKindOf), c.route)
        << static_cast<int>(c.object) << " from " << (c.paneIs.empty() ? "nothing" : *c.paneIs.begin());
  }
}

// A target pairs the key that is set with the tag of the name field that shows it, which is one
// below the button's tag: 2 fills field 1, 4 fills field 3. The chromatogram has a single target,
// so its sender tag makes no difference and 0 gives the same result as 10. For the other objects
// an unknown tag gives no target.
TEST(TaskPanelPicking, TheButtonsTagSaysWhereThePickGoes) {
  struct Case {
    TaskObject object;
    int senderTag;
    std::optional<PickTarget> target;
  };
  const Case cases[] = {
      {TaskObject::chromatogram, 10, PickTarget{activeChromatogramKey, 9}},
      {TaskObject::chromatogram, 0, PickTarget{activeChromatogramKey, 9}},
      {TaskObject::ionGroup, 2, PickTarget{referenceIonGroupKey, 1}},
      {TaskObject::ionGroup, 4, PickTarget{compareIonGroupKey, 3}},
      {TaskObject::ionGroup, 7, std::nullopt},
      {TaskObject::databaseSearch, 2, PickTarget{realDatabaseSearchKey, 1}},
      {TaskObject::databaseSearch, 4, PickTarget{decoyDatabaseSearchKey, 3}},
      {TaskObject::databaseSearch, 3, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pickTarget(c.object, c.senderTag), c.target) << static_cast<int>(c.object) << " tag " << c.senderTag;
  // Every name field a tab refills is one a button fills, and every key a task needs is shown.
  for (TaskTab tab : allTaskTabs()) {
    // The check runs one way: each required key must have a name field on its tab, or the user
    // could be told to choose something the tab never shows. A field whose key is not required is
    // allowed.
    std::set<std::string_view> shown;
    for (const PickTarget& field : nameFieldsOfTab(tab)) shown.insert(field.key);
    for (std::string_view key : requiredKeysOfTab(tab)) EXPECT_TRUE(shown.contains(key)) << key;
  }
}

// The texts are compared in full, so punctuation counts: the chromatogram message ends in a space
// and an exclamation mark, the database search message in a full stop.
TEST(TaskPanelPicking, AlertsReadAsTheUserIsToldThem) {
  EXPECT_EQ(noActiveObjectAlert(TaskObject::chromatogram).message, "No Active Chromatogram found !");
  EXPECT_EQ(noActiveObjectAlert(TaskObject::ionGroup).information,
            "To pick an ion group the active view in the main window has to be an ion group.");
  EXPECT_EQ(noActiveObjectAlert(TaskObject::databaseSearch).message, "No Active Database Search found.");
  EXPECT_EQ(notLaunchedAlert(TaskTab::ionGroupComparison).message, "Ion Group Comparison has not been launched.");
  EXPECT_EQ(notLaunchedAlert(TaskTab::databaseSearch).information,
            "A Database Search and Decoy Search have to be chosen first.");
  EXPECT_EQ(notLaunchedAlert(TaskTab::precursorSelection).information,
            "No chromatogram has been selected to simulate precursor selection upon.");
}

}  // namespace
}  // namespace tessivane
