// The work flow's levels: activation at the first incomplete level, continuing (action, test, the
// next level's view and text, nothing past the last), cancelling, the observable title and info
// text, and a new layout only for a changed text; the closed table of level views.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/AttributedText.h"
#include "tessivane/application/WorkFlow.h"
#include "tessivane/application/WorkFlowLevelView.h"

namespace tessivane {
namespace {

// The tests drive a three-level flow through activation, actions and cancelling, and observe it
// from outside through a presenter that records the calls it receives. The fixture wires both
// together: the flow calls the presenter to show a view, ask for layout or close, and the
// presenter calls back into the flow to detach itself. Each level's test reads a flag that the
// test body flips, so a level passes exactly when the test wants it to. The last test checks the
// table that turns a class and builder name into a level view.
class RecordingPresenter : public WorkFlowPresenter {
public:
  void setFlowLevelView(std::optional<WorkFlowLevelView> view) override {
    levelView = view;
    ++viewChanges;
  }
  void setNeedsLayout() override { ++layouts; }
  void closePanelAndDetach() override {
    closed = true;
    // Detaching from inside the callback means that the flow loses its presenter while
    // cancelWorkFlow is still running. The null check lets a presenter be used without a flow.
    if (workFlow != nullptr) workFlow->setWorkFlowViewController(nullptr);
  }

  // Not owned; it points at the flow beside it in the fixture.
  WorkFlow* workFlow = nullptr;
  std::optional<WorkFlowLevelView> levelView;
  // Counts calls, not differences: setting the same view again, or no view, also adds one.
  int viewChanges = 0;
  int layouts = 0;
  bool closed = false;
};

// Equality of texts covers the attributes too, so expected values need the same info text
// attributes that the levels were built with.
AttributedText text(const std::string& words) {
  return AttributedText(words, WorkFlow::infoTextAttributes());
}

// Three levels; done[i] answers level i's test, and each action is counted.
struct ThreeLevels {
  WorkFlow workFlow;
  RecordingPresenter presenter;
  // Level 0 starts out complete, which makes index 1 the first incomplete level.
  std::vector<bool> done{true, false, false};
  std::vector<int> actions{0, 0, 0};

