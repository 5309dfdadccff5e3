/*
 * Works out from two constant tables which touch strip buttons a pane class adds and what each
 * button does. classTable says which identifiers go into the group's default and allowed lists,
 * and extendGroup appends them, bases first. itemTable says how a button is labelled and which
 * action it sends, and item() searches it from the class up towards its bases. The two directions
 * differ on purpose of the result: lists add up along the chain, while for a single item the
 * nearest class wins.
 */
#include "tessivane/displays/actions/rules/PaneStripItems.h"

#include <algorithm>
#include <array>
#include <string>

#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::PaneStripItems {

namespace {

namespace ids = TouchBarIdentifiers;

// These arrays need static storage, since the rows of classTable hold spans that point into them.
constexpr std::string_view sequenceItems[] = {ids::sequenceProperties};
constexpr std::string_view peptideViewItem[] = {ids::peptideView};
constexpr std::string_view proteinViewItem[] = {ids::proteinView};
constexpr std::string_view removeItem[] = {ids::removeIons};
constexpr std::string_view addRemoveItems[] = {ids::addIon, ids::removeIons};
// The protein group pane offers its add and remove buttons only in the customisation dialog.
constexpr std::string_view proteinGroupAllowed[] = {ids::peptideView, ids::addIon, ids::removeIons};
constexpr std::string_view filterItem[] = {ids::filterPrecursors};

// A base has to be the name of another row, and the chain must not loop. Every identifier listed
// here needs a row in itemTable for the class or one of its bases, or item() has nothing to make
// for it. Empty lists, as for NormGroup_Display, mean that the class adds nothing to its base.
constexpr std::array<PaneClass, 14> classTable{{
    {"Sequence_Display", "", sequenceItems, sequenceItems},
    {"ProteinGroup_Display", "", peptideViewItem, proteinGroupAllowed},
    {"ProteinGroupPeptide_Display", "", proteinViewItem, proteinViewItem},
    {"DatabaseSearch_Display", "", peptideViewItem, peptideViewItem},
    {"DatabaseSearchJoin_Display", "DatabaseSearch_Display", removeItem, removeItem},
    {"DatabaseSearchPeptide_Display", "", proteinViewItem, proteinViewItem},
    {"DatabaseSearchJoinPeptide_Display", "DatabaseSearchPeptide_Display", removeItem, removeItem},
    {"IonGroup_Display", "", addRemoveItems, addRemoveItems},
    {"NormGroup_Display", "IonGroup_Display", {}, {}},
    {"MolecularReference_Display", "", addRemoveItems, addRemoveItems},
    {"MolecularMarker_Display", "", addRemoveItems, addRemoveItems},
    {"MolecularMarkerSet_Display", "MolecularMarker_Display", {}, {}},
    {"MarkerFragmentGroup_Display", "", addRemoveItems, addRemoveItems},
    {"Precursor_Display", "", filterItem, filterItem},
}};

// A class needs a row only where it differs from its base: DatabaseSearchJoin_Display repeats
// peptideView to send another action, while MolecularMarkerSet_Display has no row and takes those
// of MolecularMarker_Display.
constexpr std::array<OwnItem, 19> itemTable{{
    {"Sequence_Display", ids::sequenceProperties, "Sequence Properties", "Properties", "propertiesForFragmentIons:"},
    {"ProteinGroup_Display", ids::peptideView, "Type of View", "Peptides", "displayPeptideView:"},
    {"ProteinGroup_Display", ids::addIon, "Add Element", "", "add:"},
    {"ProteinGroup_Display", ids::removeIons, "Remove Elements", "", "cut:"},
    {"ProteinGroupPeptide_Display", ids::proteinView, "Type of View", "Proteins", "createProteinGroupView:"},
    {"DatabaseSearch_Display", ids::peptideView, "Type of View", "Peptides", "displayDatabasePeptideView:"},
    {"DatabaseSearchJoin_Display", ids::peptideView, "Type of View", "Peptides", "displayDatabaseJoinPeptideView:"},
    {"DatabaseSearchJoin_Display", ids::removeIons, "Remove Elements", "", "removeSelectedElements:"},
    {"DatabaseSearchPeptide_Display", ids::proteinView, "Type of View", "Proteins", "displayProteinView:"},
    {"DatabaseSearchJoinPeptide_Display", ids::removeIons, "Remove Elements", "", "removeSelectedElements:"},
    {"IonGroup_Display", ids::addIon, "Add Ion", "", "add:"},
    {"IonGroup_Display", ids::removeIons, "Remove Ions", "", "cut:"},
    {"MolecularReference_Display", ids::addIon, "Add Ion", "", "addMolecularReference:"},
    {"MolecularReference_Display", ids::removeIons, "Remove Ions", "", "cut:"},
    {"MolecularMarker_Display", ids::addIon, "Add Element", "", "add:"},
    {"MolecularMarker_Display", ids::removeIons, "Remove Elements", "", "cut:"},
    {"MarkerFragmentGroup_Display", ids::addIon, "Add Fragment", "", "add:"},
    {"MarkerFragmentGroup_Display", ids::removeIons, "Remove Fragments", "", "cut:"},
    {"Precursor_Display", ids::filterPrecursors, "Filter for Identified", "", "toggleIdentifiedFilter:"},
}};

// No row has an empty name, so looking up the empty base of a topmost class gives null, which ends
// the climb in item().
const PaneClass* findClass(std::string_view name) {
  auto found = std::find_if(classTable.begin(), classTable.end(), [name](const PaneClass& row) { return row.name == name; });
  return found == classTable.end() ? nullptr : &*found;
}

// Keeps the first position of an identifier that is already listed, so extending the same group
// twice leaves its lists as they were after the first time.
void appendOnce(std::vector<std::string>& list, std::string_view identifier) {
  if (std::find(list.begin(), list.end(), identifier) == list.end()) list.emplace_back(identifier);
}

}  // namespace

