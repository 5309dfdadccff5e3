#include "tessivane/displays/graph/DataGraphDisplayLegend.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <QtGui/QPolygonF>

#include "numerics/Splines.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/DataGraphLabel.h"
#include "tessivane/displays/graph/DataGraphObjectPropertiesWindowController.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/rules/DataGraphCurve.h"
#include "tessivane/displays/graph/rules/DataGraphRules.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/ConcurrentWork.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/rules/DataSeriesPoints.h"
#include "tessivane/drawing/rules/NonOverlappingLabelPlacement.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

namespace Rules = DataGraphRules;

namespace {

// The size of the label font of graphs, in points.
constexpr double seriesLabelFontSize = 10.0;

bool isFinitePoint(const XYPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// How many of a series' points are finite, counted only where some are not.
std::size_t finitePointCount(const DataGraphObject& series) {
  if (series.pointsAreFinite()) return series.points().size();
  return static_cast<std::size_t>(std::count_if(series.points().begin(), series.points().end(), isFinitePoint));
}

// A rectangle with a part that is not a finite number counts as none.
Rect finiteOrZero(const Rect& rect) {
  const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
  return finite ? rect : zeroRect;
}

// The finite points of a series; its points themselves (no copy) when all are finite.
std::span<const XYPoint> finitePointsOf(const DataGraphObject& series, std::vector<XYPoint>& storage) {
  if (series.pointsAreFinite()) return series.points();
  std::copy_if(series.points().begin(), series.points().end(), std::back_inserter(storage), isFinitePoint);
  return storage;
}

// The pixels of a view that have been taken, one flag each; a pixel outside the view (a range
// wider than the view) is kept in a set.
class PixelCells {
public:
  explicit PixelCells(const Rect& view)
      : columns_(flagsFit(view) ? static_cast<int>(std::ceil(view.width)) + 2 : 0),
        rows_(flagsFit(view) ? static_cast<int>(std::ceil(view.height)) + 2 : 0),
        taken_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), false) {}

  // Whether pixel was free; it is taken from now on.
  bool take(const QPoint& pixel) {
    if (pixel.x() >= 0 && pixel.x() < columns_ && pixel.y() >= 0 && pixel.y() < rows_) {
      const std::size_t index = static_cast<std::size_t>(pixel.y()) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(pixel.x());
      if (taken_[index]) return false;
      taken_[index] = true;
      return true;
    }
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pixel.x())) << 32) |
                              static_cast<std::uint32_t>(pixel.y());
    return outside_.insert(key).second;
  }

private:
  static bool flagsFit(const Rect& view) {
    constexpr double mostFlags = 1 << 26;
    return view.width >= 0.0 && view.height >= 0.0 && (view.width + 2.0) * (view.height + 2.0) <= mostFlags;
  }

  int columns_;
  int rows_;
  std::vector<bool> taken_;
  std::unordered_set<std::uint64_t> outside_;
};

// The pixel a data point lands on, as QTransform::map followed by QPointF::toPoint gives it; a
// transform that only scales and translates is applied inline, with the same sums.
class PixelOfPoint {
public:
  explicit PixelOfPoint(const QTransform& toView)
      : toView_(toView), inline_(toView.type() <= QTransform::TxScale), m11_(toView.m11()), m22_(toView.m22()),
        dx_(toView.dx()), dy_(toView.dy()) {}

  QPoint operator()(const XYPoint& point) const {
    if (!inline_) return toView_.map(QPointF(point.x, point.y)).toPoint();
    return QPoint(qRound(m11_ * point.x + dx_), qRound(m22_ * point.y + dy_));
  }

private:
  QTransform toView_;
  bool inline_;
  double m11_, m22_, dx_, dy_;
};

// The shape of series worked out ahead, if any, taken out of shapes.
template <typename Shapes, typename Shape>
std::optional<Shape> takeAhead(Shapes& shapes, const DataGraphObject& series, std::optional<Shape> Shapes::mapped_type::*member) {
  const auto found = shapes.find(&series);
  if (found == shapes.end()) return std::nullopt;
  std::optional<Shape> taken = std::move(found->second.*member);
  (found->second.*member).reset();
  return taken;
}

// The points a series' symbols are drawn at: of its finite points within shown, the first on each
// pixel of the view (whose bounds are view), in their order.
std::vector<XYPoint> symbolPointsOf(const DataGraphObject& series, const Rect& shown, const QTransform& toView, const Rect& view) {
  const PixelOfPoint pixelOf(toView);
  PixelCells pixels(view);
  std::vector<XYPoint> drawn;
  const bool allFinite = series.pointsAreFinite();
  // rectContainsPoint's test, with the range's edges worked out once.
  const bool shownEmpty = isEmptyRect(shown);
  const double left = shown.x, right = shown.maxX(), bottom = shown.y, top = shown.maxY();
  for (const XYPoint& point : series.points()) {
    if ((!allFinite && !isFinitePoint(point)) || shownEmpty || !(point.x >= left && point.x < right && point.y >= bottom && point.y < top))
      continue;
    if (pixels.take(pixelOf(point))) drawn.push_back(point);
  }
  return drawn;
}

