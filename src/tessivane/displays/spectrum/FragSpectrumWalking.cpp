/*
 * Resolves the pane's first ChromFragSpec link into a fragment end and a chromatogram end, then
 * hands a hold-to-step gesture two callbacks that share one walk state. The steps move that state
 * along the precursor's fragment spectra and ask the chromatogram end for a marker; the release
 * displays the spectrum reached and has the markers redrawn. Panes and link are held weakly,
 * because they may go while the key is held.
 */
#include "tessivane/displays/spectrum/FragSpectrumWalking.h"

#include <QtCore/QPointer>
#include <memory>

#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

FragSpectrumWalking::FragSpectrumWalking(FragSpectrum_Display& pane, Spectrum_DisplayManager& manager, GestureTracker& tracker)
    : pane_(pane), manager_(manager), tracker_(tracker) {}

void FragSpectrumWalking::walkFragmentSpectra(bool forward, const GestureEvent& press) {
  if (!pane_.showsParallelFragmentation()) return;
  const std::shared_ptr<Link> link = firstLinkOfKind(manager_.viewLinks(), LinkKind::ChromFragSpec);
  if (link == nullptr) return;
  // Either pane can be the source of the link, so the two ends are told apart by the pane's kind
  // and not by the link's direction.
  const bool sourceIsFragmentPane = isFragmentSpectrumPane(link->sourceOfLink());
  auto* fragmentEnd = dynamic_cast<Spectrum_DisplayManager*>(sourceIsFragmentPane ? link->sourceOfLinkManager() : link->targetOfLinkManager());
  auto* chromatogramEnd = dynamic_cast<Spectrum_DisplayManager*>(sourceIsFragmentPane ? link->targetOfLinkManager() : link->sourceOfLinkManager());
  if (fragmentEnd == nullptr || chromatogramEnd == nullptr) return;
  const auto* trace = dynamic_cast<const ChromatogramSpectrum*>(chromatogramEnd->spectrum());
  PrecursorSelection* precursor = trace != nullptr ? trace->precursorSelection() : nullptr;
  auto* shown = dynamic_cast<FragmentSpectrum*>(fragmentEnd->spectrum());
  if (precursor == nullptr || shown == nullptr) return;

  struct Walk {
    QPointer<Spectrum_DisplayManager> fragmentEnd;
    QPointer<Spectrum_DisplayManager> chromatogramEnd;
    std::weak_ptr<Link> link;
    PrecursorSelection* precursor = nullptr;
    bool forward = true;
    FragmentSpectrum* shown = nullptr;
    FragmentSpectrum* current = nullptr;
    FragmentSpectrum* neighbour(const FragmentSpectrum* spectrum) const {
      return forward ? precursor->nextFragmentSpectrumTo(spectrum) : precursor->formerFragmentSpectrumTo(spectrum);
    }
  };
  auto walk = std::make_shared<Walk>(Walk{fragmentEnd, chromatogramEnd, link, precursor, forward, shown, nullptr});
  // The shown spectrum may be a sum that is not among the precursor's own spectra, so the walk
  // finds its starting place by time; a missing start time counts as 0.0.
  walk->current = precursor->fragmentSpectrumAtTimePoint(shown->startX2().value_or(0.0));
  // Where there is no neighbour in the walk's direction, the walk stays on the spectrum found by
  // time.
  if (walk->current != nullptr)
    if (FragmentSpectrum* next = walk->neighbour(walk->current)) walk->current = next;

  const auto step = [walk](int stride) {
    walk->current = FragmentRules::walkedFragmentSpectrum(walk->current, stride, walk->precursor->firstFragmentSpectrum(),
                                                  [&walk](FragmentSpectrum* spectrum) { return walk->neighbour(spectrum); });
    const std::shared_ptr<Link> walkedLink = walk->link.lock();
    if (walk->current != nullptr && walkedLink != nullptr && walk->chromatogramEnd != nullptr)
      static_cast<LinkedMarkerDrawer&>(*walk->chromatogramEnd).drawLinkMarkerForSpectrum(*walk->current, *walkedLink);
  };
  const auto released = [walk] {
    if (walk->current == nullptr || walk->current == walk->shown || walk->fragmentEnd == nullptr) return;
    if (auto* pane = dynamic_cast<Spectrum_Display*>(walk->fragmentEnd->viewIfLoaded()))
      pane->displaySpectrum(walk->current);
    else
      walk->fragmentEnd->displaySpectrum(walk->current);
    // Must follow the display, because redrawLinkMarkers draws each marker for the spectrum its
    // pane shows at that moment.
    if (walk->chromatogramEnd != nullptr) walk->chromatogramEnd->redrawLinkMarkers();
  };
  // walkFragmentSpectra returns at once; the walk state lives on through the shared pointers in
  // the gesture's callbacks.
  tracker_.begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

}  // namespace tessivane
