/*
 * Builds the annotations that stand over a spectrum pane's curve: magnifier brackets, fragment ion
 * labels, peak labels, and the bars and legend of projected protein masses. A redraw first ties
 * the layer's coordinates to the pane's graph view, then collects candidates group by group and
 * keeps those the placement rule returns. Mass bars and legend are added afterwards and skip that
 * placement. Positions come from the pane's drawn points and displayed bounds, so the curve has to
 * be drawn before its labels. A subscription to the shown view's spectrum triggers the same redraw
 * when that spectrum changes.
 */
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberFormatter.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/spectrum/FragmentIonLabelSource.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/graph/rules/InfoLabelPlacement.h"
#include "tessivane/displays/graph/rules/InfoMarkGeometry.h"
#include "tessivane/displays/graph/rules/PeakScan.h"
#include "tessivane/displays/spectrum/rules/Magnifiers.h"
#include "tessivane/displays/spectrum/rules/ProteinMassMarks.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// The six colours of the protein masses, taken by list position; the bars are translucent so that
// the curve shows through them, the legend's labels opaque.
constexpr std::array<std::array<double, 3>, 6> massColours{{{1.0, 0.0, 0.0},
                                                           {0.0, 1.0, 0.0},
                                                           {0.0, 0.0, 1.0},
                                                           {0.7059, 0.7059, 0.07059},
                                                           {0.8392, 0.5255, 0.04705},
                                                           {0.3921, 0.5922, 0.08235}}};
constexpr double massBarAlpha = 0.25;
constexpr double legendFontScale = 1.22;

// The index wraps around the palette, so a seventh mass (index 6) is red again like the first. The
// legend uses the same remainder and therefore matches the bars.
Color massColour(std::size_t index, double alpha) {
  const std::array<double, 3>& rgb = massColours[index % massColours.size()];
  return Color::sRGB(rgb[0], rgb[1], rgb[2], alpha);
}

std::vector<ProjectedMass> projectedMassesOf(const Spectrum_DisplayManager& pane) {
  std::vector<ProjectedMass> masses;
  if (const auto& projected = pane.projectedProteinMasses())
    for (const ProjectedProteinMass& mass : *projected) masses.push_back({mass.proteinMass, mass.proteinMassStandardDeviation});
  return masses;
}

// The rectangle is in data units: width 0.6 at m/z 1000 spans 999.7 to 1000.3 over the full shown
// height. Callers convert from points first, so the bar has to be rebuilt when the scale changes.
std::shared_ptr<DrawElement> massBar(double mz, double width, const Rect& shown, const Color& colour, DrawContainer* layer) {
  QPainterPath path;
  path.addRect(QRectF(mz - width / 2.0, shown.y, width, shown.height));
  auto bar = std::make_shared<DrawElement>();
  bar->setGraphic(BezierPath{.path = path});
  bar->setFillBezierPath(true);
  bar->setLineWidth(0.0);
  bar->setColor(colour);
  bar->setDrawView(layer);
  return bar;
}

// Point sizes in data units of a container's view-to-data transformation.
// How far, in points, a peak must rise above the bottom of the shown range to be labelled.
constexpr double minimumLabelledRise = 2.0;

// Reads only the diagonal of the transformation, which suffices while it scales and shifts without
// rotating. The absolute values keep sizes positive when an axis runs the other way, as y does
// between view and data. With 1000 units across 500 points, perPointX is 2.
struct DataScale {
  double perPointX = 0.0;
  double perPointY = 0.0;
  static DataScale of(const DrawContainer& container) {
    const QTransform toData = container.viewToDataTransformation();
    return {std::abs(toData.m11()), std::abs(toData.m22())};
  }
};

// A zero or negative setting falls back to 9, so text is not measured or drawn without a size.
double labelFontSize() {
  const double size = UserDefaults::standard().doubleForKey("LabelFontSize");
  return size > 0.0 ? size : 9.0;
}