// A symbol's elements, appended moved by (dx, dy) to a path (cheaper than adding translated copies
// of a path).
class SymbolOutline {
public:
  explicit SymbolOutline(const QPainterPath& symbol) : symbol_(symbol) {
    elements_.reserve(static_cast<std::size_t>(symbol.elementCount()));
    for (int i = 0; i < symbol.elementCount(); ++i) elements_.push_back(symbol.elementAt(i));
  }

  // The symbol at each of the points, in their order.
  QPainterPath pathAt(const std::vector<XYPoint>& points) const {
    QPainterPath path;
    if (points.empty() || elements_.empty()) return path;
    if (keepsEveryElementAt(points))
      if (std::optional<QPainterPath> placed = copiesPlacedAt(points)) return std::move(*placed);
    path.reserve(static_cast<int>(points.size() * elements_.size()));
    for (const XYPoint& point : points) appendAt(path, point.x, point.y);
    return path;
  }

  // Whether adding the moved symbols element by element keeps every element as it is: the symbol
  // is made of lines alone, no point is far enough out for the path to refuse it, and each line's
  // ends lie further apart than QPointF's fuzzy comparison could ever find equal.
  bool keepsEveryElementAt(const std::vector<XYPoint>& points) const {
    if (elements_.front().type != QPainterPath::MoveToElement) return false;
    double reach = 0.0;
    for (const QPainterPath::Element& element : elements_) reach = std::max({reach, std::abs(element.x), std::abs(element.y)});
    double pointsReach = 0.0;
    for (const XYPoint& point : points) pointsReach = std::max({pointsReach, std::abs(point.x), std::abs(point.y)});
    reach += pointsReach;
    constexpr double largest = 1.0e15;
    if (!(reach < largest)) return false;
    // Fuzzy equality takes differences up to a millionth of a millionth of the values: ten times
    // that is clear of it whatever rounding the sums bring.
    const double clearDistance = 1.0e-11 * std::max(reach, 1.0);
    for (std::size_t i = 1; i < elements_.size(); ++i) {
      const QPainterPath::Element& element = elements_[i];
      const QPainterPath::Element& previous = elements_[i - 1];
      if (element.type == QPainterPath::MoveToElement) {
        if (previous.type == QPainterPath::MoveToElement) return false;
      } else if (element.type != QPainterPath::LineToElement ||
                 !(std::max(std::abs(element.x - previous.x), std::abs(element.y - previous.y)) > clearDistance)) {
        return false;
      }
    }
    return true;
  }

private:
  // As many copies of the symbol as there are points, joined whole (doubling a block of copies),
  // then each element moved to its place: the elements appendAt would add, without a call of
  // moveTo or lineTo for each.
  std::optional<QPainterPath> copiesPlacedAt(const std::vector<XYPoint>& points) const {
    QPainterPath path;
    QPainterPath block = symbol_;
    for (std::size_t remaining = points.size();;) {
      if ((remaining & 1u) != 0) path.addPath(block);
      remaining >>= 1u;
      if (remaining == 0) break;
      const QPainterPath copy = block;
      block.addPath(copy);
    }
    const int size = static_cast<int>(elements_.size());
    if (path.elementCount() != size * static_cast<int>(points.size())) return std::nullopt;
    int index = 0;
    for (const XYPoint& point : points)
      for (const QPainterPath::Element& element : elements_) path.setElementPositionAt(index++, element.x + point.x, element.y + point.y);
    return path;
  }

public:
  // The symbol's lines where it is made of separate lines alone (a move, then a line, each).
  std::optional<std::vector<QLineF>> separateLines() const {
    if (elements_.empty() || elements_.size() % 2 != 0) return std::nullopt;
    std::vector<QLineF> lines;
    for (std::size_t i = 0; i < elements_.size(); i += 2) {
      if (elements_[i].type != QPainterPath::MoveToElement || elements_[i + 1].type != QPainterPath::LineToElement)
        return std::nullopt;
      lines.emplace_back(elements_[i].x, elements_[i].y, elements_[i + 1].x, elements_[i + 1].y);
    }
    return lines;
  }

  void appendAt(QPainterPath& path, double dx, double dy) const {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      const QPainterPath::Element& element = elements_[i];
      const QPointF at(element.x + dx, element.y + dy);
      switch (element.type) {
        case QPainterPath::MoveToElement: path.moveTo(at); break;
        case QPainterPath::LineToElement: path.lineTo(at); break;
        case QPainterPath::CurveToElement: {
          if (i + 2 >= elements_.size()) return;
          const QPainterPath::Element& second = elements_[i + 1];
          const QPainterPath::Element& end = elements_[i + 2];
          path.cubicTo(at, QPointF(second.x + dx, second.y + dy), QPointF(end.x + dx, end.y + dy));
          i += 2;
          break;
        }
        case QPainterPath::CurveToDataElement: break;
      }
    }
  }

