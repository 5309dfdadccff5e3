/*
 * Turns drags on the curve and the axes into zooms and keeps the history that leads back from
 * them. While a drag lasts, its band is drawn into the front layer in that layer's view
 * coordinates; at the release it is converted to the curve or axis view, then to data units, and
 * handed to the manager. The ranges shown before go onto the manager's axisIntervalStack, so
 * pushShownRange has to run before the drawing call that replaces them. The gestures may outlive
 * the pane, so their handlers test a QPointer to it first where they use it.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayZoomDrags.h"

#include <QtCore/QPointer>
#include <memory>

#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/displays/graph/AxisBandGesture.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDragGesture.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

namespace Rules = SpectrumSelectionRules;
namespace Dispatch = SpectrumInputDispatch;

namespace {

constexpr double feedbackMargin = 2.0;

// Feedback drawn into a layer: replaced by identity, so that what others put there stays, and
// repainted over the old and the new area.
class LayerFeedback {
public:
  explicit LayerFeedback(DrawContainer* layer) : layer_(layer) {}

  void show(DrawContainer::Drawables elements, const Rect& area) {
    if (layer_ == nullptr) return;
    // Taken before mine_ is replaced, because the previous feedback is recognised by the old list;
    // afterwards it would stay in the layer.
    DrawContainer::Drawables kept = othersThanMine();
    kept.insert(kept.end(), elements.begin(), elements.end());
    mine_ = std::move(elements);
    layer_->setDrawElements(std::move(kept));
    repaint(area);
  }

  void remove() {
    // A second call finds mine_ empty and does nothing, so both a change of modifiers and the
    // release that follows may call this.
    if (layer_ == nullptr || mine_.empty()) return;
    layer_->setDrawElements(othersThanMine());
    mine_.clear();
    repaint(zeroRect);
  }

private:
  DrawContainer::Drawables othersThanMine() const {
    DrawContainer::Drawables others;
    for (const std::shared_ptr<Drawable>& element : layer_->drawElements())
      if (std::find(mine_.begin(), mine_.end(), element) == mine_.end()) others.push_back(element);
    return others;
  }

  void repaint(const Rect& area) {
    // Joins the area last drawn with the new one, so the old frame is wiped as the new one
    // appears. With zeroRect as the new area, just the old one is repainted.
    const Rect dirty = unionRect(previous_, area);
    if (!isZeroRect(dirty)) layer_->update(layer_->widgetRectFromView(dirty).toAlignedRect());
    // The remembered area is wider by the margin on each side, so the next repaint also clears
    // what the frame drew outside its rectangle: x from 10 to 40 is remembered as 8 to 42.
    previous_ = isZeroRect(area) ? zeroRect : insetRect(area, -feedbackMargin, -feedbackMargin);
  }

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

SpectrumDisplayZoomDrags::SpectrumDisplayZoomDrags(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& frontLayer)
    : pane_(pane), manager_(manager), frontLayer_(frontLayer) {}

// Reads the bounds shown at this moment, so it must come before the drawing; called afterwards it
// would store the new range as the former one.
void SpectrumDisplayZoomDrags::pushShownRange() {
  manager_.setAxisIntervalStack(Dispatch::pushedViewHistory(manager_.axisIntervalStack(), manager_.displayedDataBounds()));
}

// ---- The curve

std::unique_ptr<Gesture> SpectrumDisplayZoomDrags::rubberBandDrag(const GestureEvent& press) {
  // The handlers are copied into the gesture, so they share this state through one pointer. The
  // anchor is converted to front layer coordinates once, at the press, and the rectangle is
  // spanned anew from it at each move.
  struct Drag {
    LayerFeedback feedback;
    Point anchor;
    Rect rect;
  };
  auto drag = std::make_shared<Drag>(Drag{LayerFeedback(&frontLayer_), pane_.layers().viewPointIn(frontLayer_, press.position), zeroRect});
  QPointer<Spectrum_Display> self(&pane_);
  SpectrumDragGesture::Handlers handlers;
  handlers.moved = [this, self, drag](const GestureEvent& event) {
    if (self == nullptr) return;
    drag->rect = Rules::rectSpanning(drag->anchor, pane_.layers().viewPointIn(frontLayer_, event.position));
    drag->feedback.show(AxisBandGesture::bandFrame(drag->rect), drag->rect);
  };
  // An Option click without a drag spans no rectangle and zooms nothing.
  handlers.released = [this, self, drag](const GestureEvent&) {
    if (self == nullptr) return;
    if (!isEmptyRect(drag->rect)) {
      pushShownRange();
      // Two conversions are needed: the first carries the rectangle from the front layer to the
      // view of the curve, the second uses that view's own transformation to reach data units.
      const Rect inCurve = pane_.layers().convertRect(drag->rect, frontLayer_, *pane_.layers().viewOfSpectrum());
      const Rect data = rectInData(*pane_.layers().viewOfSpectrum(), inCurve);
      manager_.drawSpectrumFromXToXFromYToYConsideringLabels(data.x, data.maxX(), data.y, data.maxY(), true);
    }
    drag->feedback.remove();
  };
  // Needs no test of the pane, as LayerFeedback holds its layer by QPointer and does nothing once
  // that is gone.
  handlers.modifiersChanged = [drag] { drag->feedback.remove(); };
  return std::make_unique<SpectrumDragGesture>(std::move(handlers));
}

void SpectrumDisplayZoomDrags::zoomToFormerView() {
  const Dispatch::FormerView former = Dispatch::poppedViewHistory(manager_.axisIntervalStack());
  if (former.view) {
    // The shortened history is stored and nothing is pushed, so repeated calls go further back
    // instead of switching between two views. The stored rectangle is drawn with false as the last
    // argument, where the zooms pass true.
    manager_.setAxisIntervalStack(former.history);
    const Rect& view = *former.view;
    manager_.drawSpectrumFromXToXFromYToYConsideringLabels(view.x, view.maxX(), view.y, view.maxY(), false);
  } else {
    // With nothing left to go back to, the whole spectrum is drawn and the history is left alone.
    manager_.drawSpectrum();
  }
  pane_.paneLayout().layoutSpectrumPane();
}

// ---- The axes

std::unique_ptr<Gesture> SpectrumDisplayZoomDrags::axisDragGesture(const GestureEvent& press, AxisBand bandBetween,
                                                          AxisBandCommit commit) {
  // Both axes share this gesture: bandBetween makes the band from the anchor and the pointer, and
  // commit turns the finished band into a zoom.
  struct Drag {
    LayerFeedback feedback;
    Point anchor;
    Rect band;
  };
  auto drag = std::make_shared<Drag>(Drag{LayerFeedback(&frontLayer_), pane_.layers().viewPointIn(frontLayer_, press.position), zeroRect});
  QPointer<Spectrum_Display> self(&pane_);
  // Copied because the press event is a reference that need not exist any more when the release
  // comes.
  const double pressTime = press.time;
  SpectrumDragGesture::Handlers handlers;
  handlers.moved = [this, self, drag, bandBetween](const GestureEvent& event) {
    if (self == nullptr) return;
    drag->band = bandBetween(drag->anchor, pane_.layers().viewPointIn(frontLayer_, event.position));
    drag->feedback.show(AxisBandGesture::bandFrame(drag->band), drag->band);
  };
  handlers.released = [self, drag, pressTime, commit](const GestureEvent& event) {
    if (self == nullptr) return;
    // A press short enough to be a click zooms nothing, even if the pointer moved a little, and
    // neither does a drag that left no band. The feedback is removed in either case.
    if (!isClickDuration(pressTime, event.time) && !isZeroRect(drag->band)) commit(drag->band);
    drag->feedback.remove();
  };
  return std::make_unique<SpectrumDragGesture>(std::move(handlers));
}

std::unique_ptr<Gesture> SpectrumDisplayZoomDrags::xAxisDrag(const GestureEvent& press) {
  return axisDragGesture(
      press, [this](Point anchor, Point at) { return Rules::xAxisBand(anchor.x, at.x, pane_.paneLayout().xAxisDisplayRegion()); },
      [this](const Rect& band) {
        DrawContainer* axis = pane_.layers().viewOfXAxis();
        // Leaves before the push, so the history gets no entry for a zoom that does not take
        // place.
        if (axis == nullptr) return;
        pushShownRange();
        const Interval range = xInData(*axis, pane_.layers().convertRect(band, frontLayer_, *axis));
        // Passes just the x range of the band and leaves the y range to the manager.
        manager_.drawSpectrumFromXToXConsideringLabels(range.location, range.end(), true);
      });
}

void SpectrumDisplayZoomDrags::zoomToFullView() {
  // Pushed first, so zoomToFormerView can return from the full view to the range shown before.
  pushShownRange();
  manager_.drawSpectrum();
}

std::unique_ptr<Gesture> SpectrumDisplayZoomDrags::yAxisDrag(const GestureEvent& press) {
  return axisDragGesture(
      press, [this](Point anchor, Point at) { return Rules::yAxisBand(anchor.y, at.y, pane_.paneLayout().yAxisDisplayRegion()); },
      [this](const Rect& band) {
        DrawContainer* axis = pane_.layers().viewOfYAxis();
        if (axis == nullptr) return;
        // The x range is kept from what is shown and joined with the y range of the band, so a
        // drag along the y axis never moves the curve sideways.
        const Rect shown = manager_.displayedDataBounds();
        pushShownRange();
        const Rect data = rectInData(*axis, pane_.layers().convertRect(band, frontLayer_, *axis));
        manager_.drawSpectrumFromXToXFromYToYConsideringLabels(shown.x, shown.maxX(), data.y, data.maxY(), true);
      });
}

void SpectrumDisplayZoomDrags::autoNormalize() {
  const Rect shown = manager_.displayedDataBounds();
  pushShownRange();
  // Draws the same x range again without naming a y range, so the manager chooses the y range anew
  // for what is visible.
  manager_.drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), true);
}

void SpectrumDisplayZoomDrags::normalizeToZero() {
  const Rect shown = manager_.displayedDataBounds();
  // Pushed once for the two drawings below, so a single step back undoes both.
  pushShownRange();
  manager_.drawSpectrumFromXToXConsideringLabels(shown.x, shown.maxX(), true);
  // The bounds are read again because the drawing above may have changed the y range; the ones in
  // shown are from before it. The second drawing then starts from the rescaled range and sets what
  // boundsFromZero makes of it.
  const Rect fromZero = Rules::boundsFromZero(manager_.displayedDataBounds());
  manager_.drawSpectrumFromXToXFromYToYConsideringLabels(fromZero.x, fromZero.maxX(), fromZero.y, fromZero.maxY(), true);
}

}  // namespace tessivane
