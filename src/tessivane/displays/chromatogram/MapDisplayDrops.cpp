/*
 * Answers a drag over the map pane and carries out its drop. draggingEntered gathers facts about
 * the source and the map's run and leaves the verdict to the drop rules. performDragOperation
 * looks everything up again and branches on the type, because a drop can come without a hover and
 * nothing is remembered between the calls. Branches that link the panes end in linkOnce, after the
 * request or redraw they depend on. Types that need a question first go through
 * quantifyAfterQuestion, which links from inside the answer.
 */
#include "tessivane/displays/chromatogram/MapDisplayDrops.h"

#include <algorithm>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapDropRules.h"
#include "tessivane/displays/framework/ChromatogramDropFlows.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/spectrum/DragSourceRuns.h"
#include "tessivane/ui/DragInfo.h"

namespace tessivane {

namespace {
namespace MapDrops = MapDropRules;

std::optional<MapDrops::DropType> firstMapType(const DragInfo& info, std::span<const MapDrops::DropType> order) {
  return firstOfferedType(info, order, MapDrops::typeName);
}

// Either end of a link may be the other pane, so a link that was made starting from there is found
// too.
bool hasLinkWith(DisplayPane_DisplayManager& own, LinkKind kind, const DisplayPane_DisplayManager& other) {
  for (const std::shared_ptr<Link>& link : own.viewLinksNamed(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))))
    if (link != nullptr && (link->sourceOfLinkManager() == &other || link->targetOfLinkManager() == &other)) return true;
  return false;
}

// With a link of this kind already there, no second one is requested, and the caller decides
// through answerWhenLinked whether the repeated drop counts as taken.
bool linkOnce(DisplayPane_DisplayManager& own, DisplayPane_DisplayManager& other, LinkKind kind, bool answerWhenLinked) {
  if (hasLinkWith(own, kind, other)) return answerWhenLinked;
  return own.environment().requests().linkPanes({.source = &own, .target = &other, .kind = kind});
}
}  // namespace

MapDisplayDrops::MapDisplayDrops(Map_Display& pane, Map_DisplayManager& manager) : pane_(pane), manager_(manager) {}

bool MapDisplayDrops::offersDrop(const DragInfo& info) { return firstMapType(info, MapDrops::dropOrder()).has_value(); }

std::uint32_t MapDisplayDrops::draggingEntered(const DragInfo& info) {
  // The hover has its own order of types, separate from the one the drop uses, so a new type has
  // to be considered in both.
  const std::optional<MapDrops::DropType> type = firstMapType(info, MapDrops::hoverOrder());
  DisplayPane* source = sourcePaneOf(info);
  const DisplayPane_DisplayManager* sourceManager = sourceManagerOf(info);
  Chromatogram* run = manager_.chromatogram();
  const MapDrops::HoverFacts facts{
      .sourceShowsMapsRun = run != nullptr && runOfDraggedPane(sourceManager) == run,
      .sourceIsThisPane = source == &pane_,
      .mapHasFragmentSpectra = run != nullptr && !run->fragmentSpectrum().empty(),
      .mapHasParallelFragmentation = ChromatogramDropFlows::hasParallelFragmentation(run),
  };
  // Everything the map takes comes from inside the application.
  return ChromatogramDropFlows::answerHover(
      pane_, type && source != nullptr ? MapDrops::hover(*type, facts) : ChromatogramDropRules::refuse());
}

