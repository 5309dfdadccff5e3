// The model of the touch strip: the identifiers and the table of items, the extension rule, discard
// and rebuild, the user's arrangements in the user defaults, and what a chain of owners shows.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/ui/rules/TouchBarCustomizations.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/ui/rules/TouchBarLayout.h"
#include "tessivane/ui/rules/TouchBarOwner.h"

namespace tessivane {
namespace {

namespace ids = TouchBarIdentifiers;

std::vector<std::string> identifiersOf(const std::vector<ShownTouchBarItem>& items) {
  std::vector<std::string> names;
  // The items at this level are listed and their children are not, so tests check groups through a
  // separate call on the children.
  for (const ShownTouchBarItem& item : items) names.emplace_back(ids::shortName(item.item.identifier));
  return names;
}

TEST(TouchBarIdentifiers, TwentyOneItemsAndFiveBarsUnderTheirPrefixes) {
  std::set<std::string_view> seen;
  for (const auto& item : ids::items()) {
    EXPECT_TRUE(item.identifier.starts_with("com.Tessivane.TouchBarItem.")) << item.identifier;
    // The insertion reports false for an identifier already in the set, so a duplicate is named
    // here before the count below fails.
    EXPECT_TRUE(seen.insert(item.identifier).second) << item.identifier;
  }
  EXPECT_EQ(seen.size(), 21u);
  // Bars are spelled "Touchbar" and items "TouchBarItem", and the prefixes are matched exactly.
  for (std::string_view bar : ids::bars()) EXPECT_TRUE(bar.starts_with("com.Tessivane.Touchbar.")) << bar;
  EXPECT_EQ(std::set<std::string_view>(ids::bars().begin(), ids::bars().end()).size(), 5u);
  EXPECT_EQ(ids::shortName(ids::zoomIn), "zoomIn");
  EXPECT_EQ(ids::shortName(ids::mainWindowBar), "MainWindowTouchBar");
  EXPECT_FALSE(ids::describe("com.Tessivane.TouchBarItem.zoomSideways").has_value());
  // The proxy marks the place where the next owner's items go. It is no item of its own, so the
  // table gives nothing for it.
  EXPECT_FALSE(ids::itemFromTable(ids::otherItemsProxy).has_value());
}

TEST(TouchBarIdentifiers, KindsLabelsTitlesImagesAndActionsAsTheTableGivesThem) {
  struct Row {
    std::string_view identifier;
    TouchBarItemKind kind;
    std::string_view label, title;
    TouchBarImage image;
    std::string_view action;
  };
  using K = TouchBarItemKind;
  using I = TouchBarImage;
  // There is one row for each of the 21 identifiers counted above, so a new item needs a row here
  // too. An empty text means that the table leaves that field empty; the peptide, protein, add and
  // remove buttons, for example, come without an action.
  const Row rows[] = {
      {ids::displayPanePopover, K::popover, "View Group", "View", I::none, ""},
      {ids::displayPaneGroup, K::group, "", "", I::none, ""},
      {ids::cutView, K::button, "Delete View", "", I::deleteTemplate, "cutView:"},
      {ids::zoomView, K::button, "Zoom View", "", I::quickLook, "zoom:"},
      {ids::hideView, K::button, "Hide View", "Hide", I::none, "hideView:"},
      {ids::focusView, K::button, "Focus View", "Focus", I::none, "focusView:"},
      {ids::unfocusView, K::button, "Unfocus View", "Unfocus", I::none, "unfocusView:"},
      {ids::zoomIn, K::button, "Zoom Spectrum", "Zoom In", I::none, "zoomXIn:"},
      {ids::zoomOut, K::button, "Zoom Out Spectrum", "Zoom Out", I::none, "zoomXOut:"},
      {ids::sequenceProperties, K::button, "Sequence Properties", "Properties", I::none, "propertiesForFragmentIons:"},
      {ids::peptideView, K::button, "Type of View", "Peptides", I::none, ""},
      {ids::proteinView, K::button, "Type of View", "Proteins", I::none, ""},
      {ids::addIon, K::button, "", "", I::add, ""},
      {ids::removeIons, K::button, "", "", I::remove, ""},
      {ids::filterPrecursors, K::button, "Filter for Identified", "", I::none, "toggleIdentifiedFilter:"},
      {ids::stainingLevel, K::slider, "Staining Level", "", I::none, "changeStainingLevel:"},
      {ids::shiftX, K::slider, "Scroll Spectrum", "", I::none, "shiftX:"},
      {ids::mainWindowGroup, K::group, "Viewer Group", "", I::none, ""},
      {ids::toggleListView, K::button, "View Style", "", I::listView, "toggleStyleOfView:"},
      {ids::toggleAssistant, K::button, "Assistant View", "", I::getInfo, "toggleAssistantView:"},
      {ids::toggleHiddenViews, K::button, "Hidden Views", "", I::sidebar, "toggleHiddenViews:"},
  };
  for (const Row& row : rows) {
    const std::optional<TouchBarItem> item = ids::itemFromTable(row.identifier);
    // Stops the test at an unknown identifier, because the checks below dereference the item.
    ASSERT_TRUE(item.has_value()) << row.identifier;
    EXPECT_EQ(item->identifier, row.identifier);
    EXPECT_EQ(item->kind, row.kind) << row.identifier;
    EXPECT_EQ(item->customizationLabel, row.label) << row.identifier;
    EXPECT_EQ(item->title, row.title) << row.identifier;
    EXPECT_EQ(item->image, row.image) << row.identifier;
    EXPECT_EQ(item->action, row.action) << row.identifier;
  }
}

// An owner with one bar and items made from a table, counting the bars it makes.
class TableOwner : public TouchBarOwner {
public:
  // Passing no bar makes an owner that takes part in a chain without showing anything itself.
  TableOwner(std::optional<TouchBar> bar, std::map<std::string, TouchBarItem> items) : bar_(std::move(bar)), items_(std::move(items)) {}
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar&, std::string_view identifier) override {
    auto found = items_.find(std::string(identifier));
    // An identifier outside the table gives no item, which is how the layout test gets an unknown
    // item to leave out.
    if (found == items_.end()) return std::nullopt;
    return found->second;
  }
  int barsMade = 0;

protected:
  std::optional<TouchBar> makeTouchBar() override {
    // Counts the calls that really build a bar, so a test can tell a kept bar from a new one. The
    // stored bar is copied out, which lets it be made again after a discard.
    ++barsMade;
    return bar_;
  }

private:
  std::optional<TouchBar> bar_;
  std::map<std::string, TouchBarItem> items_;
};

// The title and action are fillers; the tests using these buttons look at identifiers and owners.
TouchBarItem button(std::string identifier) { return TouchBarItem{.identifier = std::move(identifier), .title = "t", .action = "a:"}; }

TouchBarItem group(const std::string& identifier, const std::vector<std::string>& items) {
  // The same items go into the default and the allowed list of the group's inner bar. That bar is
  // named "bar." plus the group's identifier, a name the chain test looks for among the shown
  // bars.
  return TouchBarItem{.identifier = identifier, .kind = TouchBarItemKind::group, .bar = TouchBar{"bar." + identifier, items, items}};
}

// A base pane with a group of two, a kind that adds one item and a kind of that kind adding one more.
class BasePaneOwner : public TouchBarOwner {
public:
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar&, std::string_view identifier) override {
    if (identifier == "group") return group("group", {"hide", "focus"});
    if (identifier == "hide" || identifier == "focus") return button(std::string(identifier));
    return std::nullopt;
  }

protected:
  // The pane's bar names just the group. Its buttons come in through the group's inner bar, and
  // nothing may be rearranged at the top level.
  std::optional<TouchBar> makeTouchBar() override { return TouchBar{"pane", {"group"}, {}}; }
};