private:
  QPainterPath symbol_;
  std::vector<QPainterPath::Element> elements_;
};

QPainterPath pathOfCurve(const DataGraphCurve::Curve& curve) {
  QPainterPath path(QPointF(curve.start.x, curve.start.y));
  path.reserve(static_cast<int>(3 * curve.pieces.size() + 1));
  for (const DataGraphCurve::CubicPiece& piece : curve.pieces)
    path.cubicTo(QPointF(piece.control1.x, piece.control1.y), QPointF(piece.control2.x, piece.control2.y),
                 QPointF(piece.end.x, piece.end.y));
  return path;
}

// Whether QPainterPath::lineTo would take every point as it is: none repeats the one before (as
// QPointF compares them) and none is so large that the path refuses it.
bool linesTakeEveryPoint(std::span<const XYPoint> points) {
  constexpr double largest = 1.0e15;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!(std::abs(points[i].x) < largest && std::abs(points[i].y) < largest)) return false;
    if (i > 0 && QPointF(points[i].x, points[i].y) == QPointF(points[i - 1].x, points[i - 1].y)) return false;
  }
  return true;
}

QPainterPath polylineThrough(std::span<const XYPoint> points) {
  QPainterPath path;
  if (points.empty()) return path;
  // A polygon goes into the path whole, without lineTo's checks of each point: the same path where
  // those checks would pass every point (a short line is left to lineTo, which also marks a
  // triangle convex).
  if (points.size() > 4 && linesTakeEveryPoint(points)) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const XYPoint& point : points) polygon.append(QPointF(point.x, point.y));
    path.addPolygon(polygon);
    return path;
  }
  path.reserve(static_cast<int>(points.size()));
  path.moveTo(points.front().x, points.front().y);
  for (const XYPoint& point : points.subspan(1)) path.lineTo(point.x, point.y);
  return path;
}

// A hairline through more points than the graph has device pixel columns shows per column only
// where it enters, its lowest and highest points and where it leaves: the line is built through
// those alone.
QPainterPath densePolylineThrough(std::span<const XYPoint> points, double lineWidth, const QTransform& toView, double ratio) {
  if (lineWidth * ratio > 1.0 || toView.type() > QTransform::TxScale) return polylineThrough(points);
  return polylineThrough(columnEnvelopeOfPoints(points, ratio * toView.m11(), ratio * toView.dx()));
}

TextColor textColorOf(const Color& color) {
  const QColor resolved = NamedColors::resolve(color);
  return TextColor{resolved.redF(), resolved.greenF(), resolved.blueF(), resolved.alphaF()};
}

std::shared_ptr<DrawElement> pathElement(QPainterPath path, const Color& color) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(BezierPath{.path = std::move(path)});
  element->setColor(color);
  return element;
}

ArchiveValue archiveValueOfRect(const Rect& rect) {
  return ArchiveValue(ArchiveValue::Array{ArchiveValue(rect.x), ArchiveValue(rect.y), ArchiveValue(rect.width), ArchiveValue(rect.height)});
}

Expected<Rect> rectOfArchiveValue(const ArchiveValue& value) {
  const ArchiveValue::Array* array = value.arrayValue();
  if (array == nullptr || array->size() != 4) return unexpected(Error::malformedInput("a rectangle is not four numbers"));
  double parts[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<double> number = (*array)[i].doubleValue();
    if (!number || !std::isfinite(*number)) return unexpected(Error::malformedInput("a rectangle is not four finite numbers"));
    parts[i] = *number;
  }
  return Rect{parts[0], parts[1], parts[2], parts[3]};
}

Expected<std::shared_ptr<Axis_DisplayManager>> decodeAxis(KeyedUnarchiver& unarchiver, std::string_view key, std::uint64_t type) {
  if (!unarchiver.containsValueForKey(key)) return std::make_shared<Axis_DisplayManager>(type);
  return unarchiver.decodeObject<Axis_DisplayManager>(key, AllowedTypes{Axis_DisplayManager::typeName});
}

Expected<std::string> decodeStringOr(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::string();
  return unarchiver.decodeString(key);
}

}  // namespace

DataGraph_DisplayManager::DataGraph_DisplayManager(std::shared_ptr<DataGraphObjectsContainer> container)
    : DisplayPane_DisplayManager(std::string(PaneFactoryTable::dataGraphNib)),
      xAxis_(std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::xAxis)),
      yAxis_(std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::yAxis)),
      axisIntervalStack_(Rules::emptyZoomHistory()),
      colorStack_(Rules::initialColorStack(ColorManager(UserDefaults::standard()).colorStackColors())) {
  xAxis_->setMainDisplayManager(this);
  yAxis_->setMainDisplayManager(this);
  setContainer(std::move(container));
}

DataGraph_DisplayManager::~DataGraph_DisplayManager() {
  DataGraphObjectPropertiesWindowController::managerGoes(this);
  // The pane and its labels refer to this manager: they go while it is whole.
  delete viewIfLoaded();
  xAxis_->setMainDisplayManager(nullptr);
  yAxis_->setMainDisplayManager(nullptr);
}

