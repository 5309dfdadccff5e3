// SpectrumLabel - a small text field laid over a plot and anchored at a data point.
#include "tessivane/displays/graph/SpectrumLabel.h"

#include <cmath>
#include <utility>

#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolTip>

#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/graph/LabelHost.h"
#include "tessivane/displays/graph/LabelMimeData.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

constexpr double defaultLabelFontSize = 9.0;
constexpr double labelFontScale = 1.22;

// Keeps only scale and offset. Label placement therefore relies on the plot's axes staying
// parallel to the view; rotation or shear would be lost.
ScaleAndOffset scaleAndOffsetOf(const QTransform& transform) {
  return {.sx = transform.m11(), .sy = transform.m22(), .tx = transform.dx(), .ty = transform.dy()};
}

// The position goes to the nearest pixel but the size is rounded up, so that text is not cut off:
// x 10.4 with width 20.2 becomes x 10 with width 21.
QRect roundedRect(const QRectF& rect) {
  return QRect(static_cast<int>(std::lround(rect.x())), static_cast<int>(std::lround(rect.y())),
               static_cast<int>(std::ceil(rect.width())), static_cast<int>(std::ceil(rect.height())));
}

// The look of the first run, which an edited text takes.
TextAttributes leadingAttributes(const AttributedText& text) {
  // An empty text may have no runs; the attributes of a sample label then stand in.
  if (!text.runs().empty()) return text.runs().front().attributes;
  return SpectrumLabel::labelText("x").runs().front().attributes;
}

}  // namespace

SpectrumLabel::SpectrumLabel(QWidget* parent) : QWidget(parent), background_(NamedColors::color(NamedColor::textBackgroundColor)) {
  setGeometry(1, 1, 1, 1);
  setFocusPolicy(Qt::ClickFocus);
  // Even an empty label needs a layout and a fitted size. There is no host yet, so this only
  // resizes the widget.
  setText(AttributedText());
}

SpectrumLabel::~SpectrumLabel() = default;

double SpectrumLabel::labelFontPixelSize() {
  const double stored = UserDefaults::standard().doubleForKey("LabelFontSize");
  // Zero, negative and non-finite settings fall back to 9. The scaled size is rounded to whole
  // pixels: 9 gives 10.98, so 11; 12 gives 14.64, so 15.
  const double size = stored > 0.0 && std::isfinite(stored) ? stored : defaultLabelFontSize;
  return static_cast<double>(std::lround(labelFontScale * size));
}

AttributedText SpectrumLabel::labelText(std::string_view text) {
  TextAttributes attributes;
  attributes.fontSize = labelFontPixelSize();
  return AttributedText(text, attributes);
}

void SpectrumLabel::setLocation(Point location) {
  // An unchanged location is not placed again; insertInto and endEditing call moveToLocation
  // themselves for that reason.
  if (location == location_) return;
  location_ = location;
  moveToLocation();
}

void SpectrumLabel::setText(AttributedText text) {
  text_ = std::move(text);
  layout_ = std::make_unique<TextRunLayout>(text_);
  const QSizeF size = layout_->size();
  // Whole pixels plus the inset on both sides: a text 30.2 wide gives 31 plus twice the horizontal
  // inset. sizeToFit keeps the frame's old origin, so a caller whose text changed size must place
  // the label afterwards.
  fittedSize_ = {std::ceil(size.width()) + 2.0 * horizontalInset, std::ceil(size.height()) + 2.0 * verticalInset};
  sizeToFit();
  update();
}

QPlainTextEdit* SpectrumLabel::editor() const { return editor_; }

QString SpectrumLabel::plainText() const { return QString::fromStdString(text_.string()); }

void SpectrumLabel::insertInto(QWidget& host, QWidget* parentWidget) {
  // A widget that is not a LabelHost gives null: the label becomes its child but follows no
  // coordinates and is not placed.
  insertInto(dynamic_cast<LabelHost*>(&host), host, parentWidget);
}