class KindOwner : public BasePaneOwner {
public:
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override {
    if (identifier == "group") {
      // The base makes the group first and this kind appends to it, so the base's items keep their
      // places in front. The dereference below relies on the base returning an item for "group".
      std::optional<TouchBarItem> item = BasePaneOwner::touchBarMakeItemForIdentifier(bar, identifier);
      const std::string_view own[] = {"kindItem"};
      appendOwnItems(*item, own);
      return item;
    }
    if (identifier == "kindItem") return button("kindItem");
    // Whatever this kind does not know goes to the base; without this the group would still name
    // "hide" and "focus", but nobody would make them.
    return BasePaneOwner::touchBarMakeItemForIdentifier(bar, identifier);
  }
};

class SubKindOwner : public KindOwner {
public:
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override {
    if (identifier == "group") {
      // Calls the direct base rather than BasePaneOwner, so "kindItem" is already in the group
      // when "subItem" is added behind it.
      std::optional<TouchBarItem> item = KindOwner::touchBarMakeItemForIdentifier(bar, identifier);
      const std::string_view own[] = {"subItem"};
      appendOwnItems(*item, own);
      return item;
    }
    if (identifier == "subItem") return button("subItem");
    return KindOwner::touchBarMakeItemForIdentifier(bar, identifier);
  }
};

