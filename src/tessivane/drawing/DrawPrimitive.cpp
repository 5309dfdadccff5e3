// DrawPrimitive - placement, bounds, drawing, copies and archives of the smallest drawable.
#include "tessivane/drawing/DrawPrimitive.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DensePathStroking.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/LogCategory.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/drawing/rules/BoxBlur.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// Used by both the encoder and the decoder, so that the two sides cannot drift apart in spelling.
constexpr std::string_view graphicKey = "graphic";
constexpr std::string_view classOfGraphicKey = "classOfGraphic";

QPainter::CompositionMode qtCompositionMode(CompositingOperation operation) {
  switch (operation) {
    case CompositingOperation::clear: return QPainter::CompositionMode_Clear;
    case CompositingOperation::copy: return QPainter::CompositionMode_Source;
    case CompositingOperation::sourceIn: return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::sourceOut: return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::sourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::destinationOver: return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::destinationIn: return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::destinationOut: return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::destinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::exclusiveOr: return QPainter::CompositionMode_Xor;
    // Qt's Darken takes the darker of source and destination for each colour channel.
    case CompositingOperation::plusDarker: return QPainter::CompositionMode_Darken;
    case CompositingOperation::plusLighter: return QPainter::CompositionMode_Plus;
    // Operations without a case of their own are drawn as source over, which is also QPainter's
    // default.
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// Lets decodePrimitiveKeys check a stored number before casting it to the enumeration: 11 and 13
// pass, 12 and -1 do not.
bool knownCompositingOperation(std::int64_t value) {
  return (value >= 0 && value <= 11) || value == 13;
}

// An absent colour becomes fully transparent, so callers can set a pen or brush without a special
// case.
QColor resolvedColor(const std::optional<Color>& color) {
  return color ? NamedColors::resolve(*color) : QColor(Qt::transparent);
}

}  // namespace

DrawPrimitive::DrawPrimitive() : color_(defaultDrawColor()), textAttributes_(defaultTextAttributes()) {}

DrawPrimitive::~DrawPrimitive() = default;

DrawContainer* DrawPrimitive::drawView() const { return drawView_.data(); }

void DrawPrimitive::setGraphic(Graphic graphic) {
  // While a path is pending, graphic_ is only an empty placeholder, so comparing with it would
  // mistake an empty path for no change. The kind is compared too, because decoding can leave a
  // stored kind that differs from the graphic's own.
  if (!pathPending_ && graphic == graphic_ && graphicClassOf(graphic) == classOfGraphic_) return;
  pathPending_ = false;
  graphic_ = std::move(graphic);
  classOfGraphic_ = graphicClassOf(graphic_);
  // The layout and the text image were made from the old graphic and would otherwise still be
  // drawn.
  textLayout_.reset();
  textImage_ = TextImageCache();
  requiresBoundsCalculation_ = true;
  invalidateShadow();
  // Called last, when the new graphic is in place; DrawElement forgets its repeated symbol here.
  graphicChanged();
}

void DrawPrimitive::setPendingPathGraphic() {
  // An empty path stands in until makePendingPath asks the subclass for the real one. A subclass
  // must have its data ready before this call, since pendingPath and pendingPathBounds may be
  // called at any time after it.
  graphic_ = BezierPath{};
  classOfGraphic_ = GraphicClass::path;
  pathPending_ = true;
  textLayout_.reset();
  textImage_ = TextImageCache();
  requiresBoundsCalculation_ = true;
  invalidateShadow();
}

// Const, because drawing or reading the graphic may need the path at any moment. The bounds stay
// valid, as pendingPathBounds describes the same path.
void DrawPrimitive::makePendingPath() const {
  graphic_ = pendingPath();
  pathPending_ = false;
}

std::optional<QRectF> DrawPrimitive::pathGraphicBounds() const {
  // Answers without making the path. The result is in the path's own coordinates, before any
  // transform; an empty path or another kind of graphic gives no value.
  if (pathPending_) return pendingPathBounds();
  const auto* path = std::get_if<BezierPath>(&graphic_);
  if (path == nullptr || path->isEmpty()) return std::nullopt;
  return path->path.boundingRect();
}

// Made on first use and kept until the graphic changes or, for a plain string, the text attributes
// do. An attributed text brings its own attributes. Null for a graphic that is not text, which
// drawText checks.
const TextRunLayout* DrawPrimitive::textLayout() const {
  if (!textLayout_) {
    if (classOfGraphic_ == GraphicClass::plainString)
      textLayout_ = TextRunLayout::shared(std::get<QString>(graphic_), textAttributes_);
    else if (classOfGraphic_ == GraphicClass::attributedString)
      textLayout_ = TextRunLayout::shared(std::get<AttributedText>(graphic_));
  }
  return textLayout_.get();
}

void DrawPrimitive::setPositionField(double& field, double value) {
  // Bitwise sameness: a NaN set twice is the same value and keeps the cache.
  if (field == value || (std::isnan(field) && std::isnan(value))) return;
  field = value;
  // The shadow image is kept here; drawShadow compares its area with the new rectangle and
  // rebuilds it when they differ.
  requiresBoundsCalculation_ = true;
}

// Positive infinity is stored as 0 in the four view fields, while NaN and negative infinity pass
// unchanged. The data setters below store what they are given.
void DrawPrimitive::setViewX(double value) { setPositionField(viewX_, std::isinf(value) && value > 0 ? 0.0 : value); }
void DrawPrimitive::setViewY(double value) { setPositionField(viewY_, std::isinf(value) && value > 0 ? 0.0 : value); }
void DrawPrimitive::setViewWidth(double value) {
  setPositionField(viewWidth_, std::isinf(value) && value > 0 ? 0.0 : value);
}
void DrawPrimitive::setViewHeight(double value) {
  setPositionField(viewHeight_, std::isinf(value) && value > 0 ? 0.0 : value);
}
void DrawPrimitive::setDataX(double value) { setPositionField(dataX_, value); }
void DrawPrimitive::setDataY(double value) { setPositionField(dataY_, value); }
void DrawPrimitive::setDataWidth(double value) { setPositionField(dataWidth_, value); }
void DrawPrimitive::setDataHeight(double value) { setPositionField(dataHeight_, value); }

// Colours do not move the bounds, but the shadow takes its coverage from the alpha of what is
// drawn, so each of the four colour setters drops the shadow image.
void DrawPrimitive::setColor(std::optional<Color> color) {
  color_ = std::move(color);
  invalidateShadow();
}
void DrawPrimitive::setBackgroundColor(std::optional<Color> color) {
  backgroundColor_ = std::move(color);
  invalidateShadow();
}
void DrawPrimitive::setStrokeColor(std::optional<Color> color) {
  strokeColor_ = std::move(color);
  invalidateShadow();
}
void DrawPrimitive::setFillColor(std::optional<Color> color) {
  fillColor_ = std::move(color);
  invalidateShadow();
}

void DrawPrimitive::setTextAttributes(const TextAttributes& attributes) {
  if (attributes == textAttributes_) return;
  textAttributes_ = attributes;
  // Only a plain string is laid out with these attributes; an attributed text keeps its layout.
  if (classOfGraphic_ == GraphicClass::plainString) {
    textLayout_.reset();
    textImage_ = TextImageCache();
  }
  requiresBoundsCalculation_ = true;
  invalidateShadow();
}

void DrawPrimitive::setShadow(std::optional<DrawShadow> shadow) {
  // Compared before the move below; afterwards the old shadow would be gone and no change could be
  // seen.
  if (shadow != shadow_) invalidateShadow();
  shadow_ = std::move(shadow);
}
void DrawPrimitive::setLineWidth(double width) {
  lineWidth_ = width;
  invalidateShadow();
}
void DrawPrimitive::setFillBezierPath(bool fill) {
  fillBezierPath_ = fill;
  invalidateShadow();
}
void DrawPrimitive::setCompOperation(CompositingOperation operation) { compOperation_ = operation; }
void DrawPrimitive::setCompositionFraction(double fraction) {
  compositionFraction_ = fraction;
  invalidateShadow();
}

void DrawPrimitive::setDrawView(DrawContainer* view) {
  drawView_ = view;
  // The bounds are built from the view's transforms, so another view makes them stale even if no
  // field changed.
  requiresBoundsCalculation_ = true;
}

void DrawPrimitive::setToolTip(std::optional<QString> toolTip) {
  toolTip_ = std::move(toolTip);
  // Only ever switches the view's flag on: clearing one tip says nothing about the view's other
  // drawables.
  if (toolTip_ && drawView_) drawView_->setHasToolTips(true);
}

QString DrawPrimitive::toolTipForView(const DrawContainer* view) const {
  // Without the null test, a null view would match a primitive that has no view and get its tip.
  if (view == nullptr || view != drawView_.data()) return QString();
  return toolTip_.value_or(QString());
}

QTransform DrawPrimitive::dataToViewTransform() const {
  // Without a view the transform is the identity, so data coordinates count as view coordinates.
  return drawView_ ? drawView_->dataToViewTransformation() : QTransform();
}

// Calculates only when something has marked the bounds stale. calculateBounds is virtual, so a
// DrawElement also rebuilds its transform and path here.
Rect DrawPrimitive::bounds() {
  if (requiresBoundsCalculation_) calculateBounds();
  // A side of exactly zero is widened to 1 and stored that way, so later calls return the same
  // rectangle.
  if (bounds_.width == 0.0) bounds_.width = 1.0;
  if (bounds_.height == 0.0) bounds_.height = 1.0;
  return bounds_;
}

void DrawPrimitive::calculateBounds() {
  setBounds(primitiveBounds());
  requiresBoundsCalculation_ = false;
}

// Works in layers: first the rectangle of the graphic itself, then the data fields that are set,
// then the view fields that are set. Each layer overrides the one before, field by field.
Rect DrawPrimitive::primitiveBounds() const {
  const QTransform toView = dataToViewTransform();
  // One view unit expressed in data units. At 10 view units per data unit it is 0.1, so a vertical
  // line of no width is widened to 0.1 in data, which is 1 in the view.
  const QSizeF unit =
      drawView_ ? transformSize(drawView_->viewToDataTransformation(), QSizeF(1.0, 1.0)) : QSizeF(1.0, 1.0);
  QRectF graphicRect;
  switch (classOfGraphic_) {
    case GraphicClass::path: {
      if (pathPending_) {
        // Uses the bounds the subclass can work out from its own data, so that asking for the
        // bounds does not make the path.
        graphicRect = pendingPathBounds();
        graphicRect.setWidth(std::max(graphicRect.width(), unit.width()));
        graphicRect.setHeight(std::max(graphicRect.height(), unit.height()));
        break;
      }
      const BezierPath& path = std::get<BezierPath>(graphic_);
      if (path.isEmpty()) break;
      graphicRect = path.path.boundingRect();
      // A path of a single element keeps its zero size; only one with at least two elements is
      // widened to a view unit. Counting up to two is enough to decide.
      if (path.elementCountUpTo(2) >= 2) {
        graphicRect.setWidth(std::max(graphicRect.width(), unit.width()));
        graphicRect.setHeight(std::max(graphicRect.height(), unit.height()));
      }
      break;
    }
    case GraphicClass::plainString:
    // The layout's size is already in view units, so the second switch takes it over without
    // transforming it.
    case GraphicClass::attributedString: graphicRect.setSize(textLayout()->size()); break;
    case GraphicClass::image:
      if (const QImage* image = std::get_if<QImage>(&graphic_)) graphicRect.setSize(image->deviceIndependentSize());
      break;
    default: break;
  }
  // Text and images have their rectangle at (0, 0), so without a position field they sit where the
  // data origin falls in the view.
  const QPointF origin = toView.map(graphicRect.topLeft());
  QSizeF size;
  switch (classOfGraphic_) {
    case GraphicClass::path:
      size = transformSize(toView, graphicRect.size());
      // A flat curve still needs room for its stroke: with a line width of 3, a horizontal line is
      // at least 3 high.
      size = QSizeF(std::max(size.width(), lineWidth_), std::max(size.height(), lineWidth_));
      break;
    case GraphicClass::plainString:
    case GraphicClass::attributedString: size = graphicRect.size(); break;
    default: size = transformSize(toView, graphicRect.size()); break;
  }
  Rect result{origin.x(), origin.y(), size.width(), size.height()};
  // The order decides which field wins. With a data-to-view scale of 10 and an offset of 5, a
  // dataX_ of 2 gives 25; if viewX_ is also set to 7, the result is 7.
  if (isSetPosition(dataX_)) result.x = toView.map(QPointF(dataX_, 0.0)).x();
  if (isSetPosition(dataY_)) result.y = toView.map(QPointF(0.0, dataY_)).y();
  if (isSetPosition(viewX_)) result.x = viewX_;
  if (isSetPosition(viewY_)) result.y = viewY_;
  // The other side is passed as zero and only the wanted side is read, so width and height can be
  // set independently.
  if (isSetPosition(dataWidth_)) result.width = transformSize(toView, QSizeF(dataWidth_, 0.0)).width();
  if (isSetPosition(dataHeight_)) result.height = transformSize(toView, QSizeF(0.0, dataHeight_)).height();
  if (isSetPosition(viewWidth_)) result.width = viewWidth_;
  if (isSetPosition(viewHeight_)) result.height = viewHeight_;
  return integralRect(result);
}

void DrawPrimitive::draw(QPainter& painter) {
  // Comes before everything else, because a pending recalculation may drop the shadow image and
  // prepare the path that drawGraphic needs. Then the layers go from back to front: shadow,
  // background, graphic.
  const Rect drawBounds = bounds();
  if (shadow_) drawShadow(painter, drawBounds);
  if (backgroundColor_) painter.fillRect(toQRectF(drawBounds), resolvedColor(backgroundColor_));
  if (classOfGraphic_ == GraphicClass::plainString || classOfGraphic_ == GraphicClass::attributedString) {
    // Text takes its colours from its runs and changes only the pen, the font and the transform
    // (which drawText puts back): a whole save and restore per label would be most of a paint of
    // many labels. The font is left as the text set it: whatever draws text sets its own font, and
    // setting a font costs a rebuild of the painter's device font even when it is equal.
    const QPen pen = painter.pen();
    drawGraphic(painter, drawBounds);
    painter.setPen(pen);
    return;
  }
  // Paths and images may change pen, brush, opacity, composition mode and transform, so here the
  // whole painter state is kept.
  painter.save();
  applyColors(painter);
  drawGraphic(painter, drawBounds);
  painter.restore();
}

void DrawPrimitive::applyColors(QPainter& painter) const {
  // A stroke or fill colour of its own comes before the general colour. With only color_ set to
  // red, both pen and brush are red; with none set, both are transparent. The path cases of
  // drawGraphic take their colours back from the painter.
  const QColor strokeColor = resolvedColor(strokeColor_ ? strokeColor_ : color_);
  const QColor fillColor = resolvedColor(fillColor_ ? fillColor_ : color_);
  painter.setPen(strokeColor);
  painter.setBrush(fillColor);
}

void DrawPrimitive::drawGraphic(QPainter& painter, const Rect& rect) {
  switch (classOfGraphic_) {
    case GraphicClass::path: {
      // Must precede the reference below, which would otherwise be to the empty placeholder.
      if (pathPending_) makePendingPath();
      BezierPath& path = std::get<BezierPath>(graphic_);
      // A path that carries a width of its own keeps it while the primitive has the default width.
      if (!(lineWidth_ == 1.0 && path.lineWidth != BezierPath::defaultLineWidth)) path.lineWidth = lineWidth_;
      QPen pen(painter.pen().color(), path.lineWidth, Qt::SolidLine, path.lineCap, path.lineJoin);
      pen.setMiterLimit(path.miterLimit);
      // Filled before it is stroked, so that the fill does not cover the inner half of the
      // outline.
      if (fillBezierPath_) painter.fillPath(path.path, painter.brush());
      strokeDensePath(painter, path.path, pen);
      break;
    }
    case GraphicClass::plainString:
    case GraphicClass::attributedString: drawText(painter, rect, 0.0); break;
    case GraphicClass::image:
      if (const QImage* image = std::get_if<QImage>(&graphic_)) drawImageGraphic(painter, *image, rect);
      break;
    default: break;
  }
}

void DrawPrimitive::drawText(QPainter& painter, const Rect& rect, double angle) const {
  const TextRunLayout* layout = textLayout();
  if (layout == nullptr) return;
  // Only the transform is put back: the font and pen the layout sets are the caller's to restore.
  const QTransform outer = painter.transform();
  // The matrix turns a text y into maxY - y: for a rectangle from y 10 to 30, the text's top edge
  // at 0 lands on 30 and a point 5 below it on 25.
  if (angle == 0.0) {
    // Undo the container's flip locally: the text's top edge is the rectangle's upper edge.
    painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, rect.x, rect.maxY()) * outer);
    layout->draw(painter, QPointF(0.0, 0.0), textImage_);
  } else {
    // QTransform's rotate and scale act before what is already there, so a text point is flipped
    // first, then turned, then moved to the centre of the rectangle.
    QTransform local = QTransform::fromTranslate(rect.x + rect.width / 2.0, rect.y + rect.height / 2.0);
    local.rotate(angle);
    local.scale(1.0, -1.0);
    painter.setTransform(local * outer);
    const QSizeF size = layout->size();
    // Centred on the origin: a text of 40 by 12 starts at (-20, -6). For a rotated element the
    // rectangle encloses the turned text, so its corners are not the text's corners, but the two
    // share a centre.
    layout->draw(painter, QPointF(-size.width() / 2.0, -size.height() / 2.0), textImage_);
  }
  painter.setTransform(outer);
}

