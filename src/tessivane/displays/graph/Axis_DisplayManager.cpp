/*
 * Builds the line, ticks, labels, exponent and title of one axis as drawables for its own view,
 * and copies and archives the axis settings. Each drawing starts from the data range the main
 * display manager shows, plans the ticks for the number of labels that fit, and replaces the whole
 * element list. Texts are measured in view points and converted through the view's transformation
 * wherever they are compared with data positions. The widest label of one drawing is kept and
 * decides how many labels the next x axis drawing plans for.
 */
#include "tessivane/displays/graph/Axis_DisplayManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/graph/rules/AxisArithmetic.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/TextRunLayout.h"

namespace tessivane {

namespace {

using AxisArithmetic::TickPlan;

constexpr std::string_view timesTenText = "x 10";

// The application's x value formatter (a fresh one), else the same grouping made here.
NumberFormatter axisLabelFormatter(const TickPlan& plan) {
  NumberFormatter formatter;
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) {
    formatter = delegate->xValueFormatter();
  } else {
    formatter.setUsesGroupingSeparator(true);
    formatter.setGroupingSeparator(" ");
    formatter.setGroupingSize(3);
    formatter.setMinimumIntegerDigits(1);
  }
  // Set after both branches, so the plan decides the decimals whichever formatter is used. With a
  // minimum of 0 and a maximum of 2, 2.5 is not padded to 2.50.
  formatter.setMinimumFractionDigits(0);
  formatter.setMaximumFractionDigits(plan.maximumFractionDigits);
  return formatter;
}

AttributedText axisLabelText(const NumberFormatter& formatter, double value, double divisor) {
  // The detour through float drops the noise of double arithmetic in a tick, at the price of about
  // seven significant digits: 16777217 with divisor 1 is passed on as 16777216.
  return AttributedText(formatter.stringFromNumber(static_cast<double>(static_cast<float>(value / divisor))));
}

// "x 10" with the exponent raised; whenNone without one.
AttributedText exponentText(const std::optional<int>& exponent, std::string_view whenNone) {
  if (!exponent) return whenNone.empty() ? AttributedText() : AttributedText(whenNone);
  AttributedText text(timesTenText);
  TextAttributes raised;
  raised.baselineOffset = Axis_DisplayManager::superscriptOffset;
  text.append(std::to_string(*exponent), raised);
  return text;
}

// A default QSizeF measures -1 by -1, not zero, which is why the drawing methods test a text's
// size for being above 0 before they divide by it.
QSizeF textSize(const AttributedText& text) { return text.empty() ? QSizeF() : TextRunLayout::shared(text)->size(); }

// The anchor is in data coordinates, while the shift counts in the text's own width and height:
// -0.5 in x centres the text on the anchor, -1 ends it there. A shift wanted in points must
// therefore be divided by the text's size first.
std::shared_ptr<DrawElement> textElement(const AttributedText& text, double dataX, double dataY, QPointF shift) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(text);
  element->setDataX(dataX);
  element->setDataY(dataY);
  element->setRelativeShift(shift);
  return element;
}

std::shared_ptr<DrawElement> pathElement(const QPainterPath& path) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(BezierPath{.path = path});
  return element;
}

// The labels of the used ticks and what they measure.
struct TickLabels {
  DrawContainer::Drawables elements;
  double widest = 0.0;
  double height = 0.0;
};

}  // namespace

Axis_DisplayManager::Axis_DisplayManager(std::uint64_t typeOfAxis)
    : typeOfAxis_(typeOfAxis),
      maxLabelSize_{AxisArithmetic::initialMaxLabelWidth, AxisArithmetic::initialMaxLabelHeight},
      maximumNumberOfLabels_(AxisArithmetic::initialMaximumNumberOfLabels) {}

Axis_DisplayManager::~Axis_DisplayManager() {
  // A view with a Qt parent is deleted by that parent; deleting it here as well would take it out
  // of a living widget tree. One without a parent has no other owner.
  if (view_ != nullptr && view_->parent() == nullptr) delete view_.data();
}

