/*
 * Draws a spectrum half transparent over a pane and lets the user shift it, either by typing into
 * two fields or by dragging the curve. The manager holds the x and y shifts: the fields reach them
 * through two-way bindings, and a drag writes them directly. During a drag only the widget moves,
 * painted from a cached picture; at the release it returns to its old frame and the manager
 * redraws the spectrum. setOverlayManager has to be called first, since without a manager the
 * fields are unbound and presses are ignored.
 */
#include "tessivane/displays/spectrum/Overlay.h"

#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/Binding.h"

namespace tessivane {
namespace {

namespace OverlayShiftRules = SpectrumOverlayRules;

constexpr int captionInset = 5;
constexpr int captionGap = 5;

QFont overlayFont(const QWidget& widget) {
  QFont font = widget.font();
  font.setPixelSize(Overlay::textPixelSize);
  return font;
}

// The parent widget owns the caption. The font is set before adjustSize, which measures the text
// with it.
QLabel* newCaption(const char* text, QWidget* parent) {
  auto* caption = new QLabel(QString::fromUtf8(text), parent);
  caption->setFont(overlayFont(*caption));
  caption->setAttribute(Qt::WA_TranslucentBackground);
  caption->adjustSize();
  return caption;
}

QLineEdit* newShiftField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setFont(overlayFont(*field));
  field->setFrame(false);
  field->setAttribute(Qt::WA_TranslucentBackground);
  // A placeholder text until a binding is attached to the field.
  field->setText(QStringLiteral("0.0"));
  const QFontMetrics metrics(field->font());
  // The fixed width is that of a long sample number plus 4 pixels, measured in the field's own
  // font, so the font has to be set before.
  field->setFixedSize(metrics.horizontalAdvance(QStringLiteral("99999.5678")) + 4, metrics.height() + 1);
  return field;
}

// Text that the label formatter reads as a number is judged by that number alone; only text it
// cannot read gets a second try through acceptedShiftText. Both ways can refuse, which gives an
// empty answer.
std::optional<double> typedShift(const std::string& text, const char* digitsKey, int minimumFractionDigits) {
  const std::optional<double> number = spectrumLabelValueFormatter(digitsKey, minimumFractionDigits).numberFromString(text);
  return number ? OverlayShiftRules::acceptedShift(*number) : OverlayShiftRules::acceptedShiftText(text);
}

const char* digitsKeyOfField(bool x) { return x ? "NumberOfXLabelDigits" : "NumberOfYLabelDigits"; }
int minimumFractionDigitsOfField(bool x) { return x ? 1 : 0; }

// The shift as the field shows it, and the typed text back as a shift when it is one.
Binding::ValueTransformer shiftTransformer(const char* digitsKey, int minimumFractionDigits) {
  // Both directions answer nullopt for a value of the wrong type, and the way back also for a
  // refused shift, so the stored shift is not replaced. The lambdas keep digitsKey as a bare
  // pointer, which therefore has to outlive the binding; the string literals of digitsKeyOfField
  // do.
  return Binding::ValueTransformer{
      .transformedValue = [digitsKey, minimumFractionDigits](const Value& shift) -> std::optional<Value> {
        const std::optional<double> number = shift.doubleValue();
        if (!number) return std::nullopt;
        return Value(spectrumLabelValueFormatter(digitsKey, minimumFractionDigits).stringFromNumber(*number));
      },
      .reverseTransformedValue = [digitsKey, minimumFractionDigits](const Value& typed) -> std::optional<Value> {
        const std::string* text = typed.stringValue();
        if (text == nullptr) return std::nullopt;
        const std::optional<double> accepted = typedShift(*text, digitsKey, minimumFractionDigits);
        if (!accepted) return std::nullopt;
        return Value(*accepted);
      }};
}

}  // namespace

// White with zero alpha; paintDrawing also compares the drawables' backgrounds with this exact
// colour.
Color Overlay::transparentBackground() { return Color::sRGB(1.0, 1.0, 1.0, 0.0); }

