// DataGraphObject - points, drawing properties, chain, caches and archive of a data series.
#include "tessivane/drawing/DataGraphObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

#include "numerics/Splines.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "stored/groups/GroupDisplayServices.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/LogCategory.h"
#include "tessivane/drawing/rules/DataSeriesPoints.h"

namespace tessivane {
namespace {

// Keeps one data series together with values derived from it. New points go through setDataPoints,
// which drops the cached arrays, sorts if needed, tells the observers, then recomputes the bounds
// and calls the change handler; the x, y, spline and finiteness caches are refilled on demand. The
// setters for point style and connection correct each other, so that neither leaves style 0
// unconnected. Decoding reads its values into locals before it builds an object and passes the
// points through setDataPoints too. A shared empty array stands in for null points, so dataPoints_
// is dereferenced without a check.
const DataGraphObject::Points& emptyPoints() {
  static const DataGraphObject::Points empty = std::make_shared<const std::vector<XYPoint>>();
  return empty;
}

// Each pair begins with its own moveTo, so the lines stay separate and the end of one is not
// joined to the start of the next.
BezierPath symbolOfLines(std::initializer_list<std::pair<QPointF, QPointF>> lines) {
  BezierPath symbol;
  for (const auto& [from, to] : lines) {
    symbol.path.moveTo(from);
    symbol.path.lineTo(to);
  }
  return symbol;
}

BezierPath symbolOfPolygon(std::initializer_list<QPointF> corners, double scale) {
  BezierPath symbol;
  bool first = true;
  for (QPointF corner : corners) {
    if (first)
      symbol.path.moveTo(corner * scale);
    else
      symbol.path.lineTo(corner * scale);
    first = false;
  }
  symbol.path.closeSubpath();
  return symbol;
}

// The data bounds of a drawn path (in data coordinates), or none for no or an empty path.
Rect pathBoundsOf(const DataGraphObject::DrawElements& elements, std::string_view role) {
  auto found = elements.find(role);
  if (found == elements.end() || !found->second) return zeroRect;
  const std::optional<QRectF> bounds = found->second->pathGraphicBounds();
  return bounds ? toRect(*bounds) : zeroRect;
}

// Packed little-endian-as-native doubles, 16 bytes a point, as points travel between programs.
Data packedPoints(std::span<const XYPoint> points) {
  Data bytes(points.size() * sizeof(XYPoint));
  if (!points.empty()) std::memcpy(bytes.data(), points.data(), bytes.size());
  return bytes;
}

// The setters announce their changes under these names, so an entry must be spelled like the key
// given to changeValueForKey, or observers of "dataPoints" miss that change.
constexpr std::string_view keysAffectingDataPoints[] = {"color", "pointStyle", "connected", "lineWidth", "label",
                                                        "isHidden"};

}  // namespace

// A null argument returns early from setDataPoints, because dataPoints_ already holds the shared
// empty array. setPointStyle is called although pointStyle_ has its default, since that call fills
// pointSymbol_.
DataGraphObject::DataGraphObject(Points points) : dataPoints_(emptyPoints()), color_(Color::named(NamedColor::textColor)) {
  setDataPoints(std::move(points));
  setPointStyle(defaultPointStyle);
}

std::shared_ptr<DataGraphObject> DataGraphObject::make(std::vector<XYPoint> points) {
  return std::make_shared<DataGraphObject>(std::make_shared<const std::vector<XYPoint>>(std::move(points)));
}

std::shared_ptr<DataGraphObject> DataGraphObject::fromGraphSeries(const GraphSeries& series) {
  std::shared_ptr<DataGraphObject> object = make(series.points);
  // A negative style becomes 0, since the unsigned cast would turn it into a huge number.
  // Connection is set afterwards and has the last word: style -1 with connected false becomes
  // style 0 and connected, then setConnected(false) makes it style 3, unconnected.
  object->setPointStyle(static_cast<std::uint64_t>(std::max(series.pointStyle, 0)));
  object->setConnected(series.connected);
  object->setLabel(series.label);
  if (!series.linkURI.empty()) object->setLinkInfo({{std::string(chromatogramURIStringKey), series.linkURI}});
  return object;
}

// Compares pointers, not values, so an equal array at another address counts as a change. An
// unsorted array is stored as a sorted replacement, so handing in the same one again repeats the
// work.
void DataGraphObject::setDataPoints(Points points) {
  if (!points) points = emptyPoints();
  if (points == dataPoints_) return;
  xValues_.reset();
  yValues_.reset();
  secondDerivative_.reset();
  // An array already in ascending x is stored as it is and stays shared. Otherwise a new array is
  // built, since the given one is const and others may hold it, and the sort's separate x and y
  // values fill the caches. If sorting fails, the points keep the order given.
  if (pointsDescendSomewhere(*points)) {
    Expected<SortedPoints> sorted = sortPointsByX(*points);
    if (sorted) {
      xValues_ = std::move(sorted->xValues);
      yValues_ = std::move(sorted->yValues);
      points = std::make_shared<const std::vector<XYPoint>>(std::move(sorted->points));
    } else {
      logWarning(drawingLogCategory,
                 fmt::format("The points of a data series could not be sorted: {}", sorted.error().description()));
    }
  }
  changeValueForKey("dataPoints", [&] {
    dataPoints_ = std::move(points);
    // Dropped inside the change, so that observers told by the did-change call cannot read a
    // survey of the former points.
    pointsSurvey_.reset();
  });
  // Reads dataPoints_ because points has been moved from. The handler runs last and finds the new
  // points and bounds in place.
  dataBounds_ = boundsOfSeriesPoints(*dataPoints_);
  if (dataPointsChange_) dataPointsChange_(dataPoints_);
}

std::span<const std::string_view> DataGraphObject::keysAffectingValueForKey(std::string_view key) const {
  if (key == "dataPoints") return keysAffectingDataPoints;
  return Observable::keysAffectingValueForKey(key);
}

void DataGraphObject::setColor(std::optional<Color> color) {
  changeValueForKey("color", [&] { color_ = std::move(color); });
}

void DataGraphObject::setLineWidth(double width) {
  changeValueForKey("lineWidth", [&] { lineWidth_ = width; });
}

void DataGraphObject::setIsHidden(bool hidden) {
  changeValueForKey("isHidden", [&] { isHidden_ = hidden; });
}

// Style 0 has no symbol, so the curve is switched on instead. setConnected(true) does not call
// back, so the two setters cannot loop.
void DataGraphObject::setPointStyle(std::uint64_t style) {
  changeValueForKey("pointStyle", [&] { pointStyle_ = style; });
  pointSymbol_ = pointSymbolForPointStyle(style);
  if (style == 0) setConnected(true);
}

void DataGraphObject::setConnected(bool connected) {
  changeValueForKey("connected", [&] { connected_ = connected; });
  if (!connected && pointStyle_ == 0) setPointStyle(3);
}

void DataGraphObject::setLabel(std::string label) {
  changeValueForKey("label", [&] { label_ = label.empty() ? std::string(unlabeled) : std::move(label); });
}

// The link is stored before the other side is told: that side calls back, finds it in place and
// stops at the first test. If both setters stored it afterwards, they would call each other
// without end. shared_from_this requires that a shared_ptr owns this object.
void DataGraphObject::setNextObject(const std::shared_ptr<DataGraphObject>& next) {
  if (next == nextObject_.lock()) return;
  nextObject_ = next;
  if (next) next->setFormerObject(shared_from_this());
}

void DataGraphObject::setFormerObject(const std::shared_ptr<DataGraphObject>& former) {
  if (former == formerObject_.lock()) return;
  formerObject_ = former;
  if (former) former->setNextObject(shared_from_this());
}

// Without points both caches stay unset, and xValues and yValues return empty spans. Otherwise
// both are replaced together, so that index i means the same point in each.
void DataGraphObject::separateXAndYValues() {
  if (dataPoints_->empty()) return;
  std::vector<double> xs(dataPoints_->size());
  std::vector<double> ys(dataPoints_->size());
  for (std::size_t i = 0; i < dataPoints_->size(); ++i) {
    xs[i] = (*dataPoints_)[i].x;
    ys[i] = (*dataPoints_)[i].y;
  }
  xValues_ = std::move(xs);
  yValues_ = std::move(ys);
}

// Works once for each points array, as setDataPoints resets the result. The finite points are
// copied out only when some point is not finite. A series without points counts as all finite.
void DataGraphObject::examinePoints() const {
  if (pointsSurvey_) return;
  const auto finite = [](const XYPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); };
  PointsSurvey survey;
  survey.allFinite = std::all_of(dataPoints_->begin(), dataPoints_->end(), finite);
  if (survey.allFinite) {
    survey.finiteBounds = boundsOfSeriesPoints(*dataPoints_);
  } else {
    std::vector<XYPoint> finitePoints;
    std::copy_if(dataPoints_->begin(), dataPoints_->end(), std::back_inserter(finitePoints), finite);
    survey.finiteBounds = boundsOfSeriesPoints(finitePoints);
  }
  pointsSurvey_ = survey;
}

