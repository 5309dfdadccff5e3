/*
 * Decides what a dragged pane means to a group pane, as plain functions without state. The offered
 * types are reduced to a kind by draggedKind(); hover() answers from that kind while the drag
 * moves, and dropAction() chooses the action when it ends. The remaining functions turn the action
 * into yes or no and make the texts to show.
 */
#include "tessivane/displays/groups/rules/GroupPaneDropRules.h"

#include <fmt/format.h>

namespace tessivane::GroupPaneDropRules {

// The order of the offer decides, not a ranking of the types: a protein group type offered ahead
// of a search type gives proteinGroup. Unknown types are skipped.
DraggedKind draggedKind(std::span<const std::string> offered) {
  for (const std::string& type : offered) {
    if (type == databaseSearchLinkage || type == databaseSearchPeptideLinkage) return DraggedKind::searchResult;
    if (type == proteinGroupLinkage) return DraggedKind::proteinGroup;
  }
  return DraggedKind::none;
}

// Only kind and window count here, so a result that dropAction() will refuse for its missing raw
// file name still hovers as accepted.
Hover hover(DraggedKind kind, bool sourceInSameWindow) {
  if (kind == DraggedKind::none || !sourceInSameWindow) return {};
  return {true, kind == DraggedKind::searchResult ? addingSearchText : relatingGroupText};
}

Action dropAction(const Drop& drop) {
  if (!drop.sourceInSameWindow) return Action::refuse;
  switch (drop.kind) {
    case DraggedKind::searchResult:
      // Membership is tested before the raw file name, so a result already in the group never
      // leads to the raw file name message, even when its name is empty.
      if (drop.resultInGroup) return drop.pane == Pane::searchGroup ? Action::refuse : Action::acceptWithoutEffect;
      if (drop.rawFileNameEmpty) return Action::refuseWithoutRawFileName;
      return Action::addSearchResult;
    case DraggedKind::proteinGroup:
      return drop.copyMaskOnly ? Action::resetThenRelateProteinGroup : Action::relateProteinGroup;
    case DraggedKind::none:
      break;
  }
  return Action::refuse;
}

// acceptWithoutEffect counts as success although nothing changes.
bool dropSucceeds(Action action) { return action != Action::refuse && action != Action::refuseWithoutRawFileName; }

std::string rawFileNameRefusalMessage(std::string_view resultName) {
  return fmt::format("Database search \"{}\" not joined to the database search group", resultName);
}

std::string rawFileNameRefusalInformative() {
  return "The search result requires the attribute \"Raw File Name\" to be set before being added to the search "
         "group.\n\nThe \"Raw File Name\" is the raw file name of the chromatogram from which these peptide "
         "identifications had been generated from. Set it via the Properties View of the search result (\"Window -> "
         "Open Assistant\")";
}

std::string rawFileNameRefusalScriptText(std::string_view resultName) {
  return fmt::format("Database search \"{}\" not joined to the database search group. \n{}", resultName,
                     rawFileNameRefusalInformative());
}

std::string additionCompletedText(long searches, long proteins, long peptides) {
  return fmt::format("The group contains {} database searches with {} proteins and {} peptides", searches, proteins, peptides);
}

}  // namespace tessivane::GroupPaneDropRules