DrawShadow Overlay::overlayShadow() {
  return DrawShadow{.blurRadius = 6.0, .offset = QPointF(4.0, -4.0), .color = Color::sRGB(0.7, 0.7, 0.7, 0.8)};
}

Overlay::Overlay(QWidget* parent)
    : DrawContainer(parent),
      xCaption_(newCaption("x-shift:", this)),
      yCaption_(newCaption("y-shift:", this)),
      xShiftField_(newShiftField(this)),
      yShiftField_(newShiftField(this)) {
  DrawContainer::setBackgroundColor(transparentBackground());
  setHandleMouseDownEvent(true);
  yShiftField_->setProperty("tag", shiftFieldTag);
  // Labels take their text colour from WindowText and line edits from Text, so both roles get the
  // overlay colour. Base is the line edit's background and is made transparent to let the drawing
  // show through.
  QPalette palette = xCaption_->palette();
  palette.setColor(QPalette::WindowText, ColorManager(UserDefaults::standard()).colorOfOverlay());
  palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
  palette.setColor(QPalette::Base, Qt::transparent);
  for (QWidget* text : {static_cast<QWidget*>(xCaption_.data()), static_cast<QWidget*>(yCaption_.data()),
                        static_cast<QWidget*>(xShiftField_.data()), static_cast<QWidget*>(yShiftField_.data())})
    text->setPalette(palette);
  placeFields();
}

// The bindings refer to the fields, so they end while the fields still exist; the fields are child
// widgets, deleted later by the QWidget destructor.
Overlay::~Overlay() {
  xBinding_.reset();
  yBinding_.reset();
}

SpectrumGraph_DisplayManager* Overlay::overlayManager() const { return manager_.data(); }

void Overlay::setOverlayManager(SpectrumGraph_DisplayManager* manager) {
  if (manager == manager_) return;
  // The old connections and bindings go before the new manager is stored. Otherwise one edit would
  // run shiftFieldEdited several times, or would still reach the former manager.
  for (const QMetaObject::Connection& connection : editConnections_) QObject::disconnect(connection);
  xBinding_.reset();
  yBinding_.reset();
  manager_ = manager;
  setDisplayManager(manager);
  if (manager == nullptr) return;
  const auto key = [manager](std::string_view name, bool x) {
    // The manager is held weakly: once it is gone, reading gives no value and writing does
    // nothing.
    const QPointer<SpectrumGraph_DisplayManager> held(manager);
    return Binding::Key{
        .object = manager,
        .name = std::string(name),
        .get = [held, x]() -> std::optional<Value> {
          if (held == nullptr) return std::nullopt;
          return Value(x ? held->xShift() : held->yShift());
        },
        .set = [held, x](const Value& value) {
          const std::optional<double> shift = value.doubleValue();
          if (held == nullptr || !shift) return;
          x ? held->setXShift(*shift) : held->setYShift(*shift);
        }};
  };
  xBinding_ = std::make_unique<Binding>(*xShiftField_, key(SpectrumGraph_DisplayManager::xShiftKey, true),
                                        shiftTransformer(digitsKeyOfField(true), minimumFractionDigitsOfField(true)));
  yBinding_ = std::make_unique<Binding>(*yShiftField_, key(SpectrumGraph_DisplayManager::yShiftKey, false),
                                        shiftTransformer(digitsKeyOfField(false), minimumFractionDigitsOfField(false)));
  // After the bindings', so that the shift typed is stored before the field is shown again.
  editConnections_ = {
      QObject::connect(xShiftField_.data(), &QLineEdit::editingFinished, this, [this] { shiftFieldEdited(xShiftField_); }),
      QObject::connect(yShiftField_.data(), &QLineEdit::editingFinished, this, [this] { shiftFieldEdited(yShiftField_); })};
}

