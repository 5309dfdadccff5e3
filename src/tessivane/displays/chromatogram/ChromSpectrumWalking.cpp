// ChromSpectrum_Display - spectra from the trace: the Option-Command line that opens the spectrum
// of a time range in the linked spectrum pane (with Shift, the parallel spectrum of a run with
// parallel fragmentation), the arrows that walk the linked spectrum pane through the run, and the
// double click that goes back to the former time range.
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
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/spectrum/FragSpectrumSums.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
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
  if (link == nullptr) return dynamic_cast<Pane*>(insertLinkedPaneBelow(pane, placeholder, kind));
  Pane* linked = linkedPaneOfClass<Pane>(*link);
  if (linked == nullptr) {
    logWarning(displaysLogCategory, fmt::format("The chromatogram's {} link leads to a pane of another kind; nothing was shown.",
                                                LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
    return nullptr;
  }
  linked->displaySpectrum(placeholder);
  return linked;
}

}  // namespace

std::unique_ptr<Gesture> ChromSpectrum_Display::actionMouseDownInSpectrumRegion_AltCmd(const GestureEvent& /*press*/) {
  return spectrumRangeGesture(LinkedSpectrum::ofTheTrace);
}

// Only a run with parallel fragmentation has a spectrum of the other level at the same time.
void ChromSpectrum_Display::actionMouseDownInSpectrumRegion_AltCmdShift(const GestureEvent& press) {
  Chromatogram* run = chromatogram();
  if (run == nullptr || !run->parallelFragmentation().value_or(false)) return;
  trackIn(spectrumRangeGesture(LinkedSpectrum::parallel), press, spectrumDisplayRegion());
}

std::unique_ptr<Gesture> ChromSpectrum_Display::spectrumRangeGesture(LinkedSpectrum which) {
  if (chromatogram() == nullptr || viewOfFrontSelection() == nullptr) return nullptr;
  return std::make_unique<RangeLineGesture>(*this, *viewOfFrontSelection(), RangeLineGesture::Lines::sidewaysOnly,
                                            [pane = QPointer<ChromSpectrum_Display>(this), which](const Rect& range, bool) {
                                              if (pane) pane->showSpectrumOfFrontViewRect(range, which);
                                            });
}

// A fragment trace leads to fragment spectra and an MS1 trace to MS1 spectra; the parallel spectrum
// is the other level's.
void ChromSpectrum_Display::showSpectrumOfFrontViewRect(const Rect& frontViewRange, LinkedSpectrum which) {
  ChromatogramSpectrum* trace = shownTrace();
  Chromatogram* run = chromatogram();
  if (trace == nullptr || run == nullptr || viewOfFrontSelection() == nullptr || viewOfSpectrum() == nullptr) return;
  const Interval times = dataRangeOfFrontViewRect(frontViewRange);
  const std::optional<Interval> focus = spectrumFocusForTraceWindow(trace->startX2().value_or(0.0), trace->endX2().value_or(0.0));
  const bool fragmentTrace = trace->isFragmentChromatogram().value_or(false);
  const bool parallel = which == LinkedSpectrum::parallel;
  if (fragmentTrace == parallel) {
    auto* target = linkedOrNewPaneBelow<Spectrum_Display>(*this, LinkKind::ChromSpec, nullSpectrum(*run));
    if (target != nullptr) target->displaySpectrumFromTimeToTime(times.location, times.end(), focus);
    return;
  }
  PrecursorSelection* precursor = trace->precursorSelection();
  std::vector<PrecursorSelection*> precursors;
  if (precursor != nullptr) precursors.push_back(precursor);
  auto* target = linkedOrNewPaneBelow<FragSpectrum_Display>(*this, LinkKind::ChromFragSpec,
                                                            nullFragmentSpectrumForPrecursors(*run, precursors));
  if (target == nullptr) return;
  if (precursor != nullptr && !parallel)
    target->fragmentSums().displaySpectrumFromTimeToTimeForPrecursor(times.location, times.end(), precursor, focus);
  else
    target->displaySpectrumFromTimeToTime(times.location, times.end(), focus);
}

