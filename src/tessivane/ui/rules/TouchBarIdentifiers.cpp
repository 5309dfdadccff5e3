/*
 * Answers questions about the touch strip's identifiers from two constant tables, one of items and
 * one of bars. describe searches the item table, and itemFromTable copies the row it finds into an
 * item that owns its texts. The tables hold views of string literals, so the spans and rows handed
 * out stay valid for the whole run.
 */
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

#include <algorithm>
#include <array>

namespace tessivane::TouchBarIdentifiers {

namespace {

using Kind = TouchBarItemKind;
using Image = TouchBarImage;

// The size must match the rows. A larger number would leave blank rows at the end, and describe
// would then find an item for an empty identifier.
constexpr std::array<ItemDescription, 21> itemTable{{
    {displayPanePopover, Kind::popover, "View Group", "View", Image::none, ""},
    {displayPaneGroup, Kind::group, "", "", Image::none, ""},
    {cutView, Kind::button, "Delete View", "", Image::deleteTemplate, "cutView:"},
    // The action of the zoom-view button depends on whether the pane is zoomed: "zoom:" or "endZoom:".
    {zoomView, Kind::button, "Zoom View", "", Image::quickLook, "zoom:"},
    {hideView, Kind::button, "Hide View", "Hide", Image::none, "hideView:"},
    {focusView, Kind::button, "Focus View", "Focus", Image::none, "focusView:"},
    {unfocusView, Kind::button, "Unfocus View", "Unfocus", Image::none, "unfocusView:"},
    {zoomIn, Kind::button, "Zoom Spectrum", "Zoom In", Image::none, "zoomXIn:"},
    {zoomOut, Kind::button, "Zoom Out Spectrum", "Zoom Out", Image::none, "zoomXOut:"},
    {sequenceProperties, Kind::button, "Sequence Properties", "Properties", Image::none, "propertiesForFragmentIons:"},
    {peptideView, Kind::button, "Type of View", "Peptides", Image::none, ""},
    {proteinView, Kind::button, "Type of View", "Proteins", Image::none, ""},
    {addIon, Kind::button, "", "", Image::add, ""},
    {removeIons, Kind::button, "", "", Image::remove, ""},
    {filterPrecursors, Kind::button, "Filter for Identified", "", Image::none, "toggleIdentifiedFilter:"},
    {stainingLevel, Kind::slider, "Staining Level", "", Image::none, "changeStainingLevel:"},
    {shiftX, Kind::slider, "Scroll Spectrum", "", Image::none, "shiftX:"},
    {mainWindowGroup, Kind::group, "Viewer Group", "", Image::none, ""},
    {toggleListView, Kind::button, "View Style", "", Image::listView, "toggleStyleOfView:"},
    {toggleAssistant, Kind::button, "Assistant View", "", Image::getInfo, "toggleAssistantView:"},
    {toggleHiddenViews, Kind::button, "Hidden Views", "", Image::sidebar, "toggleHiddenViews:"},
}};

constexpr std::array<std::string_view, 5> barTable{
    displayPaneBar, displayPanePopoverBar, displayPaneGroupBar, mainWindowBar, dataCollectionViewControllerBar};

}  // namespace

std::span<const ItemDescription> items() { return itemTable; }

std::span<const std::string_view> bars() { return barTable; }

// A linear search that returns the first match, so identifiers must be unique in the table. The
// other-items proxy has no row and gives none.
std::optional<ItemDescription> describe(std::string_view identifier) {
  auto found = std::find_if(itemTable.begin(), itemTable.end(),
                            [identifier](const ItemDescription& item) { return item.identifier == identifier; });
  if (found == itemTable.end()) return std::nullopt;
  return *found;
}

// Fills in only what a row holds. The bar of a group or popover, the state of a button and the
// range of a slider keep their defaults until the owner sets them.
std::optional<TouchBarItem> itemFromTable(std::string_view identifier) {
  const std::optional<ItemDescription> row = describe(identifier);
  if (!row) return std::nullopt;
  TouchBarItem item;
  item.identifier = std::string(row->identifier);
  item.kind = row->kind;
  item.customizationLabel = std::string(row->label);
  item.title = std::string(row->title);
  item.image = row->image;
  item.action = std::string(row->action);
  return item;
}

// The two prefixes differ in more than their last word, "TouchBarItem" against "Touchbar", so each
// is tested. The bar identifier "com.Tessivane.Touchbar.DisplayPane" gives "DisplayPane". The
// result points into the argument's text and must not outlive it.
std::string_view shortName(std::string_view identifier) {
  if (identifier.starts_with(itemPrefix)) return identifier.substr(itemPrefix.size());
  if (identifier.starts_with(barPrefix)) return identifier.substr(barPrefix.size());
  return identifier;
}

}  // namespace tessivane::TouchBarIdentifiers