TEST(TouchBarExtensionRule, AKindAppendsToBothListsAfterItsBaseAndPassesTheRestOn) {
  SubKindOwner owner;
  const TouchBar& bar = *owner.touchBar();
  // The call runs down to BasePaneOwner and appends on the way back: "hide" and "focus", then
  // "kindItem", then "subItem".
  const std::optional<TouchBarItem> made = owner.touchBarMakeItemForIdentifier(bar, "group");
  ASSERT_TRUE(made && made->bar);
  const std::vector<std::string> expected{"hide", "focus", "kindItem", "subItem"};
  EXPECT_EQ(made->bar->defaultItemIdentifiers, expected);
  EXPECT_EQ(made->bar->customizationAllowedItemIdentifiers, expected);
  EXPECT_EQ(owner.touchBarMakeItemForIdentifier(bar, "hide")->identifier, "hide") << "the base's items pass through";
  EXPECT_EQ(owner.touchBarMakeItemForIdentifier(bar, "kindItem")->identifier, "kindItem");
  EXPECT_FALSE(owner.touchBarMakeItemForIdentifier(bar, "nobodysItem").has_value());

  testing::TemporaryFolder folder;
  // The settings are new and empty, so no stored arrangement changes the order the layout shows.
  UserDefaults defaults(folder.path() / "defaults.json");
  TouchBarOwner* chain[] = {&owner};
  const TouchBarLayout layout = TouchBarLayout::of(chain, TouchBarCustomizations(defaults));
  ASSERT_EQ(layout.items.size(), 1u);
  // The layout asks the owner for every child by name, so this also proves that the appended items
  // can be made and are not just listed.
  EXPECT_EQ(identifiersOf(layout.items.front().children), expected);
}

TEST(TouchBarOwner, MakesItsBarOnceUntilDiscardedAndTellsDiscardsAndItsEnd) {
  auto owner = std::make_unique<TableOwner>(TouchBar{"bar", {"a"}, {}}, std::map<std::string, TouchBarItem>{});
  int heard = 0;
  // Counts notifications. Making a bar sends none: the count is 1 after the first discard, and the
  // second bar made below adds nothing to it.
  Subscription watch = owner->observeTouchBar([&heard] { ++heard; });
  EXPECT_FALSE(owner->hasTouchBar());
  owner->touchBar();
  // The second request returns the bar already made, so the owner has built one bar and not two.
  owner->touchBar();
  EXPECT_EQ(owner->barsMade, 1);
  EXPECT_TRUE(owner->hasTouchBar());
  owner->discardTouchBar();
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(owner->hasTouchBar());
  owner->touchBar();
  EXPECT_EQ(owner->barsMade, 2) << "a discarded bar is made anew";
  // The weak pointer does not keep the owner alive. It lets a holder of a plain owner pointer
  // check whether the owner still exists.
  const std::weak_ptr<const void> lifetime = owner->touchBarLifetime();
  EXPECT_FALSE(lifetime.expired());
  // The subscription is still held at this point, so the second notification comes from the
  // owner's destruction and not from a discard.
  owner.reset();
  EXPECT_EQ(heard, 2) << "the owner's end is heard";
  EXPECT_TRUE(lifetime.expired());
}

