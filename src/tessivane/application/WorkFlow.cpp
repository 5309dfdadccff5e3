/*
 * Leads through a list of steps by one current index and shows each level through a presenter that
 * it does not own. activateWorkFlow picks the level to start from; doWorkFlowLevelAction then
 * moves on by one level whenever the current level's test passes. Both set the info text before
 * the index, and every setter of an observable key puts its store between the will and did change
 * calls. Without a presenter the state still changes, but nothing is shown.
 */
#include "tessivane/application/WorkFlow.h"

#include <cstddef>
#include <utility>

namespace tessivane {
namespace {

// The standard system font size of the application, in points.
constexpr double systemFontSize = 13.0;

}  // namespace

void WorkFlow::setTitle(std::string title) {
  willChangeValueForKey("title");
  title_ = std::move(title);
  didChangeValueForKey("title");
}

void WorkFlow::setSteps(std::vector<WorkFlowLevel> steps) {
  willChangeValueForKey("steps");
  steps_ = std::move(steps);
  didChangeValueForKey("steps");
}

void WorkFlow::setCurrentLevel(std::int64_t level) {
  willChangeValueForKey("currentLevel");
  currentLevel_ = level;
  didChangeValueForKey("currentLevel");
}

void WorkFlow::setCurrentInfoText(AttributedText text) {
  // Compared before the move, after which text can no longer be relied on. An equal text still
  // notifies observers but asks for no layout.
  const bool changed = !(text == currentInfoText_);
  willChangeValueForKey("currentInfoText");
  currentInfoText_ = std::move(text);
  didChangeValueForKey("currentInfoText");
  if (changed && presenter_ != nullptr) presenter_->setNeedsLayout();
}

void WorkFlow::setWorkFlowViewController(WorkFlowPresenter* presenter) {
  if (presenter == presenter_) return;
  // Runs while presenter_ still points to the old presenter.
  if (presenter == nullptr && presenter_ != nullptr) presenter_->setFlowLevelView(std::nullopt);
  presenter_ = presenter;
}

TextAttributes WorkFlow::headerTextAttributes() {
  TextAttributes attributes;
  attributes.fontSize = systemFontSize;
  attributes.bold = true;
  return attributes;
}

TextAttributes WorkFlow::infoTextAttributes() {
  TextAttributes attributes;
  attributes.fontSize = systemFontSize;
  return attributes;
}

void WorkFlow::activateWorkFlow() {
  for (std::size_t index = 0; index < steps_.size(); ++index) {
    const WorkFlowLevel& level = steps_[index];
    // A level without a test counts as done: with the tests none, true, false, the level at index
    // 2 is entered.
    if (!level.flowControl || level.flowControl()) continue;
    setCurrentInfoText(level.infoText);
    setCurrentLevel(static_cast<std::int64_t>(index));
    std::optional<WorkFlowLevelView> view = workFlowLevelViewNamed(level.viewControllerClassName, level.builderName);
    if (view && presenter_ != nullptr) presenter_->setFlowLevelView(view);
    return;
  }
}

void WorkFlow::doWorkFlowLevelAction() {
  if (currentLevel_ < 0 || static_cast<std::size_t>(currentLevel_) >= steps_.size()) return;
  const auto index = static_cast<std::size_t>(currentLevel_);
  // Copies: an action may replace the levels.
  const std::function<void()> action = steps_[index].flowLevelAction;
  const std::function<bool()> control = steps_[index].flowControl;
  if (action) action();
  if (control && !control()) return;
  // The size is read again because the action may have replaced the steps. On the last level the
  // index stays where it is.
  if (index + 1 >= steps_.size()) return;
  const WorkFlowLevel next = steps_[index + 1];
  setCurrentInfoText(next.infoText);
  if (presenter_ != nullptr) {
    presenter_->setFlowLevelView(workFlowLevelViewNamed(next.viewControllerClassName, next.builderName));
  }
  setCurrentLevel(currentLevel_ + 1);
}

void WorkFlow::cancelWorkFlow() {
  if (presenter_ != nullptr) presenter_->closePanelAndDetach();
}

}  // namespace tessivane
