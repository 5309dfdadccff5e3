// SpectrumPaneDropRules - what dragging onto a spectrum pane does: the deciding type (the first of
// the pane's nine that the drag offers), whether a hovering drag is accepted and what the info
// popover says, and which link a drop of another pane makes for the operation mask. Qt-free.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane::SpectrumPaneDropRules {

enum class DropType {
  chromatogramLinkage,
  spectrumLinkage,
  fragmentLinkage,
  labelFragmentIons,
  mapLinkage,
  molecularReferencesLinkage,
  proteinIDObjects,
  proteinObjects,
  molecularMarkerGroupLinkage,
};

std::string_view typeName(DropType type);
// The nine in the order of preference.
std::span<const DropType> order();

struct HoverFacts {
  bool sourceIsSpectrumPaneOtherThanThis = false;  // exactly a spectrum or fragment spectrum pane, not this one
  bool sourceSpectrumInThisRun = false;            // the source's shown spectrum belongs to the pane's run
  bool sourceMapOfThisRun = false;
  bool hasChromatogram = false;
  bool hasParallelFragmentation = false;
};
ChromatogramDropRules::Hover hover(DropType type, const HoverFacts& facts);

// The link a drop of another pane makes: a spectrum pane links both axes on Option and the x axis
// when the mask holds link; a sequence pane labels when it holds copy or link. None: no link.
std::optional<LinkKind> linkKind(DropType type, std::uint32_t sourceOperationMask, bool sourceOfThisRun);

// Whether the end of a drag offering type resets the cursor rectangles.
bool resetsCursorsAfterDrag(DropType type);

}  // namespace tessivane::SpectrumPaneDropRules
