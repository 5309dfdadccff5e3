// ProgressDictionary: how the window applies a progress dictionary, and how updates merge so that
// applying the merged update shows what applying each one would.
#include <gtest/gtest.h>

#include <vector>

#include "foundations/protocols/ProgressDictionary.h"
#include "platform/progress/RecordingProgressManager.h"

namespace tessivane {
namespace {

using Keys = ProgressDictionary;

// Each row applies one dictionary to a window with known counters and compares the whole state, so
// a change to a field the row does not mention fails as well.
TEST(ProgressDictionary, AppliesEachKnownKeyOfItsKind) {
  struct Case {
    const char* what;
    Value::Dictionary values;
    ProgressState expected;
  };
  ProgressState start;
  // The counters start at different values other than zero, so that setting, raising and leaving
  // alone can be told apart: setting 3 and adding 2 gives 5, while adding 1 to the start gives 11.
  start.counter1 = 10;
  start.counter2 = 20;
  // Copies the start state and applies one change to it, so each row states only what differs.
  auto with = [&](auto change) {
    ProgressState state = start;
    change(state);
    return state;
  };
  // Kinds are strict: text is no counter, a bool is no increment, and 1e300 is passed over because
  // no integer maximum can hold it. A fractional maximum is cut, not rounded, so 7.9 gives 7.
  const Case cases[] = {
      {"a counter set and raised, with an info format",
       {{"setCounter1", 3}, {"incrementCounter1By", 2}, {"info", "%i peptides imported"}},
       with([](ProgressState& s) {
         // The set takes effect before the increment of the same dictionary: 3 + 2 = 5, and the
         // info text is filled with that final value.
         s.counter1 = 5;
         s.infoText = "5 peptides imported";
       })},
      {"both counters raised fill both",
       {{"incrementCounter1By", 1}, {"incrementCounter2By", 2}, {"info", "%li spectra, %li fragment spectra exported"}},
       with([](ProgressState& s) {
         s.counter1 = 11;
         s.counter2 = 22;
         // The format is filled with the totals after the increments, 10 + 1 and 20 + 2, not with
         // the increments themselves.
         s.infoText = "11 spectra, 22 fragment spectra exported";
       })},
      {"the second counter alone leaves the info as it is",
       {{"incrementCounter2By", 1}, {"info", "%li spectra"}},
       with([](ProgressState& s) {
         s.counter2 = 21;
         // Raising only the second counter does not fill the format, so its conversion stays in
         // the text as written.
         s.infoText = "%li spectra";
       })},
      {"a maximum by its integer value", {{"maximumIndicatorValue", 7.9}},
       with([](ProgressState& s) { s.maximumIndicatorValue = 7; })},
      {"an indeterminate maximum", {{"maximumIndicatorValue", -1}},
       with([](ProgressState& s) { s.maximumIndicatorValue = -1; })},
      {"the bar advanced by a fraction", {{"incrementBy", 0.5}},
       with([](ProgressState& s) { s.indicatorValue = 0.5; })},
      {"a message", {{"message", "Importing mzXML chromatograms."}},
       with([](ProgressState& s) { s.messageText = "Importing mzXML chromatograms."; })},
      {"values of the wrong kind are passed over",
       {{"message", 5}, {"setCounter1", "3"}, {"incrementBy", true}, {"maximumIndicatorValue", 1e300}}, start},
      {"unknown keys are passed over", {{"windowTitle", "x"}}, start},
  };
  for (const Case& c : cases) {
    RecordingProgressManager window;
    window.setCounter1(start.counter1);
    window.setCounter2(start.counter2);
    // The empty action stands for a caller without cancel handling; none of these rows uses the
    // "cancel" key.
    ProgressDictionary::apply(c.values, window, {});
    EXPECT_EQ(window.state(), c.expected) << c.what;
  }
}

TEST(ProgressDictionary, CancelTurnsTheCancelButtonOnAndOff) {
  RecordingProgressManager window;
  int cancellations = 0;
  auto cancelAction = [&] { ++cancellations; };
  // Pressed before any handler is installed, this must do nothing, so the count of 1 below comes
  // from the second press alone.
  window.cancel();
  ProgressDictionary::apply({{"cancel", true}}, window, cancelAction);
  window.cancel();
  EXPECT_EQ(cancellations, 1);
  ProgressDictionary::apply({{"cancel", false}}, window, cancelAction);
  window.cancel();
  EXPECT_EQ(cancellations, 1) << "without the handler the button is inert";
}

// Applying the merge of updates shows what applying them one after another shows.
TEST(ProgressDictionary, MergedUpdatesShowWhatTheUpdatesShow) {
  struct Case {
    const char* what;
    std::vector<Value::Dictionary> updates;
  };
  const Case cases[] = {
      {"increments add up",
       {{{"incrementCounter1By", 1}, {"incrementBy", 1.0}}, {{"incrementCounter1By", 2}, {"incrementBy", 0.5}}}},
      {"a counter set discards the increments before it",
       {{{"incrementCounter1By", 4}}, {{"setCounter1", 0}}, {{"incrementCounter1By", 1}}}},
      {"a new maximum starts the bar again",
       {{{"incrementBy", 3.0}}, {{"maximumIndicatorValue", 10}}, {{"incrementBy", 2.0}}}},
      {"the newest message and info stay",
       {{{"message", "a"}, {"info", "x"}}, {{"message", "b"}}, {{"info", "y"}}}},
      {"a set in the same update as its increment",
       {{{"incrementCounter2By", 5}}, {{"setCounter2", 1}, {"incrementCounter2By", 1}}, {{"incrementCounter2By", 1}}}},
  };
  ProgressCoalescingRules rules = ProgressDictionary::coalescingRules();
  for (const Case& c : cases) {
    RecordingProgressManager oneByOne;
    // Applying the updates singly gives the reference state that the merged update has to
    // reproduce.
    for (const Value::Dictionary& update : c.updates) ProgressDictionary::apply(update, oneByOne, {});
    Value::Dictionary merged;
    // The merge folds each update into the same dictionary, oldest first. The order matters
    // because a set discards the increments before it but keeps those after it: 4, set 0, then 1
    // shows 1, and 5, set 1 with 1, then 1 shows 3.
    for (const Value::Dictionary& update : c.updates) rules.merge(merged, update);
    RecordingProgressManager atOnce;
    // The merged update goes to a fresh window, so both windows start from the same state.
    ProgressDictionary::apply(merged, atOnce, {});
    EXPECT_EQ(atOnce.state().counter1, oneByOne.state().counter1) << c.what;
    EXPECT_EQ(atOnce.state().counter2, oneByOne.state().counter2) << c.what;
    EXPECT_EQ(atOnce.state().messageText, oneByOne.state().messageText) << c.what;
    EXPECT_EQ(atOnce.state().infoText, oneByOne.state().infoText) << c.what;
    EXPECT_EQ(atOnce.state().maximumIndicatorValue, oneByOne.state().maximumIndicatorValue) << c.what;
  }
}

TEST(ProgressDictionary, NewMaximumDiscardsTheBarsOlderIncrements) {
  Value::Dictionary merged;
  ProgressCoalescingRules rules = ProgressDictionary::coalescingRules();
  for (const Value::Dictionary& update : {Value::Dictionary{{"incrementBy", 3.0}},
                                          Value::Dictionary{{"maximumIndicatorValue", 10}},
                                          Value::Dictionary{{"incrementBy", 2.0}}})
    rules.merge(merged, update);
  EXPECT_EQ(merged, (Value::Dictionary{{"maximumIndicatorValue", 10}, {"incrementBy", 2.0}}));
}

}  // namespace
}  // namespace tessivane