void SpectrumLabel::insertInto(LabelHost& host, QWidget& hostWidget, QWidget* parentWidget) {
  insertInto(&host, hostWidget, parentWidget);
}

void SpectrumLabel::insertInto(LabelHost* host, QWidget& hostWidget, QWidget* parentWidget) {
  host_ = host;
  hostWidget_ = &hostWidget;
  setParent(parentWidget != nullptr ? parentWidget : &hostWidget);
  // Stops following an earlier host's master before a new one is chosen.
  coordinateFollowing_ = {};
  if (host_ != nullptr && host_->labelCoordinateMaster() != nullptr) {
    // The guarded pointer makes a notification that arrives after the label's deletion harmless.
    QPointer<SpectrumLabel> self(this);
    coordinateFollowing_ = NotificationCenter::defaultCenter().addObserver(
        DrawContainer::masterCoordinateSystemChanged, host_->labelCoordinateMaster(), [self](const Notification& notification) {
          if (self != nullptr && notification.name == DrawContainer::masterCoordinateSystemChanged) self->moveToLocation();
        });
  }
  // The size must be set before placing, because the placement geometry includes the current frame
  // size. Reparenting hides a Qt widget, and moveToLocation shows it again if its location allows.
  sizeToFit();
  moveToLocation();
  raise();
}

LabelHost* SpectrumLabel::host() const { return hostWidget_ != nullptr ? host_ : nullptr; }

DrawContainer* SpectrumLabel::placementLayer() const {
  LabelHost* labels = host();
  return labels != nullptr ? labels->labelPlacementLayer() : nullptr;
}

LabelExtent SpectrumLabel::textSize() const { return fittedSize_; }

std::optional<LabelPlacementGeometry> SpectrumLabel::placementGeometry() const {
  LabelHost* labels = host();
  // All of host, master and layer are needed. Without them callers leave the label where it is
  // instead of hiding it.
  if (labels == nullptr || labels->labelCoordinateMaster() == nullptr || labels->labelPlacementLayer() == nullptr)
    return std::nullopt;
  return LabelPlacementGeometry{.dataToView = scaleAndOffsetOf(labels->labelDataToViewTransformation()),
                                .containerBounds = labels->labelPlacementLayer()->viewBounds(),
                                .textSize = textSize(),
                                .frameSize = {viewFrame_.width, viewFrame_.height}};
}

void SpectrumLabel::moveToLocation() {
  const std::optional<LabelPlacementGeometry> geometry = placementGeometry();
  if (!geometry) return;
  if (!isShowableLabelLocation(location_)) {
    hide();
    return;
  }
  // host() cannot be null here, since the geometry exists only with a host. The data range lets
  // the frame be kept within the spectrum.
  applyViewFrame(spectrumLabelFrame(location_, *geometry, host()->labelDataRange()));
  show();
}

void SpectrumLabel::applyViewFrame(const Rect& frame) {
  // Stored even when there is no layer, so a label keeps its frame size until it is inserted;
  // without a layer only the widget's size follows.
  viewFrame_ = frame;
  DrawContainer* layer = placementLayer();
  if (layer == nullptr || parentWidget() == nullptr) {
    resize(static_cast<int>(std::ceil(frame.width)), static_cast<int>(std::ceil(frame.height)));
    return;
  }
  const QRectF inLayer = layer->widgetRectFromView(frame);
  // When the parent is not the layer itself, it must be an ancestor of the layer, as mapTo
  // requires.
  const QPointF offset = parentWidget() == layer ? QPointF() : QPointF(layer->mapTo(parentWidget(), QPoint(0, 0)));
  setGeometry(roundedRect(inLayer.translated(offset)));
}

void SpectrumLabel::sizeToFit() {
  applyViewFrame(Rect{viewFrame_.x, viewFrame_.y, fittedSize_.width, fittedSize_.height});
}

void SpectrumLabel::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