bool DataGraphObject::pointsAreFinite() const {
  examinePoints();
  return pointsSurvey_->allFinite;
}

const Rect& DataGraphObject::finitePointsBounds() const {
  examinePoints();
  return pointsSurvey_->finiteBounds;
}

std::span<const double> DataGraphObject::xValues() {
  if (!xValues_) separateXAndYValues();
  return xValues_ ? std::span<const double>(*xValues_) : std::span<const double>();
}

std::span<const double> DataGraphObject::yValues() {
  if (!yValues_) separateXAndYValues();
  return yValues_ ? std::span<const double>(*yValues_) : std::span<const double>();
}

// On success the arrays returned with the spline replace the x and y caches, so spans taken
// earlier from xValues or yValues are no longer valid. A failure is not remembered, and the next
// call tries again. The returned span lasts until new points are set.
std::optional<std::span<const double>> DataGraphObject::secondDerivative() {
  if (!secondDerivative_) {
    std::vector<double> xs(xValues().begin(), xValues().end());
    std::vector<double> ys(yValues().begin(), yValues().end());
    Expected<SplineData> spline = checkDataForSplineInterpolationFloatX(xs, ys);
    if (!spline) return std::nullopt;
    xValues_ = std::move(spline->xValues);
    yValues_ = std::move(spline->yValues);
    secondDerivative_ = std::move(spline->secondDerivative);
  }
  return std::span<const double>(*secondDerivative_);
}