void DrawPrimitive::drawImageGraphic(QPainter& painter, const QImage& image, const Rect& rect) const {
  if (image.isNull() || isEmptyRect(rect)) return;
  painter.save();
  painter.setCompositionMode(qtCompositionMode(compOperation_));
  // Multiplied into the painter's opacity rather than replacing it: 0.5 under an outer 0.5 gives
  // 0.25. Fractions outside 0 to 1 are clamped.
  painter.setOpacity(painter.opacity() * std::clamp(compositionFraction_, 0.0, 1.0));
  // Moves the origin to the upper edge and turns the y axis downwards, so the image's first row is
  // on top. The image is stretched to fill the rectangle.
  painter.translate(rect.x, rect.maxY());
  painter.scale(1.0, -1.0);
  painter.drawImage(QRectF(0.0, 0.0, rect.width, rect.height), image);
  painter.restore();
}

void DrawPrimitive::drawShadow(QPainter& painter, const Rect& drawBounds) {
  // Written as a negated comparison so that a NaN radius is turned away together with a negative
  // one.
  if (isEmptyRect(drawBounds) || !(shadow_->blurRadius >= 0.0)) return;
  const double blur = std::min(shadow_->blurRadius, 200.0);
  // Room for the blur to spread on each side: a radius of 3 gives a margin of 6, and the cap of
  // 200 keeps it to 400 at most.
  const double margin = std::ceil(2.0 * blur);
  const Rect area{drawBounds.x - margin, drawBounds.y - margin, drawBounds.width + 2.0 * margin,
                  drawBounds.height + 2.0 * margin};
  const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  constexpr double largestShadowSide = 8192.0;
  // A larger shadow is left out altogether instead of allocating a huge image. The limit is in
  // device pixels, so at a ratio of 2 the area may be 4096 view units on a side.
  if (area.width * ratio > largestShadowSide || area.height * ratio > largestShadowSide) return;
  // Only the area and the pixel ratio are compared here. A change of colour, graphic or line width
  // has to come through invalidateShadow to be seen.
  if (shadowImage_.isNull() || !(shadowBounds_ == area) || shadowImage_.devicePixelRatio() != ratio) {
    QImage image(static_cast<int>(std::ceil(area.width * ratio)), static_cast<int>(std::ceil(area.height * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that it draws in view units while the image holds
    // device pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      // The inner block ends this painter before the blur reads and writes the pixels directly.
      QPainter coverage(&image);
      coverage.setRenderHint(QPainter::Antialiasing);
      // Puts the area's upper left corner at the image's origin and flips y: with area.x 4 and a
      // maxY of 50, the point (4, 50) goes to (0, 0).
      coverage.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, -area.x, area.maxY()));
      if (backgroundColor_) coverage.fillRect(toQRectF(drawBounds), resolvedColor(backgroundColor_));
      applyColors(coverage);
      // The virtual call draws the shadow from the same shape as the graphic, rotation included.
      drawGraphic(coverage, drawBounds);
      coverage.resetTransform();
      // Source-in replaces every drawn colour with the shadow's own and scales it by the alpha
      // already there, so only the shape remains. The transform was reset so that the rectangle
      // covers the whole image.
      coverage.setCompositionMode(QPainter::CompositionMode_SourceIn);
      coverage.fillRect(QRectF(0.0, 0.0, area.width, area.height), NamedColors::resolve(shadow_->color));
    }
    // The blur works on 32-bit pixels, hence the division of byte counts by 4. The row length
    // comes from bytesPerLine, not the width, and the radius is scaled to device pixels.
    boxBlurPixels(std::span(reinterpret_cast<std::uint32_t*>(image.bits()), static_cast<std::size_t>(image.sizeInBytes()) / 4),
                  image.width(), image.height(), static_cast<int>(image.bytesPerLine() / 4), blur * ratio);
    shadowImage_ = std::move(image);
    // Stored with the image as the key for the comparison above.
    shadowBounds_ = area;
  }
  painter.save();
  // The offset is added in view coordinates, before the flip, so a positive y moves the shadow
  // towards larger view y.
  painter.translate(area.x + shadow_->offset.x(), area.maxY() + shadow_->offset.y());
  painter.scale(1.0, -1.0);
  painter.drawImage(QRectF(0.0, 0.0, area.width, area.height), shadowImage_);
  painter.restore();
}

