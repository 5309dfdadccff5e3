// Spectrum_Display - the actions of presses in the curve and along the axes: the selection drag (a
// drag of more than 0.3 s makes a band, with Shift one more; a press held as long without a drag
// clears them; anything quicker leaves them), the Option drag zoom with its rubber band, the double
// click back through the view history, the axis drags and the axis double clicks. Every zoom pushes
// the range it leaves onto the manager's view history. Feedback is repainted over the union of its
// old and new areas grown by 2 points.
#include <QtGui/QPainterPath>
#include <memory>

#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDragGesture.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

namespace Rules = SpectrumSelectionRules;
namespace Dispatch = SpectrumInputDispatch;

namespace {

constexpr double feedbackMargin = 2.0;

// The outline width is 1 whether or not the rectangle is filled; filled chooses between an area
// and a bare frame.
std::shared_ptr<DrawPrimitive> rectanglePrimitive(const Rect& rect, const Color& color, bool filled) {
  QPainterPath path;
  path.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setGraphic(BezierPath{.path = path});
  primitive->setColor(color);
  primitive->setFillBezierPath(filled);
  primitive->setLineWidth(1.0);
  return primitive;
}

// The rubber band of the zooms: a light fill under a darker outline.
DrawContainer::Drawables rubberBand(const Rect& rect) {
  // Two primitives over the same rectangle, because each has a single colour; the fill comes first
  // in the list and the outline second.
  return {rectanglePrimitive(rect, Color::sRGB(0.8, 0.8, 0.8, 0.4), true), rectanglePrimitive(rect, Color::sRGB(0.2, 0.2, 0.2, 0.6), false)};
}

// Feedback drawn into a layer: replaced by identity, so that what others put there stays, and
// repainted over the old and the new area.
class LayerFeedback {
public:
  // The layer may be null, and then showing and removing do nothing.
  explicit LayerFeedback(DrawContainer* layer) : layer_(layer) {}

  void show(DrawContainer::Drawables elements, const Rect& area) {
    if (layer_ == nullptr) return;
    // The elements of the last showing are filtered out by means of mine_, so this must run before
    // mine_ is replaced; otherwise each move would leave its band behind in the layer.
    DrawContainer::Drawables kept = othersThanMine();
    kept.insert(kept.end(), elements.begin(), elements.end());
    mine_ = std::move(elements);
    layer_->setDrawElements(std::move(kept));
    repaint(area);
  }

  void remove() {
    // With mine_ empty there is nothing to take out, so a second removal, such as a release after
    // a change of modifiers, has no effect.
    if (layer_ == nullptr || mine_.empty()) return;
    layer_->setDrawElements(othersThanMine());
    mine_.clear();
    repaint(zeroRect);
  }

private:
  DrawContainer::Drawables othersThanMine() const {
    DrawContainer::Drawables others;
    // Pointers are compared, not contents: an equal rectangle put there by someone else stays. The
    // layer is read afresh each time, so elements that others add during the drag survive.
    for (const std::shared_ptr<Drawable>& element : layer_->drawElements())
      if (std::find(mine_.begin(), mine_.end(), element) == mine_.end()) others.push_back(element);
    return others;
  }

  void repaint(const Rect& area) {
    // The former area is included because a shrinking band would otherwise leave its old edge on
    // screen.
    const Rect dirty = unionRect(previous_, area);
    if (!isZeroRect(dirty)) layer_->update(layer_->widgetRectFromView(dirty).toAlignedRect());
    // The outline reaches past the rectangle, so the area to clear next time is kept larger by the
    // margin on every side: a band of 100 by 40 is remembered as 104 by 44. After a removal
    // nothing is remembered.
    previous_ = isZeroRect(area) ? zeroRect : insetRect(area, -feedbackMargin, -feedbackMargin);
  }

  // Becomes null when the view is destroyed, so feedback held by a gesture that lives longer does
  // not touch a dead view.
  QPointer<DrawContainer> layer_;
  DrawContainer::Drawables mine_;
  Rect previous_;
};

// The x origin and width of a view rectangle in data units.
Interval xInData(const DrawContainer& view, const Rect& rect) {
  const Rect data = transformOriginAndSize(view.viewToDataTransformation(), rect);
  return Interval{data.x, data.width};
}

Rect rectInData(const DrawContainer& view, const Rect& rect) { return transformOriginAndSize(view.viewToDataTransformation(), rect); }

}  // namespace

