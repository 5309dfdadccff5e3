// The hidden views pane: one framed thumbnail per hidden pane, laid out in a column, added and
// removed one by one as the grid's hidden list changes; clicks on a thumbnail (with an injected
// clock and timers) show its pane or, with Option, show it focused; a double click sends nothing;
// the assistant follows the pane's opening and closing.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/windows/collection/HiddenViewsPaneController.h"
#include "tessivane/windows/collection/HiddenViewsPaneView.h"
#include "tessivane/windows/library/AssistantViewController.h"

namespace tessivane {
namespace {

using namespace testing;

// Drives the hidden views pane against a real grid without waiting in real time. Tests hide and
// show panes through the grid and read the resulting boxes back in column order. Clicks go to a
// box's image as real mouse events, but their timing comes from now and from a recording
// scheduler. A test that expects a click to act therefore moves now forward and then calls
// timers.runAll(). SetUp hands over the clock, assistant and grid before the view is sized and
// shown, and TearDown takes the grid away again.
class HiddenViewsPaneTest : public PaneTestWorld {
protected:
  void SetUp() override {
    PaneTestWorld::SetUp();
    third = addNotePane("third");
    // The lambda reads now at the moment of the call, so a test changes the time just by adding
    // seconds to it.
    pane.setClickTiming([this] { return now; }, &timers);
    pane.setAssistant(&assistant);
    pane.setRepresentedObject(grid);
    pane.view()->resize(200, 600);
    pane.view()->show();
  }
  void TearDown() override {
    // The controller is a member and outlives TearDown, so it lets go of the grid before the base
    // fixture has its turn.
    pane.setRepresentedObject(nullptr);
    PaneTestWorld::TearDown();
  }

  std::vector<QFrame*> boxes() { return pane.paneView()->boxes(); }
  QObject* targetOf(QFrame* box) { return HiddenViewsPaneController::imageViewOf(*box)->target(); }
  ClickableImageView& imageOf(QFrame* box) { return *HiddenViewsPaneController::imageViewOf(*box); }
  void press(QFrame* box, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(&imageOf(box), Qt::LeftButton, modifiers, QPoint(5, 5));
    QTest::mouseRelease(&imageOf(box), Qt::LeftButton, modifiers, QPoint(5, 5));
  }

  std::shared_ptr<NotePane_DisplayManager> third;
  AssistantViewController assistant;
  HiddenViewsPaneController pane;
  RecordingDelayedTaskScheduler timers;
  double now = 100.0;
};

TEST_F(HiddenViewsPaneTest, HidingAddsExactlyOneBoxAtTheEndAndShowingRemovesExactlyItsBox) {
  paneOf(first).hideView();
  ASSERT_EQ(boxes().size(), 1u);
  QFrame* firstBox = boxes()[0];
  // A cache key identifies the pixmap's contents, so a picture grabbed anew would show up here
  // even if it looked the same.
  const qint64 firstPicture = imageOf(firstBox).pixmap().cacheKey();
  paneOf(third).hideView();
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0], firstBox);
  EXPECT_EQ(imageOf(firstBox).pixmap().cacheKey(), firstPicture) << "the box already there keeps its picture";
  EXPECT_EQ(targetOf(boxes()[1]), &paneOf(third));
  // Boxes are squares 40 narrower than the view: 200 - 40 = 160. The second starts below the first
  // and a gap of 10: 20 + 160 + 10 = 190.
  EXPECT_EQ(firstBox->geometry(), QRect(25, 20, 160, 160));
  EXPECT_EQ(boxes()[1]->geometry(), QRect(25, 190, 160, 160));
  EXPECT_EQ(imageOf(firstBox).property("tag").toInt(), 1);

  grid->unhideViews({&paneOf(first)});
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(targetOf(boxes()[0]), &paneOf(third));
}

TEST_F(HiddenViewsPaneTest, NarrowAndClosedPanesLayTheirBoxesOutAtTheColumnSide) {
  struct Case {
    int width;
    QSize box;
  };
  // The side is the width less 40, held at zero: 45 gives 5, 40 gives 0, 0 gives 0 instead of -40,
  // and 300 gives 260.
  const Case cases[] = {{45, QSize(5, 5)}, {40, QSize(0, 0)}, {0, QSize(0, 0)}, {300, QSize(260, 260)}};
  paneOf(first).hideView();
  for (const Case& c : cases) {
    pane.view()->resize(c.width, 600);
    QApplication::processEvents();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->geometry(), QRect(QPoint(25, 20), c.box)) << c.width;
  }
}

