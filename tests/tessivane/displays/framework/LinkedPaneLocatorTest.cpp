// The pane a display shows its findings in: an end of the first link of a kind (the source when it
// is of the wanted class, else the target), else a new pane placed in the grid and linked both ways.
#include <gtest/gtest.h>

#include <memory>

#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/PaneTestWorld.h"

namespace tessivane::testing {
namespace {

// Checks how a pane for findings is reached through a display's links, or made when no link leads
// to one. The lookup takes a predicate that says whether a link's source is the wanted pane; where
// the predicate refuses it, the link's target is taken. The tests start from the two panes of the
// shared world, and a counting maker shows whether a pane was really made or a linked one was
// found again.
constexpr LinkKind kind = LinkKind::ReferenceIonSpectrum;

class LinkedPaneLocatorTest : public PaneTestWorld {
protected:
  // Makes a note pane "made" and counts how often it was asked.
  LinkedPaneLocator::ManagerMaker maker() {
    // The lambda counts through the fixture's this pointer, so it must not be called once the test
    // has ended.
    return [this](const PaneEnvironment& environment) {
      ++madeCount;
      auto made = makeManager<NotePane_DisplayManager>(environment);
      made->setNote("made");
      return std::shared_ptr<DisplayPane_DisplayManager>(made);
    };
  }
  static bool noteSaying(const DisplayPane* pane, const std::string& note) {
    // A null pane and a manager of another class both end as a null manager here, so the answer is
    // false and nothing is dereferenced.
    const auto* manager = pane != nullptr ? dynamic_cast<const NotePane_DisplayManager*>(pane->displayManager()) : nullptr;
    return manager != nullptr && manager->note() == note;
  }
  int madeCount = 0;
};

TEST_F(LinkedPaneLocatorTest, AMissingPaneIsMadeOncePlacedAndLinkedBothWays) {
  struct Case {
    const char* what;
    NotePane_DisplayManager* asking;
    LinkedPaneLocator::Placement placement;
    Point location;
  };
  const Case cases[] = {
      {"second column of the first row", first.get(), LinkedPaneLocator::Placement::secondColumnOfFirstRow, Point{1, 0}},
      {"a new first row", second.get(), LinkedPaneLocator::Placement::newFirstRow, Point{0, 0}}};
  // Refuses each pane despite its name: the link's source, here the asking pane itself, is passed
  // over and the target, the made pane, is found.
  const auto anyPane = [](const DisplayPane*) { return false; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases share one fixture, so the count starts again; the grid does not, and keeps the
    // first case's pane.
    madeCount = 0;
    const LinkedPaneLocator::Located located = LinkedPaneLocator::locate(*c.asking, kind, anyPane, maker(), c.placement);
    ASSERT_NE(located.pane, nullptr);
    EXPECT_TRUE(located.made);
    EXPECT_TRUE(noteSaying(located.pane, "made"));
    EXPECT_EQ(grid->viewLocation(*located.pane), c.location);
    const LinkList& links = c.asking->viewLinks().at(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links.front()->bilateral());
    EXPECT_EQ(links.front()->targetOfLink(), located.pane);

    const LinkedPaneLocator::Located again = LinkedPaneLocator::locate(*c.asking, kind, anyPane, maker(), c.placement);
    EXPECT_EQ(again.pane, located.pane);
    EXPECT_FALSE(again.made);
    EXPECT_EQ(madeCount, 1);
  }
  // Two panes at the start plus one made per case gives 4; the repeated lookups add none.
  EXPECT_EQ(visibleCount(), 4u);
}

TEST_F(LinkedPaneLocatorTest, TheSourceIsTakenWhenWantedElseTheTarget) {
  // The link runs from second to first, so seen from first the source is the other pane and the
  // target is first's own.
  ASSERT_TRUE(Link::make(second.get(), first.get())->registerForLink(LinkKinds::value(kind), true));
  const auto isSecond = [this](const DisplayPane* pane) { return pane == &paneOf(second); };
  const auto isNothing = [](const DisplayPane*) { return false; };
  EXPECT_EQ(LinkedPaneLocator::linkedPane(first->viewLinks(), kind, isSecond), &paneOf(second));
  EXPECT_EQ(LinkedPaneLocator::linkedPane(first->viewLinks(), kind, isNothing), &paneOf(first))
      << "a source not of the wanted class gives the target";
  EXPECT_EQ(LinkedPaneLocator::linkedPane(first->viewLinks(), LinkKind::IonChromatogram, isSecond), nullptr);
}

TEST_F(LinkedPaneLocatorTest, APaneClosedBetweenTwoLooksIsMadeAgain) {
  const auto anyPane = [](const DisplayPane*) { return false; };
  const LinkedPaneLocator::Located made =
      LinkedPaneLocator::locate(*first, kind, anyPane, maker(), LinkedPaneLocator::Placement::secondColumnOfFirstRow);
  ASSERT_NE(made.pane, nullptr);
  grid->removeView(*made.pane);
  QApplication::processEvents();
  const LinkedPaneLocator::Located again =
      LinkedPaneLocator::locate(*first, kind, anyPane, maker(), LinkedPaneLocator::Placement::secondColumnOfFirstRow);
  ASSERT_NE(again.pane, nullptr);
  EXPECT_TRUE(again.made);
  EXPECT_EQ(madeCount, 2);
}

TEST_F(LinkedPaneLocatorTest, ADisplayInNoGridGetsNothing) {
  // This pane is made but never placed, so there is no grid to put a new one in.
  auto loose = makeManager<NotePane_DisplayManager>(paneEnvironment);
  const LinkedPaneLocator::Located located = LinkedPaneLocator::locate(
      *loose, kind, [](const DisplayPane*) { return false; }, maker(), LinkedPaneLocator::Placement::newFirstRow);
  EXPECT_EQ(located.pane, nullptr);
  EXPECT_EQ(madeCount, 0);
}

}  // namespace
}  // namespace tessivane::testing