// A formatter that is not set leaves its coordinate out of the label. Measuring the widest label
// and writing the real ones both go through text(), so the two agree in format.
struct PeakLabelFormat {
  std::optional<NumberFormatter> x;
  std::optional<NumberFormatter> y;
  TextAttributes attributes;

  std::optional<std::string> text(const XYPoint& point) const {
    // Rounding through float limits the value to about seven significant digits: 1234.56789
    // becomes 1234.567871, so five fraction digits show 1 234.56787.
    auto narrowed = [](double value) { return static_cast<double>(static_cast<float>(value)); };
    return peakLabelText(x ? std::optional(x->stringFromNumber(narrowed(point.x))) : std::nullopt,
                         y ? std::optional(y->stringFromNumber(narrowed(point.y))) : std::nullopt);
  }
};

std::shared_ptr<DrawElement> textElement(const std::string& text, const TextAttributes& attributes, XYPoint at,
                                         QPointF shift, DrawContainer* layer) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(AttributedText(text, attributes));
  element->setDataX(at.x);
  element->setDataY(at.y);
  element->setRelativeShift(shift);
  element->setDrawView(layer);
  return element;
}

// The panes of the sequences linked to view, the last linked first.
std::vector<FragmentIonLabelSource*> linkedSequencePanes(const SpectrumView* view) {
  std::vector<FragmentIonLabelSource*> panes;
  if (view == nullptr) return panes;
  // Sequences without a pane are skipped, so the result can be shorter than the list of linked
  // sequences, or empty.
  for (Sequence* sequence : view->sequences())
    if (FragmentIonLabelSource* pane = FragmentIonLabelSource::ofSequence(sequence)) panes.push_back(pane);
  std::reverse(panes.begin(), panes.end());
  return panes;
}

}  // namespace

// A value formatter of the labels: at most the fraction digits the user chose, grouped by three
// with a blank.
NumberFormatter spectrumLabelValueFormatter(std::string_view digitsKey, int minimumFractionDigits) {
  // Clamping happens in 64 bits before the cast, so an extreme setting cannot wrap around in int:
  // -3 gives 0 and 40 gives 15.
  const auto digits = static_cast<int>(std::clamp<std::int64_t>(UserDefaults::standard().integerForKey(digitsKey), 0, 15));
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(true);
  formatter.setGroupingSeparator(" ");
  formatter.setGroupingSize(3);
  formatter.setMinimumIntegerDigits(1);
  // The maximum may not drop below the minimum: a setting of 0 with a minimum of 1 still gives one
  // fraction digit.
  formatter.setMaximumFractionDigits(std::max(digits, minimumFractionDigits));
  formatter.setMinimumFractionDigits(minimumFractionDigits);
  return formatter;
}

