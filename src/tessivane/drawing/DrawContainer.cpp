// DrawContainer - painting, transforms, zooms, following and tool tips of retained drawables.
#include "tessivane/drawing/DrawContainer.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_set>

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QToolTip>

#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/OffscreenRendering.h"
#include "tessivane/drawing/rules/ZoomArithmetic.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// Null entries are dropped here for single drawables and lists alike, so callers of
// allManagedDrawElements and allDrawElements can dereference what they get without a check.
void appendGroup(const DrawContainer::ManagedGroup& group, DrawContainer::Drawables& out) {
  if (const auto* single = std::get_if<std::shared_ptr<Drawable>>(&group)) {
    if (*single) out.push_back(*single);
  } else {
    for (const auto& drawable : std::get<DrawContainer::Drawables>(group))
      if (drawable) out.push_back(drawable);
  }
}

}  // namespace

DrawContainer::DrawContainer(QWidget* parent) : QWidget(parent) {
  // Clicks pass through by default, matching handleMouseDownEvent_ being false;
  // setHandleMouseDownEvent changes the two together.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setAttribute(Qt::WA_NoSystemBackground, true);
  setAutoFillBackground(false);
}

DrawContainer::~DrawContainer() {
  // The QPointer held by each observer still points here while this body runs, so the
  // subscriptions are dropped before anything else is taken apart.
  followings_.clear();
  // Drawables are shared and may outlive the container, so they must not keep it as their view.
  for (const auto& drawable : drawElements_)
    if (drawable) drawable->setDrawView(nullptr);
}

void DrawContainer::setDrawElements(Drawables drawables) {
  setDrawElements(std::move(drawables), viewBounds());
}

void DrawContainer::setDrawElements(Drawables drawables, const Rect& dirtyInView) {
  // Positions are counted after nulls are gone: from {a, null, b}, b is stored at index 1, and
  // selection indexes refer to that.
  std::erase(drawables, nullptr);
  drawElements_ = std::move(drawables);
  for (const auto& drawable : drawElements_) {
    drawable->setDrawView(this);
    if (drawable->toolTip()) setHasToolTips(true);
  }
  // The old indexes pointed into the replaced list, so they cannot carry over.
  setSelectedDrawElementIndexes(std::nullopt);
  updateGeometry();
  resetToolTipRects();
  // A partial repaint is rounded outwards to whole pixels: in a view 100 high, a rectangle at y
  // 10.5 with height 5 spans 84.5 to 89.5 in the widget, and rows 84 to 89 are redrawn.
  if (dirtyInView == viewBounds()) update();
  else if (!isEmptyRect(dirtyInView)) update(widgetRectFromView(dirtyInView).toAlignedRect());
}

void DrawContainer::setManagedDrawElements(ManagedDrawElements groups) {
  for (auto& [name, group] : groups) {
    if (const auto* single = std::get_if<std::shared_ptr<Drawable>>(&group); single && *single) {
      // Groups (sets) are not given the view; single primitives and elements are.
      if (dynamic_cast<const DrawPrimitive*>(single->get()) == nullptr) continue;
      (*single)->setDrawView(this);
      if ((*single)->toolTip()) setHasToolTips(true);
    }
  }
  managedDrawElements_ = std::move(groups);
  updateGeometry();
  resetToolTipRects();
}

// Groups come in the order of their names, because the map is sorted, and that is also their
// painting order: a later name lies on top. A drawable in several groups keeps its first place.
DrawContainer::Drawables DrawContainer::allManagedDrawElements() const {
  Drawables result;
  for (const auto& [name, group] : managedDrawElements_) appendGroup(group, result);
  std::unordered_set<const Drawable*> seen;
  // insert reports false for a pointer already seen, so repeats are erased and the order of the
  // others stays.
  std::erase_if(result, [&](const auto& drawable) { return !seen.insert(drawable.get()).second; });
  return result;
}

DrawContainer::Drawables DrawContainer::allDrawElements() const {
  Drawables result = allManagedDrawElements();
  std::unordered_set<const Drawable*> seen;
  for (const auto& drawable : result) seen.insert(drawable.get());
  for (const auto& drawable : drawElements_)
    if (seen.insert(drawable.get()).second) result.push_back(drawable);
  return result;
}

Rect DrawContainer::boundsOfDrawElements() const {
  Rect result = zeroRect;
  for (const auto& drawable : allDrawElements()) result = unionRect(result, drawable->bounds());
  return result;
}

void DrawContainer::calculateBoundsOfElements() {
  for (const auto& drawable : allDrawElements()) drawable->calculateBounds();
  // The tool tip rectangles are copies of the bounds and would be stale after the recalculation.
  resetToolTipRects();
}

