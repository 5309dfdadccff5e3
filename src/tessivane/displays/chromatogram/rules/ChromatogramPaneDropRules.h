// ChromatogramPaneDropRules - what dragging onto a chromatogram pane does: the deciding type (the
// first of the pane's list the drag offers; a drop tries the precursors before the search results),
// whether a hovering drag is accepted and what the info popover says, and the links and answers of
// the drops that link. Qt-free.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane::ChromatogramPaneDropRules {

enum class DropType {
  chromatogramLinkage,
  spectrumLinkage,
  fragmentLinkage,
  databaseSearchLinkage,
  databaseSearchPeptideLinkage,
  precursorLinkage,
  ionGroupLinkage,
  normIonGroup,
  mapLinkage,
  molecularReferencesLinkage,
  proteinGroupLinkage,
  markerFragmentGroup,
  chromatographicMatchSpectrum,
  molecularMarkerGroupLinkage,
  proteinIDObjects,
  proteinObjects,
  precursorListGroup,
};

std::string_view typeName(DropType type);
// The seventeen types in the order a hovering drag tries them (the order they are registered in),
// and in the order a drop does.
std::span<const DropType> hoverOrder();
std::span<const DropType> dropOrder();

struct HoverFacts {
  bool sourceIsAnotherChromatogramPane = false;  // exactly this pane's class, not this pane
  bool sourceSpectrumInThisRun = false;          // the source's shown spectrum belongs to the pane's run
  bool sourceFragmentSpectrumParallel = false;   // the source's fragment spectrum reports parallel fragmentation
  bool sourceMapOfThisRun = false;               // the source's map is of the pane's run
  bool hasChromatogram = false;
  bool hasFragmentSpectra = false;
  bool hasParallelFragmentation = false;
};
ChromatogramDropRules::Hover hover(DropType type, const HoverFacts& facts);

// A chromatogram pane dropped on: both axes with Option, else the x axis.
LinkKind chromatogramLinkKind(std::uint32_t sourceOperationMask);
// Its answer: yes with Option; otherwise only when the mask holds the link operation.
bool chromatogramDropAnswer(std::uint32_t sourceOperationMask);
// An ion group deletes the current quantities when the drag holds copy and its run is the pane's.
bool ionGroupDeletes(std::uint32_t sourceOperationMask, bool ionGroupOfThisRun);

}  // namespace tessivane::ChromatogramPaneDropRules
