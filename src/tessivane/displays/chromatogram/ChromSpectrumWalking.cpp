// ChromSpectrum_Display - spectra from the trace: the Option-Command line that opens the spectrum
// of a time range in the linked spectrum pane, and the double click that goes back to the former
// time range.
#include <QtCore/QPointer>

#include "platform/core/Log.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/RangeLineGesture.h"
#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"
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
  DrawContainer* front = viewOfFrontSelection();
  DrawContainer* curve = viewOfSpectrum();
  if (trace == nullptr || run == nullptr || front == nullptr || curve == nullptr) return;
  if (trace->isFragmentChromatogram().value_or(false)) {
    logInfo(displaysLogCategory, "Fragment spectra are not yet shown from a fragment chromatogram.");
    return;
  }
  const QRectF inFront = front->widgetRectFromView(frontViewRange);
  const QRectF inCurve = inFront.translated(curve->mapFromGlobal(front->mapToGlobal(QPointF(0.0, 0.0))));
  const Rect curveRect = curve->viewRectFromWidget(inCurve);
  const QRectF data = curve->viewToDataTransformation().mapRect(QRectF(curveRect.x, curveRect.y, curveRect.width, curveRect.height));
  const double startTime = data.x();
  const double endTime = startTime + data.width();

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