// Goes from the pane's widget coordinates to the container's, and from there to its view
// coordinates. Qt's mapFrom needs the container to be a descendant of this pane.
Point Spectrum_Display::viewPointIn(const DrawContainer& container, QPointF widgetPosition) const {
  const QPointF point = container.viewPointFromWidget(container.mapFrom(this, widgetPosition));
  return Point{point.x(), point.y()};
}

Rect Spectrum_Display::convertRect(const Rect& rect, const DrawContainer& from, const DrawContainer& to) const {
  // Goes by way of the parent's coordinates, adding the position of one view and subtracting that
  // of the other, so both must be children of the same parent. With from at (0, 0) and to at (40,
  // 10), the widget point (100, 60) becomes (60, 50).
  const QRectF inPane = from.widgetRectFromView(rect).translated(from.pos());
  return to.viewRectFromWidget(inPane.translated(-QPointF(to.pos())));
}

// Takes the range as displayed now, so it has to be called before the draw that changes it;
// afterwards it would record the new range and the way back would be lost.
void Spectrum_Display::pushShownRange() {
  manager_.setAxisIntervalStack(Dispatch::pushedViewHistory(manager_.axisIntervalStack(), manager_.displayedDataBounds()));
}

// ---- The curve

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInSpectrumRegion_Alt(const GestureEvent& press) {
  struct Drag {
    LayerFeedback feedback;
    Point anchor;
    Rect rect;
  };
  // Shared by the handlers, so the rectangle that moved stores is the one released reads. The
  // anchor is fixed at the press in front view coordinates, and each move spans a new rectangle
  // from it.
  auto drag = std::make_shared<Drag>(Drag{LayerFeedback(frontView_), viewPointIn(*frontView_, press.position), zeroRect});
  // The gesture can outlive the pane, so the handlers hold a guarded pointer and return when it is
  // null.
  QPointer<Spectrum_Display> self(this);
  SpectrumDragGesture::Handlers handlers;
  handlers.moved = [self, drag](const GestureEvent& event) {
    if (self == nullptr) return;
    drag->rect = Rules::rectSpanning(drag->anchor, self->viewPointIn(*self->frontView_, event.position));
    drag->feedback.show(rubberBand(drag->rect), drag->rect);
  };
  // An Option click without a drag spans no rectangle and zooms nothing.
  handlers.released = [self, drag](const GestureEvent&) {
    if (self == nullptr) return;
    if (!isEmptyRect(drag->rect)) {
      self->pushShownRange();
      // The band was measured in the front view, but the data scale is that of the curve's view,
      // so it is converted to that view first and then to data units. Both axes are zoomed at
      // once.
      const Rect inCurve = self->convertRect(drag->rect, *self->frontView_, *self->viewOfSpectrum());
      const Rect data = rectInData(*self->viewOfSpectrum(), inCurve);
      self->manager_.drawSpectrumFromXToXFromYToYConsideringLabels(data.x, data.maxX(), data.y, data.maxY(), true);
    }
    drag->feedback.remove();
  };
  // Takes away only the band on screen. It needs no check of the pane, since the drag state owns
  // the feedback and the feedback guards its layer.
  handlers.modifiersChanged = [drag] { drag->feedback.remove(); };
  return std::make_unique<SpectrumDragGesture>(std::move(handlers));
}

// Steps back one range each time and pushes nothing, so repeated double clicks walk down the
// history. When it is empty, the manager's plain drawing is used.
void Spectrum_Display::actionMouseDownInSpectrumRegion_DoubleClick(const GestureEvent& /*press*/) {
  const Dispatch::FormerView former = Dispatch::poppedViewHistory(manager_.axisIntervalStack());
  if (former.view) {
    manager_.setAxisIntervalStack(former.history);
    const Rect& view = *former.view;
    // The remembered bounds are those once displayed, so they are drawn without asking for label
    // room, unlike the zooms, which pass true.
    manager_.drawSpectrumFromXToXFromYToYConsideringLabels(view.x, view.maxX(), view.y, view.maxY(), false);
  } else {
    manager_.drawSpectrum();
  }
  layoutSpectrumPane();
}

// ---- The axes

