// ViewBoxHelp - the help a view box writes for the view it presents, chosen by the name of the
// builder of that view: the table header's entry first for every view, then the entries of the
// library lists, of a collection's list and of its pane grid, which end with the two entries of the
// window's buttons (each with its icon). Any other name gets the table header's entry alone. Keys
// are named as the user presses them (Ctrl+X, Shift+Ctrl+H).
// Also the size and the lowering of an icon set in the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tessivane/ui/rules/AssistantEntry.h"

namespace tessivane {

// The names of the modifier keys as the user presses them.
struct HelpKeyNames {
  std::string command = "Ctrl";
  std::string option = "Alt";
  std::string shift = "Shift";
};

struct ViewBoxHelp {
  static constexpr std::string_view librarySpectraListView = "LibrarySpectraListView";
  static constexpr std::string_view libraryChromatogramsListView = "LibraryChromatogramsListView";
  static constexpr std::string_view librarySearchesListView = "LibrarySearchesListView";
  static constexpr std::string_view libraryIonGroupsListView = "LibraryIonGroupsListView";
  static constexpr std::string_view objectStoreListView = "ObjectStoreListView";
  static constexpr std::string_view dataCollectionListView = "DataCollectionListView";
  static constexpr std::string_view dataCollectionGraphicsView = "DataCollectionGraphicsView";
  static constexpr std::string_view listGraphicsToggleImage = "ListGraphicsToggle";
  static constexpr std::string_view addCutButtonImage = "AddCutButton";

  static std::vector<AssistantEntry> assistantInfo(std::string_view nibName, const HelpKeyNames& keys);
};

// The size of an icon of width by height points shown at scale: each side rounded to whole points.
struct InlineIconSize {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const InlineIconSize&, const InlineIconSize&) = default;
};
InlineIconSize scaledInlineIconSize(double width, double height, double scale);
// How far an icon of the scaled height sits from the text's base line: minus a sixth of its
// height, rounded to whole points (it reaches below the base line as letters with descenders do).
double inlineIconBaselineOffset(double scaledHeight);

}  // namespace tessivane
