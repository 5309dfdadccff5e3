// Tests of the responder chain: actions go to the first responder that answers them, through a
// widget's next responders before its parents, and the Edit menu is validated by that responder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/Responder.h"

namespace tessivane {
namespace {

// A responder that answers a fixed list of selectors and records what it performed.
class RecordingResponder : public Responder {
public:
  explicit RecordingResponder(std::vector<std::string> selectors) : selectors_(std::move(selectors)) {}
  bool respondsToAction(std::string_view selector) const override {
    for (const std::string& own : selectors_)
      if (own == selector) return true;
    return false;
  }
  // The selector is ignored: enabled switches all actions of this responder at once.
  bool validateAction(std::string_view) const override { return enabled; }
  void performAction(std::string_view selector, QObject*) override { performed.emplace_back(selector); }
  Responder* nextResponder() const override { return next; }

  bool enabled = true;
  // Not owned; the test keeps the next responder alive for as long as the chain is used.
  Responder* next = nullptr;
  std::vector<std::string> performed;

private:
  std::vector<std::string> selectors_;
};

class ResponderWidget : public QWidget, public RecordingResponder {
public:
  ResponderWidget(std::vector<std::string> selectors, QWidget* parent) : QWidget(parent), RecordingResponder(std::move(selectors)) {}
};

TEST(Responder, TheChainRunsThroughNextRespondersBeforeParentWidgets) {
  ResponderWidget window({"undo:", "copy:"}, nullptr);
  // A plain widget between two responders: the walk up the parents has to pass over it.
  QWidget plain(&window);
  ResponderWidget pane({"cut:"}, &plain);
  QWidget inner(&pane);
  RecordingResponder manager({"copy:"});
  pane.next = &manager;

  // The walk starts at inner, which is no responder, and climbs to pane. It then takes manager
  // through pane.next before it goes on over plain to window, so five objects give three entries.
  const std::vector<Responder*> chain = responderChain(&inner);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0], static_cast<Responder*>(&pane));
  EXPECT_EQ(chain[1], &manager);
  EXPECT_EQ(chain[2], static_cast<Responder*>(&window));

  // Both manager and window answer copy:, and the nearer one takes it, so nothing reaches the
  // window.
  EXPECT_TRUE(sendAction("copy:", nullptr, nullptr, &inner));
  EXPECT_EQ(manager.performed, std::vector<std::string>{"copy:"});
  EXPECT_TRUE(window.performed.empty());
  // Neither pane nor manager lists undo:, so the action travels on to the window at the end of the
  // chain.
  EXPECT_TRUE(sendAction("undo:", nullptr, nullptr, &inner));
  EXPECT_EQ(window.performed, std::vector<std::string>{"undo:"});

  pane.enabled = false;  // a disabled action is not performed, nor passed on
  EXPECT_FALSE(sendAction("cut:", nullptr, nullptr, &inner));
  EXPECT_FALSE(validateAction("cut:", &inner));
  // With no responder to answer it, the result is the same false as for a disabled action.
  EXPECT_FALSE(sendAction("noSuch:", nullptr, nullptr, &inner));
}

TEST(Responder, TheEditMenuIsValidatedByTheFirstResponderWhenItOpens) {
  MainMenu menu;
  ResponderWidget window({"undo:"}, nullptr);
  // The window still answers undo: but refuses it in validateAction, which is a different case
  // from copy:, which it does not answer at all.
  window.enabled = false;
  window.show();
  window.activateWindow();
  window.setFocus();
  QAction* undo = menu.action(MainMenu::undoSelector);
  QAction* copy = menu.action(MainMenu::copySelector);
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(copy, nullptr);
  // Emitting the signal by hand runs the validation without a menu opening on the screen.
  emit menu.editMenu()->aboutToShow();
  if (QApplication::focusWidget() == &window) {  // the offscreen platform may not focus
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
  }
  // Closing the menu enables the action again; a QAction left disabled would not react to its
  // shortcut either.
  emit menu.editMenu()->aboutToHide();
  EXPECT_TRUE(undo->isEnabled());
}

TEST(Responder, TheViewMenusChromatogramItemsGoToTheFirstResponderWhichEnablesThem) {
  MainMenu menu;
  ResponderWidget pane({"centroidData:", "showNormalization:"}, nullptr);
  pane.show();
  pane.activateWindow();
  pane.setFocus();
  QAction* centroid = menu.action(MainMenu::centroidDataSelector);
  ASSERT_NE(centroid, nullptr);
  // The action's parent is the submenu that holds it; the cast gives null if it belongs to
  // anything else.
  auto* run = qobject_cast<QMenu*>(centroid->parent());
  ASSERT_NE(run, nullptr);
  // A submenu appears among its parent menu's actions as its menuAction, so that is what the
  // search looks for.
  EXPECT_TRUE(menu.viewMenu()->actions().contains(run->menuAction()));
  for (std::string_view selector : {MainMenu::showChromatographicSeparationSelector, MainMenu::showNormalizationSelector,
                                    MainMenu::resetNormalizationSelector, MainMenu::resetNormProteinSelector,
                                    MainMenu::showMatchedSpectrumSelector})
    EXPECT_TRUE(run->actions().contains(menu.action(selector))) << selector;
  emit menu.viewMenu()->aboutToShow();
  EXPECT_TRUE(run->menuAction()->isEnabled()) << "a submenu is not an action to validate";
  if (QApplication::focusWidget() != &pane) return;  // the offscreen platform may not focus
  // The submenu's items are validated when the submenu itself opens, so its own signal is needed
  // besides the View menu's.
  emit run->aboutToShow();
  EXPECT_TRUE(centroid->isEnabled());
  EXPECT_FALSE(menu.action(MainMenu::resetNormalizationSelector)->isEnabled()) << "no responder answers it";
  // The triggered item sends its selector along the chain from the focused widget, and the pane
  // records it once.
  centroid->trigger();
  EXPECT_EQ(pane.performed, std::vector<std::string>{"centroidData:"});
}

}  // namespace
}  // namespace tessivane