// The binding has stored an accepted shift before this runs; refused text is put back.
void Overlay::shiftFieldEdited(QLineEdit* field) {
  Binding* binding = field == xShiftField_ ? xBinding_.get() : yBinding_.get();
  if (binding == nullptr || manager_ == nullptr) return;
  const bool x = field == xShiftField_;
  const std::string typed = field->text().toStdString();
  // The text is judged a second time, by the same rule as the binding's, only to log a refusal.
  if (!typedShift(typed, digitsKeyOfField(x), minimumFractionDigitsOfField(x)))
    logInfo(displaysLogCategory, std::string("The overlay's ") + (x ? "x" : "y") + " shift stays as it was: \"" + typed +
                                     "\" is no finite number within 1e12.");
  // Fills the field from the stored shift again: refused text gives way to the former shift, and
  // accepted text appears in the formatter's form, in the x field with at least one decimal.
  binding->updateControl();
  manager_->redrawSpectrum();
}

// Two rows, each with a caption and its field. The rectangle's right() is its last pixel, so + 2
// leaves one pixel free: a caption 44 wide at 5 ends at 48, and its field starts at 50. With
// captions 15 high the second row starts at 20.
void Overlay::placeFields() {
  const QSize xc = xCaption_->sizeHint();
  xCaption_->setGeometry(captionInset, 0, xc.width() + 4, xc.height());
  xShiftField_->move(xCaption_->geometry().right() + 2, 0);
  const QSize yc = yCaption_->sizeHint();
  const int yTop = xc.height() + captionGap;
  yCaption_->setGeometry(captionInset, yTop, yc.width() + 4, yc.height());
  yShiftField_->move(yCaption_->geometry().right() + 2, yTop);
}

void Overlay::resizeEvent(QResizeEvent* event) {
  DrawContainer::resizeEvent(event);
  placeFields();
}

// The drawing at half opacity with the overlay's shadow; the background is never filled, and
// drawables that bring a background of their own get the overlay's transparent one.
void Overlay::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!drag_) {
    paintDrawing(painter, event->rect());
    return;
  }
  // While dragged the view only moves: its drawing is the same each time, drawn once.
  const QImage& picture = dragPicture();
  const QRect dirty = event->rect();
  const double ratio = picture.devicePixelRatio();
  // The target is in widget units but the source rectangle in image pixels, hence the ratio: at
  // ratio 2 the dirty area (10, 20, 30, 40) is taken from (20, 40, 60, 80).
  painter.drawImage(QRectF(dirty), picture,
                    QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio, dirty.height() * ratio));
}

void Overlay::paintDrawing(QPainter& painter, const QRect& dirty) {
  const DrawShadow shadow = overlayShadow();
  for (const auto& drawable : drawElements()) {
    drawable->setShadow(shadow);
    auto* primitive = dynamic_cast<DrawPrimitive*>(drawable.get());
    // Compared first, so that a background already transparent is not set again at every paint.
    if (primitive != nullptr && primitive->backgroundColor() && *primitive->backgroundColor() != transparentBackground())
      primitive->setBackgroundColor(transparentBackground());
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setOpacity(drawingOpacity);
  // The drawables use a y axis that points up, so y is mirrored at the widget's height: with a
  // height of 200, y 0 lands on 200 and y 150 on 50. The dirty rectangle is converted to the same
  // orientation below.
  painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, height()), true);
  drawDrawablesIn(painter, viewRectFromWidget(QRectF(dirty)));
}