DataGraph_Display* DataGraph_DisplayManager::dataGraphDisplay() { return dynamic_cast<DataGraph_Display*>(view()); }

DisplayPane* DataGraph_DisplayManager::makeView() { return new DataGraph_Display(*this); }

void DataGraph_DisplayManager::setContainer(std::shared_ptr<DataGraphObjectsContainer> container) {
  if (container != nullptr && container == container_) return;
  container_ = std::move(container);
  colorSeriesWithoutColor();
  setRepresentedObject(container_ != nullptr ? RepresentedObject::ofModel(container_) : RepresentedObject{});
}

void DataGraph_DisplayManager::colorSeriesWithoutColor() {
  if (container_ == nullptr) return;
  for (const std::shared_ptr<DataGraphObject>& series : container_->content())
    if (!series->color()) series->setColor(colorFromStack());
}

void DataGraph_DisplayManager::setGraphView(DrawContainer* view) { graphView_ = view; }

QTransform DataGraph_DisplayManager::graphViewToData() const {
  return graphView_ != nullptr ? graphView_->viewToDataTransformation() : QTransform();
}

Rect DataGraph_DisplayManager::graphViewBounds() const { return graphView_ != nullptr ? graphView_->viewBounds() : zeroRect; }

// ---- Colours

std::optional<Color> DataGraph_DisplayManager::colorFromStack() { return Rules::takeColorFromStack(colorStack_); }

void DataGraph_DisplayManager::resetColorStack() {
  colorStack_ = Rules::initialColorStack(ColorManager(UserDefaults::standard()).colorStackColors());
}

// ---- The range shown

Rect DataGraph_DisplayManager::totalDataBounds() const {
  std::vector<Rect> rects;
  const QTransform toData = graphViewToData();
  if (container_ != nullptr) {
    for (const std::shared_ptr<DataGraphObject>& series : container_->content()) {
      if (series->isHidden()) continue;
      Rect drawn = zeroRect;
      for (const auto& [role, element] : series->drawElements()) drawn = unionRect(drawn, element->bounds());
      if (!isZeroRect(drawn)) {
        const QPointF origin = toData.map(QPointF(drawn.x, drawn.y));
        const QSizeF size = transformSize(toData, QSizeF(drawn.width, drawn.height));
        rects.push_back(finiteOrZero(Rect{origin.x(), origin.y(), size.width(), size.height()}));
      }
      rects.push_back(finiteOrZero(series->dataBounds()));
      // The points count too: after a range without any of them the last drawing's bounds are none.
      rects.push_back(series->finitePointsBounds());
    }
  }
  return Rules::totalDataBounds(rects);
}

void DataGraph_DisplayManager::drawGraph() {
  const Rect range = Rules::fullRange(totalDataBounds());
  drawGraphFromXToXFromYToY(range.x, range.maxX(), range.y, range.maxY());
}

void DataGraph_DisplayManager::drawGraphFromXToX(double x1, double x2) {
  setDisplayedDataBounds(Rules::rangeFromXToX(x1, x2, totalDataBounds()));
}

void DataGraph_DisplayManager::drawGraphFromXToXFromYToY(double x1, double x2, double y1, double y2) {
  setDisplayedDataBounds(Rules::rangeBetween(x1, x2, y1, y2));
}

void DataGraph_DisplayManager::redrawGraph() {
  if (isZeroRect(displayedDataBounds_)) {
    drawGraph();
    return;
  }
  const Rect shown = displayedDataBounds_;
  displayedDataBounds_ = Rules::reapplyPlaceholder(shown);
  drawGraphFromXToXFromYToY(shown.x, shown.maxX(), shown.y, shown.maxY());
}

void DataGraph_DisplayManager::setDisplayedDataBounds(const Rect& bounds) {
  if (bounds == displayedDataBounds_) return;
  displayedDataBounds_ = bounds;
  zoomViewsTo(bounds);
  generateGraph();
  invalidateState();
}

void DataGraph_DisplayManager::pushDisplayedDataBounds() {
  axisIntervalStack_ = Rules::pushedZoomHistory(axisIntervalStack_, displayedDataBounds_);
}

void DataGraph_DisplayManager::zoomViewsTo(const Rect& bounds) {
  if (graphView_ != nullptr) graphView_->zoomToDataBounds(bounds);
  if (auto* pane = dynamic_cast<DataGraph_Display*>(viewIfLoaded())) pane->fitAxes();
}

// ---- The picture