std::span<const PaneClass> paneClasses() { return classTable; }

std::span<const OwnItem> ownItems() { return itemTable; }

void extendGroup(TouchBarItem& group, std::string_view paneClass) {
  const PaneClass* row = findClass(paneClass);
  if (row == nullptr || !group.bar) return;
  // The base goes first to put its buttons ahead: DatabaseSearchJoin_Display gets peptideView,
  // then removeIons.
  if (!row->base.empty()) extendGroup(group, row->base);
  for (std::string_view identifier : row->defaultItems) appendOnce(group.bar->defaultItemIdentifiers, identifier);
  for (std::string_view identifier : row->allowedItems) appendOnce(group.bar->customizationAllowedItemIdentifiers, identifier);
}

std::optional<TouchBarItem> item(std::string_view paneClass, std::string_view identifier, bool filterIsSet) {
  for (const PaneClass* row = findClass(paneClass); row != nullptr; row = findClass(row->base)) {
    auto own = std::find_if(itemTable.begin(), itemTable.end(), [&](const OwnItem& entry) {
      return entry.paneClass == row->name && entry.identifier == identifier;
    });
    // Goes on with the base class through the loop's own step.
    if (own == itemTable.end()) continue;
    std::optional<TouchBarItem> made = ids::itemFromTable(identifier);
    // An identifier that the shared table does not know ends the search here, without trying the
    // bases.
    if (!made) return std::nullopt;
    made->customizationLabel = std::string(own->label);
    made->action = std::string(own->action);
    // An empty title leaves the shared item's title untouched.
    if (!own->title.empty()) made->title = std::string(own->title);
    // Comes after the table's title so that the state of the filter decides the text; filterIsSet
    // has no effect on other identifiers.
    if (identifier == ids::filterPrecursors) made->title = filterIsSet ? "All" : "Identified";
    return made;
  }
  return std::nullopt;
}

}  // namespace tessivane::PaneStripItems