bool MapDisplayDrops::performDragOperation(const DragInfo& info) {
  // Done ahead of the early returns, so that a refused drop does not leave the hover's popover
  // open.
  pane_.closePopover();
  const std::optional<MapDrops::DropType> type = firstMapType(info, MapDrops::dropOrder());
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = sourceManagerOf(info);
  if (!type || sourceManager == nullptr) return false;
  Chromatogram* run = manager_.chromatogram();
  const bool option = ChromatogramDropRules::isOptionDrag(info.sourceOperationMask);
  ManagedObject* dragged = ChromatogramDropFlows::shownStoredObject(*sourceManager);
  const PaneRequests& requests = manager_.environment().requests();
  // The link kind is dereferenced unchecked, so this may be called only for types that have one.
  const auto linkSource = [&](MapDrops::DropType linking) {
    return linkOnce(manager_, *sourceManager, *MapDrops::linkKind(linking), MapDrops::answerWhenLinkedAlready(linking));
  };

  switch (*type) {
    case MapDrops::DropType::chromatogramLinkage:
    case MapDrops::DropType::spectrumLinkage: {
      Chromatogram* sourceRun = runOfDraggedPane(sourceManager);
      if (sourceRun == nullptr) return false;
      // A map without a run cannot match here, as sourceRun is not null, so it goes on to show the
      // source's run.
      if (sourceRun == run) return linkSource(*type);
      showRunInMap(sourceRun);
      return true;
    }
    case MapDrops::DropType::precursorLinkage:
      return run != nullptr && runOfDraggedPane(sourceManager) == run && linkSource(*type);
    case MapDrops::DropType::ionGroupLinkage:
    case MapDrops::DropType::normIonGroup: {
      auto* ions = dynamic_cast<IonGroup*>(dragged);
      // Option deletes quantities only where the ion group already belongs to the map's run. With
      // a group of another run it is ignored, and the quantification is requested without
      // deletion.
      const bool deleting = option && ions != nullptr && run != nullptr && ions->chromatogram() == run;
      const Expected<bool> quantified =
          requests.quantifyIons({.source = sourceManager, .run = run, .deletingCurrentQuantities = deleting});
      // Two things can stop the link: the request failed, or it succeeded with the answer false.
      return quantified && *quantified && linkSource(*type);
    }
    case MapDrops::DropType::molecularMarkerGroupLinkage:
      // The order of the conditions matters: no request without a run, and no link unless the
      // characterisation was accepted.
      return run != nullptr &&
             requests.characterizeMarkers({.source = sourceManager, .runs = {run}, .deletingCurrentSpectra = option}) &&
             linkSource(*type);
    case MapDrops::DropType::molecularReferencesLinkage:
      return ChromatogramDropFlows::dropReferences(requests, run, dragged, option, pane_);
    case MapDrops::DropType::mapLinkage: {
      // A map dropped onto itself would only redraw its own range and link to itself.
      if (source == &pane_) return false;
      const Rect range = sourceManager->displayedDataBounds();
      // The source's range is drawn before the link is looked at, so dropping an already linked
      // map still brings this one to the same range.
      manager_.drawMapFromXToXFromYToY(range.x, range.maxX(), range.y, range.maxY());
      return linkSource(*type);
    }
    case MapDrops::DropType::proteinIDObjects:
    case MapDrops::DropType::proteinObjects:
      // The objects are read from the drag's own data here, not from what the source pane shows.
      return ChromatogramDropFlows::dropNormProtein(requests, run, ChromatogramDropFlows::normProteinKindOf(*type),
                                                    info.mimeData, option, &pane_);
    case MapDrops::DropType::markerFragmentGroup: {
      auto* fragments = dynamic_cast<MarkerFragmentGroup*>(dragged);
      // A source that shows nothing stored, or something of another class, leaves fragments null
      // and is refused here.
      if (!ChromatogramDropFlows::hasParallelFragmentation(run) || fragments == nullptr) return false;
      ChromatogramDropFlows::askPrecursorCount(pane_, *run, *fragments, pane_.dataCollection());
      return true;
    }
    case MapDrops::DropType::precursorListGroup: {
      auto* lists = dynamic_cast<PrecursorListGroup*>(dragged);
      if (!ChromatogramDropFlows::hasParallelFragmentation(run) || lists == nullptr) return false;
      return requests.linkObjects({.relation = LinkObjectsRequest::Relation::runOfPrecursorLists, .object = lists, .linked = run});
    }
    default:
      // These types share one path and differ in whether the raw file names are compared.
      if (MapDrops::isQuantifiedAfterQuestion(*type)) return quantifyAfterQuestion(*source, MapDrops::checksRawFileNames(*type), option);
      return false;
  }
}