DisplayPane_DisplayManager* Axis_DisplayManager::mainDisplayManager() const { return mainDisplayManager_; }

void Axis_DisplayManager::setMainDisplayManager(DisplayPane_DisplayManager* manager) { mainDisplayManager_ = manager; }

void Axis_DisplayManager::setAxisLabel(std::string_view label) {
  // An unchanged label neither redraws the axis nor invalidates the pane's state.
  if (label == axisLabel_) return;
  axisLabel_ = std::string(label);
  drawAxis();
  if (mainDisplayManager_ != nullptr) mainDisplayManager_->invalidateState();
}

// Makes a view of 100 x 100 on first use, so an axis can be drawn and measured before a view has
// been given to it.
DrawContainer* Axis_DisplayManager::view() {
  if (view_ == nullptr) {
    auto* container = new DrawContainer();
    container->setGeometry(0, 0, 100, 100);
    setView(container);
  }
  return view_;
}

void Axis_DisplayManager::setView(DrawContainer* container) {
  if (container == view_) return;
  view_ = container;
  if (container != nullptr) container->setDisplayManager(this);
}

void Axis_DisplayManager::setDrawObjects(DrawContainer::Drawables drawObjects) {
  // Kept here as well as in the view, so the list survives when there is no view to take it.
  drawObjects_ = std::move(drawObjects);
  if (view_ != nullptr) view_->setDrawElements(drawObjects_);
}

// A type that is neither x nor y, which an archive can bring in, draws nothing.
void Axis_DisplayManager::drawAxis() {
  if (typeOfAxis_ == xAxis) drawXAxis();
  if (typeOfAxis_ == yAxis) drawYAxis();
}

namespace {

Rect shownDataBounds(const DisplayPane_DisplayManager* manager) {
  const Rect shown = manager != nullptr ? manager->displayedDataBounds() : zeroRect;
  // Without a manager, or while it shows the zero rectangle, the axis runs from 0 to 1, so there
  // is a range with an extent to plan ticks on.
  return isZeroRect(shown) ? Rect{0.0, 0.0, 1.0, 1.0} : shown;
}

// The labels of the ticks of plan along one axis, each placed by place(tick) with its shift; a
// discrete axis keeps only the ticks at whole label values. Adds each used tick's line to path.
template <typename AddTick>
TickLabels makeTickLabels(const TickPlan& plan, bool discrete, const NumberFormatter& formatter, AddTick addTick) {
  TickLabels labels;
  for (std::int64_t index = 0; index < plan.count; ++index) {
    const double tick = plan.tick(index);
    // The test is on the label's value, tick divided by divisor, not on the tick itself. A skipped
    // tick never reaches addTick and so gets no line either.
    if (discrete && !AxisArithmetic::isWholeNumberTick(tick, plan.divisor, plan.step)) continue;
    const AttributedText text = axisLabelText(formatter, tick, plan.divisor);
    const QSizeF size = textSize(text);
    labels.widest = std::max(labels.widest, size.width());
    // The height is that of the last label made, and stays 0 when no tick is used.
    labels.height = size.height();
    labels.elements.push_back(addTick(tick, text));
  }
  return labels;
}

}  // namespace

// Labels on a y axis are stacked, so a fixed spacing is enough. On an x axis they stand side by
// side and need the width of the widest one, known only from the previous drawing; the first
// drawing uses the initial width. The count can thus change between two drawings of the same
// range.
int Axis_DisplayManager::labelsFittingView() {
  const Rect viewBounds = view()->viewBounds();
  return typeOfAxis_ == yAxis ? AxisArithmetic::labelsThatFit(viewBounds.height, AxisArithmetic::yLabelSpacing)
                              : AxisArithmetic::labelsThatFit(viewBounds.width, maxLabelSize_.width + AxisArithmetic::xLabelGap);
}

