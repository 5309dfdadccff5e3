// WorkFlow - leads the user through a task in levels inside one panel. Each level has an info text,
// the view shown while it is current, an action run when the user continues and a completion test;
// continuing runs the action and, once the test passes, enters the next level. A concrete work flow
// fills its levels in setupWorkFlow(); its closures hold it weakly, so the levels never own it.
//
// The panel's view controller presents the work flow (WorkFlowPresenter): it shows the level view,
// lays out the info text and closes the panel. Observable keys: "title", "currentInfoText",
// "currentLevel", "steps". Qt-free; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observe/Observable.h"
#include "platform/text/AttributedText.h"
#include "tessivane/application/WorkFlowLevelView.h"

namespace tessivane {

struct WorkFlowLevel {
  AttributedText infoText;
  std::string viewControllerClassName;
  std::string builderName;
  std::function<void()> flowLevelAction;  // run first when the user continues from this level
  std::function<bool()> flowControl;      // true when the level is done; none: always done
};

// What a work flow asks of the view controller that shows it.
class WorkFlowPresenter {
public:
  virtual ~WorkFlowPresenter() = default;
  // Replaces the level view; none removes it.
  virtual void setFlowLevelView(std::optional<WorkFlowLevelView> view) = 0;
  // The info text changed: the info text area is laid out anew.
  virtual void setNeedsLayout() = 0;
  // Closes the panel as its close button would, then stops showing the work flow.
  virtual void closePanelAndDetach() = 0;
};

class WorkFlow : public Observable {
public:
  WorkFlow() = default;
  WorkFlow(const WorkFlow&) = delete;
  WorkFlow& operator=(const WorkFlow&) = delete;
  ~WorkFlow() override = default;

  // Builds the levels; the base class has none.
  virtual void setupWorkFlow() {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::vector<WorkFlowLevel>& steps() const { return steps_; }
  void setSteps(std::vector<WorkFlowLevel> steps);
  std::int64_t currentLevel() const { return currentLevel_; }
  const AttributedText& currentInfoText() const { return currentInfoText_; }
  // Stores text; a text that differs from the current one also asks for a new layout.
  void setCurrentInfoText(AttributedText text);

  // The presenter is not owned. Changing to none first removes the previous presenter's level view.
  WorkFlowPresenter* workFlowViewController() const { return presenter_; }
  void setWorkFlowViewController(WorkFlowPresenter* presenter);

  static constexpr bool infoTextIsEditable = false;
  static TextAttributes headerTextAttributes();
  static TextAttributes infoTextAttributes();

  // Enters the first level whose test answers false; nothing when every level is complete.
  void activateWorkFlow();
  // The continue action: the current level's action, then its test, then the next level.
  void doWorkFlowLevelAction();
  // The cancel action: closes the panel and leaves the work flow without a presenter.
  void cancelWorkFlow();

private:
  void setCurrentLevel(std::int64_t level);

  std::string title_;
  std::vector<WorkFlowLevel> steps_;
  std::int64_t currentLevel_ = 0;
  AttributedText currentInfoText_;
  WorkFlowPresenter* presenter_ = nullptr;
};

}  // namespace tessivane