// Works on the points already drawn, not on the stored spectrum, so it labels what is visible at
// the present zoom. The list is empty without a pane, without drawn points, or when both the x and
// the y labelling are switched off.
std::vector<std::shared_ptr<Drawable>> SpectrumInfo_DisplayManager::peakLabels() {
  std::vector<std::shared_ptr<Drawable>> labels;
  if (main_ == nullptr) return labels;
  PeakLabelFormat format;
  if (UserDefaults::standard().boolForKey("AutomaticPeakXLabeling")) format.x = spectrumLabelValueFormatter("NumberOfXLabelDigits", 1);
  if (UserDefaults::standard().boolForKey("AutomaticPeakYLabeling")) format.y = spectrumLabelValueFormatter("NumberOfYLabelDigits", 0);
  const std::vector<XYPoint>& points = main_->pointsOfDrawnSpectrum();
  if ((!format.x && !format.y) || points.empty()) return labels;
  format.attributes.fontSize = labelFontSize();
  DrawContainer* layer = view();
  const Rect shown = main_->displayedDataBounds();
  // The upper right corner of the shown range stands in for the longest label, since large numbers
  // need the most digits. Its width, converted to data units, is the window for the peak scan: 30
  // points at 2 units per point give 60 units.
  const std::optional<std::string> widest = format.text({shown.maxX(), shown.maxY()});
  const double windowWidth =
      TextRunLayout(AttributedText(widest.value_or(std::string()), format.attributes)).size().width() *
      DataScale::of(*main_->graphView()).perPointX;
  const std::vector<Rect>& magnifiers = main_->magnifiers();
  std::size_t magnifier = 0;
  // An expanded centroid's peak is labelled with the centroid itself: its m/z and its intensity,
  // which the peak's height is not.
  const SpectrumSingle* spectrum = main_->spectrum();
  const bool expanded = spectrum != nullptr && usesModeledDataFor(*spectrum, SpectrumSingle::drawingPurpose);
  // A bump that does not rise visibly off the axis (noise on a chromatogram's baseline) gets no
  // label: it would stand on the axis beside its tick labels.
  const double visibleRise = minimumLabelledRise * DataScale::of(*main_->graphView()).perPointY;
  for (std::size_t peak : labelledPeaks(points, windowWidth)) {
    // Measured from the bottom of the shown range, before a magnifier is applied. At 50 units per
    // point the limit is 100, so a peak 80 above the bottom gets no label.
    if (points[peak].y - shown.y < visibleRise) continue;
    const std::optional<std::string> text = format.text(expanded ? closestPointToXValue(*spectrum, points[peak].x) : points[peak]);
    if (!text) continue;
    XYPoint at = points[peak];
    // Only the position is bent by the magnifier; the text was formed before and keeps the
    // unmagnified value. The returned index carries over to the next peak, and once it reaches the
    // end of the list the remaining peaks are left where they are.
    if (magnifier < magnifiers.size()) magnifier = applyMagnifierToPoint(at, magnifiers, magnifier);
    labels.push_back(textElement(*text, format.attributes, at, QPointF(-0.5, 0.2), layer));
  }
  return labels;
}

// Each magnifier yields two separate candidates, the bracket and then its text. Sizes come from
// the layer's own transformation, so the layer must already share the graph's coordinates.
std::vector<std::shared_ptr<Drawable>> SpectrumInfo_DisplayManager::magnifierLabels() {
  std::vector<std::shared_ptr<Drawable>> labels;
  if (main_ == nullptr || main_->magnifiers().empty()) return labels;
  DrawContainer* layer = view();
  const DataScale scale = DataScale::of(*layer);
  // The whole layer is mapped back to data units, so the visible area follows the view's edges
  // rather than the displayed data bounds.
  const QRectF visibleF = layer->viewToDataTransformation().mapRect(
      QRectF(0.0, 0.0, layer->viewBounds().width, layer->viewBounds().height));
  const Rect visible{visibleF.x(), visibleF.y(), visibleF.width(), visibleF.height()};
  TextAttributes attributes;
  attributes.fontSize = labelFontSize();
  attributes.bold = true;
  const NumberFormatter formatter = spectrumLabelValueFormatter("NumberOfXLabelDigits", 1);
  for (const Rect& magnifier : main_->magnifiers()) {
    // The rectangle's height serves as the magnification factor: 10 is written as "x 10.0".
    const std::string text = "x " + formatter.stringFromNumber(static_cast<double>(static_cast<float>(magnifier.height)));
    const XYPoint anchor = magnifierLabelAnchor(visible, magnifier, 1.5 * scale.perPointY);
    // The label is placed provisionally because the bracket depends on where the text ends. Its
    // bounds are in view units, so that edge is mapped back to data units before the bracket is
    // computed.
    auto label = textElement(text, attributes, anchor, QPointF(-0.5, -1.0), layer);
    const Rect labelView = label->bounds();
    const double labelBottom = layer->viewToDataTransformation().map(QPointF(labelView.x, labelView.y)).y();
    const MagnifierBracket bracket =
        magnifierBracket(visible, magnifier, labelBottom, scale.perPointX, 6.0 * scale.perPointY);
    QPainterPath path;
    for (const DataSegment& segment : bracket.segments) {
      path.moveTo(segment.from.x, segment.from.y);
      path.lineTo(segment.to.x, segment.to.y);
    }
    auto bracketElement = std::make_shared<DrawElement>();
    bracketElement->setGraphic(BezierPath{.path = path});
    bracketElement->setDrawView(layer);
    labels.push_back(bracketElement);
    // Only x moves to the place the bracket leaves for the text; the height measured above stays
    // valid.
    label->setDataX(bracket.labelX);
    labels.push_back(label);
  }
  return labels;
}