void Axis_DisplayManager::drawXAxis() {
  DrawContainer* container = view();
  const Rect viewBounds = container->viewBounds();
  const int fitting = labelsFittingView();
  // Only the stored count is narrowed to 16 bits; the planning below uses the full one.
  maximumNumberOfLabels_ = static_cast<std::int16_t>(fitting);
  const Rect shown = shownDataBounds(mainDisplayManager_);
  const AxisArithmetic::AxisRange range = AxisArithmetic::axisRange(shown.x, shown.width);
  QPainterPath path;
  path.moveTo(range.min, 0.0);
  path.lineTo(range.max, 0.0);
  const Rect line{range.min, 0.0, range.width(), 0.0};

  TickPlan plan = AxisArithmetic::planTicks(range, fitting, discreteAxis_);
  const NumberFormatter formatter = axisLabelFormatter(plan);
  const AttributedText exponent = exponentText(plan.exponent, "");
  const QSizeF exponentSize = textSize(exponent);
  const QTransform viewToData = container->viewToDataTransformation();
  // The exponent's width and gap are turned into data units here, because the axis line and the
  // ticks they are compared with are in data units.
  const double exponentRoom = transformSize(viewToData, QSizeF(exponentSize.width() + AxisArithmetic::exponentGap, exponentSize.height())).width();
  // The exponent ends at the right end of the axis, so ticks whose labels would run into it are
  // cut from the plan before any label is made. An axis ending at 100 with 12 units of room gives
  // a limit of 88. The callback answers half a label's width, since a label is centred on its
  // tick.
  if (exponentRoom > 0.0)
    plan.count = AxisArithmetic::ticksLeftOfLimit(plan, line.maxX() - exponentRoom, [&](std::int64_t index) {
      const QSizeF size = textSize(axisLabelText(formatter, plan.tick(index), plan.divisor));
      return transformSize(viewToData, QSizeF(size.width() / 2.0, size.height())).width();
    });

  TickLabels labels = makeTickLabels(plan, discreteAxis_, formatter, [&](double tick, const AttributedText& text) {
    path.moveTo(tick, line.y);
    path.lineTo(tick, line.y - AxisArithmetic::tickLength);
    // Centred under the tick, with its bottom 1.2 label heights below the line: a height of 15
    // puts the bottom at 18 and the top at 3 points below.
    return textElement(text, tick, line.y, QPointF(-0.5, -1.2));
  });
  const double h = labels.height;
  // Must come after makeTickLabels, which adds the tick lines to path; the element takes a copy of
  // the path as it is now.
  DrawContainer::Drawables elements{pathElement(path)};
  elements.insert(elements.end(), labels.elements.begin(), labels.elements.end());
  const double he = exponentSize.height();
  // Multiplied by its own height, the shift -h / he lowers the exponent by exactly one label
  // height, whatever its raised digits add to he.
  elements.push_back(textElement(exponent, line.maxX(), line.y, QPointF(-1.0, he > 0.0 ? -h / he : 0.0)));
  const AttributedText title(axisLabel_);
  const QSizeF titleSize = textSize(title);
  const double ht = titleSize.height();
  // A title wider than a narrow pane's map or curve stays inside the axis view rather than losing
  // its first letters.
  const double viewLeft = viewToData.map(QPointF(viewBounds.x, 0.0)).x();
  // The edges are ordered with min and max below, as a transformation that mirrors x would swap
  // them.
  const double viewRight = viewToData.map(QPointF(viewBounds.maxX(), 0.0)).x();
  const double titleCentre = AxisArithmetic::titleCentreWithin(line.x + line.width / 2.0, transformSize(viewToData, titleSize).width(),
                                                               std::min(viewLeft, viewRight), std::max(viewLeft, viewRight));
  // Leaves 4 points between labels and title. With h = 15 and ht = 20 the shift is (-18 - 20 - 4)
  // / 20 = -2.1, so the title spans 42 to 22 points below the line, while the labels end at 18.
  elements.push_back(textElement(title, titleCentre, line.y, QPointF(-0.5, ht > 0.0 ? (-1.2 * h - ht - 4.0) / ht : 0.0)));

  // Read by labelsFittingView() at the next drawing. Without labels the initial width stands in,
  // since a width of 0 would let the next plan count on the gap alone.
  maxLabelSize_ = Size{labels.widest > 0.0 ? labels.widest : AxisArithmetic::initialMaxLabelWidth, h};
  setDrawObjects(std::move(elements));
  container->update();
}

