// DrawPrimitive - the smallest retained drawing: one graphic with where it stands, how it is painted
// and an optional tool tip. A container sets itself as the primitive's draw view, asks it for its
// bounds and tells it to draw.
//
// Placement: eight position fields, x, y, width and height once in data coordinates (mapped by the
// draw view's data-to-view transform) and once in view coordinates; the largest finite double means
// "unset" and a set view field wins over the data field of the same coordinate. Bounds are cached
// in view coordinates until a setter that can move the primitive marks them stale; setters compare
// with the stored value first. Colours are kept as Colors (named colours follow the appearance) and
// resolved when drawn. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QTransform>

#include "platform/core/Error.h"
#include "tessivane/drawing/Drawable.h"
#include "tessivane/drawing/Graphic.h"
#include "tessivane/drawing/TextImageCache.h"
#include "tessivane/drawing/rules/PositionField.h"

namespace tessivane {

class KeyedUnarchiver;
class TextRunLayout;

class DrawPrimitive : public Drawable {
public:
  static constexpr std::string_view typeName = "DrawPrimitive";

  DrawPrimitive();
  ~DrawPrimitive() override;

  const Graphic& graphic() const {
    if (pathPending_) makePendingPath();
    return graphic_;
  }
  GraphicClass classOfGraphic() const { return classOfGraphic_; }
  // Stores the graphic and its kind; the same graphic again changes nothing.
  void setGraphic(Graphic graphic);
  // The bounds of a path graphic, as QPainterPath::boundingRect gives them; none for another
  // graphic or an empty path.
  std::optional<QRectF> pathGraphicBounds() const;

  double viewX() const { return viewX_; }
  double viewY() const { return viewY_; }
  double viewWidth() const { return viewWidth_; }
  double viewHeight() const { return viewHeight_; }
  double dataX() const { return dataX_; }
  double dataY() const { return dataY_; }
  double dataWidth() const { return dataWidth_; }
  double dataHeight() const { return dataHeight_; }
  // Positive infinity is stored as 0 in the view fields (not in the data fields).
  void setViewX(double value);
  void setViewY(double value);
  void setViewWidth(double value);
  void setViewHeight(double value);
  void setDataX(double value);
  void setDataY(double value);
  void setDataWidth(double value);
  void setDataHeight(double value);

  const std::optional<Color>& color() const { return color_; }
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  const std::optional<Color>& strokeColor() const { return strokeColor_; }
  const std::optional<Color>& fillColor() const { return fillColor_; }
  const TextAttributes& textAttributes() const { return textAttributes_; }
  const std::optional<DrawShadow>& shadow() const { return shadow_; }
  double lineWidth() const { return lineWidth_; }
  bool fillBezierPath() const { return fillBezierPath_; }
  CompositingOperation compOperation() const { return compOperation_; }
  double compositionFraction() const { return compositionFraction_; }
  DrawContainer* drawView() const;

  void setColor(std::optional<Color> color) override;
  void setBackgroundColor(std::optional<Color> color) override;
  void setStrokeColor(std::optional<Color> color) override;
  void setFillColor(std::optional<Color> color) override;
  void setTextAttributes(const TextAttributes& attributes) override;
  void setShadow(std::optional<DrawShadow> shadow) override;
  void setLineWidth(double width) override;
  void setFillBezierPath(bool fill) override;
  void setCompOperation(CompositingOperation operation) override;
  void setCompositionFraction(double fraction) override;
  // Always marks the bounds stale.
  void setDrawView(DrawContainer* view) override;

  std::optional<QString> toolTip() const override { return toolTip_; }
  QString toolTipForView(const DrawContainer* view) const override;
  // Tells the draw view that it has tool tips when the text is present.
  void setToolTip(std::optional<QString> toolTip);