LabelDataPoint SpectrumLabel::dataPoint() const {
  LabelHost* labels = host();
  const std::string text = text_.string();
  // Without a host the text is still read, as for a pane of no special kind and with zeros for the
  // values a host would supply.
  return labels != nullptr ? labels->labelDataPointOfText(text) : spectrumLabelDataPoint(text, SpectrumLabelPane::other, 0.0F, 0.0F);
}

std::unique_ptr<QMimeData> SpectrumLabel::dragData() { return std::make_unique<LabelMimeData>(*this); }

// ---- Editing

void SpectrumLabel::beginEditing() {
  if (editor_ != nullptr) return;
  editor_ = new QPlainTextEdit(this);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor_->document()->setDocumentMargin(0.0);
  editor_->setContentsMargins(0, 0, 0, 0);
  editor_->setFont(TextRunLayout::fontFor(leadingAttributes(text_)));
  editor_->setPlainText(plainText());
  editor_->moveCursor(QTextCursor::End);
  editor_->installEventFilter(this);
  // Connected after the text is set, so that filling the editor does not count as typing.
  QObject::connect(editor_, &QPlainTextEdit::textChanged, this, [this] { editorTextChanged(); });
  placeEditor();
  editor_->show();
  // Focus comes last, with the event filter already in place, because losing focus is what ends
  // the edit.
  editor_->setFocus(Qt::MouseFocusReason);
}

// Over the text, reaching past the right edge by the caret's room so that the last character never
// scrolls out of sight.
void SpectrumLabel::placeEditor() {
  constexpr int caretRoom = 8;
  editor_->setGeometry(QRect(static_cast<int>(horizontalInset), static_cast<int>(verticalInset), width() + caretRoom, height()));
}

// The field grows with the text while it is edited.
void SpectrumLabel::editorTextChanged() {
  if (editor_ == nullptr) return;
  // Measured in a temporary layout; text_ stays as it was until endEditing, which compares against
  // it.
  const TextRunLayout layout(AttributedText(editor_->toPlainText().toStdString(), leadingAttributes(text_)));
  const QSizeF size = layout.size();
  const double width = std::ceil(size.width()) + 2.0 * horizontalInset;
  // With y up, a frame at y 100 and height 14 has its top at 114; grown to height 26 it moves to y
  // 88, and the top is still 114.
  const double height = std::ceil(size.height()) + 2.0 * verticalInset;
  // The top edge stays put: the frame's origin (lower left, y up) moves down by the growth.
  applyViewFrame(Rect{viewFrame_.x, viewFrame_.maxY() - height, width, height});
  placeEditor();
  update();
}

void SpectrumLabel::endEditing() {
  if (editor_ == nullptr) return;
  QPlainTextEdit* editor = editor_;
  // Cleared before the editor is hidden, since hiding a focused widget sends a focus-out that
  // would otherwise enter this method again. Deletion is deferred because the call may come from
  // the editor's own event.
  editor_ = nullptr;
  editor->removeEventFilter(this);
  const QString edited = editor->toPlainText();
  editor->hide();
  editor->deleteLater();
  // Emptying the text is how a user deletes a label; removeLabel tells the host, so nothing more
  // is done here.
  if (edited.isEmpty()) {
    removeLabel();
    return;
  }
  // Compared before setText replaces the old text. An edit that changes nothing does not notify
  // the host.
  const bool changed = edited != plainText();
  setText(AttributedText(edited.toStdString(), leadingAttributes(text_)));
  // The new text may have another size, so the frame is worked out again from the unchanged
  // location.
  moveToLocation();
  if (changed && host() != nullptr) host()->labelsChanged();
}