// Follows drawXAxis() with the axes exchanged, but cuts no ticks for the exponent, which stands
// above the topmost label instead of beside it.
void Axis_DisplayManager::drawYAxis() {
  DrawContainer* container = view();
  const int fitting = labelsFittingView();
  maximumNumberOfLabels_ = static_cast<std::int16_t>(fitting);
  const Rect shown = shownDataBounds(mainDisplayManager_);
  const AxisArithmetic::AxisRange range = AxisArithmetic::axisRange(shown.y, shown.height);
  QPainterPath path;
  path.moveTo(0.0, range.min);
  path.lineTo(0.0, range.max);
  const Rect line{0.0, range.min, 0.0, range.width()};

  // Planned as for a continuous axis even when the axis is discrete; makeTickLabels alone then
  // drops the ticks without whole labels.
  const TickPlan plan = AxisArithmetic::planTicks(range, fitting, false);
  const NumberFormatter formatter = axisLabelFormatter(plan);
  const AttributedText exponent = exponentText(plan.exponent, " ");
  TickLabels labels = makeTickLabels(plan, discreteAxis_, formatter, [&](double tick, const AttributedText& text) {
    path.moveTo(line.x, tick);
    path.lineTo(line.x - AxisArithmetic::tickLength, tick);
    // The label ends 0.2 of its own width left of the line, 6 points for a width of 30, and is
    // centred on the tick in height.
    return textElement(text, line.x, tick, QPointF(-1.2, -0.5));
  });
  const double h = labels.height;
  DrawContainer::Drawables elements{pathElement(path)};
  elements.insert(elements.end(), labels.elements.begin(), labels.elements.end());
  const QSizeF exponentSize = textSize(exponent);
  const double we = exponentSize.width();
  // The exponent is raised by half a label height, because a label on the topmost tick reaches
  // that far above it. With h = 14 and he = 20 the shift is 7 / 20 = 0.35, which is 7 points.
  const double he = exponentSize.height();
  // Right-aligned at the line: the line runs along the view's right edge, and a view clips what it
  // draws, so a label reaching past the line would lose its exponent digits.
  elements.push_back(textElement(exponent, line.x, line.maxY(), QPointF(we > 0.0 ? -1.0 : 0.0, he > 0.0 ? (h / 2.0) / he : 0.0)));
  const AttributedText title(axisLabel_);
  const QSizeF titleSize = textSize(title);
  // The title reads upwards along the axis: one taller than a short pane's curve starts at the
  // bottom of the axis view rather than losing its first letters below it.
  const Rect viewBounds = container->viewBounds();
  const QTransform viewToData = container->viewToDataTransformation();
  const double viewBottom = viewToData.map(QPointF(0.0, viewBounds.y)).y();
  const double viewTop = viewToData.map(QPointF(0.0, viewBounds.maxY())).y();
  // Turned by 90 degrees, the title takes up its width along y, so the width is converted as a
  // height. The absolute value keeps the length positive when the transformation reverses y.
  const double titleLength = std::abs(transformSize(viewToData, QSizeF(0.0, titleSize.width())).height());
  const double titleCentre = AxisArithmetic::titleCentreWithin(line.y + line.height / 2.0, titleLength,
                                                               std::min(viewBottom, viewTop), std::max(viewBottom, viewTop));
  auto titleElement = std::make_shared<DrawElement>();
  titleElement->setGraphic(title);
  // Puts the middle of the title 12 points from the view's origin whatever its length: a width of
  // 80 gives 12 - 40 = -28. Only x is fixed in the view; y follows the data.
  titleElement->setViewX(12.0 - titleSize.width() / 2.0);
  titleElement->setDataY(titleCentre);
  titleElement->setRotationAngle(90.0);
  elements.push_back(titleElement);

  maxLabelSize_ = Size{labels.widest > 0.0 ? labels.widest : AxisArithmetic::initialMaxLabelWidth, h};
  setDrawObjects(std::move(elements));
  container->update();
}

