// ViewBoxHelp - the help of the views a view box presents.
#include "tessivane/windows/library/rules/ViewBoxHelp.h"

#include <cmath>

namespace tessivane {
namespace {

constexpr std::string_view windowRegion = "Tessivane Window";

// The texts that differ between the library lists; appendLibraryList supplies the wording they
// share. The members are views, so a row must be filled from text that outlives the table, such as
// string literals.
struct LibraryList {
  std::string_view nibName;
  std::string_view region;
  std::string_view dragResult;
  std::string_view renameAction;
  std::string_view renameResult;
  std::string_view deleteResult;
};

// Rows are filled by position, in the member order of LibraryList. Each builder name stands in one
// row only; assistantInfo walks the whole table, so a second row of the same name would add a
// second set of entries.
constexpr LibraryList libraryLists[] = {
    {ViewBoxHelp::librarySpectraListView, "Spectrum Table", "Adds the spectrum to the collection",
     "Double click onto a spectrum name", "Edits the name of the spectrum",
     "Deletes the selected spectra from the database and all collections"},
    {ViewBoxHelp::libraryChromatogramsListView, "Chromatogram Table", "Adds the chromatogram to the collection",
     "Double click onto a chromatogram name", "Edits the name of the chromatogram",
     "Deletes the selected chromatograms from the database and all collections"},
    {ViewBoxHelp::librarySearchesListView, "Database Search Result Table", "Adds the database search to the collection",
     "Double click onto a database search name", "Edits the name of the database search",
     "Deletes the selected database searches from the database and all collections"},
    {ViewBoxHelp::libraryIonGroupsListView, "Ion Group Table", "Adds the ion group to the collection",
     "Double click onto an ion group name", "Edits the name of the ion group",
     "Deletes the selected ion groups from the database and all collections"},
    {ViewBoxHelp::objectStoreListView, "Object Store Table", "Copies the object to the collection",
     "Double click onto an object's name", "Edits the name of the object",
     "Deletes the selected object from the database"},
};

// Copies the three views into strings of the entry's own, so callers may pass text that is put
// together on the spot.
AssistantEntry entry(std::string_view region, std::string_view action, std::string_view infoText) {
  return AssistantEntry(std::string(region), std::string(action), std::string(infoText));
}

// Adds three entries in a fixed order: drag, rename, delete.
void appendLibraryList(const LibraryList& list, const HelpKeyNames& keys, std::vector<AssistantEntry>& entries) {
  entries.push_back(entry(list.region, "Select a line and drag it onto a Collection icon", list.dragResult));
  entries.push_back(entry(list.region, list.renameAction, list.renameResult));
  // The joined text is a temporary that lives to the end of this statement, by which time entry
  // has copied it.
  entries.push_back(entry(list.region, "Select lines and press " + keys.command + "+X", list.deleteResult));
}

// Both collection views call this last, which keeps the button entries at the end of their help.
void appendWindowEntries(std::vector<AssistantEntry>& entries) {
  AssistantEntry toggle = entry(windowRegion, "Press the list and graphic display button",
                                "Toggles the data collection views between list and graphic mode");
  // The quotient is written with doubles because the integer division 2 / 3 would give 0. The icon
  // is set on the finished entry, beside its plain info text, before the entry is moved into the
  // list.
  toggle.formattedInfoText = InlineIcon{std::string(ViewBoxHelp::listGraphicsToggleImage), 2.0 / 3.0};
  entries.push_back(std::move(toggle));
  AssistantEntry addCut = entry(windowRegion, "Press add or remove button",
                                "Adds a data collection or removes the selected data collection");
  // Written with doubles for the same reason as the toggle's scale: 3 / 4 in integers is 0.
  addCut.formattedInfoText = InlineIcon{std::string(ViewBoxHelp::addCutButtonImage), 3.0 / 4.0};
  entries.push_back(std::move(addCut));
}

// The delete entry here speaks of the collection alone, while the library lists' entries for the
// same keys speak of the database.
void appendCollectionList(const HelpKeyNames& keys, std::vector<AssistantEntry>& entries) {
  constexpr std::string_view region = "Data Collection Table";
  entries.push_back(entry(region, "Click the Add View button",
                          "Adds a view of the data object to the graphic representation of the data collection"));
  entries.push_back(entry(region, "Double click onto a name", "Edits the name of the data object"));
  entries.push_back(entry(region, "Select lines and press " + keys.command + "+X",
                          "Deletes the selected data objects from the collection"));
  appendWindowEntries(entries);
}

void appendCollectionGraphics(const HelpKeyNames& keys, std::vector<AssistantEntry>& entries) {
  // Ends in a plus sign so that a letter can follow directly: with the default key names, "H"
  // gives "Shift+Ctrl+H".
  const std::string shiftCommand = keys.shift + "+" + keys.command + "+";
  constexpr std::string_view region = "Data Collection View";
  entries.push_back(entry(region, "Draging the view icon", "Moves the view to another location"));
  entries.push_back(entry(region, "Dragging the link icon onto another view", "Links the two views when appropriate"));
  entries.push_back(
      entry(region, "Clicking the unlink icon of a linked view", "Unlinks the view from all other views"));
  entries.push_back(entry(region, "Pressing " + keys.command + "+X", "Deletes the active view"));
  entries.push_back(entry(region, "Dragging the view icon to the trash", "Deletes the view"));
  entries.push_back(entry(region, "Pressing " + shiftCommand + "H", "Hides the view to the hidden views pane."));
  entries.push_back(entry(region, "Repetitively pressing " + shiftCommand + "F", "Focusses the active view"));
  entries.push_back(entry(region, "Repetitively pressing " + shiftCommand + "U", "Unfocusses the active view"));
  appendWindowEntries(entries);
}

}  // namespace

// Starts with the header entry, then compares the name with the table and with the two collection
// views. These names all differ, so at most one group is added and the order of the tests does not
// matter. A new library list needs only a row in libraryLists.
std::vector<AssistantEntry> ViewBoxHelp::assistantInfo(std::string_view nibName, const HelpKeyNames& keys) {
  std::vector<AssistantEntry> entries{
      entry("Table Header", keys.option + "-Click the header \"Name\"", "Sorts the table by creation date")};
  for (const LibraryList& list : libraryLists)
    if (list.nibName == nibName) appendLibraryList(list, keys, entries);
  if (nibName == dataCollectionListView) appendCollectionList(keys, entries);
  if (nibName == dataCollectionGraphicsView) appendCollectionGraphics(keys, entries);
  return entries;
}

// The sides are rounded separately, halves away from zero, so the proportions can shift slightly.
// An icon of 32 by 30 at 3/4 gives 24 by 23, as 22.5 rounds up.
InlineIconSize scaledInlineIconSize(double width, double height, double scale) {
  return InlineIconSize{std::round(width * scale), std::round(height * scale)};
}

// Expects the height after scaling, as scaledInlineIconSize returns it. A height of 21 gives 3.5,
// rounded to 4 and returned as -4; a height below 3 rounds to no lowering at all.
double inlineIconBaselineOffset(double scaledHeight) {
  return -std::round(scaledHeight / 6.0);
}

}  // namespace tessivane