std::shared_ptr<DrawPrimitive> DrawPrimitive::copy() const {
  // The virtual makeEmpty picks the type and the virtual copyInto fills it, so a subclass
  // overrides these two and not the copying itself.
  std::shared_ptr<DrawPrimitive> result = makeEmpty();
  copyInto(*result);
  return result;
}

void DrawPrimitive::copyInto(DrawPrimitive& copy) const {
  copy.setViewX(viewX_);
  copy.setViewY(viewY_);
  copy.setViewWidth(viewWidth_);
  copy.setViewHeight(viewHeight_);
  copy.setDataX(dataX_);
  copy.setDataY(dataY_);
  copy.setDataWidth(dataWidth_);
  copy.setDataHeight(dataHeight_);
  copy.setColor(color_);
  copy.setBackgroundColor(backgroundColor_);
  copy.setTextAttributes(textAttributes_);
  copy.setLineWidth(lineWidth_);
  copy.setFillBezierPath(fillBezierPath_);
  copy.setCompOperation(compOperation_);
  copy.setCompositionFraction(compositionFraction_);
  copy.setGraphic(graphic());
  // Set after setGraphic, which derives the kind from the graphic and would lose a stored kind
  // kept by decoding.
  copy.classOfGraphic_ = classOfGraphic_;
  copy.setDrawView(drawView_.data());
  // bounds() is not const, since it may first calculate and store the bounds of the source.
  copy.setBounds(const_cast<DrawPrimitive*>(this)->bounds());
  copy.setFillColor(fillColor_);
  copy.setStrokeColor(strokeColor_);
}