// Only the time range of the former view comes back; the intensity range is the manager's choice.
void ChromSpectrum_Display::actionMouseDownInSpectrumRegion_DoubleClick(const GestureEvent& /*press*/) {
  const SpectrumInputDispatch::FormerView former = SpectrumInputDispatch::poppedViewHistory(spectrumDisplayManager().axisIntervalStack());
  if (!former.view) {
    spectrumDisplayManager().drawSpectrum();
    return;
  }
  spectrumDisplayManager().setAxisIntervalStack(former.history);
  spectrumDisplayManager().drawSpectrumFromXToXConsideringLabels(former.view->x, former.view->maxX(), true);
}

// ---- The arrows

void ChromSpectrum_Display::actionForRightArrowFunctionKey(const GestureEvent& press) {
  const ChromatogramSpectrum* trace = shownTrace();
  if (trace != nullptr && trace->isFragmentChromatogram().value_or(false))
    walkFragmentSpectra(true, press);
  else
    Spectrum_Display::actionForRightArrowFunctionKey(press);
}

void ChromSpectrum_Display::actionForLeftArrowFunctionKey(const GestureEvent& press) {
  const ChromatogramSpectrum* trace = shownTrace();
  if (trace != nullptr && trace->isFragmentChromatogram().value_or(false))
    walkFragmentSpectra(false, press);
  else
    Spectrum_Display::actionForLeftArrowFunctionKey(press);
}

// The walk of the linked fragment spectrum pane through the fragment spectra of the trace's
// precursor: one spectrum at the press; held, only the time marker walks, with growing strides; at
// the release the pane shows the spectrum reached. A walk past the first or last spectrum reaches
// nothing and leaves the pane as it was.
void ChromSpectrum_Display::walkFragmentSpectra(bool forward, const GestureEvent& press) {
  const std::shared_ptr<Link> link = firstLinkOfKind(spectrumDisplayManager().viewLinks(), LinkKind::ChromFragSpec);
  ChromatogramSpectrum* trace = shownTrace();
  PrecursorSelection* precursor = trace != nullptr ? trace->precursorSelection() : nullptr;
  if (link == nullptr || precursor == nullptr) return;
  const bool sourceIsFragmentPane = isFragmentSpectrumPane(link->sourceOfLink());
  auto* fragmentEnd = dynamic_cast<Spectrum_DisplayManager*>(sourceIsFragmentPane ? link->sourceOfLinkManager() : link->targetOfLinkManager());
  DisplayPane_DisplayManager* markerEnd = sourceIsFragmentPane ? link->targetOfLinkManager() : link->sourceOfLinkManager();
  const auto* shown = fragmentEnd != nullptr ? dynamic_cast<const Spectrum*>(fragmentEnd->spectrum()) : nullptr;
  if (shown == nullptr) return;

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
  walk->current = precursor->fragmentSpectrumAtTimePoint(shown->startX2().value_or(0.0));
  if (walk->current != nullptr)
    if (FragmentSpectrum* next = walk->neighbour(walk->current)) walk->current = next;

  const auto step = [walk](int stride) {
    for (int i = 0; i < stride && walk->current != nullptr; ++i) walk->current = walk->neighbour(walk->current);
    const std::shared_ptr<Link> walkedLink = walk->link.lock();
    if (walk->current != nullptr && walkedLink != nullptr)
      if (LinkedMarkerDrawer* drawer = walk->drawer()) drawer->drawLinkMarkerForSpectrum(*walk->current, *walkedLink);
  };
  const auto released = [walk] {
    if (walk->current == nullptr || walk->current == walk->shown || walk->fragmentEnd == nullptr) return;
    if (auto* pane = dynamic_cast<Spectrum_Display*>(walk->fragmentEnd->viewIfLoaded()))
      pane->displaySpectrum(walk->current);
    else
      walk->fragmentEnd->displaySpectrum(walk->current);
    if (LinkedMarkerDrawer* drawer = walk->drawer()) drawer->redrawLinkMarkers();
  };
  gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

}  // namespace tessivane