// Puts each ion's text above the highest drawn point near its m/z, with a line rising towards it.
// Text and line are separate candidates for the placement.
std::vector<std::shared_ptr<Drawable>> SpectrumInfo_DisplayManager::fragmentIonLabels(FragmentIonLabelSource& sequencePane) {
  std::vector<std::shared_ptr<Drawable>> labels;
  if (main_ == nullptr) return labels;
  const std::vector<FragmentIonLabelSource::Label> ions = sequencePane.selectedFragmentIonLabels();
  if (ions.empty()) return labels;
  DrawContainer* layer = view();
  const DataScale scale = DataScale::of(*main_->graphView());
  const double bottom = main_->displayedDataBounds().y;
  // Lines start just above the bottom, also when it is 0.
  const double base = 1.01 * bottom + 1.1754943508222875e-38;
  const QColor text = NamedColors::resolve(sequencePane.colorOfSelectedColumns());
  const Color lineColour = Color::sRGB(text.redF(), text.greenF(), text.blueF(), 0.5);
  const std::vector<Rect>& magnifiers = main_->magnifiers();
  std::size_t magnifier = 0;
  for (const FragmentIonLabelSource::Label& ion : ions) {
    // The full text width is taken to either side, so the searched range is twice as wide as the
    // label: 20 points at 0.5 units per point search 10 units left and right of the m/z.
    const double halfWidth = TextRunLayout(ion.text).size().width() * scale.perPointX;
    const XYPoint highest = main_->highestDrawnPointBetweenXAndX(ion.mz - halfWidth, ion.mz + halfWidth);
    // A result of exactly (0, 0) is taken to mean that no drawn point lies in the range, and the
    // ion is left out.
    if (highest.x == 0.0 && highest.y == 0.0) continue;
    // A NaN height or one below the shown range falls back to the bottom, which keeps the label in
    // view. One point of gap is added: a height of 500 at 10 units per point gives 510.
    XYPoint at{ion.mz, (std::isnan(highest.y) ? bottom : std::max(bottom, highest.y)) + scale.perPointY};
    if (magnifier < magnifiers.size()) magnifier = applyMagnifierToPoint(at, magnifiers, magnifier);
    auto label = std::make_shared<DrawElement>();
    label->setGraphic(ion.text);
    label->setDataX(at.x);
    label->setDataY(at.y);
    label->setRelativeShift(QPointF(-0.5, 0.0));
    label->setDrawView(layer);
    labels.push_back(label);
    QPainterPath path;
    path.moveTo(at.x, base);
    // The line stops at 70 percent of the way up, clear of the text: from a base near 0 to a label
    // at 510 it ends near 357.
    path.lineTo(at.x, base + 0.7 * (at.y - base));
    auto line = std::make_shared<DrawElement>();
    line->setGraphic(BezierPath{.path = path});
    line->setColor(lineColour);
    line->setLineWidth(2.0);
    line->setDrawView(layer);
    labels.push_back(line);
  }
  return labels;
}

