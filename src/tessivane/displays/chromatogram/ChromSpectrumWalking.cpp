/*
 * Leads from a chromatogram trace to the spectra behind it, and back through earlier time ranges.
 * A sideways drag on the front layer gives a rectangle that is turned into times, and a linked
 * spectrum pane, made when there is none, is asked to show that time span. Holding a walk gesture
 * on a fragment trace steps through the precursor's fragment spectra: the link marker moves
 * meanwhile, and the fragment pane changes on release. Both gestures finish after the call that
 * made them has returned, so their callbacks hold panes and links weakly and check them again.
 */
#include "tessivane/displays/chromatogram/ChromSpectrumWalking.h"

#include <fmt/format.h>

#include <QtCore/QPointer>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/spectrum/FragSpectrumSums.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace {

// The pane of exactly class Pane linked to pane by the first link of kind, first shown placeholder;
// without such a link a new one below pane, linked to it both ways, that shows placeholder. nullptr
// (logged) when the link leads to a pane of another class or no pane could be made.
template <class Pane>
Pane* linkedOrNewPaneBelow(Spectrum_Display& pane, LinkKind kind, SpectrumSingle* placeholder) {
  const std::shared_ptr<Link> link = firstLinkOfKind(pane.spectrumDisplayManager().viewLinks(), kind);
  // The new pane gets the placeholder on insertion, so only the branch for an existing link has to
  // call displaySpectrum itself.
  if (link == nullptr) return dynamic_cast<Pane*>(insertLinkedPaneBelow(pane, placeholder, kind));
  Pane* linked = linkedPaneOfClass<Pane>(*link);
  if (linked == nullptr) {
    logWarning(displaysLogCategory, fmt::format("The chromatogram's {} link leads to a pane of another kind; nothing was shown.",
                                                LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
    return nullptr;
  }
  // The placeholder replaces whatever the linked pane showed before the caller asks that pane for
  // a time range.
  linked->displaySpectrum(placeholder);
  return linked;
}

}  // namespace

ChromSpectrumWalking::ChromSpectrumWalking(ChromSpectrum_Display& pane) : pane_(pane) {}

std::unique_ptr<Gesture> ChromSpectrumWalking::spectrumRangeGesture(LinkedSpectrum which) {
  DrawContainer* front = pane_.layers().viewOfFrontSelection();
  // Without a run there are no spectra to lead to, and the gesture takes the front layer by
  // reference, so it must exist here.
  if (pane_.chromatogram() == nullptr || front == nullptr) return nullptr;
  return std::make_unique<RangeLineGesture>(pane_, *front, RangeLineGesture::Lines::sidewaysOnly,
                                            [pane = QPointer<ChromSpectrum_Display>(&pane_), which](const Rect& range, bool) {
                                              // The pane may be destroyed during the drag; the
                                              // QPointer is then null and the finished range is
                                              // dropped.
                                              if (pane) pane->traceWalking().showSpectrumOfFrontViewRect(range, which);
                                            });
}

// A fragment trace leads to fragment spectra and an MS1 trace to MS1 spectra; the parallel spectrum
// is the other level's.
void ChromSpectrumWalking::showSpectrumOfFrontViewRect(const Rect& frontViewRange, LinkedSpectrum which) {
  // Everything is looked up again because this runs at the end of a drag, when trace, run or
  // layers may differ from those at its start.
  ChromatogramSpectrum* trace = pane_.shownTrace();
  Chromatogram* run = pane_.chromatogram();
  if (trace == nullptr || run == nullptr || pane_.layers().viewOfFrontSelection() == nullptr || pane_.layers().viewOfSpectrum() == nullptr)
    return;
  const Interval times = pane_.layers().dataRangeOfFrontViewRect(frontViewRange);
  // For a trace, startX2 and endX2 bound its m/z window, here the source of the focus on the new
  // spectrum; a missing bound counts as 0.
  const std::optional<Interval> focus = spectrumFocusForTraceWindow(trace->startX2().value_or(0.0), trace->endX2().value_or(0.0));
  const bool fragmentTrace = trace->isFragmentChromatogram().value_or(false);
  const bool parallel = which == LinkedSpectrum::parallel;
  // Equal flags mean MS1: an MS1 trace with its own level (false, false) or a fragment trace with
  // the parallel one (true, true). Unequal flags go on to the fragment pane below.
  if (fragmentTrace == parallel) {
    auto* target = linkedOrNewPaneBelow<Spectrum_Display>(pane_, LinkKind::ChromSpec, nullSpectrum(*run));
    if (target != nullptr) target->displaySpectrumFromTimeToTime(times.location, times.end(), focus);
    return;
  }
  PrecursorSelection* precursor = trace->precursorSelection();
  std::vector<PrecursorSelection*> precursors;
  if (precursor != nullptr) precursors.push_back(precursor);
  auto* target = linkedOrNewPaneBelow<FragSpectrum_Display>(pane_, LinkKind::ChromFragSpec,
                                                            nullFragmentSpectrumForPrecursors(*run, precursors));
  if (target == nullptr) return;
  // At this point not parallel implies a fragment trace, so the sum is limited to that trace's
  // precursor. An MS1 trace asking for its parallel spectrum gets the time span without that
  // limit.
  if (precursor != nullptr && !parallel)
    target->fragmentSums().displaySpectrumFromTimeToTimeForPrecursor(times.location, times.end(), precursor, focus);
  else
    target->displaySpectrumFromTimeToTime(times.location, times.end(), focus);
}

void ChromSpectrumWalking::restoreFormerTimeRange() {
  Spectrum_DisplayManager& manager = pane_.spectrumDisplayManager();
  const SpectrumInputDispatch::FormerView former = SpectrumInputDispatch::poppedViewHistory(manager.axisIntervalStack());
  // With no former view the stack stays as it is and the spectrum is drawn by the plain call.
  if (!former.view) {
    manager.drawSpectrum();
    return;
  }
  // Storing the shortened history makes the next call go back one view further instead of
  // returning to the same one.
  manager.setAxisIntervalStack(former.history);
  manager.drawSpectrumFromXToXConsideringLabels(former.view->x, former.view->maxX(), true);
}

// Returns false when no fragment trace is shown. For a fragment trace it returns true even if the
// link, the precursor or a shown spectrum is missing and no walk begins.
bool ChromSpectrumWalking::walkFragmentSpectra(bool forward, const GestureEvent& press) {
  ChromatogramSpectrum* trace = pane_.shownTrace();
  if (trace == nullptr || !trace->isFragmentChromatogram().value_or(false)) return false;
  const std::shared_ptr<Link> link = firstLinkOfKind(pane_.spectrumDisplayManager().viewLinks(), LinkKind::ChromFragSpec);
  PrecursorSelection* precursor = trace->precursorSelection();
  if (link == nullptr || precursor == nullptr) return true;
  // The link may have been made from either pane, so its ends are sorted by role: one shows the
  // fragment spectra, the other draws the marker.
  const bool sourceIsFragmentPane = isFragmentSpectrumPane(link->sourceOfLink());
  auto* fragmentEnd = dynamic_cast<Spectrum_DisplayManager*>(sourceIsFragmentPane ? link->sourceOfLinkManager() : link->targetOfLinkManager());
  DisplayPane_DisplayManager* markerEnd = sourceIsFragmentPane ? link->targetOfLinkManager() : link->sourceOfLinkManager();
  const auto* shown = fragmentEnd != nullptr ? dynamic_cast<const Spectrum*>(fragmentEnd->spectrum()) : nullptr;
  if (shown == nullptr) return true;

  // State shared by the step and release callbacks, which outlive this call. Managers and link are
  // held weakly and may vanish during the walk; precursor, shown and current are plain pointers
  // that keep nothing alive.
  struct Walk {
    QPointer<Spectrum_DisplayManager> fragmentEnd;
    QPointer<DisplayPane_DisplayManager> markerEnd;
    std::weak_ptr<Link> link;
    PrecursorSelection* precursor = nullptr;
    bool forward = true;
    const SpectrumSingle* shown = nullptr;
    FragmentSpectrum* current = nullptr;
    FragmentSpectrum* neighbour(const FragmentSpectrum* spectrum) const {
      return forward ? precursor->nextFragmentSpectrumTo(spectrum) : precursor->formerFragmentSpectrumTo(spectrum);
    }
    LinkedMarkerDrawer* drawer() const { return dynamic_cast<LinkedMarkerDrawer*>(markerEnd.data()); }
  };
  auto walk = std::make_shared<Walk>(Walk{fragmentEnd, markerEnd, link, precursor, forward, shown, nullptr});
  // For a spectrum, startX2 serves as a time, unlike the m/z bound it is for a trace. Looking up
  // by time finds a starting point even when the shown spectrum is not itself one of the
  // precursor's.
  walk->current = precursor->fragmentSpectrumAtTimePoint(shown->startX2().value_or(0.0));
  // The first move is made at once; at the last spectrum in the walking direction there is no
  // neighbour and current stays put.
  if (walk->current != nullptr)
    if (FragmentSpectrum* next = walk->neighbour(walk->current)) walk->current = next;

  const auto step = [walk](int stride) {
    // A null neighbour ends the walk. From the fourth of five spectra, a forward stride of 3
    // reaches the fifth, then null, and the loop stops; no marker is drawn and release shows
    // nothing.
    for (int i = 0; i < stride && walk->current != nullptr; ++i) walk->current = walk->neighbour(walk->current);
    const std::shared_ptr<Link> walkedLink = walk->link.lock();
    if (walk->current != nullptr && walkedLink != nullptr)
      if (LinkedMarkerDrawer* drawer = walk->drawer()) drawer->drawLinkMarkerForSpectrum(*walk->current, *walkedLink);
  };
  const auto released = [walk] {
    // When the walk never left the shown spectrum, the pane is not redrawn.
    if (walk->current == nullptr || walk->current == walk->shown || walk->fragmentEnd == nullptr) return;
    // A loaded view is asked through the pane itself; otherwise the manager takes the spectrum
    // directly.
    if (auto* pane = dynamic_cast<Spectrum_Display*>(walk->fragmentEnd->viewIfLoaded()))
      pane->displaySpectrum(walk->current);
    else
      walk->fragmentEnd->displaySpectrum(walk->current);
    // Comes after the new spectrum is set, so that the markers drawn during the walk give way to
    // those of the links as they now stand.
    if (LinkedMarkerDrawer* drawer = walk->drawer()) drawer->redrawLinkMarkers();
  };
  // The tracker takes ownership of the gesture, whose copied callbacks keep the shared walk state
  // alive after this method returns.
  pane_.gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
  return true;
}

}  // namespace tessivane