// ---- Copying and archiving

std::shared_ptr<Axis_DisplayManager> Axis_DisplayManager::copy() const {
  // The copy gets the settings but no view, drawn elements or main display manager. Until a
  // manager is set, it draws the range 0 to 1.
  auto copied = std::make_shared<Axis_DisplayManager>(typeOfAxis_);
  copied->maxLabelSize_ = maxLabelSize_;
  copied->maximumNumberOfLabels_ = maximumNumberOfLabels_;
  copied->axisLabel_ = axisLabel_;
  copied->discreteAxis_ = discreteAxis_;
  return copied;
}

void Axis_DisplayManager::encodeWithCoder(KeyedArchiver& archiver) const {
  std::uint8_t bytes[sizeof(std::uint64_t)];
  // Written lowest byte first on any machine, which decodeWithCoder relies on when it reads just
  // the first byte. Types below 256 come back unchanged; 258 would come back as 2.
  for (std::size_t index = 0; index < sizeof bytes; ++index) bytes[index] = static_cast<std::uint8_t>(typeOfAxis_ >> (8 * index));
  archiver.encodeData(typeOfAxisKey, bytes);
  archiver.encodeValue(maxLabelSizeKey, ArchiveValue(ArchiveValue::Array{ArchiveValue(maxLabelSize_.width), ArchiveValue(maxLabelSize_.height)}));
  archiver.encodeInteger(maximumNumberOfLabelsKey, static_cast<std::int32_t>(maximumNumberOfLabels_));
  archiver.encodeString(axisLabelKey, axisLabel_);
  archiver.encodeBool(discreteAxisKey, discreteAxis_);
}

Expected<std::shared_ptr<Archivable>> Axis_DisplayManager::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  auto axis = std::make_shared<Axis_DisplayManager>();
  // The type is the first byte of exactly eight; anything else is an x axis.
  Expected<Data> type = unarchiver.decodeData(typeOfAxisKey);
  if (!type) return unexpected(type.error());
  // The size is tested before the first byte is read, so empty data is never indexed.
  axis->typeOfAxis_ = type->size() == sizeof(std::uint64_t) ? (*type)[0] : xAxis;
  Expected<ArchiveValue> size = unarchiver.decodeValue(maxLabelSizeKey, AllowedTypes{});
  if (!size) return unexpected(size.error());
  const ArchiveValue::Array* pair = size->arrayValue();
  // Tests whether both entries are numbers, not whether they differ from 0: a stored height of 0,
  // left by a drawing without labels, is accepted.
  if (pair == nullptr || pair->size() != 2 || !(*pair)[0].doubleValue() || !(*pair)[1].doubleValue())
    return unexpected(Error::invalidArgument(unarchiver.currentPath() + " \"maxLabelSize\" is not a size"));
  axis->maxLabelSize_ = Size{*(*pair)[0].doubleValue(), *(*pair)[1].doubleValue()};
  Expected<std::int64_t> count = unarchiver.decodeInteger(maximumNumberOfLabelsKey);
  if (!count) return unexpected(count.error());
  // Keeps the low 16 bits and reads them as signed, so any stored integer gives a value: 70000
  // becomes 4464 and 65535 becomes -1. The next drawing of an x or y axis replaces it.
  axis->maximumNumberOfLabels_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(*count) & 0xffffu));
  Expected<std::string> label = unarchiver.decodeString(axisLabelKey);
  if (!label) return unexpected(label.error());
  axis->axisLabel_ = std::move(*label);
  Expected<bool> discrete = decodeBoolOr(unarchiver, discreteAxisKey, false);
  if (!discrete) return unexpected(discrete.error());
  axis->discreteAxis_ = *discrete;
  return std::shared_ptr<Archivable>(axis);
}

void Axis_DisplayManager::registerArchiveType(ArchiveRegistry& registry) {
  // The decoder is registered under typeName, so changing that name would cut the link to archives
  // written with it.
  registry.registerType(std::string(typeName), &Axis_DisplayManager::decodeWithCoder);
}

}  // namespace tessivane