bool SpectrumLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::FocusOut) {
      endEditing();
      // The editor still gets the event to finish its own focus handling.
      return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // Escape keeps what was typed, just as leaving the field does. The key is consumed so that
      // it does nothing else.
      endEditing();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SpectrumLabel::removeLabel() {
  // Taken before the fields are cleared, so the host can still be told. It hears of the removal
  // when the label is already detached, and deletion waits for the event loop because an event of
  // the label or its editor may be running.
  LabelHost* labels = host();
  coordinateFollowing_ = {};
  hide();
  setParent(nullptr);
  hostWidget_ = nullptr;
  host_ = nullptr;
  if (labels != nullptr) labels->labelsChanged();
  deleteLater();
}

// ---- Input

Point SpectrumLabel::pointerInLayer(QPointF labelPosition) const {
  DrawContainer* layer = placementLayer();
  if (layer == nullptr || parentWidget() == nullptr) return {};
  // Goes from label to parent to layer to view coordinates. Positions relative to the label would
  // be useless for a drag, as the label moves under the pointer.
  const QPointF inParent = labelPosition + QPointF(pos());
  const QPointF inLayer = parentWidget() == layer ? inParent : layer->mapFrom(parentWidget(), inParent);
  const QPointF view = layer->viewPointFromWidget(inLayer);
  return {view.x(), view.y()};
}

void SpectrumLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Tested before the plain drag, so Option wins even on a label that can be moved.
  if (offersOptionDrag() && ModifierMap::fromQt(event->modifiers()).option) {
    startOptionDrag();
    return;
  }
  DrawContainer* layer = placementLayer();
  if (!movesOnPlainDrag() || layer == nullptr) return;
  // Only the start is recorded; until the pointer moves, the press changes nothing, which leaves a
  // click free to become a double click.
  drag_.emplace(viewFrame_, pointerInLayer(event->position()), layer->viewBounds());
}

void SpectrumLabel::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) return;
  if (drag_->moveTo(pointerInLayer(event->position()))) applyViewFrame(drag_->frame());
}

void SpectrumLabel::mouseReleaseEvent(QMouseEvent* /*event*/) {
  if (!drag_) return;
  const Rect dropped = drag_->frame();
  // A click must not write a location back: placement may have corrected the frame, and converting
  // it would then shift the stored data point.
  const bool moved = dropped.x != drag_->startFrame().x || dropped.y != drag_->startFrame().y;
  drag_.reset();
  const std::optional<LabelPlacementGeometry> geometry = placementGeometry();
  if (!moved || !geometry) return;
  const Point location = labelLocationOfFrame(dropped, geometry->textSize, geometry->dataToView);
  if (location == location_) return;
  // Stores the location and places the label again, so a drop is corrected like any other
  // location. The host is told only after that.
  setLocation(location);
  if (host() != nullptr) host()->labelsChanged();
}

void SpectrumLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Drops a drag still under way, so the release that follows cannot move a label being edited.
  drag_.reset();
  if (event->button() == Qt::LeftButton) beginEditing();
}

void SpectrumLabel::startOptionDrag() {
  QPixmap image(size());
  image.fill(Qt::transparent);
  render(&image);
  auto* drag = new QDrag(this);
  // The drag object takes ownership of the mime data. Its picture is the label as painted, held at
  // its centre.
  drag->setMimeData(dragData().release());
  drag->setPixmap(image);
  drag->setHotSpot(QPoint(width() / 2, height() / 2));
  // Copy only: a label is never taken away by a drop, in the application or outside it.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool SpectrumLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    if (offersOptionDrag() && UserDefaults::standard().boolForKey("displayInfoMessages")) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromUtf8(toolTipText), this, rect());
    } else {
      QToolTip::hideText();
      // Ignoring the event lets Qt offer the tooltip request to the parent widget, so the plot
      // below can answer it.
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void SpectrumLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setOpacity(labelOpacity());
  painter.fillRect(rect(), background_);
  // While the editor is open it shows the text itself; painting it here too would leave the old
  // text showing beneath the new.
  if (editor_ == nullptr && layout_ != nullptr) layout_->draw(painter, QPointF(horizontalInset, verticalInset));
}

}  // namespace tessivane