TEST_F(HiddenViewsPaneTest, ASingleClickShowsThePaneOnceTheSecondClickWaitIsOver) {
  paneOf(first).hideView();
  press(boxes()[0]);
  ASSERT_EQ(timers.scheduled.size(), 1u);
  EXPECT_EQ(timers.scheduled[0].first, std::chrono::milliseconds(200));
  EXPECT_EQ(visibleCount(), 2u) << "nothing before the wait is over";
  now += 0.2;
  timers.runAll();
  EXPECT_EQ(visibleCount(), 3u);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(HiddenViewsPaneTest, AnOptionClickShowsThePaneAndHidesThePanesNotRelatedToIt) {
  // The x axis link is what relates second to first; third has no link, so focusing first must
  // hide third and keep second.
  ASSERT_TRUE(Link::make(first.get(), second.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  paneOf(first).hideView();
  press(boxes()[0], Qt::AltModifier);
  now += 0.25;
  timers.runAll();
  // The pane shown again comes after second instead of returning to its old first place.
  EXPECT_EQ(grid->visibleViews(), (std::vector<DisplayPane*>{&paneOf(second), &paneOf(first)}));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(targetOf(boxes()[0]), &paneOf(third));
  EXPECT_EQ(grid->undoManager().undoActionName(), "Focus View");

  imageOf(boxes()[0]).setAlternateAction(ClickableImageView::noAlternateAction);  // Option then shows only
  press(boxes()[0], Qt::AltModifier);
  now += 0.25;
  timers.runAll();
  EXPECT_EQ(visibleCount(), 3u);
}

TEST_F(HiddenViewsPaneTest, ADoubleClickSendsNothingAndClicksCanBeSwitchedOff) {
  paneOf(first).hideView();
  press(boxes()[0]);
  // 0.1 s is inside the 0.2 s wait, so this press belongs to the first one and cancels its pending
  // show.
  now += 0.1;
  press(boxes()[0]);  // the second click of a double click
  now += 0.3;
  timers.runAll();
  EXPECT_EQ(visibleCount(), 2u);

  imageOf(boxes()[0]).setActivateClick(false);
  // Five seconds later the press can't be taken for part of the earlier double click, so the
  // switched-off click alone explains the empty list.
  now += 5.0;
  press(boxes()[0]);
  EXPECT_TRUE(timers.scheduled.empty());
}

TEST_F(HiddenViewsPaneTest, OpeningAndClosingPointTheAssistantAtThePaneOrBackAtTheActivePane) {
  pane.view()->resize(0, 600);
  // Cleared so that the value found below can come only from the opening, a change of width from 0
  // to 150.
  assistant.setRepresentedObject(nullptr);
  pane.view()->resize(150, 600);
  QApplication::processEvents();
  EXPECT_EQ(assistant.representedObject(), &pane);
  EXPECT_EQ(pane.assistantInfo().size(), 2u);
  EXPECT_EQ(pane.assistantInfo()[0].region, "Hidden Views Pane");
  EXPECT_EQ(pane.assistantInfo()[1].infoText, "Redisplays the view and hides unrelated views");

  assistant.setRepresentedObject(nullptr);
  pane.view()->resize(120, 600);  // resized while open: nothing told
  QApplication::processEvents();
  EXPECT_EQ(assistant.representedObject(), nullptr);
  pane.view()->resize(0, 600);
  QApplication::processEvents();
  EXPECT_EQ(assistant.representedObject(), grid->activeView());
  // Without this check, the comparison above would also hold if both sides were null.
  EXPECT_NE(grid->activeView(), nullptr);
}

TEST_F(HiddenViewsPaneTest, AHundredHiddenPanesMakeALongColumnThatScrolls) {
  std::vector<std::shared_ptr<NotePane_DisplayManager>> many;
  PaneArrangement::Row hidden = arrangement->hiddenViewControllers();
  for (int index = 0; index < 100; ++index) hidden.push_back(many.emplace_back(addNotePane("hidden " + std::to_string(index))));
  // The hundred panes are first added as ordinary ones and then hidden in a single change, so the
  // column has to build all its boxes at once.
  arrangement->setVisibleAndHiddenViewControllers({{first, second, third}}, hidden);
  QApplication::processEvents();
  ASSERT_EQ(boxes().size(), 100u);
  // A loose lower bound: the gaps of 10 between boxes nearly reach it before any box height is
  // counted.
  EXPECT_GT(pane.paneView()->height(), 100 * 10);
  EXPECT_GT(pane.view()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(targetOf(boxes()[99]), &paneOf(many[99]));
  for (QFrame* box : boxes()) EXPECT_TRUE(imageOf(box).pixmap().isNull()) << "never grabbed: an empty picture";
}

TEST_F(HiddenViewsPaneTest, WithoutAGridTheBoxesMadeHereGoAndOthersStay) {
  paneOf(first).hideView();
  // A box the controller didn't make; it must survive the controller's own clearing below.
  auto* foreign = new QFrame;
  pane.paneView()->addBox(foreign);
  ASSERT_EQ(boxes().size(), 2u);
  pane.setRepresentedObject(nullptr);
  EXPECT_EQ(boxes(), std::vector<QFrame*>{foreign});
  pane.setRepresentedObject(grid);
  // The first pane is still hidden in the grid, so its box is built again beside the foreign one.
  EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(HiddenViewsPaneTest, TheBoxOfAPaneThatIsGoneGoesAtTheNextChange) {
  paneOf(first).hideView();
  delete first->viewIfLoaded();  // its pane goes; its box would keep a stale picture
  // Deleting the widget doesn't change the hidden list. Hiding a second pane does, and that change
  // is when the outdated box is replaced.
  paneOf(second).hideView();
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(targetOf(boxes()[0]), first->viewIfLoaded()) << "the pane made again has a box of its own";
  EXPECT_EQ(targetOf(boxes()[1]), &paneOf(second));
}

}  // namespace
}  // namespace tessivane