// Flattens the groups in the order given, so group order decides candidate order. Bounds and
// candidates must stay parallel, because the placement returns indices that are used to pick from
// the candidates.
void SpectrumInfo_DisplayManager::generateDrawObjects(const std::vector<std::vector<std::shared_ptr<Drawable>>>& groups) {
  std::vector<std::shared_ptr<Drawable>> candidates;
  for (const auto& group : groups) candidates.insert(candidates.end(), group.begin(), group.end());
  std::vector<Rect> bounds;
  bounds.reserve(candidates.size());
  for (const auto& candidate : candidates) bounds.push_back(candidate->bounds());
  drawObjects_.clear();
  for (std::size_t index : placeLabelsWithoutOverlap(view()->viewBounds(), bounds)) drawObjects_.push_back(candidates[index]);
}

namespace {
}  // namespace

SpectrumInfo_DisplayManager::SpectrumInfo_DisplayManager() = default;

SpectrumInfo_DisplayManager::~SpectrumInfo_DisplayManager() {
  // A parent widget deletes its children, so the layer is deleted here only while it has no
  // parent.
  if (view_ != nullptr && view_->parent() == nullptr) delete view_.data();
}

Spectrum_DisplayManager* SpectrumInfo_DisplayManager::mainDisplayManager() const { return main_; }

// A null manager also ends the subscription to the previous spectrum view. Nothing is redrawn
// here.
void SpectrumInfo_DisplayManager::setMainDisplayManager(Spectrum_DisplayManager* manager) {
  main_ = manager;
  followSpectrumOf(manager != nullptr ? manager->spectrumView() : nullptr);
}

void SpectrumInfo_DisplayManager::followSpectrumOf(SpectrumView* view) {
  // Comparing addresses is not enough: a new entity may reuse the address of a deleted one, whose
  // subscription has ended. The active state tells the two apart. Returning early also keeps the
  // subscription intact when its own handler redraws and arrives here again.
  if (view == followedView_ && spectrumChange_.isActive() == (view != nullptr)) return;
  spectrumChange_.cancel();
  followedView_ = view;  // compared only, never followed: the subscription ends with the entity
  if (view == nullptr) return;
  QPointer<SpectrumInfo_DisplayManager> self(this);
  // The guarded pointer makes a late notification harmless once this manager is gone.
  spectrumChange_ = view->observe(std::string(SpectrumView::Keys::spectrum), [self](const Change&) {
    if (self != nullptr) self->drawInfoLabels();
  });
}

DrawContainer* SpectrumInfo_DisplayManager::view() {
  if (view_ == nullptr) {
    view_ = new DrawContainer();
    view_->setGeometry(0, 0, 100, 100);
    view_->setHandleMouseDownEvent(false);
    view_->setDisplayManager(this);
  }
  // The graph view is compared on each call, so the layer is tied anew only when the pane or its
  // graph view has changed.
  if (main_ != nullptr && followedGraph_ != main_->graphView()) {
    followedGraph_ = main_->graphView();
    view_->followCoordinatesOf(main_->graphView());
  }
  return view_;
}

// The copy starts blank, with neither pane nor labels, and draws nothing until it is given a main
// display manager.
std::shared_ptr<SpectrumInfo_DisplayManager> SpectrumInfo_DisplayManager::copy() const {
  return std::make_shared<SpectrumInfo_DisplayManager>();
}

void SpectrumInfo_DisplayManager::adjustBackgroundColor(const QColor& /*paneColour*/) {
  // The layer stays fully transparent whatever the pane's colour, since an opaque background would
  // hide the curve beneath.
  if (view_ != nullptr) view_->setBackgroundColor(Color::sRGB(1.0, 1.0, 1.0, 0.0));
}

