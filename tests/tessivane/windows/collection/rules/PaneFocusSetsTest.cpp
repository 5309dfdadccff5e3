// Focusing a pane: its links up to two steps away are kept, hidden and gone ends left out, with the
// fall-backs to the first ring and to the pane alone when nothing would be hidden.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tessivane/windows/collection/rules/PaneFocusSets.h"

namespace tessivane {
namespace {

using FocusPanes = std::vector<const char*>;

// FocusPanes named by C strings; a link joins two names, a null end stands for a pane that is gone.
struct LinkGraph {
  std::multimap<std::string, const char*> links;
  std::set<std::string> hidden;

  void link(const char* a, const char* b) {
    links.emplace(a, b);
    if (b != nullptr) links.emplace(b, a);
  }
  FocusPanes hide(const FocusPanes& visible, const char* pane) const {
    return PaneFocusSets::panesToHide(
        visible, pane,
        [this](const char* of) {
          FocusPanes ends;
          for (auto [at, end] = links.equal_range(of); at != end; ++at) ends.push_back(at->second);
          return ends;
        },
        [this](const char* end) { return hidden.contains(end); });
  }
};

const char* const paneA = "A";
const char* const paneB = "B";
const char* const paneC = "C";
const char* const paneD = "D";
const char* const paneE = "E";

TEST(PaneFocusSets, LinksUpToTwoStepsAwayAreKept) {
  LinkGraph graph;
  graph.link(paneA, paneB);
  graph.link(paneB, paneC);
  graph.link(paneC, paneD);
  EXPECT_EQ(graph.hide({paneA, paneB, paneC, paneD, paneE}, paneA), (FocusPanes{paneD, paneE}));
  EXPECT_EQ(graph.hide({paneA, paneB, paneC, paneD, paneE}, paneC), (FocusPanes{paneE})) << "two steps each way";
  EXPECT_EQ(graph.hide({paneE, paneA, paneB}, paneE), (FocusPanes{paneA, paneB})) << "an unlinked pane keeps only itself";
}

TEST(PaneFocusSets, KeepingEveryPaneFallsBackToTheFirstRingThenToThePaneAlone) {
  LinkGraph chain;
  chain.link(paneA, paneB);
  chain.link(paneB, paneC);
  EXPECT_EQ(chain.hide({paneA, paneB, paneC}, paneA), (FocusPanes{paneC})) << "the second ring would keep all";
  LinkGraph pair;
  pair.link(paneA, paneB);
  EXPECT_EQ(pair.hide({paneA, paneB}, paneA), (FocusPanes{paneB})) << "even the first ring keeps all";
  LinkGraph star;
  star.link(paneA, paneB);
  star.link(paneA, paneC);
  EXPECT_EQ(star.hide({paneA, paneB, paneC}, paneA), (FocusPanes{paneB, paneC}));
}

TEST(PaneFocusSets, HiddenAndGoneEndsAreLeftOutAndTooFewOrForeignPanesHideNothing) {
  LinkGraph graph;
  graph.link(paneA, paneB);
  graph.link(paneB, paneC);
  graph.link(paneA, nullptr);
  graph.link(paneA, paneE);
  graph.hidden.insert(paneB);
  EXPECT_EQ(graph.hide({paneA, paneC, paneD, paneE}, paneA), (FocusPanes{paneC, paneD})) << "C is reached only through the hidden B";
  EXPECT_TRUE(graph.hide({paneA}, paneA).empty());
  EXPECT_TRUE(graph.hide({}, paneA).empty());
  EXPECT_TRUE(graph.hide({paneC, paneD}, paneA).empty()) << "a pane that is not visible";
}

TEST(PaneFocusSets, LinkedPanesOutsideTheGridKeepNothingHere) {
  LinkGraph graph;
  graph.link(paneA, paneB);
  graph.link(paneA, paneD);  // D stands in another window
  EXPECT_EQ(graph.hide({paneA, paneB, paneC}, paneA), (FocusPanes{paneC}));
}

}  // namespace
}  // namespace tessivane
