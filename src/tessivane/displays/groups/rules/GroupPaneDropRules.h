// GroupPaneDropRules - what the two search group panes do with a dragged pane: the type they take
// (the first of the three they accept), the popover shown while it hovers, and what a drop does.
// A search result needs its raw file name in either pane, since the group finds the peptides of a
// chromatogram by that name when it unlinks them. Qt-free.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessivane::GroupPaneDropRules {

inline constexpr std::string_view databaseSearchLinkage = "DatabaseSearchLinkage";
inline constexpr std::string_view databaseSearchPeptideLinkage = "DatabaseSearchPeptideLinkage";
inline constexpr std::string_view proteinGroupLinkage = "ProteinGroupLinkage";
inline constexpr std::string_view addingSearchText = "Adding the database search to the group";
inline constexpr std::string_view relatingGroupText =
    "Relate peptides of the protein group to sequence-identical identified peptides";

enum class DraggedKind { none, searchResult, proteinGroup };
enum class Pane { searchGroup, searchGroupPeptides };

// The accepted type among offered (in the order offered); none when it offers none of the three.
DraggedKind draggedKind(std::span<const std::string> offered);

struct Hover {
  bool accepted = false;  // a copy operation, else none
  std::optional<std::string_view> popoverText{};
};
// A drag of kind from a pane in the same window as the group pane or from elsewhere.
Hover hover(DraggedKind kind, bool sourceInSameWindow);

enum class Action {
  refuse,                   // NO, nothing told
  refuseWithoutRawFileName,  // NO, the raw file name message told
  acceptWithoutEffect,      // YES, the result is in the group already
  addSearchResult,
  relateProteinGroup,
  resetThenRelateProteinGroup,  // the Option drop: asked first, reset only when not cancelled
};
struct Drop {
  DraggedKind kind = DraggedKind::none;
  Pane pane = Pane::searchGroup;
  bool sourceInSameWindow = true;
  bool resultInGroup = false;
  bool rawFileNameEmpty = false;
  bool copyMaskOnly = false;  // the Option key held while dragging
};
Action dropAction(const Drop& drop);
// Whether the drop answers YES.
bool dropSucceeds(Action action);

// The texts of a search result refused for its missing raw file name.
std::string rawFileNameRefusalMessage(std::string_view resultName);
std::string rawFileNameRefusalInformative();
// The one text a script command gets instead of the alert.
std::string rawFileNameRefusalScriptText(std::string_view resultName);
// The completion alert's informative text.
std::string additionCompletedText(long searches, long proteins, long peptides);
inline constexpr std::string_view additionCompletedMessage = "Search Result Addition Completed";

}  // namespace tessivane::GroupPaneDropRules
