/*
 * Turns a drag over or onto a chromatogram pane into a hover answer or into links and
 * quantifications. Both paths pick a single type from what the drag offers, each searching its own
 * order. Hovering only collects facts about the source pane and the shown run, whereas the drop
 * switches on the type and sends requests through PaneRequests. Search results and protein groups
 * take a detour through a retention time question whose callback may run after the drop has
 * returned, so it works on guarded handles instead of plain pointers.
 */
#include "tessivane/displays/chromatogram/ChromSpectrumDrops.h"

#include <typeinfo>

#include <QtCore/QPointer>

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/rules/ChromatogramPaneDropRules.h"
#include "tessivane/displays/framework/ChromatogramDropFlows.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/spectrum/DragSourceRuns.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/DragInfo.h"

namespace tessivane {

namespace {
namespace TraceDrops = ChromatogramPaneDropRules;

// The order decides which type wins when a drag offers several; an empty result means that none of
// them is offered.
std::optional<TraceDrops::DropType> firstTracePaneType(const DragInfo& info, std::span<const TraceDrops::DropType> order) {
  return firstOfferedType(info, order, TraceDrops::typeName);
}
}  // namespace

ChromSpectrumDrops::ChromSpectrumDrops(ChromSpectrum_Display& pane, Spectrum_DisplayManager& manager)
    : pane_(pane), manager_(manager) {}

// Searches the same order as draggingEntered, so both agree on whether a known type is present;
// draggingEntered may still refuse because of the facts.
bool ChromSpectrumDrops::offersDrop(const DragInfo& info) { return firstTracePaneType(info, TraceDrops::hoverOrder()).has_value(); }

std::uint32_t ChromSpectrumDrops::draggingEntered(const DragInfo& info) {
  const std::optional<TraceDrops::DropType> type = firstTracePaneType(info, TraceDrops::hoverOrder());
  DisplayPane* source = sourcePaneOf(info);
  const DisplayPane_DisplayManager* sourceManager = sourceManagerOf(info);
  Chromatogram* run = pane_.chromatogram();
  const SpectrumSingle* sourceSpectrum = spectrumOfDraggedPane(sourceManager);
  // The typeid comparison asks for exactly this pane's class, so a derived pane does not count as
  // another chromatogram pane. The tests for a null run matter: without them a source without a
  // run and a pane without a run would compare equal and pass as the same run.
  const TraceDrops::HoverFacts facts{
      .sourceIsAnotherChromatogramPane = source != nullptr && source != &pane_ && typeid(*source) == typeid(pane_),
      .sourceSpectrumInThisRun = run != nullptr && runOfDraggedPane(sourceManager) == run,
      .sourceFragmentSpectrumParallel = sourceSpectrum != nullptr && sourceSpectrum->parallelFragmentation(),
      .sourceMapOfThisRun = run != nullptr && runOfDraggedMap(sourceManager) == run,
      .hasChromatogram = run != nullptr,
      .hasFragmentSpectra = run != nullptr && !run->fragmentSpectrum().empty(),
      .hasParallelFragmentation = ChromatogramDropFlows::hasParallelFragmentation(run),
  };
  // The type is read only after both tests have passed; a drag without a known type or without a
  // source pane gets the refusal.
  return ChromatogramDropFlows::answerHover(
      pane_, type && source != nullptr ? TraceDrops::hover(*type, facts) : ChromatogramDropRules::refuse());
}

// The popover closes even if the drop is then refused. The result says whether the drop was taken,
// which for some types does not depend on the link having been made.
bool ChromSpectrumDrops::performDragOperation(const DragInfo& info) {
  pane_.closePopover();
  // The drop has its own order, separate from the hover order, so a change to one has to be
  // checked against the other.
  const std::optional<TraceDrops::DropType> type = firstTracePaneType(info, TraceDrops::dropOrder());
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = sourceManagerOf(info);
  if (!type || sourceManager == nullptr) return false;
  Chromatogram* run = pane_.chromatogram();
  Spectrum_DisplayManager& own = manager_;
  const PaneRequests& requests = own.environment().requests();
  const auto registerTraceLink = [&requests](DisplayPane_DisplayManager& from, DisplayPane_DisplayManager& to, LinkKind kind) {
    return requests.linkPanes({.source = &from, .target = &to, .kind = kind});
  };
  const std::uint32_t mask = info.sourceOperationMask;
  const bool option = ChromatogramDropRules::isOptionDrag(mask);
  // May be null. A dynamic_cast of null yields null, so the cases below that cast it test presence
  // and class in one step.
  ManagedObject* dragged = ChromatogramDropFlows::shownStoredObject(*sourceManager);

  switch (*type) {
    case TraceDrops::DropType::chromatogramLinkage: {
      if (source == &pane_) return false;
      const LinkKind kind = TraceDrops::chromatogramLinkKind(mask);
      // The source's visible range is taken over only once the link is registered. A source
      // showing times 10 to 15 makes this pane draw 10 to 15; with the XYAxis kind the intensity
      // range follows too.
      if (registerTraceLink(*sourceManager, own, kind)) {
        const Rect range = sourceManager->displayedDataBounds();
        if (kind == LinkKind::XYAxis)
          own.drawSpectrumFromXToXFromYToYConsideringLabels(range.x, range.maxX(), range.y, range.maxY(), false);
        else
          own.drawSpectrumFromXToXConsideringLabels(range.x, range.maxX(), false);
      }
      // The answer comes from the modifier mask alone, not from the result of the link.
      return TraceDrops::chromatogramDropAnswer(mask);
    }
    case TraceDrops::DropType::spectrumLinkage:
      // The drop is taken whether or not a delegate lets the link in.
      registerTraceLink(*sourceManager, own, LinkKind::ChromSpec);
      return true;
    case TraceDrops::DropType::fragmentLinkage:
      registerTraceLink(*sourceManager, own, LinkKind::ChromFragSpec);
      return true;
    case TraceDrops::DropType::precursorLinkage:
      // Only a pane that lists a run's precursors (or nothing yet) is turned to this run.
      if (run == nullptr || (dragged != nullptr && dynamic_cast<Chromatogram*>(dragged) == nullptr)) return false;
      // This changes the source pane, not the pane dropped on: it is given this pane's run as its
      // object.
      sourceManager->setRepresentedObject(RepresentedObject{.storedObject = run});
      return true;
    case TraceDrops::DropType::databaseSearchLinkage:
    case TraceDrops::DropType::databaseSearchPeptideLinkage:
    case TraceDrops::DropType::proteinGroupLinkage: return linkForQuantification(*sourceManager, option);
    case TraceDrops::DropType::ionGroupLinkage:
    case TraceDrops::DropType::normIonGroup: {
      auto* ions = dynamic_cast<IonGroup*>(dragged);
      // Tells the deletion rule whether the ions already belong to the shown run; a missing run
      // never counts as theirs.
      const bool ofThisRun = ions != nullptr && run != nullptr && ions->chromatogram() == run;
      const Expected<bool> quantified =
          requests.quantifyIons({.source = sourceManager,
                                 .run = run,
                                 .deletingCurrentQuantities = TraceDrops::ionGroupDeletes(mask, ofThisRun)});
      // The value may be read only when there is one, so an error and a plain no both end as a
      // drop not taken.
      return quantified && *quantified;
    }
    case TraceDrops::DropType::mapLinkage:
      return run != nullptr && runOfDraggedMap(sourceManager) == run && registerTraceLink(*sourceManager, own, LinkKind::SpectrumMap);
    case TraceDrops::DropType::molecularReferencesLinkage:
      return ChromatogramDropFlows::dropReferences(requests, run, dragged, option, pane_);
    case TraceDrops::DropType::markerFragmentGroup: {
      auto* fragments = dynamic_cast<MarkerFragmentGroup*>(dragged);
      // Both tests have to precede the call below, which dereferences the run and the group.
      if (!ChromatogramDropFlows::hasParallelFragmentation(run) || fragments == nullptr) return false;
      ChromatogramDropFlows::askPrecursorCount(pane_, *run, *fragments, pane_.dataCollection());
      return true;
    }
    case TraceDrops::DropType::chromatographicMatchSpectrum:
      // The parallel fragmentation test comes first, so no link is registered for a run that lacks
      // it.
      return ChromatogramDropFlows::hasParallelFragmentation(run) && registerTraceLink(*sourceManager, own, LinkKind::ParallelFragSpecChromatogram);
    case TraceDrops::DropType::molecularMarkerGroupLinkage:
      return run != nullptr &&
             requests.characterizeMarkers({.source = sourceManager, .runs = {run}, .deletingCurrentSpectra = option});
    // These types are read from the mime data, not from the object shown in the source pane; the
    // type only selects the kind of protein.
    case TraceDrops::DropType::proteinIDObjects:
    case TraceDrops::DropType::proteinObjects:
      return ChromatogramDropFlows::dropNormProtein(requests, run, ChromatogramDropFlows::normProteinKindOf(*type),
                                                    info.mimeData, option, &pane_);
    case TraceDrops::DropType::precursorListGroup: {
      auto* lists = dynamic_cast<PrecursorListGroup*>(dragged);
      if (!ChromatogramDropFlows::hasParallelFragmentation(run) || lists == nullptr) return false;
      return requests.linkObjects({.relation = LinkObjectsRequest::Relation::runOfPrecursorLists, .object = lists, .linked = run});
    }
  }
  // Each case above returns, so this is reached only by a value outside the listed ones.
  return false;
}

// The retention time question first; the raw file names of a search result are compared after it.
bool ChromSpectrumDrops::linkForQuantification(DisplayPane_DisplayManager& sourceManager, bool option) {
  Chromatogram* run = pane_.chromatogram();
  ManagedObject* dragged = ChromatogramDropFlows::shownStoredObject(sourceManager);
  // An empty optional ends the drop, while a null run inside it goes on to currentLinkOf, so the
  // two must be kept apart.
  const std::optional<Chromatogram*> linkedRun = ChromatogramDropFlows::runLinkedTo(dragged);
  if (!linkedRun) return false;
  // Settled at the time of the drop and copied into the callback, so the question's answer does
  // not change it.
  const bool deleting = ChromatogramDropRules::deletingCurrentQuantities(
      ChromatogramDropFlows::currentLinkOf(*linkedRun, run), run != nullptr, option);
  // Shared with the callback, which may outlive this call and could not write to a local variable
  // then. It stays false until a link succeeds.
  auto answer = std::make_shared<bool>(false);
  const bool asked = ChromatogramDropFlows::askRetentionTimes(
      pane_.window(), [answer, pane = QPointer<ChromSpectrum_Display>(&pane_), source = QPointer<DisplayPane_DisplayManager>(&sourceManager),
                 target = ManagedObjectHandle(run), object = ManagedObjectHandle(dragged), deleting](bool keepStatic) {
        auto* chromatogram = static_cast<Chromatogram*>(target.get());
        // An empty target means the pane had no run at the drop, and the request goes ahead
        // without one. A filled handle that yields null means the run has gone since, and nothing
        // is linked.
        if (pane == nullptr || source == nullptr || object.get() == nullptr || (!target.isEmpty() && chromatogram == nullptr))
          return;
        // Protein groups skip this check. A mismatch ends the callback before any request, leaving
        // the answer false.
        if (auto* result = dynamic_cast<DatabaseSearchResult*>(object.get())) {
          const std::optional<std::string> chromatogramRawFile = chromatogram != nullptr ? chromatogram->rawFileName() : std::nullopt;
          if (!ChromatogramDropRules::rawFileNamesMatch(result->rawFileName(), chromatogramRawFile)) {
            ChromatogramDropFlows::showRawFileNameMismatch(
                pane->window(), result->databaseSearchResultName(),
                chromatogram != nullptr ? chromatogram->chromatogramName().value_or("") : std::string());
            return;
          }
        }
        const Expected<bool> linked = pane->paneEnvironment().requests().quantifyPeptides(
            {.source = source, .run = target, .deletingCurrentQuantities = deleting, .keepRetentionTimesStatic = keepStatic});
        if (!linked) return ChromatogramDropFlows::reportLinkFailure(linked.error());
        *answer = *linked;
      });
  return asked && *answer;
}

}  // namespace tessivane