class TouchBarCustomizationsTest : public ::testing::Test {
protected:
  // The order of these members matters: the defaults need the folder's path and the customizations
  // need the defaults. Members are built in the order declared and destroyed in reverse, so the
  // folder outlives both.
  testing::TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  TouchBarCustomizations customizations{defaults};
  // As a pane's main bar: two of four items may be arranged.
  TouchBar bar{"com.Tessivane.Touchbar.Test", {"cut", "zoom", "popover", "proxy"}, {"cut", "zoom"}};
};

TEST_F(TouchBarCustomizationsTest, StoredArrangementsReadBackWithoutStrangersAndRepeats) {
  struct Case {
    const char* what;
    std::optional<Value> stored;
    std::vector<std::string> shown;
    std::size_t dropped;
    bool wrongType;
  };
  // An empty array is a real arrangement that hides both movable items, while nothing stored gives
  // the defaults. In the fourth-last case "cut" is kept and three entries are dropped: "spin" is
  // unknown, "popover" is fixed and the second "cut" is a repeat. A stored value that is no array
  // sets wrongType and falls back to the defaults with nothing counted as dropped.
  const Case cases[] = {
      {"nothing stored", std::nullopt, {"cut", "zoom", "popover", "proxy"}, 0, false},
      {"reordered", Value(Value::Array{"zoom", "cut"}), {"zoom", "cut", "popover", "proxy"}, 0, false},
      {"one hidden", Value(Value::Array{"zoom"}), {"zoom", "popover", "proxy"}, 0, false},
      {"all hidden", Value(Value::Array{}), {"popover", "proxy"}, 0, false},
      {"unknown, fixed and repeated items dropped", Value(Value::Array{"cut", "spin", "popover", "cut"}), {"cut", "popover", "proxy"}, 3, false},
      {"an entry of another type dropped", Value(Value::Array{Value(2.0), "zoom"}), {"zoom", "popover", "proxy"}, 1, false},
      {"a text is no arrangement", Value("cut,zoom"), {"cut", "zoom", "popover", "proxy"}, 0, true},
      {"a dictionary is no arrangement", Value(Value::Dictionary{{"cut", true}}), {"cut", "zoom", "popover", "proxy"}, 0, true},
  };
  for (const Case& c : cases) {
    const TouchBarCustomizations::ReadArrangement read = TouchBarCustomizations::arrangementFromValue(c.stored, bar);
    // The fixed items are added here, which is why they show even when the arrangement read is
    // empty.
    EXPECT_EQ(TouchBarCustomizations::shownItems(bar, read.items), c.shown) << c.what;
    EXPECT_EQ(read.dropped.size(), c.dropped) << c.what;
    EXPECT_EQ(read.wrongType, c.wrongType) << c.what;
  }
}

TEST_F(TouchBarCustomizationsTest, AnArrangementIsKeptUnderTheBarIdentifierAndResetGivesTheDefaultsBack) {
  // The input is filtered before it is stored: "popover" is fixed and the second "zoom" is a
  // repeat, so "zoom" and "cut" remain.
  ASSERT_TRUE(customizations.setArrangement(bar, {"zoom", "popover", "zoom", "cut"}).has_value());
  const Value::Array expected{"zoom", "cut"};
  EXPECT_EQ(defaults.arrayForKey("com.Tessivane.Touchbar.Test"), expected) << "only allowed items, once each";
  EXPECT_EQ(customizations.shownItems(bar), (std::vector<std::string>{"zoom", "cut", "popover", "proxy"}));

  // A second object on the same file shows that the arrangement reached the disk. It has to load
  // before it can answer.
  UserDefaults reread(folder.path() / "defaults.json");
  ASSERT_TRUE(reread.load().has_value());
  EXPECT_EQ(TouchBarCustomizations(reread).shownItems(bar), (std::vector<std::string>{"zoom", "cut", "popover", "proxy"}));

  ASSERT_TRUE(customizations.reset(bar.customizationIdentifier).has_value());
  // Reset removes the key instead of storing the default order, so the bar is again in the state
  // of nothing stored.
  EXPECT_FALSE(defaults.objectForKey("com.Tessivane.Touchbar.Test").has_value());
  EXPECT_EQ(customizations.shownItems(bar), bar.defaultItemIdentifiers);
}

