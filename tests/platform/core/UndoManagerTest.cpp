/*
 * Drives UndoManager with small closures and checks its action names, counts, limits and the order
 * in which actions run. What is registered while an undo runs becomes a redo, and what is
 * registered while a redo runs can be undone again. A change registered outside both clears the
 * redo actions.
 */
#include "platform/core/UndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivane {
namespace {

// A hidden flag whose hiding registers its own undo and, from inside the undo, its redo.
struct HideableThing {
  // The closures below hold this object's address, so it must stay in place as long as the manager
  // can run them.
  UndoManager& undo;
  bool hidden = false;
  std::vector<std::string> log;

  void hide() {
    undo.beginUndoGrouping();
    undo.setActionName("Hide View");
    undo.registerUndo(this, [this] { show(); });
    hidden = true;
    log.push_back("hide");
    // A group is undone last action first, so this one runs before show() and registers hide() as
    // the redo. Redoing calls hide() again, which registers a fresh group, and the cycle can
    // repeat.
    undo.registerUndo(this, [this] { undo.registerUndo(this, [this] { hide(); }); });
    undo.endUndoGrouping();
  }
  void show() {
    hidden = false;
    log.push_back("show");
  }
};

TEST(UndoManager, ARedoRegisteredFromInsideTheUndoMakesUndoAndRedoSymmetric) {
  UndoManager undo(20);
  HideableThing thing{undo, false, {}};
  thing.hide();
  EXPECT_EQ(undo.undoActionName(), "Hide View");
  undo.undo();
  EXPECT_FALSE(thing.hidden);
  ASSERT_TRUE(undo.canRedo());
  EXPECT_EQ(undo.redoActionName(), "Hide View");
  undo.redo();
  EXPECT_TRUE(thing.hidden);
  EXPECT_TRUE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
  undo.undo();
  EXPECT_FALSE(thing.hidden);
  EXPECT_EQ(thing.log, (std::vector<std::string>{"hide", "show", "hide", "show"}));
}

TEST(UndoManager, GroupsUndoInReverseOrderAndNewChangesClearRedo) {
  UndoManager undo;
  std::vector<int> order;
  undo.beginUndoGrouping();
  undo.beginUndoGrouping();
  // The inner group ends inside the outer one, so both actions form a single undo step.
  undo.registerUndo(nullptr, [&] { order.push_back(1); });
  undo.endUndoGrouping();
  undo.registerUndo(nullptr, [&] { order.push_back(2); });
  undo.endUndoGrouping();
  EXPECT_EQ(undo.undoCount(), 1u);
  undo.registerUndo(nullptr, [&] { undo.registerUndo(nullptr, [] {}); });
  undo.undo();
  EXPECT_TRUE(undo.canRedo());
  undo.registerUndo(nullptr, [] {});  // a new change
  EXPECT_FALSE(undo.canRedo());
  // The first undo takes off the empty new change, and the second runs the nested group, 2 before
  // 1.
  undo.undo();
  undo.undo();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_FALSE(undo.canUndo());
  undo.endUndoGrouping();  // unbalanced: ignored
  undo.undo();              // nothing to undo
}

TEST(UndoManager, KeepsItsLevelsAndRemovesActionsByTarget) {
  UndoManager undo(2);
  int first = 0;
  int second = 0;
  int runs = 0;
  // With two levels, the third registration drops the oldest step.
  for (int i = 0; i < 3; ++i) undo.registerUndo(&first, [&] { ++runs; });
  EXPECT_EQ(undo.undoCount(), 2u);
  undo.beginUndoGrouping();
  undo.registerUndo(&first, [&] { ++runs; });
  undo.registerUndo(&second, [&] { runs += 10; });
  undo.endUndoGrouping();
  // Removal also reaches into the group: only the action of the second target is left there, so
  // the undo adds 10 and nothing else.
  undo.removeAllActionsWithTarget(&first);
  EXPECT_EQ(undo.undoCount(), 1u);
  undo.undo();
  EXPECT_EQ(runs, 10);

  undo.disableUndoRegistration();
  undo.registerUndo(&first, [] {});
  EXPECT_FALSE(undo.canUndo());
  undo.enableUndoRegistration();
  EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

}  // namespace
}  // namespace tessivane
