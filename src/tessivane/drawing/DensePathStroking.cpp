// DensePathStroking - stroking a polyline far denser than the pixels it covers.
#include "tessivane/drawing/DensePathStroking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "tessivane/drawing/AntialiasedHairline.h"
#include "tessivane/drawing/LineStencilStroking.h"

namespace tessivane {
namespace {

// Below this many elements a path is stroked as it is: reducing it would save less than it costs.
constexpr int smallestDensePath = 4096;

// Storage of elements kept between strokes is given back once it holds more than this many
// (a few megabytes): a trace of millions of points does not leave its copy behind.
constexpr std::size_t mostElementsKept = std::size_t{1} << 18;

struct KeepModestStorage {
  std::array<std::vector<QPainterPath::Element>*, 2> storage;
  ~KeepModestStorage() {
    for (std::vector<QPainterPath::Element>* elements : storage)
      if (elements->capacity() > mostElementsKept) std::vector<QPainterPath::Element>().swap(*elements);
  }
};

// A path's elements, read out of it once: the checks and passes of a stroke each walk them again.
using Elements = std::span<const QPainterPath::Element>;

// A transform that only scales and translates, applied without a call per point: the same sums
// QTransform::map makes for such a transform, so that every point lands exactly where it maps it.
class ScaleMap {
public:
  explicit ScaleMap(const QTransform& transform)
      : m11_(transform.m11()), m22_(transform.m22()), dx_(transform.dx()), dy_(transform.dy()) {}
  double x(double x) const { return m11_ * x + dx_; }
  double y(double y) const { return m22_ * y + dy_; }
  QPointF map(const QPointF& point) const { return QPointF(x(point.x()), y(point.y())); }

private:
  double m11_, m22_, dx_, dy_;
};

// The points of one device column of a run of lines, by their index in the path.
class ColumnBucket {
public:
  void start(int index, const QPointF& point, double column) {
    column_ = column;
    first_ = lowest_ = highest_ = last_ = index;
    lowestY_ = highestY_ = point.y();
  }
  double column() const { return column_; }
  void add(int index, const QPointF& point) {
    if (point.y() < lowestY_) lowestY_ = point.y(), lowest_ = index;
    if (point.y() > highestY_) highestY_ = point.y(), highest_ = index;
    last_ = index;
  }
  // Appends the bucket's points after its first (already in the envelope) in path order.
  void appendTo(QPainterPath& envelope, Elements elements) const {
    std::array<int, 3> rest{lowest_, highest_, last_};
    std::sort(rest.begin(), rest.end());
    int previous = first_;
    for (int index : rest) {
      if (index == previous) continue;
      const QPainterPath::Element& element = elements[static_cast<std::size_t>(index)];
      envelope.lineTo(element.x, element.y);
      previous = index;
    }
  }

private:
  double column_ = 0.0;
  int first_ = 0, lowest_ = 0, highest_ = 0, last_ = 0;
  double lowestY_ = 0.0, highestY_ = 0.0;
};

// Whether toDevice maps without rotating or shearing, by finite coefficients.
bool isPlainTransform(const QTransform& toDevice) {
  if (toDevice.type() > QTransform::TxScale) return false;
  for (double coefficient : {toDevice.m11(), toDevice.m22(), toDevice.dx(), toDevice.dy()})
    if (!std::isfinite(coefficient)) return false;
  return true;
}

// Whether an element is a line's end (or a move) at a finite point that maps to a pixel whose row
// and column an int holds.
bool isPlainElement(const QPainterPath::Element& element, const ScaleMap& toPixels) {
  constexpr double farthestPixel = 1 << 30;
  if (element.isCurveTo() || element.type == QPainterPath::CurveToDataElement) return false;
  if (!std::isfinite(element.x) || !std::isfinite(element.y)) return false;
  return std::abs(toPixels.x(element.x)) <= farthestPixel && std::abs(toPixels.y(element.y)) <= farthestPixel;
}

// Whether the path is a polyline of finite points that toDevice maps without rotating or shearing,
// each to a pixel whose row and column an int holds. Paths reaching further (a band scaled to a
// trace's whole m/z range, say) are left to Qt, which clips them.
bool isPlainPolyline(Elements elements, const QTransform& toDevice) {
  if (!isPlainTransform(toDevice)) return false;
  const ScaleMap toPixels(toDevice);
  return std::ranges::all_of(elements, [&toPixels](const QPainterPath::Element& element) { return isPlainElement(element, toPixels); });
}

bool hairlineOnRaster(const QPainter& painter, const QPen& pen) {
  const QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return false;
  if (pen.style() != Qt::SolidLine) return false;
  const QTransform device = painter.deviceTransform();
  const double scale = pen.isCosmetic() ? 1.0 : std::max(std::abs(device.m11()), std::abs(device.m22()));
  return pen.widthF() * scale <= 1.0;
}

// The pixel column of a steep segment's middle, from its lowest to its highest pixel row.
QRect deviceRunOf(const QPointF& from, const QPointF& to) {
  const int column = static_cast<int>(std::floor((from.x() + to.x()) / 2.0));
  const int top = static_cast<int>(std::floor(std::min(from.y(), to.y())));
  const int bottom = static_cast<int>(std::ceil(std::max(from.y(), to.y())));
  return QRect(column, top, 1, std::max(bottom - top, 1));
}

// The raster engine hands a fill of this many rows or more to its thread pool, whose waking costs
// more than filling a pixel column: taller runs are filled in pieces of fewer rows.
constexpr int fewestRowsFilledInThreads = 96;

// The runs are filled without antialiasing, in the pen's colour, each as whole device pixels.
void fillDeviceRuns(QPainter& painter, const std::vector<QRect>& runs, const QColor& colour) {
  const QTransform toLogical = painter.deviceTransform().inverted();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  constexpr int rowsAPiece = fewestRowsFilledInThreads - 1;
  for (const QRect& run : runs)
    for (int top = run.top(); top <= run.bottom(); top += rowsAPiece) {
      const QRect piece(run.left(), top, run.width(), std::min(rowsAPiece, run.bottom() + 1 - top));
      painter.fillRect(toLogical.mapRect(QRectF(piece)), colour);
    }
  painter.restore();
}

// Whether the path's runs of lines average fewer than five points: a column keeps up to four of
// each run, so such a path (symbols at many points, each its own short runs) has little to save.
bool holdsShortRuns(Elements elements) {
  const auto runs = std::ranges::count_if(elements, [](const QPainterPath::Element& element) { return element.isMoveTo(); });
  return static_cast<std::ptrdiff_t>(elements.size()) < 5 * runs;
}

// The element count of the column envelope of a plain polyline, as columnEnvelopeOfPolyline
// builds it: per run of points in one column its first point, then its lowest, highest and last
// ones where they are other points.
int envelopeSizeOf(Elements elements, const ScaleMap& toPixels) {
  int size = 0;
  int first = 0, lowest = 0, highest = 0, last = 0;
  double lowestY = 0.0, highestY = 0.0, column = 0.0;
  bool inRun = false;
  const auto closeBucket = [&] {
    std::array<int, 3> rest{lowest, highest, last};
    std::sort(rest.begin(), rest.end());
    int previous = first;
    for (int index : rest) {
      if (index == previous) continue;
      ++size;
      previous = index;
    }
  };
  for (int index = 0, count = static_cast<int>(elements.size()); index < count; ++index) {
    const QPainterPath::Element& element = elements[static_cast<std::size_t>(index)];
    const double elementColumn = std::floor(toPixels.x(element.x));
    if (!element.isMoveTo() && inRun && elementColumn == column) {
      if (element.y < lowestY) lowestY = element.y, lowest = index;
      if (element.y > highestY) highestY = element.y, highest = index;
      last = index;
      continue;
    }
    if (inRun) closeBucket();
    ++size;
    column = elementColumn;
    first = lowest = highest = last = index;
    lowestY = highestY = element.y;
    inRun = true;
  }
  if (inRun) closeBucket();
  return size;
}

// Whether QPainterPath would drop elements of path when adding them anew: a move following a
// move, or a line to the point it starts from. The envelope of a path that keeps every point is
// then shorter than the count says.
bool collapsesWhenCopied(Elements elements) {
  for (std::size_t index = 1; index < elements.size(); ++index) {
    const QPainterPath::Element& element = elements[index];
    const QPainterPath::Element& previous = elements[index - 1];
    if (element.isMoveTo() ? previous.isMoveTo() : QPointF(element) == QPointF(previous)) return true;
  }
  return false;
}

bool isSteep(const QPointF& from, const QPointF& to) {
  return std::abs(to.y() - from.y()) >= smallestSteepRun && std::abs(to.x() - from.x()) <= 1.0;
}

// Whether the path is a plain polyline (as isPlainPolyline tells) with a steep segment, both
// looked for in one pass.
bool isPlainPolylineWithSteepSegment(Elements elements, const QTransform& toDevice) {
  if (!isPlainTransform(toDevice)) return false;
  const ScaleMap toPixels(toDevice);
  bool steep = false;
  QPointF previous;
  for (const QPainterPath::Element& element : elements) {
    if (!isPlainElement(element, toPixels)) return false;
    const QPointF device = toPixels.map(QPointF(element.x, element.y));
    if (!steep && !element.isMoveTo() && isSteep(previous, device)) steep = true;
    previous = device;
  }
  return steep;
}

bool holdsCurves(const QPainterPath& path) {
  for (int index = 0, count = path.elementCount(); index < count; ++index)
    if (path.elementAt(index).isCurveTo()) return true;
  return false;
}

// Below this many elements a path of short lines is left to the engine as it is.
constexpr int smallestStencilPath = 256;

// A hairline path of many symbols' lines goes by learnt stencils where the painter allows.
void strokeHairline(QPainter& painter, const QPainterPath& path, Elements elements, const QPen& pen, bool shortRuns) {
  if (shortRuns && path.elementCount() >= smallestStencilPath && strokeShortLinesByStencil(painter, elements, pen))
    return;
  painter.strokePath(path, pen);
}

// Whether no line of the repeated symbol can be steep in device pixels, wherever the sums that map
// its ends round: each line's extent, mapped without rounding, is clear of the steep bounds by
// far more than the rounding of the sums could move it. False where that is not sure (a steep or
// nearly steep line, points too far out, or not finite).
bool surelyNoSteepLine(const RepeatedLines& repeated, const QTransform& toDevice) {
  const QTransform& placement = repeated.placement;
  if (toDevice.type() > QTransform::TxScale) return false;
  double pointsReach = 0.0;
  for (const QPointF& at : repeated.at) pointsReach = std::max({pointsReach, std::abs(at.x()), std::abs(at.y())});
  double linesReach = 0.0;
  for (const QLineF& line : repeated.lines)
    linesReach = std::max({linesReach, std::abs(line.x1()), std::abs(line.y1()), std::abs(line.x2()), std::abs(line.y2())});
  const double pathReach = std::max(std::abs(placement.m11()), std::abs(placement.m22())) * (pointsReach + linesReach) +
                           std::max(std::abs(placement.dx()), std::abs(placement.dy()));
  const double deviceReach = std::max(std::abs(toDevice.m11()), std::abs(toDevice.m22())) * pathReach +
                             std::max(std::abs(toDevice.dx()), std::abs(toDevice.dy()));
  // Six roundings lie between a coordinate and its pixel; each moves it by at most half an ulp of
  // the largest value along the way, which deviceReach bounds (with the factors' growth).
  const double scale = std::max(std::abs(toDevice.m11()), std::abs(toDevice.m22())) + 1.0;
  const double slack = 64.0 * std::numeric_limits<double>::epsilon() * scale * (deviceReach + pathReach + pointsReach + linesReach);
  if (!(slack < 1.0e-3)) return false;
  const double sx = placement.m11() * toDevice.m11(), sy = placement.m22() * toDevice.m22();
  for (const QLineF& line : repeated.lines) {
    const double width = std::abs(sx * (line.x2() - line.x1())), height = std::abs(sy * (line.y2() - line.y1()));
    if (!(height + slack < smallestSteepRun || width - slack > 1.0)) return false;
  }
  return true;
}

}  // namespace

bool strokeRepeatedSymbolLines(QPainter& painter, const RepeatedLines& repeated, const QPen& pen) {
  if (!hairlineOnRaster(painter, pen) || repeated.lines.empty() || repeated.at.empty()) return false;
  // Every line is a run of its own: the path holds short runs, and is left to the stencils when
  // long enough and free of steep lines.
  const std::size_t elements = 2 * repeated.lines.size() * repeated.at.size();
  if (elements < static_cast<std::size_t>(smallestStencilPath)) return false;
  const QTransform& placement = repeated.placement;
  if (placement.type() > QTransform::TxScale) return false;
  if (painter.testRenderHint(QPainter::Antialiasing) && pen.brush().style() == Qt::SolidPattern &&
      !surelyNoSteepLine(repeated, painter.deviceTransform())) {
    const ScaleMap toPath(placement);
    const ScaleMap toPixels(painter.deviceTransform());
    for (const QPointF& at : repeated.at)
      for (const QLineF& line : repeated.lines) {
        const QPointF from = toPixels.map(toPath.map(line.p1() + at));
        const QPointF to = toPixels.map(toPath.map(line.p2() + at));
        if (isSteep(from, to)) return false;
      }
  }
  return strokeRepeatedLinesByStencil(painter, repeated, pen);
}

namespace {

// The column envelope of a path of these elements and fill rule, as columnEnvelopeOfPolyline.
std::optional<QPainterPath> columnEnvelopeOf(Elements elements, Qt::FillRule fillRule, const QTransform& toDevice) {
  const int count = static_cast<int>(elements.size());
  if (count < 3 || holdsShortRuns(elements) || !isPlainPolyline(elements, toDevice)) return std::nullopt;
  const ScaleMap toPixels(toDevice);
  // A path reduced already (a dense series joined through its columns) keeps its size: counting
  // first spares building an envelope only to drop it.
  if (envelopeSizeOf(elements, toPixels) >= count && !collapsesWhenCopied(elements)) return std::nullopt;
  QPainterPath envelope;
  envelope.reserve(count);
  envelope.setFillRule(fillRule);
  ColumnBucket bucket;
  bool inRun = false;
  for (int index = 0; index < count; ++index) {
    const QPainterPath::Element& element = elements[static_cast<std::size_t>(index)];
    const QPointF point(element.x, element.y);
    const double column = std::floor(toPixels.x(point.x()));
    if (element.isMoveTo()) {
      if (inRun) bucket.appendTo(envelope, elements);
      envelope.moveTo(point);
    } else if (column == bucket.column()) {
      bucket.add(index, point);
      continue;
    } else {
      bucket.appendTo(envelope, elements);
      envelope.lineTo(point);
    }
    bucket.start(index, point, column);
    inRun = true;
  }
  if (inRun) bucket.appendTo(envelope, elements);
  if (envelope.elementCount() >= count) return std::nullopt;
  return envelope;
}

// The steep split of a path of these elements and fill rule, as steepRunsOfPolyline.
std::optional<SteepSplit> steepSplitOf(Elements elements, Qt::FillRule fillRule, const QTransform& toDevice) {
  // The runs are filled back in the path's coordinates: the transform must be invertible.
  if (elements.size() < 2 || toDevice.determinant() == 0.0) return std::nullopt;
  const ScaleMap toPixels(toDevice);
  // Most paths of many small symbols have no steep segment at all: they are looked through once
  // before anything is built.
  if (!isPlainPolylineWithSteepSegment(elements, toDevice)) return std::nullopt;
  SteepSplit split;
  split.rest.setFillRule(fillRule);
  split.rest.reserve(static_cast<int>(elements.size()));
  QPointF previous;  // in device pixels
  bool previousWasSteep = false;
  for (const QPainterPath::Element& element : elements) {
    const QPointF device = toPixels.map(QPointF(element.x, element.y));
    const bool steep = !element.isMoveTo() && isSteep(previous, device);
    if (steep) {
      const QRect run = deviceRunOf(previous, device);
      // Up and back down the same column (a stick, a narrow peak) is one run.
      if (previousWasSteep && split.steepRuns.back().left() == run.left())
        split.steepRuns.back() = split.steepRuns.back().united(run);
      else
        split.steepRuns.push_back(run);
      split.rest.moveTo(element.x, element.y);
    } else if (element.isMoveTo()) {
      split.rest.moveTo(element.x, element.y);
    } else {
      split.rest.lineTo(element.x, element.y);
    }
    previous = device;
    previousWasSteep = steep;
  }
  if (split.steepRuns.empty()) return std::nullopt;
  return split;
}

}  // namespace

std::optional<QPainterPath> columnEnvelopeOfPolyline(const QPainterPath& path, const QTransform& toDevice) {
  std::vector<QPainterPath::Element> elements;
  readPathElements(path, elements);
  return columnEnvelopeOf(elements, path.fillRule(), toDevice);
}

std::optional<SteepSplit> steepRunsOfPolyline(const QPainterPath& path, const QTransform& toDevice) {
  std::vector<QPainterPath::Element> elements;
  readPathElements(path, elements);
  return steepSplitOf(elements, path.fillRule(), toDevice);
}

void strokeDensePath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  if (hairlineOnRaster(painter, pen)) {
    // A curve (a series' spline, jagged with noise) costs the engine a batch of pixels wherever it
    // turns upwards: it is laid into the image straight where the painter allows.
    if (holdsCurves(path) && strokeAntialiasedHairline(painter, path, pen)) return;
    // The elements are read once into storage kept for the thread (a dense trace's run to
    // megabytes, which fresh memory would fault in page by page on every stroke).
    thread_local std::vector<QPainterPath::Element> pathElements, restElements;
    const KeepModestStorage keep{{&pathElements, &restElements}};
    readPathElements(path, pathElements);
    Elements elements = pathElements;
    // A path of many symbols' short runs has no envelope to save anything (it is looked through
    // once for that).
    const bool shortRuns = holdsShortRuns(elements);
    std::optional<QPainterPath> envelope;
    if (!shortRuns && path.elementCount() >= smallestDensePath) {
      envelope = columnEnvelopeOf(elements, path.fillRule(), painter.deviceTransform());
      if (envelope) {
        readPathElements(*envelope, pathElements);
        elements = pathElements;
      }
    }
    const QPainterPath& reduced = envelope ? *envelope : path;
    if (painter.testRenderHint(QPainter::Antialiasing) && pen.brush().style() == Qt::SolidPattern) {
      if (std::optional<SteepSplit> split = steepSplitOf(elements, reduced.fillRule(), painter.deviceTransform())) {
        fillDeviceRuns(painter, split->steepRuns, pen.color());
        readPathElements(split->rest, restElements);
        strokeHairline(painter, split->rest, restElements, pen, holdsShortRuns(restElements));
        return;
      }
    }
    strokeHairline(painter, reduced, elements, pen, envelope ? holdsShortRuns(elements) : shortRuns);
    return;
  }
  painter.strokePath(path, pen);
}

}  // namespace tessivane