void DrawPrimitive::encodeWithCoder(KeyedArchiver& archiver) const { encodePrimitiveKeys(archiver); }

// Kept apart from encodeWithCoder so that a subclass can write these keys and then add its own.
void DrawPrimitive::encodePrimitiveKeys(KeyedArchiver& archiver) const {
  archiver.encodeValue(graphicKey, archiveValueOfGraphic(graphic()));
  // Position fields as doubles, so that the unset marker and every digit survive.
  for (auto [key, value] : {std::pair{"viewX", viewX_}, std::pair{"viewY", viewY_}, std::pair{"viewHeight", viewHeight_},
                            std::pair{"viewWidth", viewWidth_}, std::pair{"dataX", dataX_}, std::pair{"dataY", dataY_},
                            std::pair{"dataHeight", dataHeight_}, std::pair{"dataWidth", dataWidth_}})
    archiver.encodeDouble(key, value);
  encodeOptionalColor(archiver, "color", color_);
  encodeOptionalColor(archiver, "backgroundColor", backgroundColor_);
  encodeOptionalColor(archiver, "strokeColor", strokeColor_);
  encodeOptionalColor(archiver, "fillColor", fillColor_);
  encodeTextAttributes(archiver, "textAttributes", textAttributes_);
  if (shadow_)
    encodeShadow(archiver, "shadow", *shadow_);
  else
    archiver.encodeValue("shadow", ArchiveValue());
  archiver.encodeDouble("lineWidth", lineWidth_);
  archiver.encodeBool("fillBezierPath", fillBezierPath_);
  // Written as a number, as is the graphic's kind below, so the enumerators' values are part of
  // the archive format and renumbering them would change the meaning of stored files.
  archiver.encodeInteger("compOperation", static_cast<std::int64_t>(compOperation_));
  archiver.encodeDouble("compositionFraction", compositionFraction_);
  archiver.encodeInteger(classOfGraphicKey, static_cast<std::int64_t>(classOfGraphic_));
  if (toolTip_)
    archiver.encodeString("toolTip", toolTip_->toStdString());
  else
    archiver.encodeValue("toolTip", ArchiveValue());
}

