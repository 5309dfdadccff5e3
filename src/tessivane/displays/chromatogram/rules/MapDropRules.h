// MapDropRules - what dragging onto a run's map pane does: which of the dragged types decides (the
// first of the pane's list that the drag offers; while hovering a spectrum is looked for before a
// chromatogram), whether the drag is accepted and what the info popover says, which link a drop
// makes and what it answers when the panes are linked already. Qt-free.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane::MapDropRules {

enum class DropType {
  chromatogramLinkage,
  spectrumLinkage,
  precursorLinkage,
  databaseSearchLinkage,
  databaseSearchPeptideLinkage,
  ionGroupLinkage,
  normIonGroup,
  mapLinkage,
  molecularReferencesLinkage,
  proteinIDObjects,
  proteinObjects,
  proteinGroupLinkage,
  markerFragmentGroup,
  molecularMarkerGroupLinkage,
  databaseSearchJoinPeptideLinkage,
  databaseSearchJoinLinkage,
  precursorListGroup,
};

std::string_view typeName(DropType type);
// The seventeen types in the order a drop tries them, and in the order a hovering drag does.
std::span<const DropType> dropOrder();
std::span<const DropType> hoverOrder();

// What the pane knows of a hovering drag.
struct HoverFacts {
  bool sourceShowsMapsRun = false;      // the source pane's run is the map's
  bool sourceIsThisPane = false;
  bool mapHasFragmentSpectra = false;
  bool mapHasParallelFragmentation = false;
};
ChromatogramDropRules::Hover hover(DropType type, const HoverFacts& facts);

// The link a drop of type makes when it links; none for the types that do other work.
std::optional<LinkKind> linkKind(DropType type);
// The answer of a linking drop whose panes are linked already: no for a chromatogram, yes for
// the rest.
bool answerWhenLinkedAlready(DropType type);

// Search results, search groups and protein groups, which are linked after the retention time
// question; only the search results' own types check the raw file names before it.
bool isQuantifiedAfterQuestion(DropType type);
bool checksRawFileNames(DropType type);

// Whether the end of a drag of type resets the cursor rectangles of this pane and the source.
bool resetsCursorsAfterDrag(DropType type);

}  // namespace tessivane::MapDropRules