TEST_F(TouchBarCustomizationsTest, ABarWhoseDefaultsAllowNothingShowsTheArrangementFirst) {
  const TouchBar addable{"com.Tessivane.Touchbar.Addable", {"fixed"}, {"extra"}};
  // With no movable item among the defaults there is no place to put the arrangement in, so
  // "extra" goes in front of "fixed".
  EXPECT_EQ(TouchBarCustomizations::shownItems(addable, std::vector<std::string>{"extra"}), (std::vector<std::string>{"extra", "fixed"}));
}

TEST_F(TouchBarCustomizationsTest, TheWindowBarThenTheFrontOwnersBarAtItsProxy) {
  // The proxy sits between the group and the last item, so whatever the owners further along the
  // chain show must appear between those two.
  TableOwner window(TouchBar{"window", {"windowGroup", std::string(ids::otherItemsProxy), "windowLast"}, {}},
                    {{"windowGroup", group("windowGroup", {"style", "assistant"})},
                     {"style", button("style")},
                     {"assistant", button("assistant")},
                     {"windowLast", button("windowLast")}});
  TableOwner barless(std::nullopt, {});
  // "unknown" has no entry in the item table, so the pane makes nothing for it and the layout goes
  // on to the proxy behind it.
  TableOwner pane(TouchBar{"pane", {"cut", "unknown", std::string(ids::otherItemsProxy)}, {}}, {{"cut", button("cut")}});
  // This bar has no proxy, so the chain stops here and the owner after it is not shown.
  TableOwner nested(TouchBar{"nested", {"field"}, {}}, {{"field", button("field")}});
  TableOwner hidden(TouchBar{"hidden", {"neverShown"}, {}}, {{"neverShown", button("neverShown")}});

  {
    // The null entry and the owner without a bar are both skipped, and the window's proxy is
    // filled by the pane behind them.
    TouchBarOwner* chain[] = {&window, nullptr, &barless, &pane, &nested, &hidden};
    const TouchBarLayout layout = TouchBarLayout::of(chain, customizations);
    EXPECT_EQ(identifiersOf(layout.items), (std::vector<std::string>{"windowGroup", "cut", "field", "windowLast"}))
        << "owners without a bar are passed over, unknown items left out, and a bar without the proxy ends the chain";
    EXPECT_EQ(identifiersOf(layout.items.front().children), (std::vector<std::string>{"style", "assistant"}));
    // Each shown item keeps the owner that made it. The pane's button points to the pane although
    // it stands within the window's bar, and the group's children belong to the window.
    EXPECT_EQ(layout.items[1].owner, &pane);
    EXPECT_EQ(layout.items.front().children.front().owner, &window);
    std::vector<std::string> bars;
    for (const ShownTouchBar& shown : layout.bars) bars.push_back(shown.bar.customizationIdentifier);
    // The bars are listed in the order in which they are met. The group's inner bar comes right
    // after the window's, since the group stands before the proxy, and the hidden owner's bar does
    // not appear.
    EXPECT_EQ(bars, (std::vector<std::string>{"window", "bar.windowGroup", "pane", "nested"}));
  }
  {
    TouchBarOwner* chain[] = {&window};
    // With no further owner the proxy itself leaves no gap or item behind.
    EXPECT_EQ(identifiersOf(TouchBarLayout::of(chain, customizations).items), (std::vector<std::string>{"windowGroup", "windowLast"}))
        << "a first responder outside any pane: the window's items alone";
  }
}

TEST_F(TouchBarCustomizationsTest, AGroupThatNamesItselfEndsAtTheDepthLimit) {
  // The group's inner bar names the group again, so expanding it would go on without end if the
  // layout had no limit.
  TableOwner looping(TouchBar{"loop", {"self"}, {}}, {{"self", group("self", {"self"})}});
  TouchBarOwner* chain[] = {&looping};
  const TouchBarLayout layout = TouchBarLayout::of(chain, customizations);
  std::size_t depth = 0;
  // Follows the first child down one level at a time and counts until a list is empty. The
  // innermost group therefore has no children, and the count must equal the limit exactly, so
  // stopping a level early fails as well.
  for (const std::vector<ShownTouchBarItem>* level = &layout.items; !level->empty(); level = &level->front().children) ++depth;
  EXPECT_EQ(depth, TouchBarLayout::maximumDepth);
}

}  // namespace
}  // namespace tessivane