  // Bounds with a zero width or height raised to 1 (and written back).
  Rect bounds() override;
  void setBounds(const Rect& bounds) { bounds_ = bounds; }
  void calculateBounds() override;
  bool requiresBoundsCalculation() const override { return requiresBoundsCalculation_; }
  void setRequiresBoundsCalculation(bool stale) override { requiresBoundsCalculation_ = stale; }

  void draw(QPainter& painter) override;
  std::shared_ptr<Drawable> copyDrawable() const override { return copy(); }
  // A copy with the same position, colours, attributes, graphic and draw view; no shadow, no tool tip.
  std::shared_ptr<DrawPrimitive> copy() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

protected:
  // The draw view's data-to-view transform; the identity without a draw view.
  QTransform dataToViewTransform() const;
  // The primitive's bounds rule; stores nothing.
  Rect primitiveBounds() const;
  // A fresh object of the receiver's own kind, for copies.
  virtual std::shared_ptr<DrawPrimitive> makeEmpty() const { return std::make_shared<DrawPrimitive>(); }
  virtual void copyInto(DrawPrimitive& copy) const;
  // Paints the graphic (background, colours and shadow are done by draw()).
  virtual void drawGraphic(QPainter& painter, const Rect& bounds);
  // Called once setGraphic has stored another graphic.
  virtual void graphicChanged() {}
  // Makes the graphic a path of two elements at least that is made only when it is asked for:
  // pendingPath() makes it, and pendingPathBounds() gives its bounds until then.
  void setPendingPathGraphic();
  bool pathIsPending() const { return pathPending_; }
  virtual BezierPath pendingPath() const { return {}; }
  virtual QRectF pendingPathBounds() const { return {}; }
  // Reads the primitive's keys into this object.
  Expected<void> decodePrimitiveKeys(KeyedUnarchiver& unarchiver);
  void encodePrimitiveKeys(KeyedArchiver& archiver) const;
  void invalidateShadow() { shadowImage_ = QImage(); }
  // The layout of a string or attributed text graphic, made once until the text or its attributes
  // change; nullptr for other graphics.
  const TextRunLayout* textLayout() const;

  // Strings and attributed text drawn into rect, rotated by angle degrees about its centre.
  void drawText(QPainter& painter, const Rect& rect, double angle) const;
  void drawImageGraphic(QPainter& painter, const QImage& image, const Rect& rect) const;
  // The pen and brush of the primitive's colours.
  void applyColors(QPainter& painter) const;

private:
  void setPositionField(double& field, double value);
  void drawShadow(QPainter& painter, const Rect& bounds);
  void makePendingPath() const;

  // Made when first asked for while pathPending_.
  mutable Graphic graphic_;
  mutable bool pathPending_ = false;
  double viewX_ = unsetPosition;
  double viewY_ = unsetPosition;
  double viewWidth_ = unsetPosition;
  double viewHeight_ = unsetPosition;
  double dataX_ = unsetPosition;
  double dataY_ = unsetPosition;
  double dataWidth_ = unsetPosition;
  double dataHeight_ = unsetPosition;
  std::optional<Color> color_;
  std::optional<Color> backgroundColor_;
  std::optional<Color> strokeColor_;
  std::optional<Color> fillColor_;
  TextAttributes textAttributes_;
  std::optional<DrawShadow> shadow_;
  double lineWidth_ = 1.0;
  bool fillBezierPath_ = false;
  CompositingOperation compOperation_ = CompositingOperation::sourceOver;
  double compositionFraction_ = 1.0;
  std::optional<QString> toolTip_;
  GraphicClass classOfGraphic_ = GraphicClass::none;
  bool requiresBoundsCalculation_ = false;
  Rect bounds_;
  QPointer<DrawContainer> drawView_;
  mutable std::shared_ptr<const TextRunLayout> textLayout_;  // shared with drawings of the same text
  mutable TextImageCache textImage_;                          // this drawing's image of its text
  // The blurred shadow and the bounds it was made for.
  QImage shadowImage_;
  Rect shadowBounds_;
};

}  // namespace tessivane
