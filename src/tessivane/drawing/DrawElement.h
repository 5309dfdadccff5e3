// DrawElement - a draw primitive with a transform of its own: shifted by a fraction of its own size,
// rotated about its centre, and drawing a path graphic through its complete transform, so that a
// path in data coordinates lands in the view. Curves, peak outlines, selection bands and markers are
// elements with paths in data units; axis and peak labels are elements with text that may be
// shifted (centred under a tick) or rotated (a vertical axis title).
//
// The complete transform is rebuilt at every bounds calculation from the draw view's data-to-view
// transform; one set from outside lasts until then. The transformed path is kept with it, so that
// painting a long curve maps no point. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QLineF>
#include <QtCore/QPointF>
#include <QtGui/QPainterPath>

#include "tessivane/drawing/DrawPrimitive.h"

namespace tessivane {

class DrawElement : public DrawPrimitive {
public:
  static constexpr std::string_view typeName = "DrawElement";

  DrawElement() = default;

  double rotationAngle() const { return rotationAngle_; }
  // Degrees, counter-clockwise in the view's y-up coordinates, about the centre of the shifted bounds.
  void setRotationAngle(double angle);
  QPointF relativeShift() const { return relativeShift_; }
  // In units of the element's own width and height: (-0.5, 0) moves it left by half its width.
  void setRelativeShift(QPointF shift);
  const QTransform& completeTransform() const { return completeTransform_; }
  void setCompleteTransform(const QTransform& transform);
  // Makes the graphic the path of a symbol of lines repeated at points: for each point in turn,
  // each line moved by the point, as a move to its start and a line to its end. The lines' ends
  // must lie apart, so that the path keeps every element. The path is made only when asked for;
  // it is drawn from the symbol and the points, without being made, read or mapped, where the
  // pixels are the same. A later graphic forgets the symbol.
  void setRepeatedSymbolGraphic(std::vector<QLineF> lines, std::vector<QPointF> at);

  void calculateBounds() override;
  std::shared_ptr<Drawable> copyDrawable() const override { return copy(); }
  std::shared_ptr<DrawElement> copy() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

protected:
  std::shared_ptr<DrawPrimitive> makeEmpty() const override { return std::make_shared<DrawElement>(); }
  void copyInto(DrawPrimitive& copy) const override;
  void drawGraphic(QPainter& painter, const Rect& bounds) override;
  void graphicChanged() override { repeatedSymbol_.reset(); }
  BezierPath pendingPath() const override;
  QRectF pendingPathBounds() const override;

private:
  struct RepeatedSymbol {
    std::vector<QLineF> lines;
    std::vector<QPointF> at;
  };
  // The transformed path, made now if the bounds calculation left it for later.
  const QPainterPath& transformedPath();

  double rotationAngle_ = 0.0;
  QPointF relativeShift_;
  QTransform completeTransform_;
  // The path graphic mapped by the complete transform, made at the bounds calculation, or, for a
  // repeated symbol, only when it is drawn another way.
  QPainterPath transformedPath_;
  std::optional<QTransform> transformedPathPending_;
  std::shared_ptr<const RepeatedSymbol> repeatedSymbol_;
};

}  // namespace tessivane