void DataGraph_DisplayManager::generateGraph() {
  if (graphView_ == nullptr) return;
  generating_ = true;
  const QTransform toData = graphViewToData();
  const std::shared_ptr<DataGraphObject> selected = selected_.lock();
  std::vector<Rect> occupied;
  DrawContainer::Drawables elements;
  std::optional<std::set<std::size_t>> selection;
  if (container_ != nullptr) {
    occupied.reserve(container_->content().size());
    // Shapes worked out ahead serve this pass alone, however it ends.
    struct ForgetShapes {
      std::unordered_map<const DataGraphObject*, SeriesShapes>& shapes;
      ~ForgetShapes() { shapes.clear(); }
    } forgetShapes{shapesAhead_};
    workOutShapesAhead(container_->content());
    for (const std::shared_ptr<DataGraphObject>& series : container_->content()) {
      DrawContainer::Drawables made = drawElementsForDataGraphObject(*series, toData, occupied);
      if (!made.empty() && series == selected) {
        selection.emplace();
        for (std::size_t i = 0; i < made.size(); ++i) selection->insert(elements.size() + i);
      }
      elements.insert(elements.end(), made.begin(), made.end());
    }
  }
  DrawContainer::Drawables lines = zeroLines();
  elements.insert(elements.end(), lines.begin(), lines.end());
  graphView_->setDrawElements(std::move(elements));
  graphView_->setSelectedDrawElementIndexes(std::move(selection));
  generating_ = false;
  xAxis_->drawAxis();
  yAxis_->drawAxis();
}

DrawContainer::Drawables DataGraph_DisplayManager::zeroLines() const {
  const Rect& shown = displayedDataBounds_;
  const Color grey = Color::sRGB(0.0, 0.0, 0.0, 0.25);
  DrawContainer::Drawables lines;
  if (shown.x < 0.0 && 0.0 < shown.maxX()) {
    QPainterPath path(QPointF(0.1, shown.y));
    path.lineTo(0.0, shown.y);
    path.lineTo(0.0, shown.maxY());
    lines.push_back(pathElement(std::move(path), grey));
  }
  if (shown.y < 0.0 && 0.0 < shown.maxY()) {
    QPainterPath path(QPointF(shown.x, 0.1));
    path.lineTo(shown.x, 0.0);
    path.lineTo(shown.maxX(), 0.0);
    lines.push_back(pathElement(std::move(path), grey));
  }
  return lines;
}

void DataGraph_DisplayManager::workOutShapesAhead(const std::vector<std::shared_ptr<DataGraphObject>>& content) {
  shapesAhead_.clear();
  // Below this many points in all, the series are worked out in turn as their elements are made.
  constexpr std::size_t fewestPointsAhead = 200'000;
  // Each series is worked out by one thread alone (its caches fill as it is read), and what is read
  // of the view is read here, on the view's thread.
  const QTransform toView = graphView_->dataToViewTransformation();
  const double ratio = graphView_->devicePixelRatioF();
  const Rect view = graphViewBounds();
  const Rect shown = displayedDataBounds_;
  std::vector<DataGraphObject*> visible;
  std::size_t points = 0;
  for (const std::shared_ptr<DataGraphObject>& series : content) {
    if (series == nullptr || series->isHidden() || shapesAhead_.contains(series.get())) continue;
    shapesAhead_.emplace(series.get(), SeriesShapes{});
    visible.push_back(series.get());
    points += series->points().size();
  }
  if (visible.size() < 2 || points < fewestPointsAhead) {
    shapesAhead_.clear();
    return;
  }
  runConcurrently(visible.size(), [&](std::size_t index) {
    DataGraphObject& series = *visible[index];
    SeriesShapes& shapes = shapesAhead_.find(&series)->second;
    if (series.pointSymbol()) shapes.symbolPoints = symbolPointsOf(series, shown, toView, view);
    // As lineElement joins a series denser than the view's pixels.
    if (series.connected() && static_cast<double>(series.points().size()) > view.width) {
      std::vector<XYPoint> storage;
      const std::span<const XYPoint> finite = finitePointsOf(series, storage);
      if (finite.size() >= 2 && static_cast<double>(finite.size()) > view.width)
        shapes.denseLine = densePolylineThrough(finite, series.lineWidth(), toView, ratio);
    }
  });
}

DrawContainer::Drawables DataGraph_DisplayManager::drawElementsForDataGraphObject(DataGraphObject& series,
                                                                                   const std::optional<QTransform>& viewToData,
                                                                                   std::vector<Rect>& occupied) {
  if (series.isHidden()) return {};
  if (!series.color()) series.setColor(colorFromStack());
  const QSizeF unit = transformSize(viewToData.value_or(graphViewToData()), QSizeF(1.0, 1.0));
  const Rect& shown = displayedDataBounds_;
  // The points themselves count as well as the last drawing's bounds: a series whose symbols all
  // lay outside the last range drew nothing, and must still come back when the range reaches it.
  if (!rectsIntersect(unionRect(finiteOrZero(series.dataBounds()), series.finitePointsBounds()), shown)) return {};

  DataGraphObject::DrawElements roles;
  DrawContainer::Drawables made;
  if (std::shared_ptr<DrawElement> symbols = pointsElement(series, unit, shown)) {
    roles.emplace(pointsRole, symbols);
    made.push_back(std::move(symbols));
  }
  if (series.connected() && finitePointCount(series) >= 2) {
    std::shared_ptr<DrawElement> line = lineElement(series);
    roles.emplace(lineRole, line);
    made.push_back(std::move(line));
  }
  if (std::shared_ptr<DrawElement> label = labelElement(series, unit.width(), occupied)) {
    roles.emplace(labelRole, label);
    made.push_back(std::move(label));
  }
  series.setDrawElements(std::move(roles));
  return made;
}

