// MarkerChromatogramPanes - the chromatogram panes the marker and precursor list panes show their
// ion chromatograms in: the pane linked by a kind (made in the second column of the first row when
// missing, showing a placeholder trace of the run, and given that placeholder when it shows another
// run), the m/z window an ion is extracted over, the window of the trace a pane shows, and a zoom
// that waits for the pane's turn of the main queue. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "foundations/Interval.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane {

class ChromSpectrum_Display;
class Chromatogram;
class ChromatogramSpectrum;
class DisplayPane_DisplayManager;
class SpectrumModel;

namespace MarkerChromatogramPanes {

using Placeholder = ChromatogramSpectrum* (*)(Chromatogram&);

struct Linked {
  ChromSpectrum_Display* pane = nullptr;
  bool made = false;
};
// The chromatogram pane of owner's first link of kind; nullptr (logged) when none can be had.
Linked chromatogramPaneLinked(DisplayPane_DisplayManager& owner, LinkKind kind, Chromatogram& chromatogram,
                              Placeholder placeholder);

// The peak extension the model gives at mz, else mz ± 0.05.
Interval windowOfModel(const std::shared_ptr<const SpectrumModel>& model, double mz);
// The m/z window the pane's trace was extracted over: start and width, 0 and 0 without a trace.
Interval shownWindow(const ChromSpectrum_Display* pane);
// Zooms the pane (when it is still there) to [from, to] on a later turn of the main queue of its
// manager's environment.
void zoomLater(ChromSpectrum_Display* pane, double from, double to);

}  // namespace MarkerChromatogramPanes
}  // namespace tessivane