void DataGraphObject::setDrawElements(DrawElements elements) {
  drawElements_ = std::move(elements);
  // Overrides the bounds computed from the points; the "label" element does not count. The next
  // new points array brings the point bounds back.
  dataBounds_ = unionRect(pathBoundsOf(drawElements_, "points"), pathBoundsOf(drawElements_, "line"));
}

bool DataGraphObject::testMouseHitForPoints(Point point, double unitWidth, double unitHeight) const {
  return seriesPointsHit(*dataPoints_, point, unitWidth, unitHeight);
}

std::vector<XYPoint> DataGraphObject::yExtremaBetween(double x1, double x2) const {
  // Qualified because the member function of the same name hides the free one here.
  return tessivane::yExtremaBetween(*dataPoints_, x1, x2);
}

// Styles 3 and 4, 5 and 6, and 7 and 8 share an outline; pointStyleIsFilled tells the two of a
// pair apart.
std::optional<BezierPath> DataGraphObject::pointSymbolForPointStyle(std::uint64_t style) {
  switch (style) {
    case 1: return symbolOfLines({{QPointF(-3, 0), QPointF(3, 0)}, {QPointF(0, -3), QPointF(0, 3)}});
    case 2: return symbolOfLines({{QPointF(-3, -3), QPointF(3, 3)}, {QPointF(3, -3), QPointF(-3, 3)}});
    case 3:
    case 4: {
      BezierPath circle;
      circle.path.addEllipse(QRectF(-3, -3, 6, 6));
      return circle;
    }
    case 5:
    case 6:
      // The corners alternate between the outer and inner points of a star. The scale of 1.5 moves
      // the first one from (0, 3) to (0, 4.5).
      return symbolOfPolygon({QPointF(0, 3), QPointF(0.7425, 0.7095), QPointF(3.171, 0.7095), QPointF(1.1835, -0.687),
                              QPointF(1.977, -2.9865), QPointF(0, -1.6035), QPointF(-1.977, -2.9865),
                              QPointF(-1.1835, -0.687), QPointF(-3.171, 0.7095), QPointF(-0.7425, 0.7095)},
                             1.5);
    case 7:
    case 8: return symbolOfPolygon({QPointF(-3, -3), QPointF(3, -3), QPointF(3, 3), QPointF(-3, 3)}, 1.0);
    default: return std::nullopt;
  }
}

bool DataGraphObject::pointStyleIsFilled(std::uint64_t style) { return style == 3 || style == 5 || style == 7; }

// Goes through the setters, so bounds and symbol are worked out anew; a symbol given by
// setPointSymbol is not carried over. The copy gets a points array of its own.
std::shared_ptr<DataGraphObject> DataGraphObject::copy() const {
  auto result = std::make_shared<DataGraphObject>();
  result->setDataPoints(std::make_shared<const std::vector<XYPoint>>(*dataPoints_));
  result->setColor(color_);
  result->setPointStyle(pointStyle_);
  result->setConnected(connected_);
  result->setLineWidth(lineWidth_);
  result->setLabel(label_);
  result->setXValuesEditable(xValuesEditable_);
  result->setYValuesEditable(yValuesEditable_);
  result->setLinkInfo(linkInfo_);
  return result;
}