void DrawContainer::setSelectedDrawElementIndexes(std::optional<std::set<std::size_t>> indexes) {
  selectedIndexes_ = std::move(indexes);
  if (!selectedIndexes_ || selectedIndexes_->empty()) return;
  // With no offset the shadow spreads evenly around the drawable.
  const DrawShadow shadow{selectionShadowBlurRadius, QPointF(0.0, 0.0),
                          Color::named(NamedColor::selectedTextBackgroundColor)};
  for (std::size_t index : *selectedIndexes_)
    if (index < drawElements_.size()) drawElements_[index]->setShadow(shadow);
}

void DrawContainer::setDataToViewTransformation(const QTransform& transform) {
  // Besides saving work, this stops the echo between containers that follow each other: the second
  // one installs an equal transform, and the first then returns here without posting again.
  if (transform == dataToView_) return;
  dataToView_ = transform;
  calculateBoundsOfElements();
  // Posted only after the new transform is stored, since followers read it back from the master in
  // linkCoordinates.
  if (isMasterView_ && isInWindow()) NotificationCenter::defaultCenter().post(masterCoordinateSystemChanged, this);
}

QTransform DrawContainer::viewToDataTransformation() const { return invertedOrIdentity(dataToView_); }

void DrawContainer::zoomToDataBounds(const Rect& dataBounds) {
  const Rect data = isZeroRect(dataBounds) ? boundsOfDrawElements() : dataBounds;
  // The qualified name is needed because the member of the same name hides the free function that
  // computes the scale and offset.
  setDataToViewTransformation(transformFromScaleAndOffset(tessivane::zoomToDataBounds(data, viewBounds())));
  update();
}

void DrawContainer::zoomXAxisToDataBounds(const Rect& dataBounds, const Rect& graphViewFrame) {
  const Rect data = isZeroRect(dataBounds) ? boundsOfDrawElements() : dataBounds;
  // Along x the fit uses graphViewFrame; for the other direction only this view's own height is
  // passed.
  setDataToViewTransformation(
      transformFromScaleAndOffset(tessivane::zoomXAxisToDataBounds(data, graphViewFrame, viewBounds().height)));
  update();
}

void DrawContainer::zoomYAxisToDataBounds(const Rect& dataBounds, const Rect& graphViewFrame) {
  const Rect data = isZeroRect(dataBounds) ? boundsOfDrawElements() : dataBounds;
  setDataToViewTransformation(
      transformFromScaleAndOffset(tessivane::zoomYAxisToDataBounds(data, graphViewFrame, viewBounds().width)));
  update();
}

// Nothing is installed at once: the follower changes at the master's next post, so call
// linkCoordinates to align it immediately. Each call adds a subscription and keeps earlier ones,
// so with several masters the latest change wins.
void DrawContainer::followCoordinatesOf(DrawContainer* master) {
  if (master == nullptr || master == this) return;
  QPointer<DrawContainer> self(this);
  QPointer<DrawContainer> followed(master);
  followings_.push_back(NotificationCenter::defaultCenter().addObserver(
      masterCoordinateSystemChanged, master, [self, followed](const Notification& notification) {
        if (self && followed && notification.name == masterCoordinateSystemChanged) self->linkCoordinates(*followed);
      }));
}

void DrawContainer::linkCoordinates(const DrawContainer& master) {
  setDataToViewTransformation(master.dataToViewTransformation());
  update();
}

void DrawContainer::setDisplayManager(QObject* manager) {
  if (manager == displayManager_.data()) return;
  displayManager_ = manager;
  update();
}

void DrawContainer::setHandleMouseDownEvent(bool handle) {
  handleMouseDownEvent_ = handle;
  setAttribute(Qt::WA_TransparentForMouseEvents, !handle);
}

void DrawContainer::setHasToolTips(bool hasToolTips) {
  hasToolTips_ = hasToolTips;
  resetToolTipRects();
}

// Whether the user wants tool tips.
bool DrawContainer::displayInfoMessages() { return UserDefaults::standard().boolForKey("displayInfoMessages"); }

void DrawContainer::resetToolTipRects() {
  if (!hasToolTips_) return;
  toolTipRects_.clear();
  // Leaving here keeps hasToolTips_ true, so a later reset builds the rectangles once the user has
  // turned the setting on.
  if (!displayInfoMessages()) return;
  // The flag is found anew from the drawables, so setHasToolTips(true) does not last when none of
  // them has a tool tip.
  hasToolTips_ = false;
  for (const auto& drawable : allDrawElements()) {
    if (!drawable->toolTip()) continue;
    hasToolTips_ = true;
    toolTipRects_.emplace_back(drawable->bounds(), drawable);
  }
}

std::optional<std::pair<QString, QRect>> DrawContainer::toolTipAt(QPointF viewPoint) const {
  // The last rectangle added lies on top.
  for (auto entry = toolTipRects_.rbegin(); entry != toolTipRects_.rend(); ++entry) {
    if (!rectContainsPoint(entry->first, toPoint(viewPoint))) continue;
    // The entries hold weak pointers and keep no drawable alive; one that is gone, or that gives
    // an empty text, lets the drawable beneath it answer.
    std::shared_ptr<Drawable> owner = entry->second.lock();
    if (!owner) continue;
    QString text = owner->toolTipForView(this);
    if (text.isEmpty()) continue;
    return std::pair{text, widgetRectFromView(entry->first).toAlignedRect()};
  }
  return std::nullopt;
}

