// UndoManager - records what undoes a user's change, in groups, and plays the groups back.
//
// An action is a closure aimed at a target (compared by address only, never dereferenced here).
// Registrations made while no group is open form a group of their own; beginUndoGrouping() and
// endUndoGrouping() bracket several registrations into one step (groups nest; the outermost one
// is the step). Undo runs the actions of the newest step in reverse order of registration; what
// they register meanwhile becomes one redo step under the same action name. Redo runs a redo
// step the same way, and what it registers becomes an undo step again. A registration that is
// neither part of an undo nor of a redo clears the redo steps.
//
// So an action that itself registers (the pattern "register an action that registers the
// redo") makes Undo and Redo symmetric without extra bookkeeping.
//
// levelsOfUndo limits the undo steps kept (0: no limit); the oldest steps go first. Qt-free; used on
// one thread (the main thread for the GUI's managers).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tessivane {

class UndoManager {
public:
  using Action = std::function<void()>;

  explicit UndoManager(std::size_t levelsOfUndo = 0) : levelsOfUndo_(levelsOfUndo) {}
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Records action, aimed at target, in the open group (or in a step of its own). Nothing while
  // registration is disabled.
  void registerUndo(const void* target, Action action);

  void beginUndoGrouping();
  // Closes the innermost open group; closing the outermost one files the step. Unbalanced calls
  // are ignored.
  void endUndoGrouping();
  std::size_t groupingLevel() const { return groupingLevel_; }

  // The name of the step being built (or, with none open, of the newest step on the side being
  // recorded: the redo side while undoing).
  void setActionName(std::string name);
  std::string undoActionName() const;
  std::string redoActionName() const;

  bool canUndo() const { return !undoSteps_.empty(); }
  bool canRedo() const { return !redoSteps_.empty(); }
  // Runs the newest undo (redo) step; nothing when there is none or a step is being played.
  void undo();
  void redo();
  bool isUndoing() const { return playing_ == Playing::undo; }
  bool isRedoing() const { return playing_ == Playing::redo; }

  void removeAllActions();
  // Removes every recorded action aimed at target; steps left empty go.
  void removeAllActionsWithTarget(const void* target);

  // Nesting count: registration is enabled again after as many enables as disables.
  void disableUndoRegistration() { ++disabled_; }
  void enableUndoRegistration();
  bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

  std::size_t levelsOfUndo() const { return levelsOfUndo_; }
  void setLevelsOfUndo(std::size_t levels);
  std::size_t undoCount() const { return undoSteps_.size(); }
  std::size_t redoCount() const { return redoSteps_.size(); }

private:
  struct Entry {
    const void* target;
    Action action;
  };
  struct Step {
    std::string name;
    std::vector<Entry> entries;
  };
  enum class Playing { none, undo, redo };

  // Files a step made by a user's change (not by playing one back).
  void fileStep(Step step);
  void play(std::deque<Step>& from, Playing side);
  void trimToLevels();

  std::size_t levelsOfUndo_;
  std::deque<Step> undoSteps_;  // newest at the back
  std::deque<Step> redoSteps_;
  Step open_;
  std::size_t groupingLevel_ = 0;
  std::size_t disabled_ = 0;
  Playing playing_ = Playing::none;
};

}  // namespace tessivane
