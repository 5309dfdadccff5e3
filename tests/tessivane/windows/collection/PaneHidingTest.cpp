// Hiding, showing and focusing panes on the grid of a collection window: no empty row is kept, the
// hidden list is replaced as a whole (one notice per change), shown panes take the rows the
// unhiding rule gives, focus keeps linked panes and its history keeps three entries, and requests
// on panes that are not where they should be change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessivane/displays/framework/PaneTestWorld.h"

namespace tessivane {
namespace {

using namespace testing;

using Notes = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Puts named panes into known rows, sends requests to the grid or a pane, and compares the
// resulting rows, hidden list and active pane. Panes go by their notes: arrange turns notes into
// managers, while rows and hidden turn managers back into notes, so expectations read as lists of
// names in order. A counter fed by the grid's observation tells how often the hidden list was
// announced; arrange zeroes it, so a test counts from its latest arrange.
class PaneHidingTest : public PaneTestWorld {
protected:
  void SetUp() override {
    PaneTestWorld::SetUp();
    // The base set-up has to come first, because grid is dereferenced here.
    hiddenNotices = grid->observe(std::string(DataCollectionGraphicsViewController::hiddenViewControllersKey),
                                  [this](const Change&) { ++noticesOfHidden; });
  }
  void TearDown() override {
    // The callback captures this and watches the grid, so it is cancelled before the base takes
    // its world down.
    hiddenNotices.cancel();
    PaneTestWorld::TearDown();
  }

  // Casting to a reference throws std::bad_cast for a manager of another kind, so a foreign pane
  // fails the test instead of yielding a wrong name.
  static std::string noteOf(const PaneArrangement::Manager& manager) { return dynamic_cast<NotePane_DisplayManager&>(*manager).note(); }
  Notes rows() const {
    Notes notes;
    for (const auto& row : arrangement->visibleViewControllers()) {
      notes.emplace_back();
      for (const auto& manager : row) notes.back().push_back(noteOf(manager));
    }
    return notes;
  }
  Names hidden() const {
    Names notes;
    for (const auto& manager : arrangement->hiddenViewControllers()) notes.push_back(noteOf(manager));
    return notes;
  }
  // Rows of the named panes (first and second, or made here); the rest is hidden.
  void arrange(const Notes& visible, const Names& hiddenNames) {
    const auto managerOf = [this](const std::string& note) -> PaneArrangement::Manager {
      if (note == "first") return first;
      if (note == "second") return second;
      // Looking up an unseen note inserts an empty pointer, which the next line fills. A note used
      // in a later arrange of the same test thus gets the same manager and pane again.
      auto& made = extra[note];
      if (made == nullptr) made = addNotePane(note);
      return made;
    };
    std::vector<PaneArrangement::Row> managerRows;
    for (const auto& row : visible) {
      managerRows.emplace_back();
      for (const auto& note : row) managerRows.back().push_back(managerOf(note));
    }
    PaneArrangement::Row hiddenManagers;
    for (const auto& note : hiddenNames) hiddenManagers.push_back(managerOf(note));
    arrangement->setVisibleAndHiddenViewControllers(std::move(managerRows), std::move(hiddenManagers));
    // Building the starting rows may itself send notices, so the count starts after it.
    noticesOfHidden = 0;
  }
  // A note that no arrange has used makes at() throw, as no pane was made for it.
  DisplayPane& pane(const std::string& note) {
    if (note == "first") return paneOf(first);
    if (note == "second") return paneOf(second);
    return paneOf(extra.at(note));
  }