Expected<std::shared_ptr<Archivable>> DrawPrimitive::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  auto primitive = std::make_shared<DrawPrimitive>();
  Expected<void> decoded = primitive->decodePrimitiveKeys(unarchiver);
  if (!decoded) return unexpected(decoded.error());
  return std::shared_ptr<Archivable>(std::move(primitive));
}

// Some fields are written as they are read, so a failure leaves the object half filled. Both
// callers decode into a new object and discard it on an error.
Expected<void> DrawPrimitive::decodePrimitiveKeys(KeyedUnarchiver& unarchiver) {
  auto fail = [](const Error& error) { return Expected<void>(unexpected(error)); };
  Expected<Graphic> graphic = decodeGraphic(unarchiver, graphicKey);
  if (!graphic) return fail(graphic.error());
  for (auto [key, field] : {std::pair{"viewX", &viewX_}, std::pair{"viewY", &viewY_}, std::pair{"viewHeight", &viewHeight_},
                            std::pair{"viewWidth", &viewWidth_}, std::pair{"dataX", &dataX_}, std::pair{"dataY", &dataY_},
                            std::pair{"dataHeight", &dataHeight_}, std::pair{"dataWidth", &dataWidth_}}) {
    // A missing key leaves the field unset, so the graphic's own rectangle decides that value.
    Expected<double> value = decodeDoubleOr(unarchiver, key, unsetPosition);
    if (!value) return fail(value.error());
    *field = *value;
  }
  // The two arrays run in parallel; their order must stay the same.
  std::optional<Color>* colors[] = {&color_, &backgroundColor_, &strokeColor_, &fillColor_};
  const char* colorKeys[] = {"color", "backgroundColor", "strokeColor", "fillColor"};
  for (std::size_t i = 0; i < 4; ++i) {
    Expected<std::optional<Color>> color = decodeOptionalColor(unarchiver, colorKeys[i]);
    if (!color) return fail(color.error());
    *colors[i] = *color;
  }
  Expected<TextAttributes> attributes = decodeTextAttributes(unarchiver, "textAttributes");
  if (!attributes) return fail(attributes.error());
  Expected<std::optional<DrawShadow>> shadow = decodeShadow(unarchiver, "shadow");
  if (!shadow) return fail(shadow.error());
  Expected<double> lineWidth = decodeDoubleOr(unarchiver, "lineWidth", 1.0);
  if (!lineWidth) return fail(lineWidth.error());
  Expected<bool> fill = decodeBoolOr(unarchiver, "fillBezierPath", false);
  if (!fill) return fail(fill.error());
  Expected<std::int64_t> operation = decodeIntegerOr(unarchiver, "compOperation", 2);
  if (!operation) return fail(operation.error());
  // Checked before the cast below, so that no number outside the known ones becomes an operation.
  if (!knownCompositingOperation(*operation))
    return fail(Error::malformedInput(fmt::format("{}.\"compOperation\": {} is no compositing operation",
                                                  unarchiver.currentPath(), *operation)));
  Expected<double> fraction = decodeDoubleOr(unarchiver, "compositionFraction", 1.0);
  if (!fraction) return fail(fraction.error());
  Expected<std::int64_t> kind = decodeIntegerOr(unarchiver, classOfGraphicKey, 0);
  if (!kind) return fail(kind.error());
  if (*kind < 0 || *kind > 5)
    return fail(Error::malformedInput(
        fmt::format("{}.\"classOfGraphic\": {} is no graphic kind", unarchiver.currentPath(), *kind)));
  std::optional<QString> toolTip;
  // A missing key and a stored null both mean no tip; a value that is neither null nor text is an
  // error.
  if (unarchiver.containsValueForKey("toolTip")) {
    Expected<ArchiveValue> value = unarchiver.decodeValue("toolTip", {});
    if (!value) return fail(value.error());
    if (const std::string* text = value->stringValue())
      toolTip = QString::fromStdString(*text);
    else if (!value->isNull())
      return fail(Error::malformedInput(fmt::format("{}.\"toolTip\": not a text", unarchiver.currentPath())));
  }
  // Assigned directly rather than through setGraphic, which would replace the stored kind with the
  // graphic's own.
  graphic_ = std::move(*graphic);
  pathPending_ = false;
  // The stored kind is kept as it stands; a graphic of no permitted kind is not drawn.
  classOfGraphic_ = static_cast<GraphicClass>(*kind);
  // On a mismatch the graphic is dropped. The kinds none and illegal are accepted with an empty
  // graphic; any other, such as a path kind stored with a text, fails the decoding.
  if (classOfGraphic_ != graphicClassOf(graphic_)) {
    if (classOfGraphic_ == GraphicClass::illegal)
      logWarning(drawingLogCategory, "Class of illegal object:unknown (read from an archive)");
    graphic_ = Graphic{};
    if (classOfGraphic_ != GraphicClass::none && classOfGraphic_ != GraphicClass::illegal)
      return fail(Error::malformedInput(fmt::format("{}.\"graphic\": the graphic does not match its kind {}",
                                                    unarchiver.currentPath(), *kind)));
  }
  textAttributes_ = *attributes;
  shadow_ = *shadow;
  lineWidth_ = *lineWidth;
  fillBezierPath_ = *fill;
  compOperation_ = static_cast<CompositingOperation>(*operation);
  compositionFraction_ = *fraction;
  toolTip_ = std::move(toolTip);
  // The archive holds no view, so the decoded primitive belongs to none until setDrawView is
  // called, and its bounds are calculated afresh on first use.
  drawView_ = nullptr;
  bounds_ = zeroRect;
  requiresBoundsCalculation_ = true;
  return {};
}

}  // namespace tessivane
