// SpectrumDisplayLayout - where a spectrum pane's layers lie. They are placed by
// rules/SpectrumPaneLayout for the pane's size: the y axis down the left edge, the x axis along the
// bottom, the title line at the top and the curve between them; a curve narrower or lower than 5
// points keeps its range. The regions of the curve and the axes, in pane coordinates (y up), are
// those the last layout left.
//
// A resize places the layers at once and hides the info layer and the overlays on the pane; once
// resizing has rested for resizeRestSeconds the labels and the x axis are drawn once. Entering a
// window, the pane gives its view entity the manager's data collection dataCollectionDelaySeconds
// later. Main thread only.
#pragma once

#include <cstdint>

#include "tessivane/displays/spectrum/rules/SpectrumPaneLayout.h"
#include "tessivane/drawing/rules/Rects.h"

class QResizeEvent;

namespace tessivane {

class DelayedTaskScheduler;
class DisplayPane;
class SpectrumDisplayLabels;
class SpectrumDisplayLayers;
class SpectrumDisplayOverlays;
class Spectrum_DisplayManager;

class SpectrumDisplayLayout {
public:
  // How long resizing must rest before the labels are drawn again.
  static constexpr double resizeRestSeconds = 0.2;
  // How long after entering a window the view entity is given its data collection.
  static constexpr double dataCollectionDelaySeconds = 0.5;

  // Every argument outlives this object; scheduler is where the delayed work runs.
  SpectrumDisplayLayout(DisplayPane& pane, Spectrum_DisplayManager& manager, SpectrumDisplayLayers& layers,
                        SpectrumDisplayOverlays& overlays, SpectrumDisplayLabels& labels, DelayedTaskScheduler& scheduler);

  // Places the layers for the pane's size, fits the curve to the displayed range (not while it is
  // collapsed) and brings the axes, the overlays, the labels and the info layer along.
  void layoutSpectrumPane();
  // The pane was resized: a resize of a shown pane begins or goes on resizing; the layers follow.
  void paneResized(const QResizeEvent& event);
  bool isResizing() const { return resizing_; }
  // The pane entered a window: its view entity takes the manager's collection a little later.
  void scheduleDataCollection();
  // The curve, both axes and a movable overlay zoomed to bounds (m/z and intensity).
  void scaleSpectrumViewsToDataBounds(const Rect& bounds);

  const Rect& spectrumDisplayRegion() const { return spectrumRegion_; }
  const Rect& xAxisDisplayRegion() const { return xAxisRegion_; }
  const Rect& yAxisDisplayRegion() const { return yAxisRegion_; }

private:
  void placeLayers(const SpectrumPaneLayout::Frames& frames);
  void fitCurve(const SpectrumPaneLayout::Frames& frames);
  void followCurve(const SpectrumPaneLayout::Frames& frames);
  void beginLiveResize();
  void scheduleResizeRestCheck();
  void endLiveResize();

  DisplayPane& pane_;
  Spectrum_DisplayManager& manager_;
  SpectrumDisplayLayers& layers_;
  SpectrumDisplayOverlays& overlays_;
  SpectrumDisplayLabels& labels_;
  DelayedTaskScheduler& scheduler_;
  Rect spectrumRegion_;
  Rect xAxisRegion_;
  Rect yAxisRegion_;
  bool resizing_ = false;
  std::uint64_t resizeGeneration_ = 0;
};

}  // namespace tessivane