std::shared_ptr<DrawElement> DataGraph_DisplayManager::pointsElement(const DataGraphObject& series, QSizeF unit, const Rect& shown) const {
  const std::optional<BezierPath>& symbol = series.pointSymbol();
  if (!symbol) return nullptr;
  const QPainterPath scaled = QTransform::fromScale(unit.width(), unit.height()).map(symbol->path);
  // Points that land on a pixel that has its symbol already add one covering the same pixels:
  // dense series (a hundred thousand points across two thousand pixels) draw each pixel's once.
  std::optional<std::vector<XYPoint>> ahead = takeAhead(shapesAhead_, series, &SeriesShapes::symbolPoints);
  const std::vector<XYPoint> drawn =
      ahead ? std::move(*ahead)
            : symbolPointsOf(series, shown, graphView_ != nullptr ? graphView_->dataToViewTransformation() : QTransform(),
                             graphViewBounds());
  const SymbolOutline outline(scaled);
  const bool filled = DataGraphObject::pointStyleIsFilled(series.pointStyle());
  std::optional<std::vector<QLineF>> lines = filled ? std::nullopt : outline.separateLines();
  if (lines && !drawn.empty() && outline.keepsEveryElementAt(drawn)) {
    // Crosses and plus signs at many points are drawn from the symbol and the points; their path
    // is made only if asked for.
    std::vector<QPointF> at;
    at.reserve(drawn.size());
    for (const XYPoint& point : drawn) at.emplace_back(point.x, point.y);
    auto element = std::make_shared<DrawElement>();
    element->setRepeatedSymbolGraphic(std::move(*lines), std::move(at));
    element->setColor(*series.color());
    return element;
  }
  std::shared_ptr<DrawElement> element = pathElement(outline.pathAt(drawn), *series.color());
  if (filled) element->setFillBezierPath(true);
  return element;
}

std::shared_ptr<DrawElement> DataGraph_DisplayManager::lineElement(DataGraphObject& series) const {
  std::vector<XYPoint> storage;
  const std::span<const XYPoint> points = finitePointsOf(series, storage);
  const double width = series.dataBounds().width;
  QPainterPath path;
  // With more points than the graph has pixels across, every piece of the curve is narrower than a
  // pixel and its bend cannot show: the points are joined by straight lines, which draw as fast as
  // a dense trace does.
  const bool denserThanPixels = graphView_ != nullptr && static_cast<double>(points.size()) > graphView_->viewBounds().width;
  // Points that are not numbers leave no spline; the finite ones are joined by straight lines.
  const std::optional<std::span<const double>> secondDerivative =
      storage.empty() && !denserThanPixels ? series.secondDerivative() : std::optional<std::span<const double>>();
  if (denserThanPixels) {
    if (std::optional<QPainterPath> ahead = takeAhead(shapesAhead_, series, &SeriesShapes::denseLine))
      path = std::move(*ahead);
    else
      path = densePolylineThrough(points, series.lineWidth(), graphView_->dataToViewTransformation(), graphView_->devicePixelRatioF());
  } else if (secondDerivative && std::isfinite(width) && width > 0.0) {
    // The curve asks for the spline along the points, on both sides of each: a walk finds each
    // x's interval from the last ones.
    SplineWalk spline(series.xValues(), series.yValues(), *secondDerivative);
    path = pathOfCurve(DataGraphCurve::curveThroughPoints(points, std::ref(spline), width));
  } else {
    path = polylineThrough(points);
  }
  std::shared_ptr<DrawElement> element = pathElement(std::move(path), *series.color());
  element->setLineWidth(series.lineWidth());
  return element;
}

std::shared_ptr<DrawElement> DataGraph_DisplayManager::labelElement(const DataGraphObject& series, double unitWidth,
                                                                    std::vector<Rect>& occupied) const {
  const std::string& text = series.label();
  if (text.empty() || text == DataGraphObject::unlabeled || series.points().empty() || graphView_ == nullptr) return nullptr;
  const XYPoint& last = series.points().back();
  if (!isFinitePoint(last)) return nullptr;
  TextAttributes attributes;
  attributes.fontSize = seriesLabelFontSize;
  attributes.color = textColorOf(*series.color());
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(AttributedText(text, attributes));
  element->setDataX(last.x + Rules::labelGap * unitWidth);
  element->setDataY(last.y);
  element->setDrawView(graphView_);
  const Rect place = NonOverlappingLabelPlacement::findNonOverlappingRect(element->bounds(), graphViewBounds(), occupied);
  if (isZeroRect(place)) return nullptr;
  element->setViewX(place.x);
  element->setViewY(place.y);
  NonOverlappingLabelPlacement::insertOccupied(occupied, element->bounds());
  return element;
}

