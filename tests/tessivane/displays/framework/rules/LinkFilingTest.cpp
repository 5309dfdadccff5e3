// Tests of link filing with plain fake displays: which sides a registration is new for, that a
// second registration in either direction files nothing, a delegate's refusal, a non-bilateral
// link filed with its source only, that only the source's state is invalidated, taking a link out,
// and the replacement of older links over a copy of the list.
#include "tessivane/displays/framework/rules/LinkFiling.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Runs the filing rules on two plain structs that stand for a display and a link. A link is filed
// by kind name in its source's list and, if bilateral, in its target's too; unregistering takes it
// out of both. The lists share ownership of the links, while links point back at their displays
// with bare pointers, so the displays must outlive every use of those pointers.
struct FakeLink;
using FakeLinks = std::vector<std::shared_ptr<FakeLink>>;

struct FakeDisplay {
  bool allows = true;
  // References to a map's values stay valid while other names are added, so a test can hold one
  // list while links are filed or taken out elsewhere.
  std::map<std::string, FakeLinks, std::less<>> lists;
  int invalidations = 0;
  int controlRefreshes = 0;

  bool allowsLink(std::int64_t /*kind*/, FakeDisplay& /*other*/) const { return allows; }
  // A name not seen before gets an empty list, so counting an unused kind gives 0 instead of
  // failing.
  FakeLinks& viewLinksNamed(std::string_view name) { return lists[std::string(name)]; }
  void invalidateState() { ++invalidations; }
  void adjustPaneControls() { ++controlRefreshes; }
  std::size_t count(std::string_view name) { return viewLinksNamed(name).size(); }
};

struct FakeLink {
  std::int64_t kind = -1;
  FakeDisplay* source = nullptr;
  FakeDisplay* target = nullptr;
  // Remembered from registration, because unfiling has to be told the same thing as filing was.
  bool bilateral = false;
  int unregistered = 0;

  std::int64_t typeOfLink() const { return kind; }
  FakeDisplay* sourceOfLinkManager() const { return source; }
  FakeDisplay* targetOfLinkManager() const { return target; }
  // Unfiling drops the lists' shared pointers. The caller must hold one of its own until this
  // returns, or the link could be destroyed inside its own method.
  void unregister() {
    ++unregistered;
    LinkFiling::unfileLink(*this, bilateral, *source, target);
  }
};

// The tests look for these two kinds under the list names "XAxis" and "FragSpec".
constexpr std::int64_t xAxis = 0;
constexpr std::int64_t fragSpec = 17;

std::shared_ptr<FakeLink> makeLink(FakeDisplay& source, FakeDisplay& target) {
  return std::make_shared<FakeLink>(FakeLink{.source = &source, .target = &target});
}

// Puts kind and flag on the link before filing it, since unregister() reads the flag later. An
// empty result means that a display refused; a result with both sides false means that the link
// was allowed but already there.
std::optional<LinkFiling::Filed> registerLink(const std::shared_ptr<FakeLink>& link, std::int64_t kind, bool bilateral) {
  link->kind = kind;
  link->bilateral = bilateral;
  return LinkFiling::fileLink(link, kind, bilateral, *link->source, *link->target);
}

