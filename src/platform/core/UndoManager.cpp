/*
 * Keeps two stacks of steps, newest at the back, and one open step that collects registrations
 * while a group is open. A closed outermost group or a lone registration is filed as an undo step
 * and clears the redo stack. Undo and redo share one routine, which takes a step off its stack,
 * runs it with the open step as collector, and puts what was registered on the opposite stack.
 */
#include "platform/core/UndoManager.h"

#include <algorithm>
#include <utility>

namespace tessivane {

void UndoManager::registerUndo(const void* target, Action action) {
  if (!isUndoRegistrationEnabled() || !action) return;
  if (groupingLevel_ > 0) {
    open_.entries.push_back({target, std::move(action)});
    return;
  }
  Step step;
  step.entries.push_back({target, std::move(action)});
  fileStep(std::move(step));
}

void UndoManager::beginUndoGrouping() {
  if (groupingLevel_++ == 0) open_ = Step{};
}

void UndoManager::endUndoGrouping() {
  if (groupingLevel_ == 0) return;
  if (--groupingLevel_ > 0) return;
  // open_ is emptied before filing. A group that recorded nothing is dropped, so it neither adds
  // an undo step nor clears the redo steps.
  Step step = std::exchange(open_, Step{});
  if (!step.entries.empty()) fileStep(std::move(step));
}

void UndoManager::fileStep(Step step) {
  // A step filed while playing is the played step's counterpart (play() files it itself); here
  // only new user changes arrive, which make the redo steps obsolete.
  redoSteps_.clear();
  undoSteps_.push_back(std::move(step));
  trimToLevels();
}

void UndoManager::setActionName(std::string name) {
  if (groupingLevel_ > 0) {
    open_.name = std::move(name);
  } else if (!undoSteps_.empty()) {
    undoSteps_.back().name = std::move(name);
  }
}

std::string UndoManager::undoActionName() const { return undoSteps_.empty() ? std::string() : undoSteps_.back().name; }

std::string UndoManager::redoActionName() const { return redoSteps_.empty() ? std::string() : redoSteps_.back().name; }

void UndoManager::undo() { play(undoSteps_, Playing::undo); }

void UndoManager::redo() { play(redoSteps_, Playing::redo); }

void UndoManager::play(std::deque<Step>& from, Playing side) {
  // Playing uses open_ as its collector, so it must not start inside an open group or from within
  // an action being played.
  if (from.empty() || playing_ != Playing::none || groupingLevel_ > 0) return;
  Step step = std::move(from.back());
  from.pop_back();
  // What the actions register is collected as one step, named like the one being played.
  playing_ = side;
  // Level 1 sends registrations to open_ instead of fileStep(), which would clear the redo steps.
  // Balanced groups opened by an action go to 2 and back, so they file nothing either.
  groupingLevel_ = 1;
  open_ = Step{step.name, {}};
  for (auto entry = step.entries.rbegin(); entry != step.entries.rend(); ++entry) entry->action();
  groupingLevel_ = 0;
  playing_ = Playing::none;
  Step counterpart = std::exchange(open_, Step{});
  // If the actions registered nothing, the played step is gone and cannot be played the other way.
  if (counterpart.entries.empty()) return;
  if (side == Playing::undo) {
    redoSteps_.push_back(std::move(counterpart));
  } else {
    undoSteps_.push_back(std::move(counterpart));
    trimToLevels();
  }
}

void UndoManager::removeAllActions() {
  undoSteps_.clear();
  redoSteps_.clear();
  open_.entries.clear();
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
  auto strip = [target](std::vector<Entry>& entries) {
    std::erase_if(entries, [target](const Entry& entry) { return entry.target == target; });
  };
  for (auto* steps : {&undoSteps_, &redoSteps_}) {
    for (Step& step : *steps) strip(step.entries);
    std::erase_if(*steps, [](const Step& step) { return step.entries.empty(); });
  }
  // A group still open keeps its level and name and goes on collecting, even if this leaves it
  // empty.
  strip(open_.entries);
}

void UndoManager::enableUndoRegistration() {
  // The count is unsigned, so a surplus enable must stop at zero; wrapping around would leave
  // registration disabled.
  if (disabled_ > 0) --disabled_;
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
  levelsOfUndo_ = levels;
  trimToLevels();
}

void UndoManager::trimToLevels() {
  if (levelsOfUndo_ == 0) return;
  while (undoSteps_.size() > levelsOfUndo_) undoSteps_.pop_front();
  while (redoSteps_.size() > levelsOfUndo_) redoSteps_.pop_front();
}

}  // namespace tessivane