// The raw file names first; then the retention time question.
bool MapDisplayDrops::quantifyAfterQuestion(DisplayPane& source, bool checkRawFileNames, bool option) {
  DisplayPane_DisplayManager* sourceManager = source.displayManager();
  Chromatogram* run = manager_.chromatogram();
  ManagedObject* dragged = ChromatogramDropFlows::shownStoredObject(*sourceManager);
  const std::optional<Chromatogram*> linkedRun = ChromatogramDropFlows::runLinkedTo(dragged);
  // Only a missing answer refuses the drop. A null run inside the answer passes and is weighed by
  // currentLinkOf below.
  if (!linkedRun) return false;
  // Only a search result is compared by its raw file name; other dragged objects go straight on to
  // the question.
  if (auto* result = dynamic_cast<DatabaseSearchResult*>(dragged); result != nullptr && checkRawFileNames) {
    const std::optional<std::string> runRawFile = run != nullptr ? run->rawFileName() : std::nullopt;
    if (!ChromatogramDropRules::rawFileNamesMatch(result->rawFileName(), runRawFile)) {
      ChromatogramDropFlows::showRawFileNameMismatch(pane_.window(), result->databaseSearchResultName(),
                                                     run != nullptr ? run->chromatogramName().value_or("") : std::string());
      return false;
    }
  }
  // Settled now, from the state of the Option key at the drop, and carried into the answer to the
  // question.
  const bool deleting = ChromatogramDropRules::deletingCurrentQuantities(
      ChromatogramDropFlows::currentLinkOf(*linkedRun, run), run != nullptr, option);
  // Shared with the block, which may outlive this call. If it has not run by the time the question
  // call returns, the drop is answered with false.
  auto answer = std::make_shared<bool>(false);
  const bool asked = ChromatogramDropFlows::askRetentionTimes(
      pane_.window(), [this, answer, pane = QPointer<Map_Display>(&pane_), sourcePane = QPointer<DisplayPane>(&source),
                 target = ManagedObjectHandle(run), deleting](bool keepStatic) {
        auto* chromatogram = static_cast<Chromatogram*>(target.get());
        // Pane, source and run may all vanish while the question is open. The pane is tested
        // before manager_ is touched, because this object belongs to it. An empty handle stands
        // for a map that had no run and goes on, while a handle whose run is gone stops here.
        if (pane == nullptr || sourcePane == nullptr || sourcePane->displayManager() == nullptr ||
            (!target.isEmpty() && chromatogram == nullptr))
          return;
        DisplayPane_DisplayManager& linked = *sourcePane->displayManager();
        const Expected<bool> started = manager_.environment().requests().quantifyPeptides(
            {.source = &linked, .run = target, .deletingCurrentQuantities = deleting, .keepRetentionTimesStatic = keepStatic});
        // The failure is reported and answer stays false, so no link is made for a quantification
        // that did not start.
        if (!started) return ChromatogramDropFlows::reportLinkFailure(started.error());
        *answer = *started && linkOnce(manager_, linked, LinkKind::DatabaseSearchMap, true);
      });
  return asked && *answer;
}

void MapDisplayDrops::showRunInMap(Chromatogram* run) {
  ChromatogramMap* map = manager_.chromatogramMap();
  // The stored relationship comes first: if it cannot be made, the map keeps its run, its history
  // and its range.
  if (map == nullptr || run == nullptr ||
      !manager_.environment().requests().linkObjects(
          {.relation = LinkObjectsRequest::Relation::runOfMap, .object = map, .linked = run}))
    return;
  manager_.setMapDataStack({});
  // The former run's range means nothing for this one; a zero range would leave the map's layers
  // without a usable transform until the new map arrives, so the whole run stands in for it.
  manager_.setDisplayedDataBounds(manager_.wholeRunBounds());
  // Drawn only after the history is emptied and the bounds are set, so that the map does not start
  // from the former run's range.
  manager_.drawMap();
  pane_.displayTitleOfContent();
  pane_.resizeSubviewsWithOldSize(pane_.boundsSize());
}

void MapDisplayDrops::concludeDragOperation(const DragInfo& info) {
  // A drag may carry several types, so each type in the drop order is tried, not just the one the
  // drop acted on. One match is enough to reset the cursors.
  const auto resetsCursors = [&info](MapDrops::DropType type) {
    return MapDrops::resetsCursorsAfterDrag(type) && offersType(info, MapDrops::typeName(type));
  };
  if (std::ranges::any_of(MapDrops::dropOrder(), resetsCursors)) unsetCursorsAfterDrag(info, pane_);
}

}  // namespace tessivane