// ---- Selection

void DataGraph_DisplayManager::setSelectedGraphObject(const std::shared_ptr<DataGraphObject>& series) {
  if (selected_.lock() == series) return;
  selectedPointsObservation_ = {};
  selected_ = series;
  if (series != nullptr)
    selectedPointsObservation_ = series->observe("dataPoints", [this](const Change&) { selectedSeriesPointsChanged(); });
  // The properties window shows the points of this manager's selected series.
  if (DataGraphObjectPropertiesWindowController* properties = DataGraphObjectPropertiesWindowController::applicationController())
    if (properties->representedObject() == this) properties->getDataPointsFromSelectedDataGraphObject();
}

void DataGraph_DisplayManager::selectedSeriesPointsChanged() {
  // A colour given while drawing is no change to draw again for.
  if (generating_) return;
  generateGraph();
  invalidateState();
}

bool DataGraph_DisplayManager::seriesIsHit(DataGraphObject& series, Rules::SeriesPart part, Point viewPoint, Point dataPoint,
                                           QSizeF unit) const {
  if (series.isHidden()) return false;
  const DataGraphObject::DrawElements& elements = series.drawElements();
  switch (part) {
    case Rules::SeriesPart::label: {
      const auto label = elements.find(labelRole);
      return !series.label().empty() && label != elements.end() && rectContainsPoint(label->second->bounds(), viewPoint);
    }
    case Rules::SeriesPart::points:
      return series.pointStyle() != 0 && series.testMouseHitForPoints(dataPoint, unit.width(), unit.height());
    case Rules::SeriesPart::curve: {
      const auto line = elements.find(lineRole);
      if (!series.connected() || line == elements.end()) return false;
      const auto* path = std::get_if<BezierPath>(&line->second->graphic());
      if (path == nullptr) return false;
      BezierPath inView = *path;
      inView.path = line->second->completeTransform().map(path->path);
      inView.lineWidth = line->second->lineWidth();
      return pathContainsPoint(inView, toQPointF(viewPoint), PathDrawingMode::fillStroke, true);
    }
  }
  return false;
}

void DataGraph_DisplayManager::selectGraphObjectAtGraphViewLocation(Point point) {
  if (graphView_ == nullptr || !rectContainsPoint(graphViewBounds(), point)) return;
  const std::shared_ptr<DataGraphObject> before = selected_.lock();
  setSelectedGraphObject(nullptr);
  const QTransform toData = graphViewToData();
  const Point inData = toPoint(toData.map(toQPointF(point)));
  const QSizeF unit = transformSize(toData, QSizeF(1.0, 1.0));
  if (container_ != nullptr && rectContainsPoint(totalDataBounds(), inData)) {
    const DataGraphObjectsContainer::Content& content = container_->content();
    const std::optional<std::size_t> hit = Rules::firstSeriesHit(content.size(), [&](std::size_t index, Rules::SeriesPart part) {
      return seriesIsHit(*content[index], part, point, inData, unit);
    });
    if (hit) setSelectedGraphObject(content[*hit]);
  }
  if (selected_.lock() != before) generateGraph();
}

void DataGraph_DisplayManager::deleteDataGraphObject(const std::shared_ptr<DataGraphObject>& series) {
  if (series == nullptr || container_ == nullptr) return;
  setSelectedGraphObject(nullptr);
  DataGraphObjectsContainer::Content content = container_->content();
  std::erase(content, series);
  container_->setContent(std::move(content));
  generateGraph();
  if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
  invalidateState();
}

void DataGraph_DisplayManager::deleteAllGraphObjects() {
  setSelectedGraphObject(nullptr);
  if (container_ != nullptr) container_->setContent({});
  generateGraph();
  if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
  invalidateState();
}

// ---- Texts

std::string DataGraph_DisplayManager::titleOfContent() const {
  std::string title = "Data sets: " + std::to_string(container_ != nullptr ? container_->content().size() : 0);
  if (!contentInfo_.empty()) title += ", " + contentInfo_;
  return title;
}

std::string DataGraph_DisplayManager::xAxisLabel() const { return xAxis_->axisLabel(); }
void DataGraph_DisplayManager::setXAxisLabel(std::string_view label) { xAxis_->setAxisLabel(label); }
std::string DataGraph_DisplayManager::yAxisLabel() const { return yAxis_->axisLabel(); }
void DataGraph_DisplayManager::setYAxisLabel(std::string_view label) { yAxis_->setAxisLabel(label); }
bool DataGraph_DisplayManager::xAxisDiscrete() const { return xAxis_->discreteAxis(); }
void DataGraph_DisplayManager::setXAxisDiscrete(bool discrete) { xAxis_->setDiscreteAxis(discrete); }

