// The buttons the table, sequence and precursor panes add to their group on the touch strip.
#include "tessivane/displays/actions/rules/PaneStripItems.h"

#include <gtest/gtest.h>

#include "tessivane/displays/framework/rules/PaneTouchBar.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {
namespace {

namespace ids = TouchBarIdentifiers;

// The tests check which buttons a pane class contributes to the touch strip and what each button
// says and does. A shared group item is built first and then extended in place for the class,
// after which its default and allowed identifiers are compared as short names, in order. Single
// items are looked up by pane class and identifier, because one identifier can carry another label
// or action in another pane. The precursor filter button also depends on whether the filter is on.
std::vector<std::string> shortNames(const std::vector<std::string>& identifiers) {
  std::vector<std::string> names;
  for (const std::string& identifier : identifiers) names.emplace_back(ids::shortName(identifier));
  return names;
}

// Builds the group as the strip does: the shared item first, then the additions of the class. The
// nested bar is returned by value, as the group itself ends with this function. The dereferences
// rely on the shared table answering the group identifier with an item that has a bar.
TouchBar groupOf(std::string_view paneClass) {
  std::optional<TouchBarItem> group = PaneTouchBar::item(ids::displayPaneGroup, false);
  PaneStripItems::extendGroup(*group, paneClass);
  return *group->bar;
}

TEST(PaneStripItems, EachPaneClassAppendsItsItemsAfterTheFiveSharedOnes) {
  using Names = std::vector<std::string>;
  // The order matters, since whole vectors are compared and the pane's own items must come after
  // these.
  const Names five{"hideView", "focusView", "unfocusView", "zoomIn", "zoomOut"};
  // Takes the pane's items and returns the five followed by them: {"addIon"} gives six names with
  // addIon last. The shared list is captured by reference and is not changed.
  const auto with = [&five](Names own) {
    Names all = five;
    all.insert(all.end(), own.begin(), own.end());
    return all;
  };
  // The defaults are what the group shows at first, the allowed ones what customizing may place in
  // it.
  struct Case {
    std::string_view paneClass;
    Names defaults;
    Names allowed;
  };
  // The two lists differ for the protein group pane alone, where adding and removing are allowed
  // but not shown by default. The last row is a class without items of its own, whose group keeps
  // just the five.
  const Case cases[] = {
      {"Sequence_Display", with({"sequenceProperties"}), with({"sequenceProperties"})},
      {"ProteinGroup_Display", with({"peptideView"}), with({"peptideView", "addIon", "removeIons"})},
      {"ProteinGroupPeptide_Display", with({"proteinView"}), with({"proteinView"})},
      {"DatabaseSearch_Display", with({"peptideView"}), with({"peptideView"})},
      {"DatabaseSearchJoin_Display", with({"peptideView", "removeIons"}), with({"peptideView", "removeIons"})},
      {"DatabaseSearchPeptide_Display", with({"proteinView"}), with({"proteinView"})},
      {"DatabaseSearchJoinPeptide_Display", with({"proteinView", "removeIons"}), with({"proteinView", "removeIons"})},
      {"IonGroup_Display", with({"addIon", "removeIons"}), with({"addIon", "removeIons"})},
      {"NormGroup_Display", with({"addIon", "removeIons"}), with({"addIon", "removeIons"})},
      {"MolecularReference_Display", with({"addIon", "removeIons"}), with({"addIon", "removeIons"})},
      {"MolecularMarkerSet_Display", with({"addIon", "removeIons"}), with({"addIon", "removeIons"})},
      {"MarkerFragmentGroup_Display", with({"addIon", "removeIons"}), with({"addIon", "removeIons"})},
      {"Precursor_Display", with({"filterPrecursors"}), with({"filterPrecursors"})},
      {"ChromatogramGroup_Display", five, five},
  };
  for (const Case& c : cases) {
    const TouchBar group = groupOf(c.paneClass);
    EXPECT_EQ(shortNames(group.defaultItemIdentifiers), c.defaults) << c.paneClass;
    EXPECT_EQ(shortNames(group.customizationAllowedItemIdentifiers), c.allowed) << c.paneClass;
  }
}

TEST(PaneStripItems, ItemsCarryTheirPaneLabelsAndActionsAndSubclassesMakeTheirOwn) {
  // A button has either a title or an image in these rows, so an empty title goes with an image
  // other than none.
  struct Case {
    std::string_view paneClass;
    std::string_view identifier;
    std::string_view label;
    std::string_view title;
    TouchBarImage image;
    std::string_view action;
  };
  // The rows with the same identifier are the point of the table: addIon reads "Add Element", "Add
  // Ion" or "Add Fragment" depending on the pane, and removeIons sends "cut:" in some panes and
  // "removeSelectedElements:" in the joined search's peptide pane. A lookup by identifier alone
  // would not tell them apart.
  const Case cases[] = {
      {"Sequence_Display", ids::sequenceProperties, "Sequence Properties", "Properties", TouchBarImage::none,
       "propertiesForFragmentIons:"},
      {"ProteinGroup_Display", ids::addIon, "Add Element", "", TouchBarImage::add, "add:"},
      {"ProteinGroup_Display", ids::removeIons, "Remove Elements", "", TouchBarImage::remove, "cut:"},
      {"ProteinGroupPeptide_Display", ids::proteinView, "Type of View", "Proteins", TouchBarImage::none,
       "createProteinGroupView:"},
      {"DatabaseSearch_Display", ids::peptideView, "Type of View", "Peptides", TouchBarImage::none,
       "displayDatabasePeptideView:"},
      // The search group pane answers the identifier its base answers with its own action.
      {"DatabaseSearchJoin_Display", ids::peptideView, "Type of View", "Peptides", TouchBarImage::none,
       "displayDatabaseJoinPeptideView:"},
      {"DatabaseSearchJoinPeptide_Display", ids::proteinView, "Type of View", "Proteins", TouchBarImage::none,
       "displayProteinView:"},
      {"DatabaseSearchJoinPeptide_Display", ids::removeIons, "Remove Elements", "", TouchBarImage::remove,
       "removeSelectedElements:"},
      {"NormGroup_Display", ids::addIon, "Add Ion", "", TouchBarImage::add, "add:"},
      {"MolecularReference_Display", ids::addIon, "Add Ion", "", TouchBarImage::add, "addMolecularReference:"},
      {"MolecularMarkerSet_Display", ids::removeIons, "Remove Elements", "", TouchBarImage::remove, "cut:"},
      {"MarkerFragmentGroup_Display", ids::addIon, "Add Fragment", "", TouchBarImage::add, "add:"},
  };
  for (const Case& c : cases) {
    const std::optional<TouchBarItem> item = PaneStripItems::item(c.paneClass, c.identifier);
    // Checked with ASSERT because the following lines read through the optional.
    ASSERT_TRUE(item) << c.paneClass << " " << c.identifier;
    EXPECT_EQ(item->customizationLabel, c.label) << c.paneClass;
    EXPECT_EQ(item->title, c.title) << c.paneClass;
    EXPECT_EQ(item->image, c.image) << c.paneClass;
    EXPECT_EQ(item->action, c.action) << c.paneClass;
  }
  // An identifier that other panes know is still refused here, and a class that adds no such item
  // gets nothing rather than a default button.
  EXPECT_FALSE(PaneStripItems::item("IonGroup_Display", ids::peptideView)) << "not an item of the ion group pane";
  EXPECT_FALSE(PaneStripItems::item("Map_Display", ids::addIon));
}

TEST(PaneStripItems, ThePrecursorFilterButtonNamesWhatAPressWillShow) {
  // The flag is the present state of the filter, so the title is its opposite: filter off offers
  // "Identified", filter on offers "All". The action is the same in both states.
  EXPECT_EQ(PaneStripItems::item("Precursor_Display", ids::filterPrecursors, false)->title, "Identified");
  EXPECT_EQ(PaneStripItems::item("Precursor_Display", ids::filterPrecursors, true)->title, "All");
  EXPECT_EQ(PaneStripItems::item("Precursor_Display", ids::filterPrecursors, true)->action, "toggleIdentifiedFilter:");
  // Mirrors the titles: a press while the filter is on clears it, and a press while it is off sets
  // the identified filter. Title and toggle have to change together, or the button would announce
  // the wrong result.
  EXPECT_EQ(PaneStripItems::toggledFilter(true), PaneStripItems::PrecursorFilterToggle::clearFilter);
  EXPECT_EQ(PaneStripItems::toggledFilter(false), PaneStripItems::PrecursorFilterToggle::setIdentifiedFilter);
}

}  // namespace
}  // namespace tessivane