std::unique_ptr<Gesture> Spectrum_Display::axisDragGesture(const GestureEvent& press, AxisBand bandBetween,
                                                          AxisBandCommit commit) {
  struct Drag {
    LayerFeedback feedback;
    Point anchor;
    Rect band;
  };
  // The band is drawn in the front view for both axes; the commit converts it to the view of its
  // own axis.
  auto drag = std::make_shared<Drag>(Drag{LayerFeedback(frontView_), viewPointIn(*frontView_, press.position), zeroRect});
  QPointer<Spectrum_Display> self(this);
  // Copied because the press is only a reference and may be gone by the time of the release.
  const double pressTime = press.time;
  SpectrumDragGesture::Handlers handlers;
  handlers.moved = [self, drag, bandBetween](const GestureEvent& event) {
    if (self == nullptr) return;
    drag->band = bandBetween(*self, drag->anchor, self->viewPointIn(*self->frontView_, event.position));
    drag->feedback.show(rubberBand(drag->band), drag->band);
  };
  handlers.released = [self, drag, pressTime, commit](const GestureEvent& event) {
    if (self == nullptr) return;
    // Both conditions are needed: a quick press zooms nothing even if the mouse moved a little,
    // and a long press without a move has no band to zoom to. The band is removed from the screen
    // in either case.
    if (!isClickDuration(pressTime, event.time) && !isZeroRect(drag->band)) commit(*self, drag->band);
    drag->feedback.remove();
  };
  return std::make_unique<SpectrumDragGesture>(std::move(handlers));
}

// Supplies the two steps that differ between the axes: how the band lies in the axis region, using
// only the x of anchor and mouse, and how it becomes a range.
std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInXAxisRegion_(const GestureEvent& press) {
  return axisDragGesture(
      press,
      [](const Spectrum_Display& pane, Point anchor, Point at) { return Rules::xAxisBand(anchor.x, at.x, pane.xAxisRegion_); },
      [](Spectrum_Display& pane, const Rect& band) {
        DrawContainer* axis = pane.viewOfXAxis();
        // Checked before the push, so that a missing axis view adds no entry to the history.
        if (axis == nullptr) return;
        pane.pushShownRange();
        // Only x is taken from the converted band; no y range is passed to the draw.
        const Interval range = xInData(*axis, pane.convertRect(band, *pane.frontView_, *axis));
        pane.manager_.drawSpectrumFromXToXConsideringLabels(range.location, range.end(), true);
      });
}

// Pushes the range it leaves, so a double click in the curve leads back to the zoomed view.
void Spectrum_Display::actionMouseDownInXAxisRegion_DoubleClick(const GestureEvent& /*press*/) {
  pushShownRange();
  manager_.drawSpectrum();
}

std::unique_ptr<Gesture> Spectrum_Display::actionMouseDownInYAxisRegion_(const GestureEvent& press) {
  return axisDragGesture(
      press,
      [](const Spectrum_Display& pane, Point anchor, Point at) { return Rules::yAxisBand(anchor.y, at.y, pane.yAxisRegion_); },
      [](Spectrum_Display& pane, const Rect& band) {
        DrawContainer* axis = pane.viewOfYAxis();
        if (axis == nullptr) return;
        // The x range is kept as shown and only y comes from the band, so both have to be passed
        // on.
        const Rect shown = pane.manager_.displayedDataBounds();
        pane.pushShownRange();
        const Rect data = rectInData(*axis, pane.convertRect(band, *pane.frontView_, *axis));
        pane.manager_.drawSpectrumFromXToXFromYToYConsideringLabels(shown.x, shown.maxX(), data.y, data.maxY(), true);
      });
}

// Keeps the x range and gives no y range, which leaves y to the manager; this undoes a zoom in y
// without losing the one in x.
void Spectrum_Display::actionMouseDownInYAxisRegion_DoubleClick(const GestureEvent& /*press*/) {
  const Rect shown = manager_.displayedDataBounds();
  pushShownRange();
  manager_.drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), true);
}

void Spectrum_Display::actionMouseDownInYAxisRegion_AltDoubleClick(const GestureEvent& /*press*/) {
  const Rect shown = manager_.displayedDataBounds();
  // Pushed once for the two draws below, so one step back returns to the range before the double
  // click and not to the one between.
  pushShownRange();
  manager_.drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), true);
  // The bounds are read again because the first draw has just set them; the y range made to start
  // from zero is thus the new one, not the zoomed one that was left.
  const Rect fromZero = Rules::boundsFromZero(manager_.displayedDataBounds());
  manager_.drawSpectrumFromXToXFromYToYConsideringLabels(fromZero.x, fromZero.maxX(), fromZero.y, fromZero.maxY(), true);
}

}  // namespace tessivane
