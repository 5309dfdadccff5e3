// LabelPlotHost - a small pane for the label tests: a 400 x 240 widget whose plot layer (400 x 200,
// 40 below the top) shows m/z 100 to 500 and intensities 0 to 4000; it counts the label changes it
// is told of.
#pragma once

#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

#include "tessivane/displays/graph/LabelHost.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {

class PlotHost final : public QWidget, public LabelHost {
public:
  PlotHost() {
    resize(400, 240);
    layer = new DrawContainer(this);
    layer->setGeometry(0, 40, 400, 200);
    layer->setIsMasterView(true);
    layer->zoomToDataBounds(Rect{100.0, 0.0, 400.0, 4000.0});
  }
  const void* labelCoordinateMaster() const override { return layer; }
  QTransform labelDataToViewTransformation() const override { return layer->dataToViewTransformation(); }
  DrawContainer* labelPlacementLayer() const override { return layer; }
  Rect labelDataRange() const override { return {100.0, 0.0, 400.0, 4000.0}; }
  LabelDataPoint labelDataPointOfText(std::string_view text) const override {
    return spectrumLabelDataPoint(text, SpectrumLabelPane::spectrum, 10.0F, 20.0F);
  }
  void labelsChanged() override { ++changes; }

  // The widget point (in this pane) of a data point.
  QPointF widgetPointOf(Point data) const {
    const QPointF view = layer->dataToViewTransformation().map(QPointF(data.x, data.y));
    return layer->widgetRectFromView(Rect{view.x(), view.y(), 0.0, 0.0}).topLeft() + QPointF(layer->pos());
  }

  DrawContainer* layer = nullptr;
  int changes = 0;
};

}  // namespace tessivane::testing
