// SpectrumDisplayLayers - the layers of a spectrum pane and the conversions between their
// coordinates. The manager's layers and three of the pane's own lie on the pane as sibling
// transparent widgets, from the bottom: the selection layer, the curve (the manager's graph view,
// master of the data-to-view transform), the x axis, the y axis, the info layer (labels and link
// markers), the title line and the front layer over the whole pane. The layers let presses through
// to the pane. Pane coordinates have y up; a widget's have y down. Main thread only.
#pragma once

#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRect>

#include "foundations/Interval.h"
#include "tessivane/drawing/rules/Rects.h"

class QWidget;

namespace tessivane {

class DrawContainer;
class Spectrum_DisplayManager;

class SpectrumDisplayLayers {
public:
  // Stacks the layers on pane; both outlive this object.
  SpectrumDisplayLayers(QWidget& pane, Spectrum_DisplayManager& manager);

  DrawContainer* viewOfSpectrum() const;
  DrawContainer* viewOfXAxis() const;
  DrawContainer* viewOfYAxis() const;
  DrawContainer* viewOfSpectrumInfo() const;
  DrawContainer* viewOfSpectrumSelection() const;
  DrawContainer* viewOfFrontSelection() const;
  DrawContainer* viewOfInfoText() const;

  // A point of the pane's widget in the pane's coordinates, and a rectangle of the pane's
  // coordinates in its widget's (rounded, and unrounded).
  Point panePointOf(QPointF widgetPosition) const;
  QRect widgetRectOf(const Rect& paneRect) const;
  Rect widgetRegion(const Rect& paneRegion) const;
  // The whole pane in its own coordinates.
  Rect wholePane() const;
  // A point of the pane's widget in container's view coordinates.
  Point viewPointIn(const DrawContainer& container, QPointF widgetPosition) const;
  // A rectangle of one layer's view coordinates in another's.
  Rect convertRect(const Rect& rect, const DrawContainer& from, const DrawContainer& to) const;
  // The m/z range (start, width) of a rectangle of the front layer's view coordinates.
  Interval dataRangeOfFrontViewRect(const Rect& frontViewRect) const;
  // The layers that slide with the wheel and scale with a pinch: the curve, the info layer, the top
  // overlay on the pane and the selections while they show.
  std::vector<DrawContainer*> scrolledLayers() const;

private:
  QWidget& pane_;
  Spectrum_DisplayManager& manager_;
  QPointer<DrawContainer> selectionView_;
  QPointer<DrawContainer> infoTextView_;
  QPointer<DrawContainer> frontView_;
};

}  // namespace tessivane