// Bars of 3 points at every charge of each mass, then the legend at the upper right, its labels
// stacked downwards (those that do not fit stand at the bottom).
void SpectrumInfo_DisplayManager::appendProjectedProteinMasses(std::vector<std::shared_ptr<Drawable>>& elements,
                                                               const std::vector<ProjectedMass>& masses, const Rect& shown,
                                                               DrawContainer& layer) {
  if (masses.empty()) return;
  const DataScale scale = DataScale::of(layer);
  const double barWidth = massBarWidth * scale.perPointX;
  const double lineGap = massBarWidth * scale.perPointY;
  // One device pixel in data units: 0.5 units per point on a display with ratio 2 give 0.25.
  const double devicePixel = scale.perPointX / std::max(1.0, layer.devicePixelRatioF());
  for (const ProteinMassMark& mark : proteinMassMarks(masses, shown.x, shown.maxX(), devicePixel))
    elements.push_back(massBar(mark.mz, barWidth, shown, massColour(mark.massIndex, massBarAlpha), &layer));
  const auto digits = static_cast<int>(std::clamp<std::int64_t>(UserDefaults::standard().integerForKey("NumberOfXLabelDigits"), 0, 15));
  const std::vector<ProteinMassLegendText> texts =
      proteinMassLegendTexts(masses, ProcessDelegateProtocol::standardXValueFormatter(), digits);
  TextAttributes attributes;
  // Rounded to whole points: the default size 9 gives 10.98 and thus 11.
  attributes.fontSize = std::round(legendFontScale * labelFontSize());
  std::vector<double> widths;
  double lastHeight = 0.0;
  for (const ProteinMassLegendText& text : texts) {
    const QSizeF size = TextRunLayout(AttributedText(text.text, attributes)).size();
    widths.push_back(size.width() * scale.perPointX);
    // The height of the last text is the one kept and handed to the layout; all lines share the
    // same font attributes.
    lastHeight = size.height() * scale.perPointY;
  }
  const std::vector<Point> positions = proteinMassLegendPositions(widths, lastHeight, barWidth, lineGap, shown);
  for (std::size_t line = 0; line < texts.size(); ++line) {
    const std::array<double, 3>& rgb = massColours[texts[line].massIndex % massColours.size()];
    TextAttributes coloured = attributes;
    coloured.color = TextColor{.red = rgb[0], .green = rgb[1], .blue = rgb[2], .alpha = 1.0};
    elements.push_back(textElement(texts[line].text, coloured, XYPoint{positions[line].x, positions[line].y}, QPointF(0.0, 0.0), &layer));
  }
}

// The order matters. The spectrum view is followed again because the pane may show another one by
// now, and coordinates are linked before any label is measured. The finished list then replaces
// the layer's elements in one call, so an empty result also clears old labels.
void SpectrumInfo_DisplayManager::drawInfoLabels() {
  if (main_ == nullptr) return;
  followSpectrumOf(main_->spectrumView());
  DrawContainer* layer = view();
  DrawContainer* graph = main_->graphView();
  layer->linkCoordinates(*graph);
  const Rect shown = main_->displayedDataBounds();
  std::vector<std::vector<std::shared_ptr<Drawable>>> groups;
  if (auto magnified = magnifierLabels(); !magnified.empty()) groups.push_back(std::move(magnified));
  for (FragmentIonLabelSource* sequencePane : linkedSequencePanes(main_->spectrumView()))
    if (auto ions = fragmentIonLabels(*sequencePane); !ions.empty()) groups.push_back(std::move(ions));
  if (auto peaks = peakLabels(); !peaks.empty()) groups.push_back(std::move(peaks));
  generateDrawObjects(groups);
  DrawContainer::Drawables elements(drawObjects_.begin(), drawObjects_.end());
  // Added after the placement, so bars and legend neither displace labels nor get dropped for
  // overlapping them. They are not part of drawObjects_.
  appendProjectedProteinMasses(elements, projectedMassesOf(*main_), shown, *layer);
  layer->setDrawElements(std::move(elements));
  main_->redrawLinkMarkers();
}

}  // namespace tessivane