std::unique_ptr<DrawContainer> DrawContainer::copy() const {
  auto result = std::make_unique<DrawContainer>();
  // The size comes first because setDrawElements uses the view bounds.
  result->setGeometry(geometry());
  result->setDrawElements(drawElements_);
  result->setManagedDrawElements(managedDrawElements_);
  result->setDataToViewTransformation(dataToView_);
  // Set after the transform, so that installing it in the copy cannot post to followers.
  // Followings and the selection are not carried over.
  result->setIsMasterView(isMasterView_);
  return result;
}

QPointF DrawContainer::viewPointFromWidget(QPointF widgetPoint) const {
  // In a widget 200 high, widget y 30 becomes view y 170.
  return QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

QRectF DrawContainer::widgetRectFromView(const Rect& viewRect) const {
  // The upper edge in the view becomes the top in the widget: with height 200, a rectangle at y 50
  // with height 20 gets top 130. viewRectFromWidget reverses this, 200 - 150 = 50.
  return QRectF(viewRect.x, height() - viewRect.maxY(), viewRect.width, viewRect.height);
}

Rect DrawContainer::viewRectFromWidget(const QRectF& widgetRect) const {
  return Rect{widgetRect.x(), height() - widgetRect.bottom(), widgetRect.width(), widgetRect.height()};
}

bool DrawContainer::isInWindow() const { return parentWidget() != nullptr || isVisible(); }

void DrawContainer::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // A resize makes the picture useless: the drawables are drawn for the new size.
  if (!heldPicture_.isNull() && heldPicture_.deviceIndependentSize() != QSizeF(size())) heldPicture_ = QImage();
  if (!heldPicture_.isNull()) {
    painter.drawImage(QPointF(0.0, 0.0), heldPicture_);
    return;
  }
  paintDrawables(painter, event->rect());
}

void DrawContainer::holdPicture() {
  // A picture already held is kept; release it first to take a new one.
  if (!heldPicture_.isNull()) return;
  const qreal ratio = devicePixelRatioF();
  QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  // An empty widget or a failed allocation gives a null image; nothing is held then and paints go
  // on drawing the drawables.
  if (picture.isNull()) return;
  // Must precede the painter, which then works in widget coordinates: 400 by 300 at ratio 2 fills
  // 800 by 600 pixels.
  picture.setDevicePixelRatio(ratio);
  // A new QImage has undefined contents, and transparency lets what lies behind the container show
  // through.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  paintDrawables(painter, rect());
  // The painter has to finish before the image it paints on is moved away.
  painter.end();
  heldPicture_ = std::move(picture);
}

void DrawContainer::releasePicture() {
  if (heldPicture_.isNull()) return;
  heldPicture_ = QImage();
  update();
}

void DrawContainer::paintDrawables(QPainter& painter, const QRect& dirty) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const bool toScreen = !OffscreenRendering::active();
  // True for this exact class only; a subclass paints its background offscreen too and gets no
  // extra clip.
  const bool plainContainer = typeid(*this) == typeid(DrawContainer);
  const QColor background = NamedColors::resolve(backgroundColor_);
  if (background.alpha() > 0 && (toScreen || !plainContainer)) painter.fillRect(dirty, background);
  if (!toScreen && plainContainer) {
    painter.save();
    painter.setClipRect(rect(), Qt::IntersectClip);
  }
  painter.save();
  // Combined with the painter's existing transform rather than replacing it, so any scale or
  // offset already set still applies. View y 170 in a height of 200 lands at 30.
  painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, height()), true);
  // The dirty area is flipped as well, because drawable bounds are compared with it in view
  // coordinates.
  drawDrawablesIn(painter, viewRectFromWidget(QRectF(dirty)));
  painter.restore();
  if (!toScreen && plainContainer) painter.restore();
}

void DrawContainer::drawDrawablesIn(QPainter& painter, const Rect& viewDirty) {
  // Listed drawables are painted first, so managed ones lie over them.
  for (const auto& drawable : drawElements_)
    if (rectsIntersect(drawable->bounds(), viewDirty)) drawable->draw(painter);
  for (const auto& drawable : allManagedDrawElements())
    if (rectsIntersect(drawable->bounds(), viewDirty)) drawable->draw(painter);
}

bool DrawContainer::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (std::optional<std::pair<QString, QRect>> tip = toolTipAt(viewPointFromWidget(help->pos())))
      QToolTip::showText(help->globalPos(), tip->first, this, tip->second);
    else
      QToolTip::hideText();
    // Handled even when no tip was found, so the request does not go on to the parent widget.
    return true;
  }
  return QWidget::event(event);
}

void DrawContainer::mousePressEvent(QMouseEvent* event) {
  // The container takes the click only to hand it on to the widget behind it in the chain.
  event->ignore();
}

}  // namespace tessivane
