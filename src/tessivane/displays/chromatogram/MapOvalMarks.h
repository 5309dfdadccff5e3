// MapOvalMarks - ovals of one size and colour at many points of a map, as one draw element.
//
// Its graphic is the path of all its ovals, so that its bounds, copies and archives are those of
// the ovals drawn one by one. It paints them by stamping: each oval is drawn once into a small image
// for each eighth-of-a-pixel position it takes on the device, and that image is copied to every point,
// which is the same picture (source-over composition holds either way) for a fraction of the time
// that thousands of antialiased paths take. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QtGui/QImage>

#include "tessivane/displays/chromatogram/rules/MapMarkerGeometry.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane {

class DrawContainer;

class MapOvalMarks final : public DrawElement {
public:
  MapOvalMarks() = default;
  // Filled ovals of size around the centres (data coordinates), outlined with the thinnest line.
  MapOvalMarks(std::vector<Point> centres, DataExtent size, const Color& colour, DrawContainer* layer);

  const std::vector<Point>& centres() const { return centres_; }

protected:
  std::shared_ptr<DrawPrimitive> makeEmpty() const override { return std::make_shared<MapOvalMarks>(); }
  void copyInto(DrawPrimitive& copy) const override;
  void drawGraphic(QPainter& painter, const Rect& bounds) override;

private:
  // The oval drawn at phase (x, y), in eighths of a pixel, within its image, whose pixel (0, 0)
  // is a pixel above and left of the oval's device rectangle rounded down.
  const QImage& stamp(QPainter& painter, QSizeF deviceSize, double pixelRatio, int phaseX, int phaseY);

  std::vector<Point> centres_;
  DataExtent size_{};
  // Stamps for the device size and colours they were made with, by phase.
  std::map<std::pair<int, int>, QImage> stamps_;
  QSizeF stampSize_;
  QRgb stampFill_ = 0;
  QRgb stampStroke_ = 0;
  double stampRatio_ = 0.0;
};

}  // namespace tessivane
