/*
 * Builds the drag gesture that measures a rectangle on the spectrum and shows the differences,
 * integral and sum beside it. The press fixes the anchor and the look; each move converts the
 * spanned rectangle from the front layer to the curve, computes the values, and replaces the
 * previous feedback in the front layer. Both handlers share one state object, which remembers the
 * drawn elements and where they lie, so that other elements of the layer stay untouched and a
 * small region is repainted. The release takes the feedback away again.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayMeasuring.h"

#include <QtCore/QPointer>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QTransform>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/settings/UserDefaults.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDragGesture.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/MeasuringLabels.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

namespace {

constexpr double measuringLabelFontSize = 9.0;
constexpr double measuringFontScale = 1.22;
// Around each drawn mark: the line's width and the smoothing of its edges.
constexpr double measuringMargin = 2.0;

struct MeasuringLook {
  Color line = Color::sRGB(0.0, 0.0, 0.0, 0.5);
  Color band = Color::sRGB(0.0, 0.0, 0.0, 0.04);
  Color labelBackground = Color::named(NamedColor::textBackgroundColor);
  TextAttributes text;
  NumberFormatter xFormatter = ProcessDelegateProtocol::standardXValueFormatter();
  NumberFormatter yFormatter = ProcessDelegateProtocol::standardYValueFormatter();

  // Made at the press, so that a change of "LabelFontSize" applies to the next measurement.
  static MeasuringLook atPress() {
    MeasuringLook look;
    const double size = UserDefaults::standard().doubleForKey("LabelFontSize");
    // A missing or non-positive setting falls back to 9: 9 * 1.22 = 10.98 is rounded to 11, while
    // a setting of 10 gives 12.2 and so 12.
    look.text.fontSize = std::round((size > 0.0 ? size : measuringLabelFontSize) * measuringFontScale);
    look.text.color = TextColor{0.66666, 0.09, 0.06666, 1.0};
    return look;
  }
};

std::shared_ptr<DrawPrimitive> measuringPath(QPainterPath path, const Color& color, bool filled) {
  auto primitive = std::make_shared<DrawPrimitive>();
  primitive->setGraphic(BezierPath{.path = std::move(path)});
  primitive->setColor(color);
  primitive->setFillBezierPath(filled);
  primitive->setLineWidth(1.0);
  return primitive;
}

std::shared_ptr<DrawPrimitive> measuringText(const std::string& text, const MeasuringLook& look, DrawContainer& layer) {
  auto label = std::make_shared<DrawPrimitive>();
  label->setGraphic(AttributedText(text, look.text));
  // The label gets its view before its bounds are calculated; callers read these bounds to place
  // the text.
  label->setDrawView(&layer);
  label->calculateBounds();
  return label;
}

}  // namespace

SpectrumDisplayMeasuring::SpectrumDisplayMeasuring(Spectrum_Display& pane, DrawContainer& frontLayer)
    : pane_(pane), frontLayer_(frontLayer) {}

Spectrum_Display::MeasurementValues SpectrumDisplayMeasuring::spectrumValues(const DrawContainer& curve, const SpectrumSingle& spectrum,
                                                                            const Rect& inSpectrumView) {
  const QTransform toData = curve.viewToDataTransformation();
  // The corner is mapped as a point, since the transform's translation counts for a position; the
  // size below is mapped without it, since a difference has none.
  const double x = toData.map(QPointF(inSpectrumView.x, inSpectrumView.y)).x();
  const QSizeF size = transformSize(toData, QSizeF(inSpectrumView.width, inSpectrumView.height));
  // A transform that flips an axis gives a negative extent, so the amounts are made positive. At
  // 0.1 m/z per point, a rectangle 50 points wide measures 5 m/z, and the integral and sum run
  // from x to x + 5.
  const double width = std::abs(size.width());
  return Spectrum_Display::MeasurementValues{.deltaX = static_cast<float>(width),
                                             .deltaY = static_cast<float>(std::abs(size.height())),
                                             .integral = static_cast<float>(integrateBetweenXAndX(spectrum, x, x + width)),
                                             .ySum = static_cast<float>(ySumBetweenXAndX(spectrum, x, x + width))};
}

std::unique_ptr<Gesture> SpectrumDisplayMeasuring::measuringDrag(const GestureEvent& press) {
  struct Measuring {
    MeasuringLook look;
    Point anchor;
    DrawContainer::Drawables shown;
    std::optional<MeasuringLabels::Drawn> drawn;  // where the shown feedback lies
  };
  // Held by shared pointer because the handlers are copied into the gesture and must see the same
  // state; it lives as long as they do.
  auto measuring = std::make_shared<Measuring>(Measuring{MeasuringLook::atPress(), pane_.layers().viewPointIn(frontLayer_, press.position), {}, std::nullopt});
  // The gesture can outlast the pane. The handlers test this pointer before they touch this object
  // or the front layer.
  QPointer<Spectrum_Display> self(&pane_);
  const auto withoutFeedback = [measuring](const DrawContainer& layer) {
    DrawContainer::Drawables others;
    // Elements are compared by identity, not by content, so a drawing that merely looks the same
    // as the feedback is kept.
    for (const std::shared_ptr<Drawable>& element : layer.drawElements())
      if (std::find(measuring->shown.begin(), measuring->shown.end(), element) == measuring->shown.end()) others.push_back(element);
    return others;
  };
  SpectrumDragGesture::Handlers handlers;
  handlers.moved = [this, self, measuring, withoutFeedback](const GestureEvent& event) {
    if (self == nullptr) return;
    DrawContainer& front = frontLayer_;
    const Point at = self->layers().viewPointIn(front, event.position);
    const Point& anchor = measuring->anchor;
    const Rect measured = SpectrumSelectionRules::rectSpanning(anchor, at);
    // The values are computed in the curve's view coordinates, while the feedback stays in those
    // of the front layer, where the pointer was read.
    const Spectrum_Display::MeasurementValues values =
        self->calculateDataValuesFromSelection(self->layers().convertRect(measured, front, *self->layers().viewOfSpectrum()));
    const MeasuringLook& look = measuring->look;

    DrawContainer::Drawables feedback;
    QPainterPath line;
    // The line has two legs: from an anchor at (100, 50) to a pointer at (160, 90) it goes first
    // to (100, 90) and then to (160, 90), one leg for each difference.
    line.moveTo(anchor.x, anchor.y);
    line.lineTo(anchor.x, at.y);
    line.lineTo(at.x, at.y);
    feedback.push_back(measuringPath(line, look.line, false));

    const std::array<std::string, 4> texts{"\u2206x: " + look.xFormatter.stringFromNumber(values.deltaX),
                                           "\u2206y: " + look.yFormatter.stringFromNumber(values.deltaY),
                                           "\u222b: " + look.yFormatter.stringFromNumber(values.integral),
                                           "\u2211: " + look.yFormatter.stringFromNumber(values.ySum)};
    std::array<std::shared_ptr<DrawPrimitive>, 4> labels;
    std::array<Size, 4> sizes;
    // The texts have to be measured before they can be placed, since the placement needs the sizes
    // of the four labels together.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      labels[i] = measuringText(texts[i], look, front);
      sizes[i] = Size{labels[i]->bounds().width, labels[i]->bounds().height};
    }
    const std::array<MeasuringLabels::Placed, 4> placed = MeasuringLabels::placeLabels(anchor, at, sizes);
    MeasuringLabels::Drawn drawn;
    for (const Rect& leg : MeasuringLabels::lineLegs(anchor, at)) drawn.marks.push_back(leg);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      QPainterPath background;
      const Rect& box = placed[i].background;
      background.addRect(QRectF(box.x, box.y, box.width, box.height));
      // The background goes into the list ahead of its text, so that it does not cover the text
      // when elements are drawn in order.
      feedback.push_back(measuringPath(background, look.labelBackground, true));
      labels[i]->setViewX(placed[i].origin.x);
      labels[i]->setViewY(placed[i].origin.y);
      feedback.push_back(labels[i]);
      drawn.marks.push_back(box);
      // The bounds are read after the origin is set, so the recorded mark is where the label ends
      // up.
      drawn.marks.push_back(labels[i]->bounds());
    }
    // The band takes its height from the curve's whole view rather than from the drag, so it marks
    // the measured x range over the full curve.
    const Rect curve = self->layers().convertRect(self->layers().viewOfSpectrum()->viewBounds(), *self->layers().viewOfSpectrum(), front);
    QPainterPath band;
    band.addRect(QRectF(measured.x, curve.y, measured.width, curve.height));
    feedback.push_back(measuringPath(band, look.band, true));
    drawn.band = Rect{measured.x, curve.y, measured.width, curve.height};

    // The old feedback is filtered out while measuring->shown still names it; the new elements are
    // recorded after that. With the order reversed, the old marks would stay in the layer.
    DrawContainer::Drawables elements = withoutFeedback(front);
    elements.insert(elements.end(), feedback.begin(), feedback.end());
    measuring->shown = feedback;
    front.setDrawElements(std::move(elements), zeroRect);
    // Only what changed is drawn again: the marks that went and came and the strip the band's
    // moving edge swept, not the whole band, which may cover most of the curve.
    QRegion changed;
    // The old places come from the previous move and are empty on the first one. toAlignedRect
    // rounds outward, so partly covered pixels are included.
    for (const Rect& rect : MeasuringLabels::changedRects(measuring->drawn, drawn, measuringMargin))
      changed += front.widgetRectFromView(rect).toAlignedRect();
    measuring->drawn = std::move(drawn);
    front.update(changed);
  };
  handlers.released = [this, self, measuring, withoutFeedback](const GestureEvent&) {
    // A press released without a move has added nothing, so there is nothing to remove or repaint.
    if (self == nullptr || measuring->shown.empty()) return;
    DrawContainer& front = frontLayer_;
    front.setDrawElements(withoutFeedback(front), zeroRect);
    measuring->shown.clear();
    QRegion shown;
    if (measuring->drawn) {
      // The negative inset widens each rectangle by the margin, 2 points on each side, so a mark
      // of 10 by 10 clears 14 by 14.
      for (const Rect& mark : measuring->drawn->marks)
        shown += front.widgetRectFromView(insetRect(mark, -measuringMargin, -measuringMargin)).toAlignedRect();
      shown += front.widgetRectFromView(insetRect(measuring->drawn->band, -measuringMargin, -measuringMargin)).toAlignedRect();
    }
    front.update(shown);
  };
  return std::make_unique<SpectrumDragGesture>(std::move(handlers));
}

}  // namespace tessivane
