// ChromSpectrum_Display - spectra from the trace: the Option-Command line that opens the spectrum
// of a time range in the linked spectrum pane, and the double click that goes back to the former
// time range.
#include <QtCore/QPointer>

#include "platform/core/Log.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/RangeLineGesture.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

std::unique_ptr<Gesture> ChromSpectrum_Display::actionMouseDownInSpectrumRegion_AltCmd(const GestureEvent& /*press*/) {
  if (chromatogram() == nullptr || viewOfFrontSelection() == nullptr) return nullptr;
  return std::make_unique<RangeLineGesture>(*this, *viewOfFrontSelection(), RangeLineGesture::Lines::sidewaysOnly,
                                            [pane = QPointer<ChromSpectrum_Display>(this)](const Rect& range, bool) {
                                              if (pane) pane->showSpectrumOfFrontViewRect(range);
                                            });
}

void ChromSpectrum_Display::showSpectrumOfFrontViewRect(const Rect& frontViewRange) {
  ChromatogramSpectrum* trace = shownTrace();
  Chromatogram* run = chromatogram();
  if (trace == nullptr || run == nullptr || viewOfFrontSelection() == nullptr || viewOfSpectrum() == nullptr) return;
  const Interval times = dataRangeOfFrontViewRect(frontViewRange);
  const double startTime = times.location;
  const double endTime = times.end();
  if (trace->isFragmentChromatogram().value_or(false)) {
    showFragmentSpectrumOfTimeRange(*trace, startTime, endTime);
    return;
  }

  Spectrum* placeholder = nullSpectrum(*run);
  Spectrum_Display* target = nullptr;
  if (const std::shared_ptr<Link> link = firstLinkOfKind(spectrumDisplayManager().viewLinks(), LinkKind::ChromSpec)) {
    target = linkedPaneOfClass<Spectrum_Display>(*link);
    if (target == nullptr) {
      logWarning(displaysLogCategory, "The chromatogram's spectrum link leads to no spectrum pane; nothing was shown.");
      return;
    }
    target->displaySpectrum(placeholder);
  } else {
    target = dynamic_cast<Spectrum_Display*>(insertLinkedPaneBelow(*this, placeholder, LinkKind::ChromSpec));
  }
  if (target == nullptr) return;
  target->displaySpectrumFromTimeToTime(startTime, endTime,
                                        spectrumFocusForTraceWindow(trace->startX2().value_or(0.0), trace->endX2().value_or(0.0)));
}

void ChromSpectrum_Display::showFragmentSpectrumOfTimeRange(const ChromatogramSpectrum& trace, double startTime,
                                                            double endTime) {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return;
  PrecursorSelection* precursor = trace.precursorSelection();
  std::vector<PrecursorSelection*> precursors;
  if (precursor != nullptr) precursors.push_back(precursor);
  FragmentSpectrum* placeholder = nullFragmentSpectrumForPrecursors(*run, precursors);
  FragSpectrum_Display* target = nullptr;
  if (const std::shared_ptr<Link> link = firstLinkOfKind(spectrumDisplayManager().viewLinks(), LinkKind::ChromFragSpec)) {
    target = linkedPaneOfClass<FragSpectrum_Display>(*link);
    if (target == nullptr) {
      logWarning(displaysLogCategory, "The chromatogram's fragment spectrum link leads to no fragment spectrum pane; nothing was shown.");
      return;
    }
    target->displaySpectrum(placeholder);
  } else {
    target = dynamic_cast<FragSpectrum_Display*>(insertLinkedPaneBelow(*this, placeholder, LinkKind::ChromFragSpec));
  }
  if (target == nullptr) return;
  target->displaySpectrumFromTimeToTimeForPrecursor(
      startTime, endTime, precursor, spectrumFocusForTraceWindow(trace.startX2().value_or(0.0), trace.endX2().value_or(0.0)));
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

}  // namespace tessivane
