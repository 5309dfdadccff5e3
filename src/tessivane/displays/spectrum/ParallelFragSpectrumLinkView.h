// ParallelFragSpectrumLinkView - what ties a parallel fragment comparison pane to a chromatogram
// pane: a view laid exactly over the embedded spectrum pane's curve that lets every press through to
// that pane, and watches them. A left press without modifier keys that is held for holdSeconds
// (no release and no further press in that time) overlays, in the chromatogram pane, the trace of
// the shown peak nearest the press over the selected time range, scaled so that it holds as much
// intensity there as the chromatogram. The overlay is the chromatogram pane's movable overlay; the
// trace is stored as a display-only trace of the run, and each press replaces the one before (its
// trace deleted with it). Removing the view takes the overlay away. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"

namespace tessivane {

class ParallelFragSpectrum_Display;
class ParallelFragSpectrum_DisplayManager;

class ParallelFragSpectrumLinkView : public QWidget {
public:
  static constexpr double holdSeconds = 0.2;

  // Lies over pane's embedded spectrum pane, watching its presses.
  ParallelFragSpectrumLinkView(ParallelFragSpectrum_Display& pane, Spectrum_Display& chromSpectrumDisplay);
  ~ParallelFragSpectrumLinkView() override;

  Spectrum_Display* chromSpectrumDisplay() const { return chromSpectrumDisplay_; }
  ParallelFragSpectrum_Display* parallelFragSpectrumDisplay() const;

  // Overlays the trace of the shown peak nearest point (the view's widget coordinates). Nothing while
  // no peak is shown, or for a peak whose trace has no point in the time range.
  void overlayLinkedSpectrumWithChromatographicPeak(QPointF point);
  // Takes the overlay out of the chromatogram pane, lets both panes go and leaves the pane.
  void removeFromSuperviewWithoutNeedingDisplay();
  // Lays the view over the embedded pane's curve again.
  void followCurve();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void pressed(QPointF innerPanePosition);
  void holdEnded(std::uint64_t press, QPointF innerPanePosition);
  void discardOverlayTrace();

  QPointer<Spectrum_Display> chromSpectrumDisplay_;
  QPointer<ParallelFragSpectrum_Display> parallelFragSpectrumDisplay_;
  std::uint64_t pressGeneration_ = 0;
  bool held_ = false;
  // The trace laid over last, deleted when it is replaced or the view goes.
  std::optional<ManagedObjectID> overlayTrace_;
};

}  // namespace tessivane