  std::map<std::string, std::shared_ptr<NotePane_DisplayManager>> extra;
  Subscription hiddenNotices;
  int noticesOfHidden = 0;
};

TEST_F(PaneHidingTest, HidingKeepsNoEmptyRowTakesAPictureAndActivatesAPaneNearby) {
  arrange({{"first"}, {"second", "third"}}, {});
  grid->setActiveView(&pane("first"));
  pane("first").hideView();
  EXPECT_EQ(rows(), (Notes{{"second", "third"}}));
  EXPECT_EQ(hidden(), (Names{"first"}));
  EXPECT_EQ(noticesOfHidden, 1);
  EXPECT_FALSE(first->imageRepresentation().isNull());
  EXPECT_EQ(grid->activeView(), &pane("second")) << "its row went: the first pane of the row above (row 0)";
  EXPECT_EQ(pane("first").parentWidget(), nullptr);

  // In the row second, third the pane to hide has column 1. Once it is gone the row ends at column
  // 0, so the row's last pane, second, becomes active.
  grid->setActiveView(&pane("third"));
  pane("third").hideView();
  EXPECT_EQ(grid->activeView(), &pane("second")) << "its own row, at its column or the row's last";
  EXPECT_EQ(hidden(), (Names{"first", "third"}));
}

TEST_F(PaneHidingTest, HidingTheOnlyPaneLeavesItActive) {
  arrange({{"first"}}, {"second"});
  grid->setActiveView(&pane("first"));
  grid->hideView(pane("first"));
  // The hidden pane second is not brought up to fill the empty grid.
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(grid->activeView(), &pane("first"));
}

TEST_F(PaneHidingTest, ShownPanesJoinTheLastRowThenFormRowsOnTopAndTheActivePaneStays) {
  arrange({{"first", "second"}, {"third"}}, {"h1", "h2", "h3", "h4"});
  grid->setActiveView(&pane("third"));
  grid->unhideViews({&pane("h1")});
  EXPECT_EQ(rows(), (Notes{{"first", "second"}, {"third", "h1"}}));
  EXPECT_EQ(noticesOfHidden, 1);
  grid->showAllViews();
  // Of the remaining h2, h3 and h4, the first joins third and h1 in the last row. The other two
  // form a new top row in reverse order, h4 before h3.
  EXPECT_EQ(rows(), (Notes{{"h4", "h3"}, {"first", "second"}, {"third", "h1", "h2"}}));
  EXPECT_TRUE(hidden().empty());
  EXPECT_EQ(grid->activeView(), &pane("third"));
  EXPECT_EQ(pane("h4").parentWidget(), grid->view());
}

TEST_F(PaneHidingTest, RequestsOnPanesThatAreNotWhereTheyShouldBeChangeNothing) {
  arrange({{"first", "second"}}, {"hidden"});
  // Copies of a QImage share its cache key, so the comparison at the end notices a replaced
  // picture even if its pixels are the same.
  const QImage before = extra.at("hidden")->imageRepresentation();
  grid->hideView(pane("hidden"));
  grid->unhideViews({&pane("first"), nullptr});
  grid->unhideViews({});
  // This pane was never given to the grid, so it is in neither the rows nor the hidden list.
  DisplayPane loose;
  grid->hideView(loose);
  grid->unhideViews({&loose});
  EXPECT_EQ(rows(), (Notes{{"first", "second"}}));
  EXPECT_EQ(noticesOfHidden, 0);
  arrange({{"first"}}, {"second", "hidden"});
  // The only visible pane has nothing to hide, and second is hidden itself; neither request may
  // leave an entry in the focus history.
  grid->focusView(pane("first"));
  grid->focusView(pane("second"));
  EXPECT_EQ(rows(), (Notes{{"first"}}));
  EXPECT_EQ(hidden(), (Names{"second", "hidden"}));
  EXPECT_EQ(noticesOfHidden, 0);
  EXPECT_EQ(extra.at("hidden")->imageRepresentation().cacheKey(), before.cacheKey()) << "no new picture of a hidden pane";
  EXPECT_EQ(arrangement->hiddenViewsStackCount(), 0u);
}

TEST_F(PaneHidingTest, FocusKeepsLinkedPanesAndUnfocusShowsThemAgainWithThePaneActive) {
  arrange({{"first", "second", "third"}, {"fourth"}}, {});
  ASSERT_TRUE(Link::make(first.get(), second.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  auto loose = makeManager<NotePane_DisplayManager>(paneEnvironment);  // a linked pane of no grid, then gone
  ASSERT_TRUE(Link::make(first.get(), loose.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  grid->focusView(pane("first"));
  EXPECT_EQ(rows(), (Notes{{"first", "second"}}));
  EXPECT_EQ(hidden(), (Names{"third", "fourth"}));
  EXPECT_EQ(noticesOfHidden, 1);
  EXPECT_FALSE(extra.at("fourth")->imageRepresentation().isNull());
  loose.reset();

  grid->focusView(pane("first"));  // the first ring is all there is: the pane alone stays
  EXPECT_EQ(rows(), (Notes{{"first"}}));
  grid->unfocusView(pane("first"));
  EXPECT_EQ(rows(), (Notes{{"first", "second"}}));
  grid->unfocusView(pane("first"));
  // Unfocusing follows the unhiding rule and does not rebuild the old layout: third joins the last
  // row, and fourth, once below the others, now forms the row on top.
  EXPECT_EQ(rows(), (Notes{{"fourth"}, {"first", "second", "third"}}));
  EXPECT_EQ(grid->activeView(), &pane("first"));
}

TEST_F(PaneHidingTest, TheHistoryKeepsThreeFocusesSoTheFourthUnfocusShowsAllHiddenPanes) {
  arrange({{"first", "second", "p3", "p4", "p5"}}, {});
  grid->focusView(pane("first"));  // hides second, p3, p4, p5
  // Only first is visible at the start of a pass, so each focus in the loop hides just the pane
  // shown before it. With the focus above that makes four focuses, one more than the history
  // holds.
  for (const char* shown : {"second", "p3", "p4"}) {
    grid->unhideViews({&pane(shown)});
    grid->focusView(pane("first"));
  }
  EXPECT_EQ(arrangement->hiddenViewsStackCount(), 3u);
  // These bring back p4, p3 and second, the panes of the three kept entries. p5 was hidden by the
  // first focus alone, so it waits for the unfocus with an empty history.
  for (int unfocus = 0; unfocus < 3; ++unfocus) grid->unfocusView(pane("first"));
  EXPECT_EQ(hidden(), (Names{"p5"})) << "the first focus's entry was dropped";
  grid->unfocusView(pane("first"));
  EXPECT_TRUE(hidden().empty());
  grid->unfocusView(pane("first"));  // nothing left to show
  EXPECT_EQ(rows().size(), 2u);
}

}  // namespace
}  // namespace tessivane
