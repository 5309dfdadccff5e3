/*
 * Finds or makes the pane an ion chromatogram is shown in, and works out or applies the ranges
 * that go with it. chromatogramPaneLinked returns the pane together with whether it was made by
 * this call. windowOfModel and shownWindow give ranges as start and width, while zoomLater takes
 * two end points and does its work on a later turn of the queue. No state is kept here between
 * calls.
 */
#include "tessivane/displays/markers/MarkerChromatogramPanes.h"

#include <string>

#include <QtCore/QPointer>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/markers/rules/FragmentOverlayRules.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane::MarkerChromatogramPanes {

Linked chromatogramPaneLinked(DisplayPane_DisplayManager& owner, LinkKind kind, Chromatogram& chromatogram,
                              Placeholder placeholder) {
  const LinkedPaneLocator::Located located = LinkedPaneLocator::locate(
      owner, kind, paneIsExactly<ChromSpectrum_Display>,
      [&chromatogram, placeholder](const PaneEnvironment& environment) {
        return makeManager<Spectrum_DisplayManager>(
            environment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), placeholder(chromatogram));
      },
      LinkedPaneLocator::Placement::secondColumnOfFirstRow);
  auto* pane = dynamic_cast<ChromSpectrum_Display*>(located.pane);
  if (pane == nullptr) {
    if (located.pane != nullptr) logWarning(displaysLogCategory, "The pane linked for ion chromatograms shows no chromatogram.");
    return {};
  }
  if (!located.made) {
    // A pane that was there already may show another run, told by address. One that shows no
    // chromatogram at all is left as it is.
    const Chromatogram* shown = pane->chromatogram();
    if (shown != nullptr && shown != &chromatogram)
      if (SpectrumView* view = pane->spectrumDisplayManager().spectrumView()) view->setSpectrum(placeholder(chromatogram));
  }
  if (located.made) pane->resizeSubviewsWithOldSize(pane->boundsSize());
  return {pane, located.made};
}

Interval windowOfModel(const std::shared_ptr<const SpectrumModel>& model, double mz) {
  // Without a model the rule gets no extension, just as when the model finds none at mz.
  return FragmentOverlayRules::mzWindow(model != nullptr ? model->peakExtensionWithCentroidAtX(mz) : std::nullopt, mz);
}

Interval shownWindow(const ChromSpectrum_Display* pane) {
  const ChromatogramSpectrum* trace = pane != nullptr ? pane->shownTrace() : nullptr;
  if (trace == nullptr) return Interval{};
  const double start = trace->startX2().value_or(0.0);
  // The second number is a width, not an end: a trace from 500.2 to 500.3 gives 500.2 and 0.1.
  return Interval{start, trace->endX2().value_or(0.0) - start};
}

void zoomLater(ChromSpectrum_Display* pane, double from, double to) {
  if (pane == nullptr) return;
  // The pane may be destroyed before the posted block runs. The QPointer is null by then, where a
  // plain pointer would dangle.
  QPointer<ChromSpectrum_Display> held(pane);
  pane->spectrumDisplayManager().environment().mainThreadQueue().post([held, from, to] {
    if (held != nullptr) held->spectrumDisplayManager().drawSpectrumFromXToX(from, to);
  });
}

}  // namespace tessivane::MarkerChromatogramPanes