// Source-over is associative, so the drawing laid on transparency and then on the pane shows as
// the drawing laid on the pane directly.
const QImage& Overlay::dragPicture() {
  const double ratio = devicePixelRatioF();
  // Rounded up so that a partly covered pixel still belongs to the picture: a width of 101 at
  // ratio 1.5 gives 151.5 and so 152 pixels.
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  const Drawables managed = allManagedDrawElements();
  // The picture is reused only while size, pixel ratio, both sets of drawables and the data
  // transform are all unchanged; a difference in one of them draws it anew.
  if (dragPicture_ && dragPicture_->image.size() == pixels && dragPicture_->image.devicePixelRatio() == ratio &&
      dragPicture_->drawn == drawElements() && dragPicture_->managed == managed &&
      dragPicture_->dataToView == dataToViewTransformation())
    return dragPicture_->image;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // A new QImage has undefined contents, so it is cleared before anything is blended onto it.
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the image is moved into the cache; a painter must not be
    // active on an image that is moved away.
    QPainter painter(&image);
    paintDrawing(painter, rect());
  }
  dragPicture_ = DragPicture{std::move(image), drawElements(), managed, dataToViewTransformation()};
  return dragPicture_->image;
}

// Ignored, so that Qt offers the double click to the parent widget.
void Overlay::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }

void Overlay::mousePressEvent(QMouseEvent* event) {
  if (manager_ == nullptr || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // The press counts as a grab only near the curve: its y in data units is compared with the
  // curve's interpolated y at the same x. Other presses are ignored and so reach the pane below.
  const QPointF data = viewToDataTransformation().map(viewPointFromWidget(event->position()));
  const double curveY = manager_->interpolatedDrawnPointAtX(data.x()).y;
  if (!OverlayShiftRules::clickGrabsOverlay(data.y(), curveY)) {
    event->ignore();
    return;
  }
  // Frame, pointer and shifts are kept as they were at the press. Each move is worked out from
  // these, so rounding does not add up over a long drag.
  drag_ = Drag{.startFrame = geometry(),
               .startInParent = mapToParent(event->position()),
               .startShift = {manager_->xShift(), manager_->yShift()}};
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

OverlayShiftRules::Movement Overlay::dataMovement(QPointF widgetMovement) const {
  // Widget y grows downwards, data y upwards; only the scale of the transform counts.
  const QTransform toData = viewToDataTransformation();
  // Subtracting the mapped origin removes the transform's translation. At 0.5 data units a pixel
  // on both axes, a widget movement of (10, -4) gives (5, 2).
  const QPointF moved = toData.map(QPointF(widgetMovement.x(), -widgetMovement.y())) - toData.map(QPointF(0.0, 0.0));
  return OverlayShiftRules::Movement{moved.x(), moved.y()};
}

void Overlay::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_ || manager_ == nullptr) return;
  // The widget moves under the pointer, so its own coordinates move along; the parent's stay fixed
  // and give the true distance.
  const QPointF inParent = mapToParent(event->position());
  // Outside the drag area the overlay stays at its last place; an empty area sets no limit.
  if (!dragArea_.isEmpty() && !dragArea_.contains(inParent.toPoint())) return;
  const QPointF whole = inParent - drag_->startInParent;
  const OverlayShiftRules::Movement counted =
      OverlayShiftRules::constrainedMovement({whole.x(), whole.y()}, event->modifiers().testFlag(Qt::ShiftModifier));
  const OverlayShiftRules::Shift shift = OverlayShiftRules::draggedShift(drag_->startShift, dataMovement(QPointF(counted.dx, counted.dy)));
  manager_->setXShift(shift.x);
  manager_->setYShift(shift.y);
  // The widget moves by whole pixels, while the shift stored above keeps the fraction: a movement
  // of 10.4 pixels moves the view by 10 but shifts the data by 10.4.
  move(drag_->startFrame.topLeft() + QPointF(counted.dx, counted.dy).toPoint());
}

void Overlay::mouseReleaseEvent(QMouseEvent* event) {
  if (!drag_) {
    event->ignore();
    return;
  }
  // The frame goes back before the redraw, since the manager's stored shift now stands for the
  // movement; a frame left displaced would count it twice.
  setGeometry(drag_->startFrame);
  drag_.reset();
  // The picture serves a single drag; dropping it frees its memory and makes the next drag start
  // from a fresh drawing.
  dragPicture_.reset();
  unsetCursor();
  if (manager_ != nullptr) manager_->redrawSpectrum();
}

}  // namespace tessivane