  ThreeLevels() {
    std::vector<WorkFlowLevel> levels;
    const char* builders[] = {"CalibrationWorkFlow1", "CalibrationWorkFlow2", "CalibrationWorkFlow3"};
    // Read together with builders, index by index: the three pairs are the ones the view table
    // knows, giving peak selection, values and done.
    const char* classes[] = {"NSViewController", "CalibrationWorkFlow2", "NSViewController"};
    for (int i = 0; i < 3; ++i) {
      // The callbacks capture this, so the fixture must stay at the address where it was built.
      // The bool(...) turns the proxy that vector<bool> returns into a plain value, which would
      // otherwise become the lambda's return type.
      levels.push_back(WorkFlowLevel{
          .infoText = text("level " + std::to_string(i + 1)),
          .viewControllerClassName = classes[i],
          .builderName = builders[i],
          .flowLevelAction = [this, i] { ++actions[static_cast<std::size_t>(i)]; },
          .flowControl = [this, i] { return bool(done[static_cast<std::size_t>(i)]); },
      });
    }
    // The steps are set before the presenter is attached, so it starts with its counters at zero.
    workFlow.setSteps(std::move(levels));
    presenter.workFlow = &workFlow;
    workFlow.setWorkFlowViewController(&presenter);
  }
};

TEST(WorkFlow, ActivationEntersTheFirstIncompleteLevel) {
  ThreeLevels flow;
  flow.workFlow.activateWorkFlow();
  EXPECT_EQ(flow.workFlow.currentLevel(), 1);
  EXPECT_EQ(flow.workFlow.currentInfoText(), text("level 2"));
  EXPECT_EQ(flow.presenter.levelView, WorkFlowLevelView::calibrationValues);
  // Entering a level runs no action, neither its own nor that of the completed level it skipped.
  EXPECT_EQ(flow.actions, (std::vector<int>{0, 0, 0}));
}

TEST(WorkFlow, ActivationOfACompleteFlowShowsNothing) {
  ThreeLevels flow;
  flow.done = {true, true, true};
  flow.workFlow.activateWorkFlow();
  // With nothing incomplete the level index stays at 0, so the index alone does not tell this
  // apart from standing at the first level; the empty text and the missing view do.
  EXPECT_EQ(flow.workFlow.currentLevel(), 0);
  EXPECT_EQ(flow.presenter.viewChanges, 0);
  EXPECT_EQ(flow.workFlow.currentInfoText(), AttributedText());
}

TEST(WorkFlow, ContinuingRunsTheActionAndEntersTheNextLevelOnlyWhenTheTestPasses) {
  ThreeLevels flow;
  flow.workFlow.activateWorkFlow();

  // The test fails: the level, the text the action set and the view stay.
  flow.workFlow.setCurrentInfoText(text("2 m/z value pairs missing"));
  // The action runs even though the level's test then answers false, so a user may trigger it
  // repeatedly until the level is complete.
  flow.workFlow.doWorkFlowLevelAction();
  EXPECT_EQ(flow.actions[1], 1);
  EXPECT_EQ(flow.workFlow.currentLevel(), 1);
  EXPECT_EQ(flow.workFlow.currentInfoText(), text("2 m/z value pairs missing"));
  EXPECT_EQ(flow.presenter.levelView, WorkFlowLevelView::calibrationValues);

  flow.done[1] = true;
  flow.workFlow.doWorkFlowLevelAction();
  EXPECT_EQ(flow.workFlow.currentLevel(), 2);
  EXPECT_EQ(flow.workFlow.currentInfoText(), text("level 3"));
  EXPECT_EQ(flow.presenter.levelView, WorkFlowLevelView::calibrationDone);

  // At the last level the action and the test run, nothing else changes.
  const int viewChanges = flow.presenter.viewChanges;
  flow.done[2] = true;
  flow.workFlow.doWorkFlowLevelAction();
  EXPECT_EQ(flow.actions[2], 1);
  EXPECT_EQ(flow.workFlow.currentLevel(), 2);
  EXPECT_EQ(flow.presenter.viewChanges, viewChanges);
}

TEST(WorkFlow, ANextLevelOutsideTheViewTableShowsNoLevelView) {
  ThreeLevels flow;
  std::vector<WorkFlowLevel> levels = flow.workFlow.steps();
  // Only the class name is changed; the builder name still matches, which shows that one matching
  // half is not enough.
  levels[2].viewControllerClassName = "NoSuchController";
  flow.workFlow.setSteps(std::move(levels));
  flow.workFlow.activateWorkFlow();
  flow.done[1] = true;
  flow.workFlow.doWorkFlowLevelAction();
  // An unknown view does not hold the flow back: the level advances, and the values view shown for
  // level 2 is replaced by none.
  EXPECT_EQ(flow.workFlow.currentLevel(), 2);
  EXPECT_EQ(flow.presenter.levelView, std::nullopt);
}

TEST(WorkFlow, OnlyAChangedInfoTextAsksForANewLayoutAndBothKeysAreObserved) {
  ThreeLevels flow;
  // Both observers append to one list, which lets the test check the order across the two keys.
  std::vector<std::string> heard;
  Subscription title = flow.workFlow.observe("title", [&](const Change& c) { heard.emplace_back(c.changedKey); });
  Subscription info =
      flow.workFlow.observe("currentInfoText", [&](const Change& c) { heard.emplace_back(c.changedKey); });
  flow.workFlow.setTitle("Spectrum Calibration");
  flow.workFlow.setCurrentInfoText(text("Choose"));
  flow.workFlow.setCurrentInfoText(text("Choose"));
  // The first "Choose" differs from the empty text and asks for layout, the second is equal and
  // does not. The title change asks for none.
  EXPECT_EQ(flow.presenter.layouts, 1);
  // The same words in another look are another text.
  flow.workFlow.setCurrentInfoText(AttributedText("Choose", WorkFlow::headerTextAttributes()));
  EXPECT_EQ(flow.presenter.layouts, 2);
  // Observers hear every assignment of the info text, including the equal one: three notices
  // against two layouts.
  EXPECT_EQ(heard, (std::vector<std::string>{"title", "currentInfoText", "currentInfoText", "currentInfoText"}));
}

TEST(WorkFlow, CancellingClosesThePanelAndLeavesTheFlowWithoutAPresenter) {
  ThreeLevels flow;
  flow.workFlow.activateWorkFlow();
  // Cancelling reaches the presenter's closePanelAndDetach, and it is that callback which clears
  // the flow's presenter.
  flow.workFlow.cancelWorkFlow();
  EXPECT_TRUE(flow.presenter.closed);
  EXPECT_EQ(flow.workFlow.workFlowViewController(), nullptr);
  // Detaching removed the level view.
  EXPECT_EQ(flow.presenter.levelView, std::nullopt);
  // Continuing without a presenter still advances the flow without touching a view.
  flow.done[1] = true;
  flow.workFlow.doWorkFlowLevelAction();
  EXPECT_EQ(flow.workFlow.currentLevel(), 2);
}

TEST(WorkFlowLevelView, TheTableNamesEachLevelViewByClassAndBuilder) {
  EXPECT_EQ(workFlowLevelViewNamed("NSViewController", "CalibrationWorkFlow1"),
            WorkFlowLevelView::calibrationPeakSelection);
  EXPECT_EQ(workFlowLevelViewNamed("CalibrationWorkFlow2", "CalibrationWorkFlow2"),
            WorkFlowLevelView::calibrationValues);
  EXPECT_EQ(workFlowLevelViewNamed("NSViewController", "CalibrationWorkFlow3"), WorkFlowLevelView::calibrationDone);
  // Both names occur in the table, but not as a pair, so the lookup must compare them together.
  EXPECT_EQ(workFlowLevelViewNamed("CalibrationWorkFlow2", "CalibrationWorkFlow1"), std::nullopt);
  EXPECT_EQ(workFlowLevelViewNamed("", ""), std::nullopt);
}

}  // namespace
}  // namespace tessivane
