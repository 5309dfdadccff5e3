/*
 * Decides what a spectrum pane does with something dragged over it or dropped on it. The first
 * type in the pane's order that the drag offers picks the route, once for the hover answer and
 * again for the drop, with nothing remembered in between. References, proteins and markers are
 * handed to request flows together with the run of the shown spectrum. The remaining types link
 * the source pane to this one, and range links also take over its displayed range.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayDrops.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/framework/ChromatogramDropFlows.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/spectrum/DragSourceRuns.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneDropRules.h"
#include "tessivane/ui/DragInfo.h"

namespace tessivane {

namespace {
namespace SpectrumDrops = SpectrumPaneDropRules;

std::optional<SpectrumDrops::DropType> firstSpectrumPaneType(const DragInfo& info) {
  return firstOfferedType(info, SpectrumDrops::order(), SpectrumDrops::typeName);
}

bool isRangeLinkage(SpectrumDrops::DropType type) {
  return type == SpectrumDrops::DropType::spectrumLinkage || type == SpectrumDrops::DropType::fragmentLinkage;
}

// The source is recognised by the linkage type its manager reports, not by its class, so a
// different kind of pane reporting this type would pass as well.
constexpr std::string_view labelFragmentIonsType = "LabelFragmentIons";

// The manager of the sequence pane the drag comes from; nullptr for a drag from elsewhere (another
// program) or from a pane that offers no fragment ion labels.
DisplayPane_DisplayManager* sequenceSourceOf(const DragInfo& info) {
  auto* pane = dynamic_cast<DisplayPane*>(info.sourcePane.data());
  DisplayPane_DisplayManager* manager = pane != nullptr ? pane->displayManager() : nullptr;
  return manager != nullptr && manager->linkageType() == labelFragmentIonsType ? manager : nullptr;
}

}  // namespace

SpectrumDisplayDrops::SpectrumDisplayDrops(Spectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

bool SpectrumDisplayDrops::offersDropType(const DragInfo& info) { return firstSpectrumPaneType(info).has_value(); }

std::uint32_t SpectrumDisplayDrops::draggingEntered(const DragInfo& info) {
  const std::optional<SpectrumDrops::DropType> type = firstSpectrumPaneType(info);
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = sourceManagerOf(info);
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  // The comparisons of runs first ask for a run here: otherwise a pane without a run and a source
  // without one could both give null and seem to match. A missing type or source pane is refused
  // whatever these facts say.
  const SpectrumDrops::HoverFacts facts{
      .sourceIsSpectrumPaneOtherThanThis =
          source != nullptr && source != &pane_ && (isExactlySpectrumPane(source) || isFragmentSpectrumPane(source)),
      .sourceSpectrumInThisRun = run != nullptr && runOfDraggedPane(sourceManager) == run,
      .sourceMapOfThisRun = run != nullptr && runOfDraggedMap(sourceManager) == run,
      .hasChromatogram = run != nullptr,
      .hasParallelFragmentation = ChromatogramDropFlows::hasParallelFragmentation(run),
  };
  // Everything the pane takes comes from inside the application.
  return ChromatogramDropFlows::answerHover(
      pane_, type && source != nullptr ? SpectrumDrops::hover(*type, facts) : ChromatogramDropRules::refuse());
}

bool SpectrumDisplayDrops::performDragOperation(const DragInfo& info) {
  pane_.closePopover();
  const std::optional<SpectrumDrops::DropType> type = firstSpectrumPaneType(info);
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = sourceManagerOf(info);
  // Past this point the type and the source manager can be dereferenced; a drag lacking either is
  // declined.
  if (!type || sourceManager == nullptr) return false;
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  const bool option = ChromatogramDropRules::isOptionDrag(info.sourceOperationMask);
  const PaneRequests& requests = manager_.environment().requests();
  switch (*type) {
    case SpectrumDrops::DropType::labelFragmentIons: return performSequenceDrop(info);
    case SpectrumDrops::DropType::molecularReferencesLinkage:
      return ChromatogramDropFlows::dropReferences(requests, run, ChromatogramDropFlows::shownStoredObject(*sourceManager), option, pane_);
    case SpectrumDrops::DropType::proteinIDObjects:
    case SpectrumDrops::DropType::proteinObjects:
      return ChromatogramDropFlows::dropNormProtein(requests, run, ChromatogramDropFlows::normProteinKindOf(*type),
                                                    info.mimeData, option, &pane_);
    case SpectrumDrops::DropType::molecularMarkerGroupLinkage:
      return run != nullptr &&
             requests.characterizeMarkers({.source = sourceManager, .runs = {run}, .deletingCurrentSpectra = option});
    default: break;
  }
  // The links of other panes.
  if (source == &pane_) return false;
  // For a map link the run is looked up through the dragged map, for other links through the
  // dragged pane. linkKind weighs the answer together with the type and the operation mask.
  const bool sourceOfThisRun = run != nullptr && (*type == SpectrumDrops::DropType::mapLinkage ? runOfDraggedMap(sourceManager) == run
                                                                                : runOfDraggedPane(sourceManager) == run);
  const std::optional<LinkKind> kind = SpectrumDrops::linkKind(*type, info.sourceOperationMask, sourceOfThisRun);
  // The link comes first and its success decides: when no kind fits or the request is declined,
  // the displayed range stays as it is.
  if (!kind || !requests.linkPanes({.source = sourceManager, .target = &manager_, .kind = *kind})) return false;
  if (!isRangeLinkage(*type)) return true;
  // The linked pane's range is taken over at once.
  const Rect range = sourceManager->displayedDataBounds();
  // An XYAxis link takes over both axes, other kinds just x. A source showing x 400 to 600 and y 0
  // to 50 sets all four limits in the first case, and 400 to 600 alone in the second.
  if (*kind == LinkKind::XYAxis)
    manager_.drawSpectrumFromXToXFromYToYConsideringLabels(range.x, range.maxX(), range.y, range.maxY(), false);
  else
    manager_.drawSpectrumFromXToXConsideringLabels(range.x, range.maxX(), false);
  return true;
}

void SpectrumDisplayDrops::concludeDragOperation(const DragInfo& info) {
  const auto resetsCursors = [&info](SpectrumDrops::DropType type) {
    return SpectrumDrops::resetsCursorsAfterDrag(type) && offersType(info, SpectrumDrops::typeName(type));
  };
  // Goes by any offered type, not just the first in order as the drop does, so a resetting type
  // further down the order still has its effect.
  if (std::ranges::any_of(SpectrumDrops::order(), resetsCursors)) unsetCursorsAfterDrag(info, pane_);
}

bool SpectrumDisplayDrops::acceptsSequenceDrag(const DragInfo& info) const {
  // One shared bit is enough: a drag that allows copy or link passes, and one that allows neither
  // is turned down.
  return sequenceSourceOf(info) != nullptr && (info.sourceOperationMask & (DragOperation::copy | DragOperation::link)) != 0;
}

bool SpectrumDisplayDrops::performSequenceDrop(const DragInfo& info) {
  // Passing this test also means that sequenceSourceOf gives a manager, not null, for the request
  // below.
  if (!acceptsSequenceDrag(info)) return false;
  return manager_.environment().requests().linkPanes(
      {.source = sequenceSourceOf(info), .target = &manager_, .kind = LinkKind::SequenceLink});
}

}  // namespace tessivane
