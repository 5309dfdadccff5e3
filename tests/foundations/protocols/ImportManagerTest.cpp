// ImportManager: what shared code reports through the progress manager interface reaches the
// application's window as progress dictionaries, and shows there what it would show in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/progress/RecordingProgressManager.h"

namespace tessivane {
namespace {

// Hands every dictionary straight to a window, as the connection and the application would.
class LoopbackImportManager final : public ImportManager {
public:
  void openProgressManager() override {
    events.push_back("open");
    window.showWindow();
  }
  void updateProgressManager(Value::Dictionary values) override {
    sent.push_back(values);
    ProgressDictionary::apply(values, window, {});
  }
  void closeProgressManager() override {
    events.push_back("close");
    window.closeWindow();
  }

  RecordingProgressManager window;
  std::vector<std::string> events;
  std::vector<Value::Dictionary> sent;
};

TEST(ImportManager, ProgressManagerCallsBecomeDictionaries) {
  LoopbackImportManager manager;
  manager.showWindow();
  manager.setMessageText("Generating a chromatogram map");
  manager.setInfoText("Saving data");
  manager.setMaximumIndicatorValue(40);
  manager.incrementProgressbarBy(10);
  manager.setCounter1(3);
  manager.incrementCounter1By(2);
  manager.setCounter2(7);
  manager.incrementCounter2By(-1);
  manager.closeWindow();

  EXPECT_EQ(manager.events, (std::vector<std::string>{"open", "close"}));
  ASSERT_EQ(manager.sent.size(), 8u);
  EXPECT_EQ(manager.sent[0], (Value::Dictionary{{"message", "Generating a chromatogram map"}}));
  EXPECT_EQ(manager.sent[3], (Value::Dictionary{{"incrementBy", 10.0}}));
  ProgressState shown = manager.window.state();
  EXPECT_EQ(shown.messageText, "Generating a chromatogram map");
  EXPECT_EQ(shown.infoText, "Saving data");
  EXPECT_EQ(shown.maximumIndicatorValue, 40);
  EXPECT_EQ(shown.indicatorValue, 10);
  EXPECT_EQ(shown.counter1, 5);
  EXPECT_EQ(shown.counter2, 6);
  EXPECT_FALSE(shown.visible);
}

// The dictionary has no absolute indicator value: a value set travels as the step from what the
// window shows, which a new maximum sets back to 0.
TEST(ImportManager, IndicatorValueTravelsAsTheStepFromTheShownValue) {
  LoopbackImportManager manager;
  manager.incrementProgressbarBy(4);
  manager.setIndicatorValue(10);
  EXPECT_EQ(manager.sent.back(), (Value::Dictionary{{"incrementBy", 6.0}}));
  manager.setMaximumIndicatorValue(100);
  manager.setIndicatorValue(25);
  EXPECT_EQ(manager.sent.back(), (Value::Dictionary{{"incrementBy", 25.0}}));
}

}  // namespace
}  // namespace tessivane
