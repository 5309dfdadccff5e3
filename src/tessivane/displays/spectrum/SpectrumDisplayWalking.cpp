/*
 * Answers the arrow keys of a spectrum pane, either by shifting the shown x range or by walking
 * through the run's spectra. A walk needs a link to a chromatogram or map pane: walkSpectra finds
 * which end of it holds the spectrum, places the start and hands two closures to a
 * HoldToStepGesture. The step closure moves the position and the marker at the other end, and the
 * release closure shows the spectrum reached. Both share one Walk object, which lives as long as
 * the gesture keeps them.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayWalking.h"

#include <QtCore/QPointer>
#include <memory>
#include <typeinfo>

#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"

namespace tessivane {

namespace Dispatch = SpectrumInputDispatch;

SpectrumDisplayWalking::SpectrumDisplayWalking(Spectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

void SpectrumDisplayWalking::moveShownRange(double fraction, bool toTheRight) {
  const SpectrumSingle* shown = manager_.spectrum();
  const Rect bounds = manager_.displayedDataBounds();
  // Without a spectrum or shown bounds there is no width to take a fraction of, so nothing is
  // drawn.
  if (shown == nullptr || isZeroRect(bounds)) return;
  // The spectrum's own start and end limit the move. Where one is unset, the edge of the shown
  // range stands in for it.
  const Dispatch::XRange range = Dispatch::movedXRange(bounds, fraction, toTheRight, shown->startX().value_or(bounds.x),
                                                       shown->endX().value_or(bounds.maxX()));
  manager_.drawSpectrumFromXToXConsideringLabels(range.from, range.to, true);
}

void SpectrumDisplayWalking::walkSpectra(bool forward, const GestureEvent& press) {
  const ViewLinks& links = manager_.viewLinks();
  std::shared_ptr<Link> link = firstLinkOfKind(links, LinkKind::ChromSpec);
  const bool chromatogramLink = link != nullptr;
  if (!chromatogramLink) link = firstLinkOfKind(links, LinkKind::SpectrumMap);
  if (link == nullptr) return;
  const DisplayPane* source = link->sourceOfLink();
  // Compares the exact type, so a class derived from Spectrum_Display does not count as the
  // spectrum end. When the source does not match, the target is taken to be that end, and the cast
  // below rejects it if its manager is of another kind.
  const bool sourceIsSpectrumPane = source != nullptr && typeid(*source) == typeid(Spectrum_Display);
  auto* spectrumEnd = dynamic_cast<Spectrum_DisplayManager*>(sourceIsSpectrumPane ? link->sourceOfLinkManager() : link->targetOfLinkManager());
  DisplayPane_DisplayManager* otherEnd = sourceIsSpectrumPane ? link->targetOfLinkManager() : link->sourceOfLinkManager();
  if (spectrumEnd == nullptr) return;

  // The panes and the link may go while the key is held, so they are held by QPointer and weak_ptr
  // and tested at each use. A missing other end merely makes drawer() return nullptr.
  struct Walk {
    QPointer<Spectrum_DisplayManager> spectrumEnd;
    QPointer<DisplayPane_DisplayManager> otherEnd;
    std::weak_ptr<Link> link;
    bool chromatogramLink = false;
    bool forward = true;
    SpectrumSingle* shown = nullptr;
    Spectrum* current = nullptr;
    Spectrum* neighbour(Spectrum* spectrum) const { return forward ? spectrum->nextSpectrum() : spectrum->formerSpectrum(); }
    LinkedMarkerDrawer* drawer() const { return dynamic_cast<LinkedMarkerDrawer*>(otherEnd.data()); }
  };
  auto walk = std::make_shared<Walk>(Walk{spectrumEnd, otherEnd, link, chromatogramLink, forward, spectrumEnd->spectrum(), nullptr});
  const auto* shownSpectrum = dynamic_cast<const Spectrum*>(walk->shown);
  Chromatogram* run = walk->shown != nullptr ? walk->shown->chromatogram() : nullptr;
  // The walk starts at the run's own spectrum for the shown start time and not at the shown
  // object, which may be a sum. An unset start time counts as 0.0.
  if (run != nullptr && shownSpectrum != nullptr) walk->current = spectrumAtTimePoint(*run, shownSpectrum->startX2().value_or(0.0));
  // The first step is taken here, so a release without any call of step still moves on by one. At
  // the end of the run there is no neighbour and the position stays.
  if (walk->current != nullptr && walk->neighbour(walk->current) != nullptr) walk->current = walk->neighbour(walk->current);

  const auto step = [walk](int stride) {
    // Running past the end leaves current null for the rest of the walk. Two spectra before the
    // last, a stride of 3 reaches the last one after two moves and null after the third, and the
    // release then shows nothing.
    for (int i = 0; i < stride && walk->current != nullptr; ++i) walk->current = walk->neighbour(walk->current);
    const std::shared_ptr<Link> walkedLink = walk->link.lock();
    if (walk->current != nullptr && walkedLink != nullptr)
      if (LinkedMarkerDrawer* drawer = walk->drawer()) drawer->drawLinkMarkerForSpectrum(*walk->current, *walkedLink);
  };
  const auto released = [walk] {
    if (walk->current == nullptr || walk->current == walk->shown || walk->spectrumEnd == nullptr) return;
    // A loaded spectrum pane shows the spectrum itself; otherwise its manager is asked directly,
    // and no view is loaded for it.
    if (auto* pane = dynamic_cast<Spectrum_Display*>(walk->spectrumEnd->viewIfLoaded()))
      pane->displaySpectrum(walk->current);
    else
      walk->spectrumEnd->displaySpectrum(walk->current);
    LinkedMarkerDrawer* drawer = walk->drawer();
    const std::shared_ptr<Link> walkedLink = walk->link.lock();
    if (drawer == nullptr || walkedLink == nullptr) return;
    // Over a chromatogram link the drawer redraws its link markers as a whole; over a map link
    // just the marker of the spectrum reached is drawn.
    if (walk->chromatogramLink)
      drawer->redrawLinkMarkers();
    else
      drawer->drawLinkMarkerForSpectrum(*walk->current, *walkedLink);
  };
  pane_.gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

}  // namespace tessivane