TEST(LinkFiling, WhichSidesARegistrationIsNewFor) {
  // Links filed before: none, S->T bilateral, T->S bilateral, S->T of another kind, S->T filed
  // with S only; then S->T of kind XAxis is registered.
  enum class Before { nothing, sameDirection, otherDirection, otherKind, sourceOnly };
  // The counts are the totals under "XAxis" after the second registration, not what that
  // registration added.
  struct Case {
    const char* what;
    Before before;
    bool bilateral;
    LinkFiling::Filed filed;
    std::size_t sourceCount;
    std::size_t targetCount;
  };
  // In the last case the earlier link is in the source's list alone. Registering again as
  // bilateral finds the source served and adds to the target only, giving {false, true} and one
  // link on each side. A link of another kind sits in another list and so does not count as a
  // repeat.
  const Case cases[] = {
      {"first, bilateral", Before::nothing, true, {true, true}, 1, 1},
      {"first, source only", Before::nothing, false, {true, false}, 1, 0},
      {"again, same direction", Before::sameDirection, true, {false, false}, 1, 1},
      {"again, exchanged ends", Before::otherDirection, true, {false, false}, 1, 1},
      {"another kind between them", Before::otherKind, true, {true, true}, 1, 1},
      {"earlier link filed with the source only", Before::sourceOnly, true, {false, true}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisplay source;
    FakeDisplay target;
    switch (c.before) {
      case Before::nothing:
        break;
      case Before::sameDirection:
        registerLink(makeLink(source, target), xAxis, true);
        break;
      case Before::otherDirection:
        registerLink(makeLink(target, source), xAxis, true);
        break;
      case Before::otherKind:
        registerLink(makeLink(source, target), fragSpec, true);
        break;
      case Before::sourceOnly:
        registerLink(makeLink(source, target), xAxis, false);
        break;
    }
    // The earlier registration has already moved these counters, so only the differences from here
    // on belong to the one under test.
    const int sourceInvalidations = source.invalidations;
    const int targetInvalidations = target.invalidations;
    const int targetRefreshes = target.controlRefreshes;
    std::optional<LinkFiling::Filed> filed = registerLink(makeLink(source, target), xAxis, c.bilateral);
    ASSERT_TRUE(filed.has_value());
    EXPECT_EQ(*filed, c.filed);
    EXPECT_EQ(source.count("XAxis"), c.sourceCount);
    EXPECT_EQ(target.count("XAxis"), c.targetCount);
    EXPECT_EQ(source.invalidations - sourceInvalidations, c.filed.sourceNew ? 1 : 0);
    EXPECT_EQ(target.invalidations, targetInvalidations);  // never the target's state
    EXPECT_EQ(target.controlRefreshes - targetRefreshes, c.filed.targetNew ? 1 : 0);
  }
}

TEST(LinkFiling, ARefusalOfEitherDelegateFilesNothing) {
  // Each side refuses once while the other agrees, so asking only one of them, or filing with one
  // before asking the other, would show up below.
  for (bool sourceRefuses : {true, false}) {
    FakeDisplay source;
    FakeDisplay target;
    (sourceRefuses ? source : target).allows = false;
    EXPECT_FALSE(registerLink(makeLink(source, target), xAxis, true).has_value());
    EXPECT_EQ(source.count("XAxis") + target.count("XAxis"), 0u);
    EXPECT_EQ(source.invalidations + source.controlRefreshes + target.controlRefreshes, 0);
  }
}

TEST(LinkFiling, AKindOutsideTheTableIsFiledUnderTheEmptyName) {
  FakeDisplay source;
  FakeDisplay target;
  ASSERT_TRUE(registerLink(makeLink(source, target), 99, true).has_value());
  EXPECT_EQ(source.count(""), 1u);
  EXPECT_EQ(target.count(""), 1u);
}

TEST(LinkFiling, UnfilingTakesTheLinkOutOfItsListsAndLeavesOtherKinds) {
  for (bool bilateral : {true, false}) {
    FakeDisplay source;
    FakeDisplay target;
    // A witness of another kind between the same displays; it must still be in both lists at the
    // end.
    registerLink(makeLink(source, target), fragSpec, true);
    auto link = makeLink(source, target);
    registerLink(link, xAxis, bilateral);
    const int invalidations = source.invalidations;
    const int targetInvalidations = target.invalidations;
    link->unregister();
    EXPECT_EQ(source.count("XAxis") + target.count("XAxis"), 0u);
    EXPECT_EQ(source.invalidations - invalidations, 1);
    EXPECT_EQ(target.invalidations, targetInvalidations);
    EXPECT_EQ(source.count("FragSpec"), 1u);
    EXPECT_EQ(target.count("FragSpec"), 1u);
  }
}

TEST(LinkFiling, ReplacementKeepsOnlyTheNewLinkUnregisteringTheOthersOverACopy) {
  FakeDisplay shown;
  FakeDisplay a;
  FakeDisplay b;
  FakeDisplay c;
  // The displayed pane is the source of the first link and the target of the second. Both land in
  // its one list, so replacement has to work whichever end it is.
  registerLink(makeLink(shown, a), 6, true);
  auto olderToo = makeLink(b, shown);
  registerLink(olderToo, 6, true);
  auto newest = makeLink(shown, c);
  registerLink(newest, 6, false);
  FakeLinks& list = shown.viewLinksNamed("IonChromatogram");
  ASSERT_EQ(list.size(), 3u);
  // This copy keeps the older links alive after they leave the lists. The first has no other owner
  // by then, and its counter is read below.
  const FakeLinks before = list;
  // Each unregister() removes a link from this very list, so a loop running directly over it would
  // lose its place.
  LinkFiling::replaceOlderLinks(list, newest);
  EXPECT_EQ(list, FakeLinks{newest});
  EXPECT_EQ(before[0]->unregistered, 1);
  EXPECT_EQ(before[1]->unregistered, 1);
  EXPECT_EQ(newest->unregistered, 0);
  EXPECT_EQ(a.count("IonChromatogram") + b.count("IonChromatogram"), 0u);  // gone from the other ends too

  LinkFiling::replaceOlderLinks(list, newest);  // alone: nothing to do
  EXPECT_EQ(list, FakeLinks{newest});
  EXPECT_EQ(newest->unregistered, 0);
}

// The pair tells which sides were new, source first. The target's list is chosen whenever it
// gained the link, and a registration that filed nothing replaces nothing.
TEST(LinkFiling, TheListReplacedIsTheOneFiledLast) {
  EXPECT_EQ(LinkFiling::listForReplacement({true, true}), LinkFiling::ReplacementList::target);
  EXPECT_EQ(LinkFiling::listForReplacement({false, true}), LinkFiling::ReplacementList::target);
  EXPECT_EQ(LinkFiling::listForReplacement({true, false}), LinkFiling::ReplacementList::source);
  EXPECT_EQ(LinkFiling::listForReplacement({false, false}), LinkFiling::ReplacementList::none);
}

}  // namespace
}  // namespace tessivane