void DataGraph_DisplayManager::setLegend(std::optional<ExtensibleText> legend) {
  legend_ = std::move(legend);
  if (auto* pane = dynamic_cast<DataGraph_Display*>(viewIfLoaded())) pane->legend().insertLegend();
}

LabelRecords DataGraph_DisplayManager::labelRecords() const {
  auto* pane = dynamic_cast<DataGraph_Display*>(viewIfLoaded());
  if (pane == nullptr) return storedLabels_;
  LabelRecords records;
  for (const DataGraphLabel* label : pane->collectLabels()) records.push_back(label->record());
  return records;
}

// ---- The archive

void DataGraph_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  archiver.encodeObject(xAxisDisplayManagerKey, *xAxis_);
  archiver.encodeObject(yAxisDisplayManagerKey, *yAxis_);
  if (container_ != nullptr) archiver.encodeObject(representedObjectKey, *container_);
  archiver.encodeValue(displayedDataBoundsKey, archiveValueOfRect(displayedDataBounds_));
  ArchiveValue::Array colors;
  for (const Color& color : colorStack_) colors.emplace_back(std::make_shared<Color>(color));
  archiver.encodeValue(colorStackKey, ArchiveValue(std::move(colors)));
  archiver.encodeString(contentInfoKey, contentInfo_);
  archiver.encodeString(xAxisCategoryClassNameKey, xAxisCategoryClassName_);
  archiver.encodeValue(dataGraphLabelsKey, archiveValueOfLabels(labelRecords()));
  if (legend_) archiver.encodeObject(legendKey, *legend_);
}

Expected<void> DataGraph_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  Rect bounds = displayedDataBounds_;
  if (unarchiver.containsValueForKey(displayedDataBoundsKey)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(displayedDataBoundsKey, AllowedTypes{});
    if (!value) return unexpected(value.error());
    Expected<Rect> decoded = rectOfArchiveValue(*value);
    if (!decoded) return unexpected(decoded.error());
    bounds = *decoded;
  }
  Expected<std::shared_ptr<Axis_DisplayManager>> xAxis = decodeAxis(unarchiver, xAxisDisplayManagerKey, Axis_DisplayManager::xAxis);
  if (!xAxis) return unexpected(xAxis.error());
  Expected<std::shared_ptr<Axis_DisplayManager>> yAxis = decodeAxis(unarchiver, yAxisDisplayManagerKey, Axis_DisplayManager::yAxis);
  if (!yAxis) return unexpected(yAxis.error());
  std::shared_ptr<DataGraphObjectsContainer> container;
  if (unarchiver.containsValueForKey(representedObjectKey)) {
    Expected<std::shared_ptr<DataGraphObjectsContainer>> decoded =
        unarchiver.decodeObject<DataGraphObjectsContainer>(representedObjectKey, AllowedTypes{DataGraphObjectsContainer::typeName});
    if (!decoded) return unexpected(decoded.error());
    container = std::move(*decoded);
  }
  // An archive without a colour stack leaves the manager without one: new series stay colourless.
  std::vector<Color> colors;
  if (unarchiver.containsValueForKey(colorStackKey)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(colorStackKey, AllowedTypes{Color::typeName});
    if (!value) return unexpected(value.error());
    const ArchiveValue::Array* array = value->arrayValue();
    if (array == nullptr) return unexpected(Error::malformedInput("the colour stack is not a list"));
    for (const ArchiveValue& item : *array) {
      std::shared_ptr<Color> color = item.objectAs<Color>();
      if (color == nullptr) return unexpected(Error::malformedInput("the colour stack holds something other than colours"));
      colors.push_back(*color);
    }
  }
  Expected<std::string> info = decodeStringOr(unarchiver, contentInfoKey);
  if (!info) return unexpected(info.error());
  Expected<std::string> category = decodeStringOr(unarchiver, xAxisCategoryClassNameKey);
  if (!category) return unexpected(category.error());
  std::optional<ExtensibleText> legend;
  if (unarchiver.containsValueForKey(legendKey)) {
    Expected<std::shared_ptr<ExtensibleText>> decoded = unarchiver.decodeObject<ExtensibleText>(legendKey, AllowedTypes{ExtensibleText::archiveType});
    if (!decoded) return unexpected(decoded.error());
    legend = **decoded;
  }
  LabelRecords labels = decodeLabels(unarchiver, dataGraphLabelsKey, {}, {});

  displayedDataBounds_ = bounds;
  xAxis_ = std::move(*xAxis);
  yAxis_ = std::move(*yAxis);
  xAxis_->setMainDisplayManager(this);
  yAxis_->setMainDisplayManager(this);
  colorStack_.clear();
  if (container != nullptr) setContainer(std::move(container));
  setHasChanges(false);
  axisIntervalStack_ = Rules::emptyZoomHistory();
  colorStack_ = std::move(colors);
  contentInfo_ = std::move(*info);
  xAxisCategoryClassName_ = std::move(*category);
  legend_ = std::move(legend);
  storedLabels_ = std::move(labels);
  return {};
}

}  // namespace tessivane