void DataGraphObject::encodeWithCoder(KeyedArchiver& archiver) const {
  archiver.encodeData("dataPoints", packedPoints(*dataPoints_));
  encodeOptionalColor(archiver, "color", color_);
  // Keeps the low 31 bits, so the stored number is never negative, which decodeWithCoder refuses:
  // 0x80000003 is written as 3.
  archiver.encodeInteger("pointStyle", static_cast<std::int64_t>(pointStyle_ & 0x7fffffffu));
  archiver.encodeBool("connected", connected_);
  archiver.encodeDouble("lineWidth", lineWidth_);
  archiver.encodeString("label", label_);
  archiver.encodeBool("isHidden", isHidden_);
  archiver.encodeBool("xValuesEditable", xValuesEditable_);
  archiver.encodeBool("yValuesEditable", yValuesEditable_);
  ArchiveValue::Dictionary info;
  for (const auto& [key, value] : linkInfo_) info.emplace(key, value);
  archiver.encodeValue("linkInfo", ArchiveValue(std::move(info)));
}

// The object is built only after the last check, so an error leaves nothing half filled. Missing
// points or link information give an empty series or no links, while a key that is present but
// cannot be read fails the whole decoding.
Expected<std::shared_ptr<Archivable>> DataGraphObject::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  auto bad = [&](std::string_view key, std::string_view what) {
    return unexpected(Error::malformedInput(fmt::format("{}.\"{}\": {}", unarchiver.currentPath(), key, what)));
  };
  Expected<std::optional<Color>> color = decodeOptionalColor(unarchiver, "color");
  if (!color) return unexpected(color.error());
  Expected<std::int64_t> style = decodeIntegerOr(unarchiver, "pointStyle", defaultPointStyle);
  Expected<bool> connected = decodeBoolOr(unarchiver, "connected", false);
  Expected<double> lineWidth = decodeDoubleOr(unarchiver, "lineWidth", 1.0);
  Expected<bool> hidden = decodeBoolOr(unarchiver, "isHidden", false);
  Expected<bool> xEditable = decodeBoolOr(unarchiver, "xValuesEditable", false);
  Expected<bool> yEditable = decodeBoolOr(unarchiver, "yValuesEditable", false);
  for (const Error* error : {style ? nullptr : &style.error(), connected ? nullptr : &connected.error(),
                             lineWidth ? nullptr : &lineWidth.error(), hidden ? nullptr : &hidden.error(),
                             xEditable ? nullptr : &xEditable.error(), yEditable ? nullptr : &yEditable.error()})
    if (error != nullptr) return unexpected(*error);
  if (*style < 0) return bad("pointStyle", "negative");
  std::string label(unlabeled);
  if (unarchiver.containsValueForKey("label")) {
    Expected<std::string> text = unarchiver.decodeString("label");
    if (!text) return unexpected(text.error());
    label = *text;
  }
  Data bytes;
  if (unarchiver.containsValueForKey("dataPoints")) {
    Expected<Data> data = unarchiver.decodeData("dataPoints");
    if (!data) return unexpected(data.error());
    bytes = std::move(*data);
  }
  LinkInfo linkInfo;
  if (unarchiver.containsValueForKey("linkInfo")) {
    Expected<ArchiveValue> info = unarchiver.decodeValue("linkInfo", {});
    if (!info) return unexpected(info.error());
    if (!info->isNull()) {
      const ArchiveValue::Dictionary* entries = info->dictionaryValue();
      if (entries == nullptr) return bad("linkInfo", "not a dictionary");
      for (const auto& [key, value] : *entries) {
        if (value.stringValue() == nullptr) return bad("linkInfo", "holds a value that is not text");
        linkInfo.emplace(key, *value.stringValue());
      }
    }
  }
  // The point count is the length divided by 16, rounded down.
  std::vector<XYPoint> points(bytes.size() / sizeof(XYPoint));
  // Of 40 bytes, 32 are copied as 2 points and the last 8 are ignored.
  if (!points.empty()) std::memcpy(points.data(), bytes.data(), points.size() * sizeof(XYPoint));
  auto object = std::make_shared<DataGraphObject>();
  object->color_ = *color;
  object->setPointStyle(static_cast<std::uint64_t>(*style));
  // Must follow setPointStyle, which sets connected_ to true for style 0; the archived value then
  // replaces it.
  object->connected_ = *connected;
  object->lineWidth_ = *lineWidth;
  object->label_ = label;
  object->isHidden_ = *hidden;
  // Uses the setter so that archived points out of order are sorted and the bounds are computed.
  object->setDataPoints(std::make_shared<const std::vector<XYPoint>>(std::move(points)));
  object->xValuesEditable_ = *xEditable;
  object->yValuesEditable_ = *yEditable;
  object->linkInfo_ = std::move(linkInfo);
  return std::shared_ptr<Archivable>(std::move(object));
}

}  // namespace tessivane
