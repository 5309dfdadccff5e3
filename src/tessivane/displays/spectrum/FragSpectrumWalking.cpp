// FragSpectrum_Display - input: the routing of presses in the curve, the Option-Command line that
// extracts a fragment ion chromatogram, and the arrows that walk the fragment spectra of the linked
// fragment chromatogram's precursor.
#include <QtCore/QPointer>
#include <memory>

#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/HoldToStepGesture.h"
#include "tessivane/displays/framework/SecondClickWaitGesture.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

void FragSpectrum_Display::actionMouseDownInSpectrumRegion(const GestureEvent& press) {
  const SpectrumInputDispatch::Keys keys{.command = press.modifiers.command,
                                         .option = press.modifiers.option,
                                         .control = press.modifiers.control,
                                         .shift = press.modifiers.shift};
  switch (FragmentRules::mouseAction(press.clickCount, keys)) {
    case FragmentRules::MouseAction::optionCommandShift: actionMouseDownInSpectrumRegion_AltCmdShift(press); return;
    case FragmentRules::MouseAction::optionCommand:
      trackIn(actionMouseDownInSpectrumRegion_AltCmd(press), press, spectrumDisplayRegion());
      return;
    // The zoom and the measuring draw into the front layer, over the whole pane.
    case FragmentRules::MouseAction::option: trackIn(actionMouseDownInSpectrumRegion_Alt(press), press, wholePane()); return;
    case FragmentRules::MouseAction::command: trackIn(actionMouseDownInSpectrumRegion_Cmd(press), press, wholePane()); return;
    case FragmentRules::MouseAction::doubleClick: actionMouseDownInSpectrumRegion_DoubleClick(press); return;
    case FragmentRules::MouseAction::singleClickAfterWait:
      trackIn(std::make_unique<SecondClickWaitGesture>(FragmentRules::secondClickWaitSeconds,
                                                       [self = QPointer<FragSpectrum_Display>(this), press]() -> std::unique_ptr<Gesture> {
                                                         return self != nullptr ? self->actionMouseDownInSpectrumRegion_(press) : nullptr;
                                                       }),
              press, spectrumDisplayRegion());
      return;
  }
}

std::unique_ptr<Gesture> FragSpectrum_Display::actionMouseDownInSpectrumRegion_AltCmd(const GestureEvent& /*press*/) {
  const FragmentSpectrum* shown = shownFragmentSpectrum();
  if (shown == nullptr || shown->chromatogram() == nullptr) return nullptr;
  if (!shown->parallelFragmentation()) {
    displayPrecursorChromatogram();
    return nullptr;
  }
  if (viewOfFrontSelection() == nullptr) return nullptr;
  return std::make_unique<RangeLineGesture>(*this, *viewOfFrontSelection(), RangeLineGesture::Lines::sidewaysOnly,
                                            [pane = QPointer<FragSpectrum_Display>(this)](const Rect& range, bool) {
                                              if (pane == nullptr) return;
                                              const Interval mz = pane->dataRangeOfFrontViewRect(range);
                                              pane->displayFragmentChromatogramOfMzRange(mz.location, mz.end());
                                            });
}

void FragSpectrum_Display::actionMouseDownInSpectrumRegion_AltCmdShift(const GestureEvent& /*press*/) { displayCorrespondingSpectrum(); }

void FragSpectrum_Display::actionForRightArrowFunctionKey(const GestureEvent& press) { walkFragmentSpectra(true, press); }
void FragSpectrum_Display::actionForLeftArrowFunctionKey(const GestureEvent& press) { walkFragmentSpectra(false, press); }

// The walk through the fragment spectra of the linked fragment chromatogram's precursor: one step
// at the press; held, only the chromatogram's time marker walks, with growing strides; at the
// release the pane shows the fragment spectrum reached. A step past the last spectrum reaches
// nothing, and the next one starts again at the precursor's first fragment spectrum; a walk that
// reaches nothing at its release leaves the pane's spectrum as it is.
void FragSpectrum_Display::walkFragmentSpectra(bool forward, const GestureEvent& press) {
  if (!showsParallelFragmentation()) return;
  const std::shared_ptr<Link> link = firstLinkOfKind(spectrumDisplayManager().viewLinks(), LinkKind::ChromFragSpec);
  if (link == nullptr) return;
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
  walk->current = precursor->fragmentSpectrumAtTimePoint(shown->startX2().value_or(0.0));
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
    if (walk->chromatogramEnd != nullptr) walk->chromatogramEnd->redrawLinkMarkers();
  };
  gestureTracker().begin(std::make_unique<HoldToStepGesture>(step, released), press);
}

}  // namespace tessivane
